#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// The days of advance notice for due items, and the organisation's name (kept as read: its
// field is not shown).
class TFormsygsmc : public QDialog {
    Q_OBJECT
  public:
    explicit TFormsygsmc(QWidget* owner = nullptr);

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QPushButton* spSkinButton1;  // 保存
    QPushButton* spSkinButton2;  // 返回

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void FormShow();
    void spSkinButton1Click();
    bool shown_ = false;
};

}  // namespace tarvo
