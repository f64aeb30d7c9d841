#pragma once
#include "widgets/dialogs.h"

class QPushButton;

namespace tarvo {

// Adds a repair shop, or changes the phone and address of the shop of that name. The list uses
// it for both: for a change it fills it, locks the name and the mnemonic and names the row.
class TFormxzkh : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzkh(QWidget* owner);

    QLineEdit* Edit1;  // 修理厂名
    QLineEdit* Edit2;  // 拼音助记符, follows the name as it is typed
    QLineEdit* Edit3;  // 电话
    QLineEdit* Edit5;  // 地址
    QPushButton* ini;  // hidden: empties the fields
    // The shop the list opened the dialog for (0: an add). Its change is written by this key.
    qint64 recordId = 0;

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
