#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Traffic violations of the vehicles, each with its fine in the cost ledger.
class TFormwzjlcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormwzjlcx(QWidget* parent = nullptr);

  protected:
    void FormShow() override;
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
