#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// Takes the old password and the new one twice. Once the checks pass, EnteredOldPassword and
// EnteredNewPassword hold the entries and the dialog ends with 1.
class Tmmlr1_fm : public QDialog {
    Q_OBJECT
  public:
    explicit Tmmlr1_fm(QWidget* owner = nullptr);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* BitBtn1;

  private:
    void BitBtn1Click();
};

}  // namespace tarvo
