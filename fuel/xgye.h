#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvo {

// Asks for a card's corrected balance: 确定 ends with 6, 返回 with 7.
class TFormxgye : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxgye(QWidget* owner);

    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

}  // namespace tarvo
