#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Annual inspections, with their cost-ledger and due rows.
class TFormnjcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormnjcx(QWidget* parent = nullptr);

  protected:
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
