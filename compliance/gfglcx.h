#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Fees and charges paid for the vehicles, each with its cost-ledger row and, when paid per
// period, the due row that reminds of the next payment.
class TFormgfglcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormgfglcx(QWidget* parent = nullptr);

  protected:
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
