#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// Password fields of the operator dialogs: only digits, Backspace and Esc are taken; any other
// typed character is dropped with "密码为数字且最大长度为7位". Enter runs `onEnter` (never the
// message). Pasted text that is not all digits is refused as well.
void installPasswordKeys(QLineEdit* edit, std::function<void()> onEnter);

// Asks for the password of the operator being saved. "确定" ends with 1, "取消" with 2.
class TDialogfm : public QDialog {
    Q_OBJECT
  public:
    TDialogfm(QWidget* owner, const QString& code);

    QLabel* Label2;
    QLabel* l1;
    QLineEdit* Edit1;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

}  // namespace tarvo
