#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Insurance policies, with their cost-ledger and due rows.
class TFormbxcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormbxcx(QWidget* parent = nullptr);

  protected:
    void fillEditDialog(QDialog* dialog) override;
    void deleteRecord() override;
    void refresh() override;

  private:
    bool deleting_ = false;
};

}  // namespace tarvo
