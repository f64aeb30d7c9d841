/*
 * Edits the return of a dispatched vehicle. The upper group shows the dispatch read-only, and the
 * lower group takes the end time, readings, hours, fees, a note and whether the vehicle was
 * returned. Typing an end reading recomputes the distance from the start reading, and typing a fee
 * recomputes the fee total; hours are computed only on request. Print builds its sheet from the
 * screen as it stands. Save first converts and checks every value. Then, in one transaction, it
 * updates the x_pcdjb row with key dispatchIid_, but only while that key still holds the shown
 * number. Finally it requeries the dispatches and closes.
 */
#include "operations/xzjc.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "operations/pcdy.h"
#include "operations/xzpc.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/pickdate.h"

namespace tarvo {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Without auto-default, Enter moves along the field chain instead of pressing whichever button
    // last had focus.
    b->setAutoDefault(false);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(140);
    if (readOnly) {
        // Read-only fields get a grey background, so they look shown rather than typed.
        e->setReadOnly(true);
        e->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    }
    return e;
}

QTimeEdit* timePicker(QWidget* parent, const char* name) {
    auto* t = new QTimeEdit(parent);
    t->setObjectName(QLatin1String(name));
    // The pickers use the same time format that the hours, the print and the save use when they
    // read a picker back.
    t->setDisplayFormat(TFormxzpc::kTimeFormat);
    return t;
}

// Label and control pairs, two to a row.
class Pairs {
  public:
    explicit Pairs(QGroupBox* box) : box_(box), grid_(new QGridLayout(box)) {}
    void add(const QString& label, QWidget* w, QWidget* extra = nullptr,
             QWidget* extra2 = nullptr) {
        auto* l = new QLabel(label, box_);
        l->setBuddy(w);
        grid_->addWidget(l, row_, col_ * 2, Qt::AlignRight);
        auto* h = new QHBoxLayout;
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(w, 1);
        // The control stretches, while the extras keep their own width beside it.
        for (QWidget* x : {extra, extra2})
            if (x) h->addWidget(x);
        grid_->addLayout(h, row_, col_ * 2 + 1);
        // There are two pairs to a row: after the second add, col_ returns to 0 and row_ moves on.
        // The third add lands in row 1, columns 0 and 1, and the dispatch's 16 pairs fill 8 rows.
        if (++col_ == 2) {
            col_ = 0;
            ++row_;
        }
        // The latest label is kept so the caller can style it, as it does to make 是否交车 red.
        last_ = l;
    }
    QLabel* lastLabel() const { return last_; }

  private:
    QGroupBox* box_;
    QGridLayout* grid_;
    int row_ = 0, col_ = 0;
    QLabel* last_ = nullptr;
};

// The sum of number fields as the screen shows it; nothing when one of them is no number.
// Empty fields become "0" first.
void sumInto(QLineEdit* target, std::initializer_list<std::pair<QLineEdit*, double>> terms) {
    double total = 0;
    // Each term is added with its sign. For the distance, end reading 1250 and start reading 1000
    // give 250. A non-number returns at once and leaves target as it was, even though earlier
    // empty terms have already been set to 0.
    for (const auto& [e, sign] : terms) {
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
        if (!Fmt::isFloat(e->text())) return;
        total += sign * Fmt::parseFloat(e->text());
    }
    target->setText(Fmt::showFloat(total));
}

// The fee total as it will be stored: the sum of the fees, each rounded to cents as the save
// rounds it. Nothing when one of them is no number. Empty fields become "0" first.
void feeTotalInto(QLineEdit* target, std::initializer_list<QLineEdit*> fees) {
    double total = 0;
    for (QLineEdit* e : fees) {
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
        // typedMoney throws ConvertError for text it can't read, which ends the sum without
        // touching target. For example, 10, 5.5 and an empty third fee (set to 0) give 15.5.
        try {
            total += typedMoney(e->text());
        } catch (const ConvertError&) {
            return;
        }
    }
    // The sum is rounded once more, so adding amounts already in cents can't show a stray binary
    // fraction.
    target->setText(Fmt::showFloat(RoundToDigits(2, total)));
}

// Enter alone must not let a doubtful return through.
bool askDefaultNo(const QString& text) {
    return Msg::ask(text, QStringLiteral("询问"), true);
}

}  // namespace

TFormxzjc::TFormxzjc(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("编辑交车信息"));
    keepOnEscape(this);  // typed lines and fields survive a stray Esc
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);  // a fixed frame with close only

    auto* dispatchBox = new QGroupBox(QStringLiteral("派车信息"), this);
    dispatchBox->setObjectName(QStringLiteral("GroupBox1"));
    // Every dispatch field is created read-only: this dialog changes only the return.
    Edit1 = lineEdit(dispatchBox, "Edit1", true);
    Edit2 = lineEdit(dispatchBox, "Edit2", true);
    ComboBox1 = new QComboBox(dispatchBox);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The department sits in an editable combo that is disabled, like the other dispatch fields.
    ComboBox1->setEnabled(false);
    Edit3 = lineEdit(dispatchBox, "Edit3", true);
    Edit4 = lineEdit(dispatchBox, "Edit4", true);
    Edit5 = lineEdit(dispatchBox, "Edit5", true);
    Edit16 = lineEdit(dispatchBox, "Edit16", true);
    Edit6 = lineEdit(dispatchBox, "Edit6", true);
    Edit7 = lineEdit(dispatchBox, "Edit7", true);
    Edit8 = lineEdit(dispatchBox, "Edit8", true);
    Edit9 = lineEdit(dispatchBox, "Edit9", true);
    Edit10 = lineEdit(dispatchBox, "Edit10", true);
    Edit11 = lineEdit(dispatchBox, "Edit11", true);
    Edit12 = lineEdit(dispatchBox, "Edit12", true);
    Edit13 = lineEdit(dispatchBox, "Edit13", true);
    dtp1 = timePicker(dispatchBox, "dtp1");
    // The start time belongs to the dispatch, so its picker is disabled too.
    dtp1->setEnabled(false);
    Edit14 = lineEdit(dispatchBox, "Edit14", true);
    Pairs d(dispatchBox);
    d.add(QStringLiteral("申请时间"), Edit1);
    d.add(QStringLiteral("单据编号"), Edit2);
    d.add(QStringLiteral("用车部门"), ComboBox1);
    d.add(QStringLiteral("申请人"), Edit3);
    d.add(QStringLiteral("用车人"), Edit4);
    d.add(QStringLiteral("用车人数"), Edit5);
    d.add(QStringLiteral("用车类型"), Edit16);
    d.add(QStringLiteral("用车事由"), Edit6);
    d.add(QStringLiteral("用车时间"), Edit7);
    d.add(QStringLiteral("行程"), Edit8);
    d.add(QStringLiteral("司机"), Edit9);
    d.add(QStringLiteral("车牌号码"), Edit10);
    d.add(QStringLiteral("出发地址"), Edit11);
    d.add(QStringLiteral("目的地址"), Edit12);
    d.add(QStringLiteral("开始时间"), Edit13, dtp1);
    d.add(QStringLiteral("起始表读数"), Edit14);

    auto* returnBox = new QGroupBox(QStringLiteral("交车填写信息"), this);
    returnBox->setObjectName(QStringLiteral("GroupBox2"));
    Edit15 = lineEdit(returnBox, "Edit15", false);
    BitBtn11 = button(returnBox, "BitBtn11", QStringLiteral(">>>"));
    BitBtn11->setFixedWidth(36);
    dtp2 = timePicker(returnBox, "dtp2");
    Edit17 = lineEdit(returnBox, "Edit17", false);
    Edit18 = lineEdit(returnBox, "Edit18", false);
    Edit19 = lineEdit(returnBox, "Edit19", false);
    Edit20 = lineEdit(returnBox, "Edit20", false);
    Edit21 = lineEdit(returnBox, "Edit21", false);
    Edit22 = lineEdit(returnBox, "Edit22", false);
    Edit23 = lineEdit(returnBox, "Edit23", false);
    Edit24 = lineEdit(returnBox, "Edit24", false);
    // Only the reading, hours, distance and money fields get the numeric filter; the end date and
    // the note take any text.
    for (QLineEdit* e : {Edit17, Edit18, Edit19, Edit20, Edit21, Edit22, Edit23})
        installNumericFilter(e);
    ComboBox2 = new QComboBox(returnBox);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("是"), QStringLiteral("否")});
    // There is no choice at first, so save refuses until 是 or 否 is picked.
    ComboBox2->setCurrentIndex(-1);
    BitBtn6 = button(returnBox, "BitBtn6", QStringLiteral("计算时长"));
    BitBtn7 = button(returnBox, "BitBtn7", QStringLiteral("计算合计费用"));
    Pairs r(returnBox);
    r.add(QStringLiteral("结束时间"), Edit15, BitBtn11, dtp2);
    r.add(QStringLiteral("结束表读数"), Edit17);
    r.add(QStringLiteral("总时长"), Edit18, BitBtn6);
    r.add(QStringLiteral("行驶里程"), Edit19);
    r.add(QStringLiteral("过路桥费"), Edit20);
    r.add(QStringLiteral("停车费"), Edit21);
    r.add(QStringLiteral("其他费用"), Edit22);
    r.add(QStringLiteral("费用合计"), Edit23, BitBtn7);
    r.add(QStringLiteral("交车备注"), Edit24);
    r.add(QStringLiteral("是否交车"), ComboBox2);
    // The red label marks 是否交车, the one choice that save requires.
    r.lastLabel()->setStyleSheet(QStringLiteral("color: red;"));

    BitBtn1 = button(this, "BitBtn1", QStringLiteral("重填"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("打印"));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("保存"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("返回"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("报表设计"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5}) buttons->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(dispatchBox);
    outer->addWidget(returnBox);
    outer->addLayout(buttons);
    // The dialog takes exactly the size its layout asks for.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    showWhileFocused(BitBtn11, Edit15, false);
    connect(BitBtn11, &QPushButton::clicked, this, guard([this] {
                // Hide hides the picker button whenever the handler leaves, by any path, including
                // a thrown exception. A picked date then moves focus on to the end reading.
                struct Hide {
                    QPushButton* b;
                    ~Hide() { b->setVisible(false); }
                } hide{BitBtn11};
                if (GetPickedDate(this, Edit15)) Edit17->setFocus();
            }));
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn3Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this,
            guard([this] { designDispatchSheet(this, true); }));
    // Return just rejects, and nothing typed is stored.
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, guard([this] { BitBtn6Click(); }));
    connect(BitBtn7, &QPushButton::clicked, this, guard([this] { BitBtn7Click(); }));
    // Only the end reading drives the distance, since the start reading is read-only here. Zeros
    // written into empty fields by the handlers fire this signal again, and that only repeats the
    // same sum.
    connect(Edit17, &QLineEdit::textChanged, this, guard([this] { distance(); }));
    for (QLineEdit* e : {Edit20, Edit21, Edit22})
        connect(e, &QLineEdit::textChanged, this, guard([this] { BitBtn7Click(); }));
    // The dispatch is shown read-only: Enter walks the return fields.
    defaultEnterChain(
        this, {Edit1,  Edit2,  ComboBox1, Edit3,  Edit4,  Edit5,  Edit16, Edit6,    Edit7, Edit8,
               Edit9,  Edit10, Edit11,    Edit12, Edit13, dtp1,   Edit14, Edit15,   dtp2,  Edit17,
               Edit18, Edit19, Edit20,    Edit21, Edit22, Edit23, Edit24, ComboBox2});
}

void TFormxzjc::BitBtn1Click() {
    // The dispatch and its number stay: a save after this still finds its row. The fields
    // are emptied without their change handlers, which would put zeros back.
    for (QLineEdit* e : {Edit15, Edit17, Edit18, Edit19, Edit20, Edit21, Edit22, Edit23, Edit24}) {
        const QSignalBlocker quiet(e);
        e->clear();
    }
    // The returned choice is cleared too, so a later save must pick it again.
    ComboBox2->setCurrentIndex(-1);
}

void TFormxzjc::distance() {
    // Distance is the end reading minus the start reading. If either is not a number, Edit19 keeps
    // its text.
    sumInto(Edit19, {{Edit17, 1.0}, {Edit14, -1.0}});
}

void TFormxzjc::BitBtn6Click() {
    // Both dates are needed; without either, the hours stay as they were.
    if (Edit13->text().isEmpty() || Edit15->text().isEmpty()) return;
    const QString end = Edit15->text() + ' ' + dtp2->time().toString(TFormxzpc::kTimeFormat);
    const QString start = Edit13->text() + ' ' + dtp1->time().toString(TFormxzpc::kTimeFormat);
    qint64 ms = 0;
    try {
        ms = Fmt::parseDateTime(start).msecsTo(Fmt::parseDateTime(end));
    } catch (const ConvertError&) {
        return;  // the hours stay as they are, without a word
    }
    // For example, starting at 08:00 and ending at 10:30 the same day differ by 9,000,000 ms,
    // shown as 2.5 hours. An end before the start gives a negative figure.
    Edit18->setText(Fmt::showFloat(RoundToDigits(2, ms / 3600000.0)));
}

void TFormxzjc::BitBtn7Click() {
    feeTotalInto(Edit23, {Edit20, Edit21, Edit22});
}

void TFormxzjc::BitBtn2Click() {
    if (Edit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("申请时间，不能为空！"));
        Edit1->setFocus();
        return;
    }
    // Empty number fields are set to 0 first, which also reruns the distance and the fee total
    // through their handlers.
    for (QLineEdit* e : {Edit17, Edit18, Edit19, Edit20, Edit21, Edit22, Edit23})
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
    // The sheet shows the dispatch and the return as they are on screen, saved or not.
    QVariantMap v;
    v[QStringLiteral("djh")] = Edit2->text();
    // A date that doesn't parse throws here, leaving the handler before anything is printed.
    v[QStringLiteral("sqdrq")] = Fmt::parseDateTime(Edit1->text());
    v[QStringLiteral("ycbm")] = ComboBox1->currentText();
    const std::pair<const char*, QLineEdit*> texts[] = {
        {"sqr", Edit3},   {"ycr", Edit4},     {"rs", Edit5},      {"yclx", Edit16},
        {"ycsy", Edit6},  {"ycsj", Edit7},    {"gls", Edit8},     {"sjxm", Edit9},
        {"cphm", Edit10}, {"cfaddr", Edit11}, {"mdaddr", Edit12}, {"hcbzsm", Edit24}};
    for (const auto& [column, edit] : texts) v[QLatin1String(column)] = edit->text();
    // An empty start reading prints as 0.
    v[QStringLiteral("qsbds")] =
        Fmt::parseFloat(Edit14->text().isEmpty() ? QStringLiteral("0") : Edit14->text());
    QVariant startDate, startTime, start, end;
    // The start fields are filled only when there is a start date; otherwise they stay null.
    if (!Edit13->text().isEmpty()) {
        startDate = Fmt::parseDateTime(Edit13->text());
        const QString time = dtp1->time().toString(TFormxzpc::kTimeFormat);
        startTime = time;
        start = Fmt::parseDateTime(Edit13->text() + ' ' + time);
    }
    if (!Edit15->text().isEmpty())
        end = Fmt::parseDateTime(Edit15->text() + ' ' +
                                 dtp2->time().toString(TFormxzpc::kTimeFormat));
    v[QStringLiteral("ksdrq")] = startDate;
    v[QStringLiteral("ksdsj")] = startTime;
    v[QStringLiteral("kssj")] = start;
    v[QStringLiteral("jsdrq")] = end;
    // As the stored row prints them: no hours without an end, no reading or distance while
    // the end reading is 0.
    const double endReading = Fmt::parseFloat(Edit17->text());
    const double hours = Fmt::parseFloat(Edit18->text());
    const double distance = Fmt::parseFloat(Edit19->text());
    v[QStringLiteral("sc")] = end.isNull() ? QVariant() : QVariant(hours);
    v[QStringLiteral("jsbds")] = endReading != 0 ? QVariant(endReading) : QVariant();
    v[QStringLiteral("xsgls")] = endReading != 0 ? QVariant(distance) : QVariant();
    const std::pair<const char*, QLineEdit*> fees[] = {
        {"glf", Edit20}, {"tcf", Edit21}, {"qtf", Edit22}, {"hjje", Edit23}};
    // The fees go through typedMoney, as the save converts them.
    for (const auto& [column, edit] : fees) v[QLatin1String(column)] = typedMoney(edit->text());

    // The stored part comes from the dispatch opened, while its key still holds its number.
    printDispatchSheet(this, dispatchIid_, true, v);
}

void TFormxzjc::BitBtn3Click() {
    if (ComboBox2->currentIndex() < 0) {
        Msg::show(QStringLiteral("是否交车不能为空！"));
        ComboBox2->setFocus();
        return;
    }
    // The order of numbers matters: values and the columns of the update follow it index by index.
    QLineEdit* const numbers[] = {Edit17, Edit18, Edit19, Edit20, Edit21, Edit22, Edit23};
    for (QLineEdit* e : numbers)
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));

    // Every conversion before the statement: a bad text writes nothing.
    QVariant endDate, endTime, end;
    if (!Edit15->text().isEmpty()) {
        endDate = Fmt::parseDateTime(Edit15->text());
        const QString time = dtp2->time().toString(TFormxzpc::kTimeFormat);
        // The picker's text goes through parseTime and back, so only a time that parses is stored,
        // in the one format.
        endTime = Fmt::parseTime(time).toString(TFormxzpc::kTimeFormat);
        end = Fmt::parseDateTime(Edit15->text() + ' ' + time);
    }
    double values[7];
    // End reading, hours and distance are plain numbers.
    for (int i = 0; i < 3; ++i) values[i] = Fmt::parseFloat(numbers[i]->text());
    // The fees and their total are money: rounded to cents once, then checked.
    static const char* const captions[] = {"过路桥费", "停车费", "其他费用", "费用合计"};
    for (int i = 3; i < 7; ++i) {
        values[i] = typedMoney(numbers[i]->text());
        // captions[i - 3] names the field, from 过路桥费 at i = 3 to 费用合计 at i = 6. A refused amount
        // focuses its field and saves nothing.
        if (!acceptMoney(values[i], true, QString::fromUtf8(captions[i - 3]))) {
            numbers[i]->setFocus();
            return;
        }
    }
    // An end before the start is most likely a typing error, but may be meant.
    if (!end.isNull() && !Edit13->text().isEmpty()) {
        const QDateTime start = Fmt::parseDateTime(Edit13->text() + ' ' +
                                                   dtp1->time().toString(TFormxzpc::kTimeFormat));
        // The question defaults to No, so Enter alone cancels the save.
        if (end.toDateTime() < start &&
            !askDefaultNo(QStringLiteral("结束时间早于开始时间，是否继续保存？")))
            return;
    }
    // An end reading of 0 is no reading yet.
    const double startReading = Edit14->text().isEmpty() ? 0.0 : Fmt::parseFloat(Edit14->text());
    // For example, a start reading of 1000 and an end reading of 950 prompt the question. An end
    // reading of 0 never does, because it counts as no reading yet.
    if (values[0] != 0 && values[0] < startReading &&
        !askDefaultNo(QStringLiteral("结束表读数小于起始表读数，是否继续保存？")))
        return;

    DataSet* up = dbhouse->qup;
    {
        // The check and the update share one transaction; a vanished dispatch returns before the
        // commit, having written nothing.
        Transaction t;
        // The list may have shown a dispatch that another desk deleted meanwhile, and its
        // number may since belong to a new dispatch, whose return this is not.
        if (!DocumentHolds(kDispatchNo, dispatchIid_, Edit2->text())) {
            Msg::show(kRecordGone);
            return;
        }
        up->close();
        up->setSql(QStringLiteral(
            "update x_pcdjb set jsdrq= :jsdrq,jsdsj= :jsdsj,jssj= :jssj,jsbds= :jsbds,sc= :sc,"
            "xsgls= :xsgls,glf= :glf,tcf= :tcf,qtf= :qtf,hjje= :hjje,hcbzsm= :hcbzsm,"
            "sfjc= :sfjc where iid= :iid "));
        up->setParam(QStringLiteral("jsdrq"), endDate);
        up->setParam(QStringLiteral("jsdsj"), endTime);
        up->setParam(QStringLiteral("jssj"), end);
        const char* columns[] = {"jsbds", "sc", "xsgls", "glf", "tcf", "qtf", "hjje"};
        // columns[i] pairs with values[i]: jsbds takes Edit17 and hjje takes Edit23. The hours are
        // stored as the field shows them and are not recomputed.
        for (int i = 0; i < 7; ++i) up->setParam(QLatin1String(columns[i]), values[i]);
        up->setParam(QStringLiteral("hcbzsm"), Edit24->text());
        up->setParam(QStringLiteral("sfjc"), ComboBox2->currentText());
        up->setParam(QStringLiteral("iid"), dispatchIid_);
        up->exec();
        t.commit();
    }
    // The dispatches are requeried after the commit, so the list shows the saved return before the
    // dialog closes.
    requeryDispatches();
    Msg::show(QStringLiteral("保存成功！"));
    accept();
}

}  // namespace tarvo
