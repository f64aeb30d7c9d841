/*
 * Builds the dispatch entry dialog: a grid of dispatch fields, two label–field pairs per row, with
 * pick buttons, a full-width note row and the action buttons. BitBtn1Click prepares a blank
 * dispatch with a fresh number and the department list. readFields checks the fields and converts
 * them into a column-keyed map, which both printing and saving use. Saving claims the shown number
 * through ClaimDocumentNo, updates or inserts the x_pcdjb row in one transaction and refreshes the
 * dispatch list. It then either closes the dialog after a correction or clears it for the next
 * dispatch. storedIid_ is the state that decides between correction and new entry, and each fresh
 * start resets it.
 */
#include "operations/xzpc.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "operations/pcdy.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdate.h"
#include "widgets/pickdialog.h"

namespace tarvo {

// Called after each save so that an open dispatch list shows the new or changed row.
void requeryDispatches() {
    // Nothing to show again when no list has given the query a statement.
    if (!dbhouse->query(QStringLiteral("qpccx"))->sql().isEmpty())
        ListScreen::requery(QStringLiteral("qpccx"));
}

namespace {

// With autoDefault off, a button never becomes the dialog's default, so Enter in a field does not
// press a button.
QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Every field gets the same minimum width of 150 pixels, so the two-pair grid does not squeeze
// fields narrower than that.
QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMinimumWidth(150);
    return e;
}

}  // namespace

// Creates every field and button, lays them out in screen order and wires each button. The fields
// stay empty until BitBtn1Click fills them.
TFormxzpc::TFormxzpc(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("派车登记管理"));
    keepOnEscape(this);  // typed lines and fields survive a stray Esc
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);  // a fixed frame with close only

    Edit1 = lineEdit(this, "Edit1");
    Edit2 = lineEdit(this, "Edit2");
    // The number comes from NextDispatchNo or from the claim at save time, so the operator cannot
    // type it. The grey background marks the field as read-only.
    Edit2->setReadOnly(true);
    Edit2->setStyleSheet(QStringLiteral("background-color: #d4d0c8;"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable with NoInsert: a department that is typed but not in the list is saved as the
    // combo's current text, but it is never added to the choices.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(22);
    Edit3 = lineEdit(this, "Edit3");
    Edit4 = lineEdit(this, "Edit4");
    Edit5 = lineEdit(this, "Edit5");
    Edit16 = lineEdit(this, "Edit16");
    Edit6 = lineEdit(this, "Edit6");
    Edit7 = lineEdit(this, "Edit7");
    Edit8 = lineEdit(this, "Edit8");
    Edit9 = lineEdit(this, "Edit9");
    Edit10 = lineEdit(this, "Edit10");
    Edit11 = lineEdit(this, "Edit11");
    Edit12 = lineEdit(this, "Edit12");
    Edit13 = lineEdit(this, "Edit13");
    dtp1 = new QTimeEdit(this);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp1->setDisplayFormat(kTimeFormat);
    Edit14 = lineEdit(this, "Edit14");
    installNumericFilter(Edit14);
    Edit15 = lineEdit(this, "Edit15");
    Edit15->setMaxLength(252);

    const QString more = QStringLiteral(">>>");
    BitBtn6 = button(this, "BitBtn6", more);
    BitBtn7 = button(this, "BitBtn7", more);
    BitBtn8 = button(this, "BitBtn8", more);
    BitBtn9 = button(this, "BitBtn9", more);
    BitBtn10 = button(this, "BitBtn10", more);
    BitBtn11 = button(this, "BitBtn11", more);
    for (QPushButton* b : {BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11})
        b->setFixedWidth(36);
    // BitBtn11 is tied to the focus of Edit13, the start-date field. Its own handler hides it
    // again after each pick.
    showWhileFocused(BitBtn11, Edit13, false);

    auto* grid = new QGridLayout;
    int row = 0, col = 0;
    // Puts one label–widget pair at the running row and column. Each pair takes three grid
    // columns: the label, then the widget spanning two. An optional button shares the widget's
    // span in a tight row, and every second pair starts a new row. Example: the third pair, 用车部门,
    // lands at row 1, with its label in column 0 and the combo in columns 1 to 2.
    auto place = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        auto* l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 3, Qt::AlignRight);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(w, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, col * 3 + 1, 1, 2);
        } else {
            grid->addWidget(w, row, col * 3 + 1, 1, 2);
        }
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    // The start date, its calendar button and the time edit share one cell, matching the way
    // readFields joins Edit13 and dtp1 into one start moment.
    auto withTime = new QWidget(this);
    auto* startRow = new QHBoxLayout(withTime);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->addWidget(Edit13, 1);
    startRow->addWidget(BitBtn11);
    startRow->addWidget(dtp1);
    place(QStringLiteral("申请时间"), Edit1, BitBtn6);
    place(QStringLiteral("单据编号"), Edit2);
    place(QStringLiteral("用车部门"), ComboBox1);
    place(QStringLiteral("申请人"), Edit3, BitBtn7);
    place(QStringLiteral("用车人"), Edit4);
    place(QStringLiteral("用车人数"), Edit5);
    place(QStringLiteral("用车类型"), Edit16, BitBtn8);
    place(QStringLiteral("用车事由"), Edit6);
    place(QStringLiteral("用车时间"), Edit7);
    place(QStringLiteral("行程"), Edit8);
    place(QStringLiteral("司机"), Edit9, BitBtn9);
    place(QStringLiteral("车牌号码"), Edit10, BitBtn10);
    place(QStringLiteral("出发地址"), Edit11);
    place(QStringLiteral("目的地址"), Edit12);
    place(QStringLiteral("开始时间"), withTime);
    place(QStringLiteral("起始表读数"), Edit14);
    // Closes a half-filled row when an odd number of pairs was placed. With the sixteen pairs
    // above, col is already 0 and row already points past the last pair.
    if (col) ++row;
    col = 0;
    auto* noteLabel = new QLabel(QStringLiteral("备注说明"), this);
    grid->addWidget(noteLabel, row, 0, Qt::AlignRight);
    // The note spans columns 1 to 5, the full width of both pairs.
    grid->addWidget(Edit15, row, 1, 1, 5);

    BitBtn1 = button(this, "BitBtn1", QStringLiteral("重填"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("打印"));
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("保存"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("返回"));
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("报表设计"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5}) buttons->addWidget(b);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    // SetFixedSize holds the dialog at the layout's size hint, so the operator cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Each handler runs through guard. Only BitBtn4 is connected straight to reject, which closes
    // the dialog without saving.
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn3Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this,
            guard([this] { designDispatchSheet(this, false); }));
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, guard([this] {
                // Focus moves on to the department only when a date was actually picked.
                if (GetPickedDate(this, Edit1)) ComboBox1->setFocus();
            }));
    // Builds one handler per target field. The applicant button (Edit3) and the driver button
    // (Edit9) both pick from the employee table cl_ygb, and each copies ygxm into its own field.
    auto employeeInto = [this](QLineEdit* field) {
        return guard([this, field] {
            pick<TFormdcycr>(this, QStringLiteral("select * from cl_ygb order by iid "),
                             [field](DataSet& q) { field->setText(q.asString("ygxm")); });
        });
    };
    connect(BitBtn7, &QPushButton::clicked, this, employeeInto(Edit3));
    connect(BitBtn9, &QPushButton::clicked, this, employeeInto(Edit9));
    connect(BitBtn8, &QPushButton::clicked, this, guard([this] {
                pick<TFormdcpub>(this, TFormdcpub::preload(),
                                 [this](DataSet& q) { Edit16->setText(q.asString("bmmc")); });
            }));
    connect(BitBtn10, &QPushButton::clicked, this, guard([this] {
                // Only vehicles in the kAvailable selection are offered, and the chosen plate cphm
                // goes into Edit10.
                TFormdcclxx::run(this, TFormdcclxx::kAvailable,
                                 [this](DataSet& q) { Edit10->setText(q.asString("cphm")); });
            }));
    connect(BitBtn11, &QPushButton::clicked, this, guard([this] {
                // Hide's destructor hides BitBtn11 however the pick ends: after a date is picked,
                // after a cancel, or when the pick throws.
                struct Hide {
                    QPushButton* b;
                    ~Hide() { b->setVisible(false); }
                } hide{BitBtn11};
                if (GetPickedDate(this, Edit13)) Edit14->setFocus();
            }));
    defaultEnterChain(this, {Edit1, Edit2, ComboBox1, Edit3, Edit4, Edit5, Edit16, Edit6, Edit7,
                             Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, dtp1, Edit14, Edit15});
}

// storedIid_ goes to 0 first, so the next save inserts a row rather than updating one. Edit2 is
// left out of the clearing loop because it has just received NextDispatchNo.
void TFormxzpc::BitBtn1Click() {
    storedIid_ = 0;
    Edit1->setText(Fmt::showDate(Env::today()));
    Edit2->setText(NextDispatchNo());
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, Edit12,
                         Edit13, Edit14, Edit15, Edit16})
        e->clear();
    ComboBox1->clear();
    // The department list is reloaded from cl_bmb in iid order on every reset, so departments
    // added since the last reset appear.
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_bmb order by iid "));
    q->open();
    QStringList departments;
    for (q->first(); !q->eof(); q->next()) departments << q->asString(QStringLiteral("bmmc"));
    q->close();
    ComboBox1->addItems(departments);
    // No department is preselected: index -1 plus an empty edit text leaves the editable combo
    // blank. readFields then stores an empty ycbm unless a department is chosen or typed.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    dtp1->setTime(Env::now().time());
}

// Only the application date Edit1 and the applicant Edit3 are required, and both are checked after
// trimming. The first failing check shows its message, focuses its field and returns nullopt, so
// callers just stop.
std::optional<QVariantMap> TFormxzpc::readFields() {
    if (Edit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("申请时间，不能为空！"));
        Edit1->setFocus();
        return std::nullopt;
    }
    if (Edit3->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("申请人，不能为空！"));
        Edit3->setFocus();
        return std::nullopt;
    }
    // An empty start reading becomes 0 in the field itself. The operator thus sees the value that
    // is stored, and parseFloat never receives empty text.
    if (Edit14->text().isEmpty()) Edit14->setText(QStringLiteral("0"));

    QVariantMap v;
    v[QStringLiteral("djh")] = Edit2->text();
    v[QStringLiteral("sqdrq")] = Fmt::parseDateTime(Edit1->text());
    v[QStringLiteral("ycbm")] = ComboBox1->currentText();
    // Column names paired with their plain-text fields. Each value is stored exactly as typed,
    // without trimming.
    const std::pair<const char*, QLineEdit*> texts[] = {
        {"sqr", Edit3},   {"ycr", Edit4},     {"rs", Edit5},      {"yclx", Edit16},
        {"ycsy", Edit6},  {"ycsj", Edit7},    {"gls", Edit8},     {"sjxm", Edit9},
        {"cphm", Edit10}, {"cfaddr", Edit11}, {"mdaddr", Edit12}, {"pcbzsm", Edit15}};
    for (const auto& [column, edit] : texts) v[QLatin1String(column)] = edit->text();
    v[QStringLiteral("qsbds")] = Fmt::parseFloat(Edit14->text());
    QVariant startDate, startTime, start;
    // The three start columns are filled only when a start date is entered; otherwise they stay
    // empty QVariants and the dtp1 time is ignored. kssj parses the date text, a space and the
    // HH:mm:ss time, for example the date followed by " 08:30:00". ksdsj keeps only the time,
    // passed through parseTime.
    if (!Edit13->text().isEmpty()) {
        startDate = Fmt::parseDateTime(Edit13->text());
        const QString time = dtp1->time().toString(kTimeFormat);
        startTime = Fmt::parseTime(time).toString(kTimeFormat);
        start = Fmt::parseDateTime(Edit13->text() + ' ' + time);
    }
    v[QStringLiteral("ksdrq")] = startDate;
    v[QStringLiteral("ksdsj")] = startTime;
    v[QStringLiteral("kssj")] = start;
    return v;
}

// Prints from the map that readFields builds. Printing is therefore refused by the same checks as
// saving, and it prints what the dialog shows rather than what is stored.
void TFormxzpc::BitBtn2Click() {
    const auto v = readFields();
    if (!v) return;
    // The stored return data is that of this dialog's own dispatch, never that of another
    // desk's dispatch under the number shown.
    printDispatchSheet(this, storedIid_, false, *v);
}

// opened is read before the save because storedIid_ decides the claim, and afterwards it also
// decides whether the dialog closes or starts a new dispatch.
void TFormxzpc::BitBtn3Click() {
    // Every conversion before the first statement: a bad text writes nothing.
    auto v = readFields();
    if (!v) return;
    const bool opened = storedIid_ != 0;
    DocumentSlot slot;
    {
        Transaction t;
        // Inside the transaction, ClaimDocumentNo decides which number the dispatch goes under and
        // whether this dialog's stored row may be updated (ownStored). The map's djh is replaced
        // by that number, so the statement stores the claimed number rather than the typed one.
        slot = ClaimDocumentNo(kDispatchNo, Edit2->text(), storedIid_);
        (*v)[QStringLiteral("djh")] = slot.number;
        DataSet* in = dbhouse->qin;
        in->close();
        if (slot.ownStored) {
            in->setSql(QStringLiteral(
                "update x_pcdjb set djh= :djh,sqdrq= :sqdrq,ycbm= :ycbm,sqr= :sqr,ycr= :ycr,"
                "rs= :rs,yclx= :yclx,ycsy= :ycsy,ycsj= :ycsj,gls= :gls,sjxm= :sjxm,cphm= :cphm,"
                "cfaddr= :cfaddr,mdaddr= :mdaddr,qsbds= :qsbds,pcbzsm= :pcbzsm,ksdrq= :ksdrq,"
                "ksdsj= :ksdsj,kssj= :kssj where iid= :iid "));
            in->setParam(QStringLiteral("iid"), storedIid_);
        } else {
            in->setSql(QStringLiteral(
                "insert into x_pcdjb(djh,sqdrq,ycbm,sqr,ycr,rs,yclx,ycsy,ycsj,gls,sjxm,cphm,"
                "cfaddr,mdaddr,qsbds,pcbzsm,ksdrq,ksdsj,kssj) values(:djh,:sqdrq,:ycbm,:sqr,"
                ":ycr,:rs,:yclx,:ycsy,:ycsj,:gls,:sjxm,:cphm,:cfaddr,:mdaddr,:qsbds,:pcbzsm,"
                ":ksdrq,:ksdsj,:kssj)"));
        }
        // Every map key matches a named parameter of either statement, 19 columns in all. The
        // update also binds iid, which is set above.
        for (auto it = v->cbegin(); it != v->cend(); ++it) in->setParam(it.key(), it.value());
        in->exec();
        t.commit();
    }
    // Runs after the commit, so the refreshed list includes the stored row.
    requeryDispatches();
    if (slot.renumbered || slot.storedAgain) {
        // The operator learns the number the dispatch went under before the dialog moves on;
        // it is printed again from the list.
        Edit2->setText(slot.number);
        Msg::show(slot.renumbered ? DocumentNoTakenText(QStringLiteral("单号"), slot.number)
                                  : DocumentStoredAgainText(slot.number));
    }
    // A correction closes with accept, and its success message is skipped when a number notice was
    // already shown. A new dispatch instead clears the form for the next one, which also resets
    // storedIid_ to 0.
    if (opened) {
        if (!slot.renumbered && !slot.storedAgain) Msg::show(QStringLiteral("修改成功！"));
        accept();
    } else {
        BitBtn1Click();
    }
}

}  // namespace tarvo
