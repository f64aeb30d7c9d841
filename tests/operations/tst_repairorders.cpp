/*
 * Tests the repair-order screens: the entry dialog TFormxzrk, which builds an order line by line
 * in the working table s_yprkmxb_ls and saves it to the header table s_yprkhzb and the line table
 * s_yprkmxb, and the list TFormrkgl, which shows, filters, edits, deletes and exports orders. Each
 * test builds a fresh Fixture, sets the clock to kNow and logs in before it opens any form,
 * because the order number and the list's date window come from the current date. The helpers type
 * lines through the grid, where leaving a row posts it. They also store orders with plain SQL and
 * read back header columns and stored lines as '|'-joined strings. A dialog that a list button
 * opens modally is driven by an onModal handler, which must be registered before the click.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QValidator>

#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpjxx.h"
#include "masterdata/dcwxcxx.h"
#include "masterdata/dcwxxm.h"
#include "operations/rkgl.h"
#include "operations/xzrk.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;
using C = RepairLinesGrid;

namespace {

// 2024-03-20 10:00, so a new order's number starts with WB240320 and the list's default window
// runs from 2024-02-19 to 2024-03-20.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));

// Holds a shown list form. The tests store their orders before building it and read its query
// right away without a refresh, so the rows must already be in the tables.
struct Screen {
    Screen() { s.show(); }
    TFormrkgl s;
};

// Types a line's cells (empty texts are left alone) and leaves the row, which saves it.
void typeLine(TFormxzrk* d, int row, const QMap<int, QString>& cells) {
    // Entering the row at column 0 makes it the current line before its cells are set. The map
    // iterates in ascending column key, so cells are filled left to right.
    d->DBGrid1->setCurrentCell(row, 0);
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        d->DBGrid1->item(row, it.key())->setText(it.value());
    // Moving to the next row leaves this one. That posts the line to the working table and
    // recomputes the dialog's totals, which is what callers check afterwards.
    d->DBGrid1->setCurrentCell(row + 1, 0);
}

QString cell(TFormxzrk* d, int row, int column) {
    return d->DBGrid1->item(row, column)->text();
}

// The labour, parts and grand totals, in that order. lineAmounts expects {labour, amount,
// subtotal} here.
QStringList totals(TFormxzrk* d) {
    return {d->Edit22->text(), d->Edit23->text(), d->Edit24->text()};
}

// A stored order with its lines: (item, labour, part, quantity, price).
void storeOrder(const QString& djh, const QString& date, const QString& plate,
                const QList<std::tuple<QString, double, QString, double, double>>& lines) {
    double labour = 0, parts = 0;
    // Each line's je is quantity × price, and its hjje adds the labour fee. For example, (换机油, 20,
    // 机油, 2, 35.5) stores je 71 and hjje 91.
    for (const auto& [item, fee, part, qty, price] : lines) {
        Fixture::exec(
            "insert into s_yprkmxb(djh,drq,wxxm,gsje,spmc,xhgg,dw,sl,dj,je,hjje,bzsm,spbh,wxcmc,"
            "wxclxdh,cphm,zdjh) values(?,?,?,?,?,'','',?,?,?,?,'','','','','','')",
            {djh, date + " 00:00:00", item, fee, part, qty, price, qty * price, qty * price + fee});
        labour += fee;
        parts += qty * price;
    }
    // The header carries the sums of its lines, e.g. 20+50=70 labour, 71 parts and 141 in all for
    // the order in editReplacesOrder. The fixed factory, phone and note are the values that test
    // expects to see in Edit3, Edit17 and Edit20.
    Fixture::exec(
        "insert into s_yprkhzb(djh,drq,cphm,wxcmc,wxclxdh,bzsm,gsje,pjje,hjje,sl,zdjh) "
        "values(?,?,?,'快修厂','555','老单',?,?,?,0,'')",
        {djh, date + " 00:00:00", plate, labour, parts, labour + parts});
}

// True when a cell of the column shows the text whole, not cut short with "…".
bool showsWhole(DBGridEh* g, int column, const QString& text) {
    // One focus-frame margin plus a pixel is taken off each side of the column. A column 120
    // pixels wide with a 2-pixel metric leaves 114 pixels for the text.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    return g->fontMetrics().horizontalAdvance(text) <= g->columnWidth(column) - 2 * margin;
}

QVariant header(const QString& column, const QString& djh) {
    // The column name is pasted into the SQL, so callers pass only literal column names. The order
    // number is bound as a value.
    return Fixture::scalar("select " + column + " from s_yprkhzb where djh=?", {djh});
}

QStringList storedLines(const QString& djh) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        "select wxxm,gsje,spmc,sl,dj,je,hjje from s_yprkmxb where djh=? order by iid", {djh});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < 7; ++i) row << q.value(i).toString();
        out << row.join('|');
    }
    return out;
}

// Reads every record without checking whether the data set is open, so callers only pass queries
// the screen has already run.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

}  // namespace

class RepairOrdersTest : public QObject {
    Q_OBJECT
  private slots:
    // QtTest runs init before each test function. Calling Modal::clear here keeps modal setup from
    // one test out of the next.
    void init() { Modal::clear(); }

    // Leaving a line computes its amounts and the order's totals from the working table.
    void lineAmounts_data() {
        QTest::addColumn<QString>("labour");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("subtotal");
        QTest::newRow("part and labour") << "20"
                                         << "2"
                                         << "35.5"
                                         << "71"
                                         << "91";
        QTest::newRow("labour only") << "50"
                                     << ""
                                     << ""
                                     << "0"
                                     << "50";
        QTest::newRow("part only") << ""
                                   << "3"
                                   << "0.1"
                                   << "0.3"
                                   << "0.3";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "0"
                                 << "0";
    }
    void lineAmounts() {
        QFETCH(QString, labour);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, subtotal);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        // Built directly with no parent. As in the other tests that build the dialog directly, ini
        // is clicked to start an order before any line is typed.
        TFormxzrk d(nullptr);
        d.ini->click();
        typeLine(
            &d, 0,
            {{C::Item, "保养"}, {C::Labour, labour}, {C::Quantity, quantity}, {C::Price, price}});
        QCOMPARE(cell(&d, 0, C::Amount), amount);
        QCOMPARE(cell(&d, 0, C::Subtotal), subtotal);
        // An empty labour cell reads as zero, so the labour total then shows "0" rather than an
        // empty text.
        const QString labourTotal = labour.isEmpty() ? "0" : labour;
        QCOMPARE(totals(&d), (QStringList{labourTotal, amount, subtotal}));
        // The first working row by iid is the typed line, and its stored subtotal must match the
        // grid.
        QCOMPARE(Fixture::scalar("select hjje from s_yprkmxb_ls order by iid").toString(),
                 subtotal);
        // A second line adds to the totals.
        typeLine(&d, 1, {{C::Labour, "10"}});
        // QString::number drops trailing zeros the way the total field does, e.g. labour 20 plus
        // 10 gives "30".
        QCOMPARE(d.Edit22->text(), QString::number(labourTotal.toDouble() + 10));
    }

    // A cell's text as the editor judges it and as the save takes it: a line that cannot be
    // saved stops the save on that line, with nothing stored.
    void cells_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("editor");      // what the in-place editor makes of the text
        QTest::addColumn<QString>("stored");  // gsje|sl|dj|je|hjje of the line; empty: refused
        QTest::addColumn<QString>("message");
        // Validator states are compared as ints because the column holds an int.
        const int ok = QValidator::Acceptable, unfinished = QValidator::Intermediate,
                  invalid = QValidator::Invalid;
        // The other cells of the line: labour 20, quantity 2, price 35.5.
        QTest::newRow("labour as typed") << int(C::Labour) << "20" << ok << "20|2|35.5|71|91"
                                         << "";
        QTest::newRow("labour to cents once")
            << int(C::Labour) << "12.345" << ok << "12.34|2|35.5|71|83.34"
            << "";
        QTest::newRow("labour, half a cent") << int(C::Labour) << "0.005" << ok << "0|2|35.5|71|71"
                                             << "";
        QTest::newRow("price keeps its digits")
            << int(C::Price) << "0.125" << ok << "20|2|0.125|0.25|20.25"
            << "";
        QTest::newRow("amount rounds once")
            << int(C::Quantity) << "3" << ok << "20|3|35.5|106.5|126.5"
            << "";
        QTest::newRow("lone sign") << int(C::Labour) << "-" << unfinished << ""
                                   << "'-' is not a valid floating point value";
        QTest::newRow("lone point") << int(C::Quantity) << "." << unfinished << ""
                                    << "'.' is not a valid floating point value";
        QTest::newRow("sign and point") << int(C::Price) << "-." << unfinished << ""
                                        << "'-.' is not a valid floating point value";
        QTest::newRow("negative labour") << int(C::Labour) << "-5" << ok << ""
                                         << "工时费不能为负数！";
        QTest::newRow("negative quantity") << int(C::Quantity) << "-1" << ok << ""
                                           << "数量不能为负数！";
        QTest::newRow("negative price") << int(C::Price) << "-0.01" << ok << ""
                                        << "单价不能为负数！";
        // The limits: labour of 1e10 passes the editor but fails the save. A quantity of 1e308
        // makes the amount too large. A price of 4999999999.99 gives an amount of 9999999999.98
        // that still fits, but adding labour 20 puts the subtotal past 9999999999.99.
        QTest::newRow("labour too large") << int(C::Labour) << "10000000000" << ok << ""
                                          << "工时费不能大于9999999999.99！";
        QTest::newRow("labour far too large") << int(C::Labour) << "1e308" << invalid << ""
                                              << "工时费不能大于9999999999.99！";
        QTest::newRow("amount overflows") << int(C::Quantity) << "1e308" << invalid << ""
                                          << "金额不能大于9999999999.99！";
        QTest::newRow("subtotal too large") << int(C::Price) << "4999999999.99" << ok << ""
                                            << "小计金额不能大于9999999999.99！";
        QTest::newRow("not a number") << int(C::Price) << "1,5" << invalid << ""
                                      << "'1,5' is not a valid floating point value";
    }
    void cells() {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(int, editor);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        TFormxzrk d(nullptr);
        d.show();
        d.ini->click();

        // Builds the column's in-place editor through its delegate and runs the validator on the
        // text directly. Setting the item's text below skips the editor entirely.
        const QModelIndex at = d.DBGrid1->model()->index(0, column);
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> w(d.DBGrid1->itemDelegateForColumn(column)->createEditor(
            d.DBGrid1->viewport(), option, at));
        auto* e = qobject_cast<QLineEdit*>(w.get());
        QVERIFY(e && e->validator());
        QString text = typed;
        // validate may move the cursor position, so it needs its own variable.
        int pos = 0;
        QCOMPARE(int(e->validator()->validate(text, pos)), editor);

        // The text reaches the cell anyway (a pick, or left from before), and the line is
        // left, which saves it quietly.
        QMap<int, QString> cells{
            {C::Item, "换机油"}, {C::Labour, "20"}, {C::Quantity, "2"}, {C::Price, "35.5"}};
        // Only the tested cell differs from the line that would otherwise save as 20|2|35.5|71|91.
        cells[column] = typed;
        typeLine(&d, 0, cells);
        // A second line lets the header check below compare sums over more than one line.
        typeLine(&d, 1, {{C::Item, "洗车"}, {C::Labour, "15"}});
        d.Edit21->setText("京A1");
        // Read before the save, because a save that succeeds starts the next order with a new
        // number, and a refused one must leave this number in place.
        const QString djh = d.Edit2->text();
        d.BitBtn6->click();
        if (stored.isEmpty()) {
            QCOMPARE(f.msgs.texts(), QStringList{message});
            // A refused amount reads as the form's other checks; a conversion as an error.
            QCOMPARE(f.msgs.events.first().kind,
                     message.startsWith('\'') ? MsgEvent::Error : MsgEvent::Message);
            QCOMPARE(d.Edit2->text(), djh);
            // The refused save leaves the cursor on the offending line, row 0, with the typed text
            // still in its cell.
            QCOMPARE(d.DBGrid1->currentRow(), 0);
            QCOMPARE(cell(&d, 0, column), typed);
            QCOMPARE(Fixture::count("s_yprkhzb"), 0);
            QCOMPARE(Fixture::count("s_yprkmxb"), 0);
            // 打印预览 stops on the same line.
            f.msgs.clear();
            // The print preview runs the same line checks, so it stops with the same message and
            // writes nothing to tb_mxb.
            d.BitBtn5->click();
            QCOMPARE(f.msgs.texts(), QStringList{message});
            QCOMPARE(Fixture::count("tb_mxb"), 0);
            return;
        }
        QVERIFY(f.msgs.events.isEmpty());
        QSqlQuery q = Fixture::exec(
            "select gsje,sl,dj,je,hjje from s_yprkmxb where djh=? order by iid", {djh});
        QVERIFY(q.next());
        QStringList line;
        // Fmt::showFloat prints 35.5 as "35.5" and 71 as "71", the form the data rows use.
        for (int i = 0; i < 5; ++i) line << Fmt::showFloat(q.value(i).toDouble());
        QCOMPARE(line.join('|'), stored);
        // The header's totals are the sums of the stored lines.
        QCOMPARE(Fixture::scalar("select (select round(sum(gsje),2) from s_yprkmxb)=gsje and "
                                 "(select round(sum(je),2) from s_yprkmxb)=pjje and "
                                 "(select round(sum(hjje),2) from s_yprkmxb)=hjje from s_yprkhzb")
                     .toInt(),
                 1);
    }

    // A line whose amounts round to nothing is dropped at the save and counts in no total.
    void linesRoundingToNothing() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        TFormxzrk d(nullptr);
        d.ini->click();
        // Labour 0.004 rounds to nothing, and with no price the quantity of 1000 yields no amount
        // either. The next line's 0.001 × 4 = 0.004 also rounds to zero.
        typeLine(&d, 0, {{C::Item, "检查"}, {C::Labour, "0.004"}, {C::Quantity, "1000"}});
        typeLine(&d, 1, {{C::Part, "垫片"}, {C::Quantity, "0.001"}, {C::Price, "4"}});
        typeLine(&d, 2, {{C::Item, "补胎"}, {C::Labour, "50"}, {C::Quantity, "1"}});
        QCOMPARE(totals(&d), (QStringList{"50", "0", "50"}));
        // The dropped line's quantity of 1000 is left out, so only the 补胎 line's 1 counts.
        QCOMPARE(d.totalQuantity(), 1.0);
        d.Edit21->setText("京A1");
        const QString djh = d.Edit2->text();
        d.BitBtn6->click();
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(storedLines(djh), QStringList{"补胎|50||1|0|0|50"});
        QCOMPARE(header("gsje", djh).toDouble(), 50.0);
        QCOMPARE(header("pjje", djh).toDouble(), 0.0);
        QCOMPARE(header("hjje", djh).toDouble(), 50.0);
    }

    // 新增 starts an order with a new number and 50 blank lines; the save keeps the non-blank
    // lines with the header's date, stores the header and starts the next order.
    void newOrderSaved() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        Screen sc;
        QString djh;
        // Registered before the 新增 click below, which opens the dialog modally. The lambda runs
        // while the dialog is open.
        onModal<TFormxzrk>([&](TFormxzrk* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("维修保养登记"));
            djh = d->Edit2->text();
            QVERIFY(djh.startsWith("WB240320"));
            QCOMPARE(d->Edit1->text(), QStringLiteral("2024-03-20"));
            QCOMPARE(totals(d), (QStringList{"0", "0", "0"}));
            QCOMPARE(d->DBGrid1->rowCount(), 50);
            // The new order reserves 50 working rows under its number, each with no date and no
            // subtotal.
            QCOMPARE(
                Fixture::count("s_yprkmxb_ls", "djh=? and drq is null and hjje is null", {djh}),
                50);
            typeLine(d, 0,
                     {{C::Item, "换机油"},
                      {C::Labour, "20"},
                      {C::Part, "机油"},
                      {C::Quantity, "2"},
                      {C::Price, "35.5"}});
            // A labour-only line of 0 rounds to nothing and is dropped at the save, so 检查 is
            // missing from the stored lines.
            typeLine(d, 1, {{C::Item, "检查"}, {C::Labour, "0"}});
            typeLine(d, 2, {{C::Item, "补胎"}, {C::Labour, "50"}});
            d->Edit1->setText("2024-03-18");
            d->Edit21->setText("京A1");
            d->Edit3->setText("快修厂");
            d->Edit20->setText("定期保养");
            // The line being typed counts without leaving it.
            d->DBGrid1->setCurrentCell(3, 0);
            d->DBGrid1->item(3, C::Part)->setText("灯泡");
            d->DBGrid1->item(3, C::Quantity)->setText("1");
            d->DBGrid1->item(3, C::Price)->setText("8");
            d->BitBtn6->click();
            // Ready for the next order.
            QVERIFY(d->Edit2->text() != djh);
            QCOMPARE(d->Edit21->text(), QString());
            QCOMPARE(d->DBGrid1->rowCount(), 50);
            QCOMPARE(totals(d), (QStringList{"0", "0", "0"}));
        });
        child<QPushButton>(&sc.s, "spSkinButton2")->click();
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(storedLines(djh), (QStringList{"换机油|20|机油|2|35.5|71|91", "补胎|50||0|0|0|50",
                                                "|0|灯泡|1|8|8|8"}));
        // Every stored line takes the header's typed date, 2024-03-18, but none of the header's
        // factory, phone, plate or numbers.
        QCOMPARE(Fixture::count("s_yprkmxb",
                                "djh=? and drq='2024-03-18 00:00:00' and wxcmc='' and "
                                "wxclxdh='' and cphm='' and spbh='' and zdjh=''",
                                {djh}),
                 3);
        QCOMPARE(Fixture::count("s_yprkhzb"), 1);
        QCOMPARE(header("drq", djh).toString(), QStringLiteral("2024-03-18 00:00:00"));
        QCOMPARE(header("cphm", djh).toString(), QStringLiteral("京A1"));
        QCOMPARE(header("wxcmc", djh).toString(), QStringLiteral("快修厂"));
        QCOMPARE(header("bzsm", djh).toString(), QStringLiteral("定期保养"));
        // Totals of the kept lines: labour 20 + 50 = 70, parts 71 + 8 = 79, grand total 149.
        QCOMPARE(header("gsje", djh).toDouble(), 70.0);
        QCOMPARE(header("pjje", djh).toDouble(), 79.0);
        QCOMPARE(header("hjje", djh).toDouble(), 149.0);
        QCOMPARE(header("sl", djh).toDouble(), 0.0);
        QCOMPARE(header("zdjh", djh).toString(), QString());
        // The list behind the form shows the saved order (its date lies in the window).
        QCOMPARE(column(sc.s.query(), "djh"), QStringList{djh});
    }

    // The checks run before anything is written; a stored order with the same number stays.
    void checks_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("grandTotal");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << ""
                                 << "京A1"
                                 << "5"
                                 << "日期不能为空！";
        QTest::newRow("no plate") << "2024-03-20"
                                  << ""
                                  << "5"
                                  << "车牌号不能为空！";
        QTest::newRow("plate of blanks") << "2024-03-20"
                                         << "   "
                                         << "5"
                                         << "车牌号不能为空！";
        QTest::newRow("bad date") << "2024-13-40"
                                  << "京A1"
                                  << "5"
                                  << "'2024-13-40' is not a valid date and time";
        QTest::newRow("total typed negative") << "2024-03-20"
                                              << "京A1"
                                              << "-1"
                                              << "总金额不能为负数！";
        QTest::newRow("total typed too large") << "2024-03-20"
                                               << "京A1"
                                               << "1e10"
                                               << "总金额不能大于9999999999.99！";
        QTest::newRow("bad total") << "2024-03-20"
                                   << "京A1"
                                   << "5x"
                                   << "'5x' is not a valid floating point value";
    }
    void checks() {
        QFETCH(QString, date);
        QFETCH(QString, plate);
        QFETCH(QString, grandTotal);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        TFormxzrk d(nullptr);
        d.ini->click();
        // A stored order already holds the dialog's own number, so a refused save can be seen to
        // leave its header and line untouched.
        storeOrder(d.Edit2->text(), "2024-03-01", "京B2", {{"旧项", 5, "", 0, 0}});
        typeLine(&d, 0, {{C::Labour, "5"}});
        d.Edit1->setText(date);
        d.Edit21->setText(plate);
        d.Edit24->setText(grandTotal);
        d.BitBtn6->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(header("cphm", d.Edit2->text()).toString(), QStringLiteral("京B2"));
        QCOMPARE(storedLines(d.Edit2->text()), QStringList{"旧项|5||0|0|0|5"});
        // The working table keeps its 50 rows after a refused save.
        QCOMPARE(Fixture::count("s_yprkmxb_ls"), 50);
    }

    // 修改 opens the stored order with 30 blank lines; the save replaces header and lines, and
    // a grand total typed after the last line is stored as typed.
    void editReplacesOrder() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        storeOrder("WB2403150001", "2024-03-15", "京A1",
                   {{"换机油", 20, "机油", 2, 35.5}, {"补胎", 50, "", 0, 0}});
        Screen sc;
        // Registered before the 修改 click, which opens the selected order modally.
        onModal<TFormxzrk>([&](TFormxzrk* d) {
            QCOMPARE(d->Edit1->text(), QStringLiteral("2024-03-15"));
            QCOMPARE(d->Edit2->text(), QStringLiteral("WB2403150001"));
            QCOMPARE(d->Edit21->text(), QStringLiteral("京A1"));
            QCOMPARE(d->Edit3->text(), QStringLiteral("快修厂"));
            QCOMPARE(d->Edit17->text(), QStringLiteral("555"));
            QCOMPARE(d->Edit20->text(), QStringLiteral("老单"));
            QCOMPARE(totals(d), (QStringList{"70", "71", "141"}));
            // The 2 stored lines plus 30 blank ones.
            QCOMPARE(d->DBGrid1->rowCount(), 32);
            QCOMPARE(cell(d, 0, C::Subtotal), QStringLiteral("91"));
            // The second line emptied is removed; a new one is added at the end.
            typeLine(d, 1, {{C::Item, ""}, {C::Labour, ""}});
            typeLine(d, 2, {{C::Item, "洗车"}, {C::Labour, "15"}});
            QCOMPARE(totals(d), (QStringList{"35", "71", "106"}));
            // Typed after the last line is left, so nothing recomputes it, and 100 is stored
            // instead of 106.
            d->Edit24->setText("100");
            d->BitBtn6->click();
        });
        child<QPushButton>(&sc.s, "spSkinButton6")->click();
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(Fixture::count("s_yprkhzb"), 1);
        QCOMPARE(header("hjje", "WB2403150001").toDouble(), 100.0);
        QCOMPARE(header("gsje", "WB2403150001").toDouble(), 35.0);
        QCOMPARE(storedLines("WB2403150001"),
                 (QStringList{"换机油|20|机油|2|35.5|71|91", "洗车|15||0|0|0|15"}));
        // The list comes back on the edited order with its lines.
        QCOMPARE(SelectedRepairOrderNo, QStringLiteral("WB2403150001"));
        QCOMPARE(column(dbhouse->query("qrkmxcx"), "wxxm"), (QStringList{"换机油", "洗车"}));
    }

    // A total typed over stays until a line is changed; Ctrl+Delete removes a line.
    void typedTotalAndDeletedLine() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        TFormxzrk d(nullptr);
        d.ini->click();
        typeLine(&d, 0, {{C::Labour, "10"}});
        typeLine(&d, 1, {{C::Labour, "20"}});
        d.Edit24->setText("99");
        // Leaving a row without changing it keeps the typed 99. Changing the note on row 2
        // recomputes the total to 10 + 20 = 30.
        typeLine(&d, 2, {});  // left unchanged
        QCOMPARE(d.Edit24->text(), QStringLiteral("99"));
        typeLine(&d, 2, {{C::Note, "备注"}});
        QCOMPARE(d.Edit24->text(), QStringLiteral("30"));
        d.DBGrid1->setCurrentCell(0, C::Note);
        // Ctrl+Delete removes row 0, the labour-10 line, from both the grid and the working table,
        // leaving labour 20.
        QTest::keyClick(d.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(d.DBGrid1->rowCount(), 49);
        QCOMPARE(totals(&d), (QStringList{"20", "0", "20"}));
        QCOMPARE(Fixture::count("s_yprkmxb_ls"), 49);
        // 重填维保单 abandons the order on screen.
        d.Edit21->setText("京A1");
        // 重填维保单 clears the header and sets the working table back to 50 blank rows, storing
        // nothing.
        d.BitBtn4->click();
        QCOMPARE(d.Edit21->text(), QString());
        QCOMPARE(totals(&d), (QStringList{"0", "0", "0"}));
        QCOMPARE(Fixture::count("s_yprkmxb_ls", "hjje is null"), 50);
        QCOMPARE(Fixture::count("s_yprkhzb"), 0);
        // 打印预览 checks the same header as the save.
        d.BitBtn5->click();
        QCOMPARE(f.msgs.texts(), QStringList{"车牌号不能为空！"});
        QCOMPARE(Fixture::count("tb_mxb"), 0);
    }

    // The picks of the header and of the lines.
    void picks() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        // Only the vehicle marked 可用 may be offered by the plate pick. The factory, item and part
        // rows feed the other picks.
        addVehicle({.plate = "京A1", .status = "可用"});
        addVehicle({.plate = "京B2", .status = "维修"});
        Fixture::exec("insert into wx_khmcb(khmc,pyzjh,khdh) values('快修厂','KXC','555')");
        Fixture::exec("insert into w_wxxmb(wxxm,gsje) values('换机油',30)");
        Fixture::exec("insert into jf_spmcb(spmc,xhgg,dw,dj) values('机油','5W30','桶',88)");
        TFormxzrk d(nullptr);
        d.show();
        d.ini->click();

        onModal<TFormdcclxx>([](TFormdcclxx* p) {
            QCOMPARE(column(p->buffer(), "cphm"), QStringList{"京A1"});
            p->BitBtn1->click();
        });
        // Return in the plate field opens the vehicle pick, whose first button takes the listed
        // vehicle.
        d.Edit21->setFocus();
        QTest::keyClick(d.Edit21, Qt::Key_Return);
        QCOMPARE(d.Edit21->text(), QStringLiteral("京A1"));

        onModal<TFormdcwxcxx>([](TFormdcwxcxx* p) { p->BitBtn1->click(); });
        // The typed text finds 快修厂 and fills its phone, 555, from khdh. Text with no match shows a
        // message instead of a dialog.
        d.Edit3->setText("kx");
        d.BitBtn3->click();
        QCOMPARE(d.Edit3->text(), QStringLiteral("快修厂"));
        QCOMPARE(d.Edit17->text(), QStringLiteral("555"));
        d.Edit3->setText("无此厂");
        d.BitBtn3->click();
        QCOMPARE(f.msgs.texts(), QStringList{"没有查询到您需要的记录！"});
        f.msgs.clear();

        // An item without match moves on to the part, silently.
        d.DBGrid1->setCurrentCell(0, C::Item);
        d.DBGrid1->item(0, C::Item)->setText("喷漆");
        QTest::keyClick(d.DBGrid1, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(d.DBGrid1->currentColumn(), int(C::Part));
        QVERIFY(f.msgs.events.isEmpty());

        d.DBGrid1->setCurrentCell(0, C::Item);
        d.DBGrid1->item(0, C::Item)->setText("机油");
        // 机油 finds the item 换机油, which brings its stored labour of 30.
        onModal<TFormdcwxxm>([](TFormdcwxxm* p) { p->BitBtn1->click(); });
        QTest::keyClick(d.DBGrid1, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(cell(&d, 0, C::Item), QStringLiteral("换机油"));
        QCOMPARE(cell(&d, 0, C::Labour), QStringLiteral("30"));

        d.DBGrid1->setCurrentCell(0, C::Part);
        d.DBGrid1->item(0, C::Part)->setText("5w");
        onModal<TFormdcpjxx>([](TFormdcpjxx* p) { p->BitBtn1->click(); });
        // The part pick fills spec, unit and price and moves on to quantity. Leaving the part
        // column posts the line, so the labour total already reads 30.
        QTest::keyClick(d.DBGrid1, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(cell(&d, 0, C::Part), QStringLiteral("机油"));
        QCOMPARE(cell(&d, 0, C::Spec), QStringLiteral("5W30"));
        QCOMPARE(cell(&d, 0, C::Unit), QStringLiteral("桶"));
        QCOMPARE(cell(&d, 0, C::Price), QStringLiteral("88"));
        QCOMPARE(d.DBGrid1->currentColumn(), int(C::Quantity));
        QCOMPARE(d.Edit22->text(), QStringLiteral("30"));  // posted on leaving the part column

        d.DBGrid1->item(0, C::Part)->setText("轮胎");
        d.DBGrid1->setCurrentCell(0, C::Part);
        // A part with no match shows a message and keeps the cursor in the part column.
        QTest::keyClick(d.DBGrid1, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.msgs.texts(), QStringList{"没有查询到您需要的记录！"});
        QCOMPARE(d.DBGrid1->currentColumn(), int(C::Part));
    }

    // The list: the last 30 days by number with the first order's lines, the footer, the
    // plate filter, the lines of a clicked order and the delete.
    void list() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        storeOrder("WB2403200002", "2024-03-20", "京A1", {{"补胎", 50, "", 0, 0}});
        storeOrder("WB2403010001", "2024-03-01", "京B2",
                   {{"换机油", 20, "机油", 2, 35.5}, {"洗车", 15, "", 0, 0}});
        storeOrder("WB2402100001", "2024-02-10", "京A1", {{"老", 1, "", 0, 0}});
        Screen sc;
        // The window starts 30 days before kNow, so the 2024-02-10 order is left out, and the list
        // is sorted by number.
        QCOMPARE(child<QLineEdit>(&sc.s, "Edit2")->text(), QStringLiteral("2024-02-19"));
        QCOMPARE(child<QLineEdit>(&sc.s, "Edit3")->text(), QStringLiteral("2024-03-20"));
        QCOMPARE(column(sc.s.query(), "djh"), (QStringList{"WB2403010001", "WB2403200002"}));
        QCOMPARE(column(dbhouse->query("qrkmxcx"), "wxxm"), (QStringList{"换机油", "洗车"}));
        auto* orders = qobject_cast<QGroupBox*>(sc.s.grid()->parentWidget());
        QVERIFY(orders);
        QCOMPARE(orders->title(), QStringLiteral("维修汇总列表"));
        // The footer sums the listed orders: labour 20 + 15 + 50 = 85 and grand totals 91 + 15 +
        // 50 = 156.
        QCOMPARE(sc.s.grid()->footerText(0), QStringLiteral("合计："));
        QCOMPARE(sc.s.grid()->footerText(5), QStringLiteral("85.00"));
        QCOMPARE(sc.s.grid()->footerText(7), QStringLiteral("156.00"));

        sc.s.grid()->setCurrentRow(1);
        // The click selects the order and requeries its lines.
        emit sc.s.grid()->cellClicked(1, 0);
        QCOMPARE(SelectedRepairOrderNo, QStringLiteral("WB2403200002"));
        QCOMPARE(column(dbhouse->query("qrkmxcx"), "wxxm"), QStringList{"补胎"});

        // The filter "a1" matches the plate 京A1. Clearing the start date drops the lower bound, so
        // the February order comes back.
        child<QLineEdit>(&sc.s, "Edit4")->setText("a1");
        child<QLineEdit>(&sc.s, "Edit2")->clear();
        child<QPushButton>(&sc.s, "spSkinButton5")->click();
        QCOMPARE(column(sc.s.query(), "djh"), (QStringList{"WB2402100001", "WB2403200002"}));

        // No keeps the order; yes removes its header and lines, not the working table.
        Fixture::exec("insert into s_yprkmxb_ls(djh,hjje) values('X',1)");
        sc.s.grid()->setCurrentRow(1);
        // The first delete is answered no and the second yes. Each asks the same question, which
        // gives two events.
        f.msgs.answers = {false, true};
        child<QPushButton>(&sc.s, "spSkinButton1")->click();
        QCOMPARE(Fixture::count("s_yprkhzb"), 3);
        child<QPushButton>(&sc.s, "spSkinButton1")->click();
        QCOMPARE(f.msgs.events.size(), 2);
        QCOMPARE(f.msgs.events[1].text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
        QCOMPARE(f.msgs.events[1].caption, QStringLiteral("询问"));
        QCOMPARE(Fixture::count("s_yprkhzb", "djh='WB2403200002'"), 0);
        QCOMPARE(Fixture::count("s_yprkmxb", "djh='WB2403200002'"), 0);
        // What is left: the 2 lines of WB2403010001 and the 1 line of WB2402100001. The working
        // row X also stays.
        QCOMPARE(Fixture::count("s_yprkmxb"), 3);
        QCOMPARE(Fixture::count("s_yprkmxb_ls"), 1);
        QCOMPARE(column(sc.s.query(), "djh"), QStringList{"WB2402100001"});

        // The exports take the lines grid and the header grid, and nothing from an empty list.
        QStringList exported;
        // Records the name of each grid passed to an export instead of exporting it.
        ListScreen::exportHook = [&](DBGridEh* g, bool) { exported << g->objectName(); };
        child<QPushButton>(&sc.s, "spSkinButton3")->click();
        child<QPushButton>(&sc.s, "spSkinButton7")->click();
        QCOMPARE(exported, (QStringList{"DBGrid2", "dbgrid3"}));
        // 无 matches no plate. On the empty list, export, edit and delete do nothing: still 2
        // exports and 2 messages.
        child<QLineEdit>(&sc.s, "Edit4")->setText("无");
        child<QPushButton>(&sc.s, "spSkinButton5")->click();
        child<QPushButton>(&sc.s, "spSkinButton3")->click();
        child<QPushButton>(&sc.s, "spSkinButton7")->click();
        child<QPushButton>(&sc.s, "spSkinButton6")->click();
        child<QPushButton>(&sc.s, "spSkinButton1")->click();
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported.size(), 2);
        QCOMPARE(f.msgs.events.size(), 2);
    }

    // Order numbers read whole in the orders' grid and in the lines' grid.
    void orderNumbersReadWhole() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        const QString number = QStringLiteral("WB2403200010001");
        storeOrder(number, "2024-03-20", "京A1", {{"补胎", 50, "", 0, 0}});
        storeOrder("WB1", "2024-03-19", "京A2", {{"洗车", 15, "", 0, 0}});
        Screen sc;
        // WB1 sorts before the longer number, so the lines grid starts with WB1's line.
        QCOMPARE(column(sc.s.query(), "djh"), (QStringList{"WB1", number}));
        QVERIFY(showsWhole(sc.s.grid(), 0, number));
        QCOMPARE(column(dbhouse->query("qrkmxcx"), "djh"), QStringList{"WB1"});
        sc.s.grid()->setCurrentRow(1);
        emit sc.s.grid()->cellClicked(1, 0);
        // After the click the lines grid shows the long order's lines, and its column 10 must fit
        // the number whole.
        QVERIFY(showsWhole(sc.s.DBGrid2, 10, number));
    }
};

QTEST_MAIN(RepairOrdersTest)
#include "tst_repairorders.moc"
