#pragma once
#include <QDate>
#include <QDialog>
#include <QPointer>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// The date picker behind the ">>>" date buttons: a month calendar with year and month steps.
// OK ends it with result 1, "关闭" and Esc with result 2.
class TBrDateForm : public QDialog {
    Q_OBJECT
  public:
    explicit TBrDateForm(QWidget* owner = nullptr);

    // The calendar's date.
    QDate GetPickedDate() const;

    QLabel* nf;
    QLabel* yf;
    QLabel* rq;
    QCalendarWidget* Calendar;
    QPushButton* prioryear;
    QPushButton* nextyear;
    QPushButton* PrevMonthBtn;
    QPushButton* NextMonthBtn;
    QPushButton* OKBtn;
    QPushButton* cancelBtn;

    void reject() override;

  protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void PrevMonthBtnClick();
    void NextMonthBtnClick();
    void CalendarChange();
    void nextyearClick();
    void prioryearClick();
    void FormActivate();
    void FormShow();
    void FormKeyPress(QKeyEvent* e);
    void cancelBtnClick();
    void CalendarDblClick();
};

// The picker while a date button runs it.
extern QPointer<TBrDateForm> BrDateForm;

// A date button's click: runs the picker modally with `owner` as its owner, then frees it.
// Returns the picked date, or an invalid date when it was closed without OK.
QDate GetPickedDate(QWidget* owner);
// As above, and on OK writes the date as "yyyy-MM-dd" into `field`; on cancel the field keeps
// its text. True when a date was picked.
bool GetPickedDate(QWidget* owner, QLineEdit* field);

}  // namespace tarvo
