#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Registers a new debt, or replaces the one the list opened it on while that has no repayments
// yet. A new debt whose number another desk has stored meanwhile goes under the next free one.
class TFormqkdj : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormqkdj(QWidget* owner);

    // The stored debt the list opened the dialog on, by its key.
    void openedDebt(qint64 iid) { storedIid_ = iid; }

    QPushButton* spSkinButton3;  // 保存
    QPushButton* BitBtn1;        // 应归还日期: date picker
    QPushButton* BitBtn2;        // 登记日期: date picker
    QPushButton* BitBtn3;        // partner firm pick
    QPushButton* BitBtn4;        // summary search

  protected:
    void BitBtn1Click() override;

  private:
    qint64 storedIid_ = 0;  // the debt this dialog opened; 0 for a new one
};

// Lays out the fields of a dialog in the given order of field numbers, one a row: the debt
// dialogs number their fields otherwise than they show them. Enter follows that order and
// skips the fields already read-only.
void arrangeFields(RecordDialog* d, QGridLayout* form, const QVector<int>& order);
// A "选择" button beside field n, always shown.
QPushButton* chooseButton(RecordDialog* d, QGridLayout* form, int n, const QString& name);

}  // namespace tarvo
