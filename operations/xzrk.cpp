/*
 * Runs the repair and maintenance order form: a header of order fields beside a grid whose rows
 * mirror the working table s_yprkmxb_ls. Each grid row matches one table row through the iid kept
 * in the row's first item. iniClick empties that table and seeds it with 50 blank lines under a
 * new order number, and openLines rebuilds the grid from it. When the grid leaves an edited line,
 * postLine writes it back with its amounts recomputed and sums the header totals again from the
 * table. Saving posts pending lines, drops blank ones, claims the order number, copies the lines
 * into s_yprkmxb and a header into s_yprkhzb in one transaction, then starts a fresh order.
 */
#include "operations/xzrk.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QValidator>
#include <cmath>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpjxx.h"
#include "masterdata/dcwxcxx.h"
#include "masterdata/dcwxxm.h"
#include "operations/rkdy.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

namespace {

// Reads every working line in iid order, and the grid rows follow that order.
const QString kLinesSql = QStringLiteral("select * from s_yprkmxb_ls order by iid ");
// The text of a cell as the working table holds it.
constexpr int kStoredText = Qt::UserRole + 1;

// Number cells take digits, one point and a leading sign only. A sign or point without a
// digit is unfinished: the editor neither takes it into the cell nor closes on Enter.
class NumberValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // Examples: "-" and "." are Intermediate, "-1.5" and "3." are Acceptable, and "1-2" and
    // "1.2.3" are Invalid. An empty text is Acceptable because an empty number cell stands for
    // Null.
    State validate(QString& input, int&) const override {
        static const QRegularExpression number(
            QRegularExpression::anchoredPattern(QStringLiteral("-?\\d*\\.?\\d*")));
        static const QRegularExpression digit(QStringLiteral("\\d"));
        if (input.isEmpty()) return Acceptable;
        if (!number.match(input).hasMatch()) return Invalid;
        return input.contains(digit) ? Acceptable : Intermediate;
    }
};

class NumberDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only line-edit editors get the validator. The text items of these columns edit through the
    // default QLineEdit, and any other editor is returned unchanged.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setValidator(new NumberValidator(e));
        return w;
    }
};

// Both the main Return key and the keypad Enter key count.
bool isEnterKey(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// An empty number cell is Null in the working table.
QVariant numberOrNull(const QString& text) {
    if (text.trimmed().isEmpty()) return QVariant(QMetaType(QMetaType::Double));
    return Fmt::parseFloat(text);
}

// Stops the post of a line with the refusal of an amount that cannot be stored.
void refuseMoney(double amount, const char* caption) {
    // Any result other than Ok becomes an AmountRefused that carries moneyRefusal's text for the
    // named field. The save shows that text, while the quiet posts drop it.
    const MoneyCheck c = checkMoney(amount);
    if (c != MoneyCheck::Ok) throw AmountRefused(moneyRefusal(c, QString::fromUtf8(caption)));
}

}  // namespace

// Sorting stays off, so the grid rows keep the iid order in which openLines loaded them.
RepairLinesGrid::RepairLinesGrid(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(10);
    setHorizontalHeaderLabels({QStringLiteral("维修项目"), QStringLiteral("工时费"),
                               QStringLiteral("配件名称"), QStringLiteral("规格型号"),
                               QStringLiteral("单位"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("金额"),
                               QStringLiteral("小计金额"), QStringLiteral("备注")});
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the pick of the two pick columns, so it does not start editing.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    auto* numbers = new NumberDelegate(this);
    // Only the labour fee, quantity and unit price columns get the number validator. The other
    // columns take free text or are read-only.
    for (int c : {Labour, Quantity, Price}) setItemDelegateForColumn(c, numbers);
    verticalHeader()->setDefaultSectionSize(22);
}

// Ctrl+Enter opens the pick for the current cell, and Ctrl+Delete asks for the current line to be
// deleted. Both keys are consumed, so the table's own key handling never sees them.
void RepairLinesGrid::keyPressEvent(QKeyEvent* e) {
    if (isEnterKey(e) && (e->modifiers() & Qt::ControlModifier)) {
        emit editButtonClicked();
        return;
    }
    if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        emit deleteLineRequested();
        return;
    }
    QTableWidget::keyPressEvent(e);
}

// A double click on an item or part cell makes that cell current before asking for its pick, so
// editButtonClick sees the right column. Elsewhere the table's default handling applies.
void RepairLinesGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid() && (at.column() == Item || at.column() == Part)) {
        setCurrentCell(at.row(), at.column());
        emit editButtonClicked();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(e);
}

void RepairLinesGrid::focusOutEvent(QFocusEvent* e) {
    QTableWidget::focusOutEvent(e);
    // The in-place editor taking the focus is not leaving the grid.
    QWidget* now = QApplication::focusWidget();
    // The focus can also go to no widget at all, for example when the window is deactivated. A
    // null focus widget counts as leaving the grid.
    if (now && isAncestorOf(now)) return;
    emit focusLeft();
}

TFormxzrk::TFormxzrk(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("维修保养登记"));
    keepOnEscape(this);  // typed lines and fields survive a stray Esc
    setSizeGripEnabled(true);
    resize(980, 600);

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    Edit1 = edit("Edit1");
    Edit2 = edit("Edit2");
    Edit21 = edit("Edit21");
    Edit3 = edit("Edit3");
    Edit17 = edit("Edit17");
    Edit22 = edit("Edit22");
    Edit23 = edit("Edit23");
    Edit24 = edit("Edit24");
    Edit20 = edit("Edit20");
    // The number comes from NextRepairOrderNo or from the claim, the telephone from the
    // repair-shop pick, and the labour and parts totals from the lines. The grand total Edit24
    // stays editable so that it can be typed over.
    for (QLineEdit* e : {Edit2, Edit17, Edit22, Edit23}) e->setReadOnly(true);
    // Sets a dynamic property on the vehicle and repair-shop fields, which a style sheet can
    // select on.
    for (QLineEdit* e : {Edit21, Edit3}) e->setProperty("highlighted", true);
    BitBtn12 = button("BitBtn12", QStringLiteral(">>>"));
    BitBtn10 = button("BitBtn10", QStringLiteral(">>>"));
    BitBtn3 = button("BitBtn3", QStringLiteral(">>>"));
    for (QPushButton* b : {BitBtn12, BitBtn10, BitBtn3}) b->setFixedWidth(36);

    auto* header = new QGridLayout;
    int row = 0, col = 0;
    // Places three label–field pairs per row, each taking three grid columns, with an optional
    // pick button in the third. The nine fields below fill three rows.
    auto place = [&](const QString& label, QLineEdit* e, QPushButton* b = nullptr) {
        auto* l = new QLabel(label, this);
        l->setBuddy(e);
        header->addWidget(l, row, col * 3, Qt::AlignRight);
        header->addWidget(e, row, col * 3 + 1);
        if (b) header->addWidget(b, row, col * 3 + 2);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };
    place(QStringLiteral("日期"), Edit1, BitBtn12);
    place(QStringLiteral("维修单号"), Edit2);
    place(QStringLiteral("车牌号"), Edit21, BitBtn10);
    place(QStringLiteral("维修单位"), Edit3, BitBtn3);
    place(QStringLiteral("联系电话"), Edit17);
    place(QStringLiteral("工时费"), Edit22);
    place(QStringLiteral("配件费"), Edit23);
    place(QStringLiteral("总金额"), Edit24);
    place(QStringLiteral("备注说明"), Edit20);

    DBGrid1 = new RepairLinesGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));

    BitBtn4 = button("BitBtn4", QStringLiteral("重填维保单"));
    BitBtn5 = button("BitBtn5", QStringLiteral("打印预览"));
    BitBtn6 = button("BitBtn6", QStringLiteral("保存整张维保单"));
    BitBtn8 = button("BitBtn8", QStringLiteral("报表设计"));
    BitBtn9 = button("BitBtn9", QStringLiteral("返回"));
    // ini and ini2 are hidden buttons whose clicks run iniClick and ini2Click. Both the 重填 button
    // and the end of a save start a fresh order through ini->click().
    ini = button("ini", QString());
    ini2 = button("ini2", QString());
    ini->setVisible(false);
    ini2->setVisible(false);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {BitBtn4, BitBtn5, BitBtn6, BitBtn8, BitBtn9}) side->addWidget(b);
    side->addStretch();

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(header);
    left->addWidget(DBGrid1, 1);
    body->addLayout(left, 1);
    body->addLayout(side);
    setLayout(body);

    // The vehicle and repair-shop pick buttons start hidden and appear only while their field has
    // the focus.
    for (QPushButton* b : {BitBtn10, BitBtn3}) b->setVisible(false);
    showWhileFocused(BitBtn10, Edit21);
    showWhileFocused(BitBtn3, Edit3);
    Edit21->installEventFilter(this);
    Edit3->installEventFilter(this);

    connect(ini, &QPushButton::clicked, this, guard([this] { iniClick(); }));
    connect(ini2, &QPushButton::clicked, this, guard([this] { ini2Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, [this] { ini->click(); });
    connect(BitBtn6, &QPushButton::clicked, this, guard([this] { BitBtn6Click(); }));
    connect(BitBtn9, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn12, &QPushButton::clicked, this, guard([this] {
                if (pickDateInto(this, Edit1)) Edit21->setFocus();
            }));
    connect(BitBtn10, &QPushButton::clicked, this, guard([this] { BitBtn10Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn3Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, guard([this] { printRepairOrder(this); }));
    connect(BitBtn8, &QPushButton::clicked, this, guard([this] { designRepairOrder(this); }));

    // A line is saved when the grid leaves a cell, when a cell is clicked and when the grid
    // loses the focus.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this,
            [this](int, int, int previousRow, int) {
                // loading_ is set while openLines, postPending and deleteLine move the grid
                // themselves, so those moves post nothing. previousRow is the row being left, so
                // moving between cells of one row posts that same row; unchanged lines return at
                // once. Errors are dropped, and the line stays unmarked for a later retry.
                if (!loading_ && previousRow >= 0)
                    runGuarded([&] {
                        try {
                            postLine(previousRow);
                        } catch (const Error&) {
                        }
                    });
            });
    connect(DBGrid1, &QTableWidget::cellClicked, this, [this] { postCurrentQuietly(); });
    connect(DBGrid1, &RepairLinesGrid::focusLeft, this, [this] { postCurrentQuietly(); });
    connect(DBGrid1, &RepairLinesGrid::editButtonClicked, this,
            guard([this] { editButtonClick(); }));
    connect(DBGrid1, &RepairLinesGrid::deleteLineRequested, this, guard([this] { deleteLine(); }));
}

// Enter in the vehicle field opens the vehicle pick. Enter in the repair-shop field jumps over the
// telephone and the totals to the note. Both keys are consumed, and all other events pass on.
bool TFormxzrk::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(e))) {
        if (o == Edit21) {
            BitBtn10->click();
            return true;
        }
        if (o == Edit3) {
            Edit20->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// A missing item reads as empty text, which numberOrNull turns into Null.
QString TFormxzrk::cell(int row, int column) const {
    QTableWidgetItem* it = DBGrid1->item(row, column);
    return it ? it->text() : QString();
}

// Does nothing when the item is missing, so filling cells from a pick never creates items.
void TFormxzrk::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* it = DBGrid1->item(row, column);
    if (it) it->setText(text);
}

// computedGrand_ gets the same "0" that Edit24 now shows, so the grand total does not count as
// typed over.
void TFormxzrk::resetHeader() {
    Edit1->setText(Fmt::showDate(Env::today()));
    for (QLineEdit* e : {Edit3, Edit21, Edit17, Edit20}) e->clear();
    for (QLineEdit* e : {Edit22, Edit23, Edit24}) e->setText(QStringLiteral("0"));
    computedGrand_ = QStringLiteral("0");
}

// Each blank line carries only the order number: its number columns are Null and its text columns
// empty. Its hjje is therefore Null, so lineTotals and the save's cleanup both leave it out.
void TFormxzrk::addBlankLines(const QString& djh, int count) {
    Transaction t;
    DataSet* ins = dbhouse->qins;
    ins->close();
    ins->setSql(QStringLiteral(
        "insert into s_yprkmxb_ls(djh,drq,wxxm,gsje,spbh,spmc,xhgg,dw,sl,dj,je,hjje,bzsm,wxcmc,"
        "wxclxdh,cphm,zdjh) values(:djh,null,'',null,'','','','',null,null,null,null,'','','',"
        "'','')"));
    ins->setParam(QStringLiteral("djh"), djh);
    // One prepared statement runs count times, and all the rows share the same djh.
    for (int i = 0; i < count; ++i) ins->exec();
    t.commit();
}

// storedIid_ goes to 0, so the next save inserts a new order. The whole working table is emptied,
// including lines of any earlier order, and refilled with 50 blank lines under the new number
// before the grid is rebuilt.
void TFormxzrk::iniClick() {
    storedIid_ = 0;
    Edit2->setText(NextRepairOrderNo());
    resetHeader();
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("delete from s_yprkmxb_ls "));
        up->exec();
        addBlankLines(Edit2->text(), 50);
        t.commit();
    }
    openLines();
}

// Resets only the header and reloads the grid, keeping the working lines, the number and
// storedIid_. The three totals show 0 until a line is posted again, because openLines does not
// refill them.
void TFormxzrk::ini2Click() {
    resetHeader();
    openLines();
}

// The Done guard clears loading_ on every exit, exceptions included, so the cell signals fired
// during the rebuild never post a line.
void TFormxzrk::openLines() {
    loading_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{loading_};
    DataSet* q = dbhouse->query(QStringLiteral("qrkbd"));
    q->close();
    q->setSql(kLinesSql);
    q->open();
    DBGrid1->clearContents();
    // The row count comes from recordCount, and valueAt reads row r directly. fields[] gives the
    // table column shown in each grid column.
    DBGrid1->setRowCount(q->recordCount());
    static const char* const fields[] = {"wxxm", "gsje", "spmc", "xhgg", "dw",
                                         "sl",   "dj",   "je",   "hjje", "bzsm"};
    for (int r = 0; r < q->recordCount(); ++r) {
        for (int c = 0; c < 10; ++c) {
            auto* it =
                new QTableWidgetItem(Fmt::showValue(q->valueAt(r, QLatin1String(fields[c]))));
            // Spec, unit, amount and subtotal are never typed: the part pick fills the first two,
            // and postLine computes the other two.
            if (c == RepairLinesGrid::Spec || c == RepairLinesGrid::Unit ||
                c == RepairLinesGrid::Amount || c == RepairLinesGrid::Subtotal)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            // Only the first item carries the iid, the key that postLine and deleteLine use to
            // find the table row.
            if (c == 0) it->setData(Qt::UserRole, q->valueAt(r, QStringLiteral("iid")));
            // The loaded text doubles as the stored text, so a freshly loaded line counts as
            // unchanged.
            it->setData(kStoredText, it->text());
            DBGrid1->setItem(r, c, it);
        }
    }
    q->close();
    // Made current under loading_, so no line is posted.
    if (DBGrid1->rowCount() > 0) DBGrid1->setCurrentCell(0, 0);
    DataSet* s = dbhouse->qsum;
    s->close();
    // Sums sl over every line, blank ones included. lineTotals, by contrast, keeps only lines with
    // a nonzero subtotal.
    s->setSql(QStringLiteral("select sum(sl) as expr1001  from s_yprkmxb_ls "));
    s->open();
    totalQuantity_ = s->asFloat(QStringLiteral("expr1001"));
    s->close();
}

// A line counts as changed when any cell's text differs from the text last loaded or stored.
// Typing a cell back to its old text therefore leaves the line unchanged.
bool TFormxzrk::lineChanged(int row) const {
    for (int c = 0; c < DBGrid1->columnCount(); ++c) {
        const QTableWidgetItem* it = DBGrid1->item(row, c);
        if (it && it->text() != it->data(kStoredText).toString()) return true;
    }
    return false;
}

void TFormxzrk::markStored(int row) {
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (QTableWidgetItem* it = DBGrid1->item(row, c)) it->setData(kStoredText, it->text());
}

void TFormxzrk::postLine(int row) {
    // Rows without a first item have no key and are skipped.
    if (row < 0 || row >= DBGrid1->rowCount() || !DBGrid1->item(row, 0)) return;
    // A line left as it was changes nothing, so a grand total typed over stays.
    if (!lineChanged(row)) return;
    using C = RepairLinesGrid;
    // The labour fee is money and is rounded to cents as typed; quantity and unit price keep
    // what was typed, and the amounts they give are rounded once, so that the subtotal is
    // exactly the sum of the stored amounts.
    QVariant labour = numberOrNull(cell(row, C::Labour));
    if (!labour.isNull()) labour = RoundToDigits(2, labour.toDouble());
    const QVariant quantity = numberOrNull(cell(row, C::Quantity));
    const QVariant price = numberOrNull(cell(row, C::Price));
    // All four values are checked before the update, so a refused value stores nothing. A Null
    // labour or quantity counts as 0 here, and a negative quantity is refused on its own. Example:
    // quantity 3, price 2.333 and labour typed as 15.456 give labour 15.46, amount 6.999 rounded
    // to 7.00, and subtotal 22.46.
    refuseMoney(labour.toDouble(), "工时费");
    if (quantity.toDouble() < 0) throw AmountRefused(QStringLiteral("数量不能为负数！"));
    refuseMoney(price.toDouble(), "单价");
    const double amount = RoundToDigits(2, quantity.toDouble() * price.toDouble());
    refuseMoney(amount, "金额");
    const double subtotal = RoundToDigits(2, amount + labour.toDouble());
    refuseMoney(subtotal, "小计金额");
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral(
        "update s_yprkmxb_ls set wxxm= :wxxm,gsje= :gsje,spmc= :spmc,xhgg= :xhgg,dw= :dw,"
        "sl= :sl,dj= :dj,je= :je,hjje= :hjje,bzsm= :bzsm where iid= :iid "));
    up->setParam(QStringLiteral("wxxm"), cell(row, C::Item));
    up->setParam(QStringLiteral("gsje"), labour);
    up->setParam(QStringLiteral("spmc"), cell(row, C::Part));
    up->setParam(QStringLiteral("xhgg"), cell(row, C::Spec));
    up->setParam(QStringLiteral("dw"), cell(row, C::Unit));
    up->setParam(QStringLiteral("sl"), quantity);
    up->setParam(QStringLiteral("dj"), price);
    up->setParam(QStringLiteral("je"), amount);
    up->setParam(QStringLiteral("hjje"), subtotal);
    up->setParam(QStringLiteral("bzsm"), cell(row, C::Note));
    // The row is found by the iid that openLines put on the first item.
    up->setParam(QStringLiteral("iid"), DBGrid1->item(row, 0)->data(Qt::UserRole));
    up->exec();
    // The computed values are written back before markStored, so the new amount and subtotal texts
    // count as stored and do not make the line look changed again. A Null labour cell stays empty.
    if (!labour.isNull()) setCell(row, C::Labour, Fmt::showFloat(labour.toDouble()));
    setCell(row, C::Amount, Fmt::showFloat(amount));
    setCell(row, C::Subtotal, Fmt::showFloat(subtotal));
    markStored(row);
    // The header totals are read again from the table after every stored line.
    readTotals();
}

TFormxzrk::Totals TFormxzrk::lineTotals() {
    // Blank lines are never stored, so they count for nothing.
    DataSet* s = dbhouse->qsum;
    s->close();
    s->setSql(QStringLiteral(
        "select sum(sl) as expr1001,sum(je) as expr1002,sum(hjje) as expr1003,sum(gsje) as "
        "expr1004 from s_yprkmxb_ls where hjje<>0 "));
    s->open();
    Totals t;
    t.quantity = s->asFloat(QStringLiteral("expr1001"));
    t.labour = RoundToDigits(2, s->asFloat(QStringLiteral("expr1004")));
    t.parts = RoundToDigits(2, s->asFloat(QStringLiteral("expr1002")));
    t.grand = RoundToDigits(2, s->asFloat(QStringLiteral("expr1003")));
    s->close();
    return t;
}

// computedGrand_ takes Edit24's new text. Any later difference between the two means the operator
// typed a grand total over it.
void TFormxzrk::readTotals() {
    const Totals t = lineTotals();
    totalQuantity_ = t.quantity;
    Edit22->setText(Fmt::showFloat(t.labour));
    Edit23->setText(Fmt::showFloat(t.parts));
    Edit24->setText(Fmt::showFloat(t.grand));
    computedGrand_ = Edit24->text();
}

// Labour and parts always come from the lines; only the grand total may come from Edit24, read
// through typedMoney. All three must pass the money check, so an AmountRefused stops the save
// before anything is written.
TFormxzrk::Totals TFormxzrk::totalsToStore() {
    Totals t = lineTotals();
    // A grand total the operator typed over is kept, as money.
    if (Edit24->text() != computedGrand_) t.grand = typedMoney(Edit24->text());
    refuseMoney(t.labour, "工时费");
    refuseMoney(t.parts, "配件费");
    refuseMoney(t.grand, "总金额");
    return t;
}

// Posts the current line and drops any failure. A failed line is not marked as stored, so the next
// post or the save tries it again, and the save then reports the error.
void TFormxzrk::postCurrentQuietly() {
    if (loading_ || DBGrid1->rowCount() == 0) return;
    runGuarded([&] {
        try {
            postLine(DBGrid1->currentRow());
        } catch (const Error&) {
        }
    });
}

// Posts every row in grid order, and unchanged rows return at once. On the first failure that row
// becomes current under loading_, so the move itself posts nothing, and the error goes on to the
// caller.
void TFormxzrk::postPending() {
    for (int row = 0; row < DBGrid1->rowCount(); ++row) {
        try {
            postLine(row);
        } catch (const Error&) {
            // The operator is shown the line that cannot be saved.
            loading_ = true;
            DBGrid1->setCurrentCell(row,
                                    DBGrid1->currentColumn() < 0 ? 0 : DBGrid1->currentColumn());
            loading_ = false;
            throw;
        }
    }
}

// Only vehicles in the kAvailable selection are offered, and the chosen plate goes into Edit21.
void TFormxzrk::BitBtn10Click() {
    TFormdcclxx::run(this, TFormdcclxx::kAvailable,
                     [this](DataSet& q) { Edit21->setText(q.asString(QStringLiteral("cphm"))); });
}

void TFormxzrk::BitBtn3Click() {
    // The typed shop name is passed to the pick. The chosen shop's name and telephone replace
    // Edit3 and Edit17.
    TFormdcwxcxx::run(this, Edit3->text(), [this](DataSet& q) {
        Edit3->setText(q.asString(QStringLiteral("khmc")));
        Edit17->setText(q.asString(QStringLiteral("khdh")));
    });
}

// Opens the pick for the current cell. Any column other than item or part does nothing.
void TFormxzrk::editButtonClick() {
    const int row = DBGrid1->currentRow();
    if (row < 0) return;
    using C = RepairLinesGrid;
    if (DBGrid1->currentColumn() == C::Item) {
        // Without a matching item the entry moves on to the part, silently.
        DataSet* c = dbhouse->qcx;
        c->close();
        // The typed item is matched anywhere within wxxm. An empty cell becomes '%%', which
        // matches every item.
        c->setSql(QStringLiteral("select count(*) as n from w_wxxmb where wxxm like :wxxm "));
        c->setParam(QStringLiteral("wxxm"), '%' + cell(row, C::Item) + '%');
        c->open();
        const bool none = c->asInteger(QStringLiteral("n")) == 0;
        c->close();
        if (none) {
            DBGrid1->setCurrentCell(row, C::Part);
            DBGrid1->setFocus();
            return;
        }
        // A chosen item replaces the item text and puts its labour fee into the labour cell. The
        // changed texts make the line post when the grid leaves it.
        TFormdcwxxm::run(this, cell(row, C::Item), [&](DataSet& q) {
            setCell(row, C::Item, q.asString(QStringLiteral("wxxm")));
            setCell(row, C::Labour, q.asString(QStringLiteral("gsje")));
        });
    } else if (DBGrid1->currentColumn() == C::Part) {
        const bool taken = TFormdcpjxx::run(this, cell(row, C::Part), [&](DataSet& q) {
            setCell(row, C::Part, q.asString(QStringLiteral("spmc")));
            setCell(row, C::Spec, q.asString(QStringLiteral("xhgg")));
            setCell(row, C::Unit, q.asString(QStringLiteral("dw")));
            setCell(row, C::Price, q.asString(QStringLiteral("dj")));
        });
        // After a part is taken, the cursor goes to the quantity, the one value still to type;
        // otherwise it stays on the part.
        DBGrid1->setCurrentCell(row, taken ? C::Quantity : C::Part);
        DBGrid1->setFocus();
    }
}

// Deletes the current line's table row by its iid at once. The grid row is then removed under
// loading_, so the current-cell change it causes posts nothing, and the totals are summed again.
void TFormxzrk::deleteLine() {
    const int row = DBGrid1->currentRow();
    if (row < 0 || !DBGrid1->item(row, 0)) return;
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral("delete from s_yprkmxb_ls where iid= :iid "));
    up->setParam(QStringLiteral("iid"), DBGrid1->item(row, 0)->data(Qt::UserRole));
    up->exec();
    loading_ = true;
    DBGrid1->removeRow(row);
    loading_ = false;
    readTotals();
}

void TFormxzrk::BitBtn6Click() {
    if (DBGrid1->rowCount() == 0) return;
    if (Edit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("日期不能为空！"));
        return;
    }
    if (Edit21->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("车牌号不能为空！"));
        Edit21->setFocus();
        return;
    }
    // Empty totals become "0". If the operator cleared Edit24, its "0" now differs from
    // computedGrand_, so it is treated as a grand total typed over.
    for (QLineEdit* e : {Edit22, Edit23, Edit24})
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
    // A line that cannot be saved stops the save: the order would lack what the grid shows.
    // Every conversion before the first statement: a bad value leaves the stored order alone.
    Totals totals;
    QDateTime date;
    try {
        postPending();
        date = Fmt::parseDateTime(Edit1->text());
        totals = totalsToStore();
    } catch (const AmountRefused& e) {
        Msg::show(e.text());
        return;
    }
    const double labour = totals.labour;
    const double parts = totals.parts;
    const double total = totals.grand;
    const QString shown = Edit2->text();
    DocumentSlot slot;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        // Lines with a zero or Null subtotal, the untouched blanks among them, are removed from
        // the working table first, so that only real lines are copied. The second delete is needed
        // because hjje = 0 never matches Null.
        up->setSql(QStringLiteral("delete from s_yprkmxb_ls where hjje= :sl "));
        up->setParam(QStringLiteral("sl"), 0);
        up->exec();
        up->close();
        up->setSql(QStringLiteral("delete from s_yprkmxb_ls where  hjje is null "));
        up->exec();
        // The claim runs after the cleanup, inside the same transaction. It yields the number to
        // store and whether this form's stored order may be replaced.
        slot = ClaimDocumentNo(kRepairOrderNo, shown, storedIid_);
        const QString djh = slot.number;
        // Only this form's own order is replaced. Its lines go by its number, unless another
        // header shares that number: then they cannot be told apart, and stay.
        if (slot.ownStored) {
            if (!slot.renumbered) {
                up->close();
                up->setSql(QStringLiteral("delete from s_yprkmxb where djh= :djh "));
                up->setParam(QStringLiteral("djh"), djh);
                up->exec();
            }
            up->close();
            up->setSql(QStringLiteral("delete from s_yprkhzb where iid= :iid "));
            up->setParam(QStringLiteral("iid"), storedIid_);
            up->exec();
        }
        // The remaining lines, in their order, become the order's lines.
        DataSet* ins = dbhouse->qins;
        ins->close();
        // Copies the remaining lines in iid order under the claimed number and the header date.
        // The working lines' own djh is ignored, Null numbers become 0, and spbh and zdjh are
        // stored empty.
        ins->setSql(QStringLiteral(
            "insert into s_yprkmxb(djh,drq,wxxm,gsje,spbh,spmc,xhgg,dw,sl,dj,je,hjje,bzsm,wxcmc,"
            "wxclxdh,cphm,zdjh) select :djh,:drq,wxxm,ifnull(gsje,0),'',spmc,xhgg,dw,"
            "ifnull(sl,0),ifnull(dj,0),ifnull(je,0),ifnull(hjje,0),bzsm,wxcmc,wxclxdh,cphm,'' "
            "from s_yprkmxb_ls order by iid "));
        ins->setParam(QStringLiteral("djh"), djh);
        ins->setParam(QStringLiteral("drq"), date);
        ins->exec();
        ins->close();
        // The header stores sl as 0, and its money totals come from totalsToStore, including a
        // typed-over grand total.
        ins->setSql(QStringLiteral(
            "insert into s_yprkhzb(djh,drq,bzsm,sl,wxcmc,wxclxdh,cphm,gsje,pjje,hjje,zdjh) "
            "values(:djh,:drq,:bzsm,0,:wxcmc,:wxclxdh,:cphm,:gsje,:pjje,:hjje,'')"));
        ins->setParam(QStringLiteral("djh"), djh);
        ins->setParam(QStringLiteral("drq"), date);
        ins->setParam(QStringLiteral("bzsm"), Edit20->text());
        ins->setParam(QStringLiteral("wxcmc"), Edit3->text());
        ins->setParam(QStringLiteral("wxclxdh"), Edit17->text());
        ins->setParam(QStringLiteral("cphm"), Edit21->text());
        ins->setParam(QStringLiteral("gsje"), labour);
        ins->setParam(QStringLiteral("pjje"), parts);
        ins->setParam(QStringLiteral("hjje"), total);
        ins->exec();
        t.commit();
    }
    if (slot.renumbered || slot.storedAgain) {
        // The operator learns the number the order went under before the form starts the
        // next one; the list prints it again.
        Edit2->setText(slot.number);
        // SelectedRepairOrderNo follows the new number only when it held the number that was
        // shown.
        if (SelectedRepairOrderNo == shown) SelectedRepairOrderNo = slot.number;
        Msg::show(slot.renumbered ? DocumentNoTakenText(QStringLiteral("单号"), slot.number)
                                  : DocumentStoredAgainText(slot.number));
    }
    // Starts a fresh order whether the saved one was new or a correction. This empties the working
    // table and resets storedIid_ to 0.
    ini->click();
}

}  // namespace tarvo
