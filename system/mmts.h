#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// Asks for the administrator's password: "确定" ends with 6, "取消" with 7.
class TFormmmts : public QDialog {
    Q_OBJECT
  public:
    explicit TFormmmts(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

}  // namespace tarvo
