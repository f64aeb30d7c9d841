#pragma once
#include "widgets/listscreen.h"

class QProgressBar;

namespace tarvo {

// What each customer still owes: debts minus repayments registered in a period, rebuilt into
// the result table at every query.
class TFormqktj : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormqktj(QWidget* parent = nullptr);

    QProgressBar* pg1;

  protected:
    void FormShow() override;
    void search() override;

  private:
    QLabel* sumPanel_;
};

}  // namespace tarvo
