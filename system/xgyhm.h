#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// Takes an operator's new name: "确定" ends with 6, "取消" with 7.
class TFormxgyhm : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxgyhm(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

}  // namespace tarvo
