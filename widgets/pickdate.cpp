#include "widgets/pickdate.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"

namespace tarvo {

QPointer<TBrDateForm> BrDateForm;

namespace {

QLabel* fixedLabel(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// The step buttons work like tool buttons: they never take the focus, so Enter always goes
// to the calendar or to OK.
QPushButton* stepButton(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TBrDateForm::TBrDateForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));
    // Without any caption button the window manager would offer them all; the close
    // button alone keeps minimise and maximise away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    nf = new QLabel(this);
    nf->setObjectName(QStringLiteral("nf"));
    yf = new QLabel(this);
    yf->setObjectName(QStringLiteral("yf"));
    rq = new QLabel(this);
    rq->setObjectName(QStringLiteral("rq"));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    // Months and years move through the buttons below, as on the original calendar grid.
    Calendar->setNavigationBarVisible(false);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Digits typed on the calendar would open Qt's inline date editor, which has no place here.
    Calendar->setDateEditEnabled(false);
    Calendar->setSelectedDate(Env::today());

    prioryear = stepButton(QStringLiteral("prioryear"), QStringLiteral("上年&P"), this);
    nextyear = stepButton(QStringLiteral("nextyear"), QStringLiteral("下年&N"), this);
    PrevMonthBtn = stepButton(QStringLiteral("PrevMonthBtn"), QStringLiteral("上月&S"), this);
    NextMonthBtn = stepButton(QStringLiteral("NextMonthBtn"), QStringLiteral("下月&X"), this);

    OKBtn = new QPushButton(QStringLiteral("确定&Y"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("关闭&C "), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(nf);
    top->addWidget(fixedLabel(QStringLiteral("年"), this));
    top->addWidget(yf);
    top->addWidget(fixedLabel(QStringLiteral("月"), this));
    top->addWidget(rq);
    top->addWidget(fixedLabel(QStringLiteral("日"), this));
    top->addStretch();

    auto* steps = new QHBoxLayout;
    steps->addWidget(prioryear);
    steps->addWidget(PrevMonthBtn);
    steps->addWidget(NextMonthBtn);
    steps->addWidget(nextyear);

    auto* ends = new QHBoxLayout;
    ends->addStretch();
    ends->addWidget(OKBtn);
    ends->addWidget(cancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Calendar);
    layout->addLayout(steps);
    layout->addLayout(ends);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(prioryear, &QPushButton::clicked, this, guard([this] { prioryearClick(); }));
    connect(nextyear, &QPushButton::clicked, this, guard([this] { nextyearClick(); }));
    connect(PrevMonthBtn, &QPushButton::clicked, this, guard([this] { PrevMonthBtnClick(); }));
    connect(NextMonthBtn, &QPushButton::clicked, this, guard([this] { NextMonthBtnClick(); }));
    connect(Calendar, &QCalendarWidget::selectionChanged, this,
            guard([this] { CalendarChange(); }));
    // The calendar reports a double click on a day and Enter on it as one activation.
    connect(Calendar, &QCalendarWidget::activated, this, guard([this] { CalendarDblClick(); }));
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancelBtn, &QPushButton::clicked, this, guard([this] { cancelBtnClick(); }));
}

QDate TBrDateForm::GetPickedDate() const {
    return Calendar->selectedDate();
}

void TBrDateForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    runGuarded([this] { FormShow(); });
    runGuarded([this] { FormActivate(); });
}

bool TBrDateForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) runGuarded([this] { FormActivate(); });
    return QDialog::event(e);
}

void TBrDateForm::keyPressEvent(QKeyEvent* e) {
    FormKeyPress(e);
    QDialog::keyPressEvent(e);
}

void TBrDateForm::reject() {
    // Esc and the window frame end the picker like "关闭".
    done(2);
}

void TBrDateForm::FormShow() {
    Calendar->setFocus();
}

void TBrDateForm::FormActivate() {
    CalendarChange();
}

void TBrDateForm::CalendarChange() {
    const QDate d = Calendar->selectedDate();
    nf->setText(QString::number(d.year()));
    yf->setText(QString::number(d.month()));
    rq->setText(QString::number(d.day()));
}

// QDate moves by years and months keep the day where the target month has it and otherwise
// take its last day (31 Jan + 1 month = 29 Feb in a leap year; 29 Feb + 1 year = 28 Feb).
void TBrDateForm::prioryearClick() {
    Calendar->setSelectedDate(Calendar->selectedDate().addYears(-1));
}

void TBrDateForm::nextyearClick() {
    Calendar->setSelectedDate(Calendar->selectedDate().addYears(1));
}

void TBrDateForm::PrevMonthBtnClick() {
    Calendar->setSelectedDate(Calendar->selectedDate().addMonths(-1));
}

void TBrDateForm::NextMonthBtnClick() {
    Calendar->setSelectedDate(Calendar->selectedDate().addMonths(1));
}

void TBrDateForm::FormKeyPress(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) OKBtn->setFocus();
}

void TBrDateForm::cancelBtnClick() {
    done(2);
}

void TBrDateForm::CalendarDblClick() {
    OKBtn->click();
}

QDate GetPickedDate(QWidget* owner) {
    // Freed on every way out, also when the picker raised an error; a picker that its owner
    // already took down is not freed twice.
    QPointer<TBrDateForm> form = new TBrDateForm(owner);
    BrDateForm = form;
    struct Free {
        QPointer<TBrDateForm>& form;
        ~Free() {
            delete form.data();
            BrDateForm = nullptr;
        }
    } free{form};
    const int result = execModal(form);
    return result == 1 && form ? form->GetPickedDate() : QDate();
}

bool GetPickedDate(QWidget* owner, QLineEdit* field) {
    const QDate picked = GetPickedDate(owner);
    if (!picked.isValid()) return false;
    field->setText(Fmt::showDate(picked));
    return true;
}

}  // namespace tarvo
