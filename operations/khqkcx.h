#pragma once
#include "widgets/listscreen.h"

class QRadioButton;

namespace tarvo {

// The customers' debts, with the repayments of the current debt below them: debts are
// registered, changed while nothing is repaid, and deleted; repayments booked and taken back.
class TFormkhqkcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormkhqkcx(QWidget* parent = nullptr);

    QRadioButton* rrball;        // 所有
    QRadioButton* rrbyf;         // 已付清
    QRadioButton* rrbwf;         // 未付清
    DBGridEh* DBGrid2;           // the repayments of the current debt
    QPushButton* spSkinButton7;  // 新增还款
    QPushButton* spSkinButton8;  // 删除还款
    QPushButton* spSkinButton9;  // 导出还款

  protected:
    void FormShow() override;
    void search() override;
    void editRecord() override;
    void deleteRecord() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void loadRepayments();
    // The hidden status bar: the current debt's outstanding and repaid amounts.
    void showFigures();
    // Searches again and makes the given debt current.
    void showDebt(const QString& debtNo);
    void addRepayment();
    void deleteRepayment();
    void exportRepayments();
};

}  // namespace tarvo
