#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tarvo {

// The login dialog: code and numeric password, three counted failures end the program.
class Tloginfm : public QDialog {
    Q_OBJECT
  public:
    explicit Tloginfm(QWidget* owner = nullptr);

    // Enables the menu items granted to CurrentUserCode, starting from the design state.
    void ApplyOperatorRights();

    int LoginFailureCount = 0;

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLabel* lts;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QTimer* Timer1;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void FormClose();
    bool closing_ = false;
};

}  // namespace tarvo
