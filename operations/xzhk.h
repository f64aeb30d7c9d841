#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Books a repayment against the debt the list filled in.
class TFormxzhk : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzhk(QWidget* owner);

    QPushButton* spSkinButton1;  // 保存
    QPushButton* spSkinButton2;  // 返回
    QPushButton* BitBtn4;        // summary search

    // Moves an amount onto the repaid total of a debt (negative: a repayment taken back) and
    // sets what is still owed; part of the caller's transaction.
    static void applyRepayment(const QString& debtNo, double amount);

    // The key of the debt the list filled in (whose number is field 1).
    void setDebt(qint64 iid) { debtIid_ = iid; }

  protected:
    void BitBtn1Click() override;

  private:
    qint64 debtIid_ = 0;
};

}  // namespace tarvo
