/*
 * Drives the customer debt and repayment screens through their widgets against a fixture database,
 * and checks both what they show and the rows they write. Helpers in the anonymous namespace seed
 * debts and repayments with SQL, read them back as text and press the dialogs' buttons. Each test
 * slot builds its own Fixture, pins the clock to kToday, opens the list screen and then works its
 * dialogs. Dialog handlers are registered with onModal before the button that shows the dialog is
 * clicked. The data-driven slots take their rows from the matching _data slot.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcdwxx.h"
#include "operations/dczyxx.h"
#include "operations/khqkcx.h"
#include "operations/qkdj.h"
#include "operations/xzhk.h"
#include "support/fixture.h"
#include "support/records.h"
#include "system/main.h"
#include "widgets/helpers.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Fixed day for Env::setNow, so generated numbers carry 240305 and the list's default date window
// ends on 2024-03-05.
const QDate kToday(2024, 3, 5);

// Inserts one debt whose due date equals its registration day, with a fixed phone, ID and summary.
// Repaid (yhkje) stays null unless given, and owed (whkje) defaults to the whole amount, so
// addDebt(no, c, 100, d) stores a null repaid and 100 owed.
void addDebt(const QString& no, const QString& customer, double amount, const QString& day,
             const QVariant& repaid = {}, const QVariant& owed = {}) {
    Fixture::exec(
        QStringLiteral("insert into x_khqkmxb(zddh,khmc,qkje,yhkje,whkje,djrq,lxdh,"
                       "sfzh,zy,yghrq) values(?,?,?,?,?,?,'138','ID1','货款',?)"),
        {no, customer, amount, repaid, owed.isValid() ? owed : QVariant(amount), day, day});
}

// Inserts one repayment for debt against the fixed customer 甲 and leaves the debt's repaid and
// owed columns alone, so callers that want a consistent debt pass those amounts to addDebt
// themselves.
void addRepayment(const QString& no, const QString& debt, double amount, const QString& day) {
    Fixture::exec(
        QStringLiteral("insert into x_hkb(zddh,qkdh,hkje,djrq,khmc) values(?,?,?,?,'甲')"),
        {no, debt, amount, day});
}

// Reads a debt's repaid and owed columns as "repaid|owed" with two decimals, writing a null repaid
// as the word null. A fresh 100 debt gives "null|100.00"; one with 300 of 1000 repaid gives
// "300.00|700.00".
QString debtRow(const QString& no) {
    return Fixture::scalar(
               QStringLiteral(
                   "select case when yhkje is null then 'null' else printf('%.2f',yhkje) end||'|'||"
                   "printf('%.2f',whkje) from x_khqkmxb where zddh=?"),
               {no})
        .toString();
}

// Collects one field of every record as text, in dataset order; a closed dataset yields an empty
// list and is not read.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Looks up the named query from dbhouse; the tests use it to see which repayments the screen lists
// for its current debt.
DataSet* repaymentRows() {
    return dbhouse->query(QStringLiteral("qhkmxcx"));
}

// Books a repayment on the list's current debt through the dialog.
void repay(TFormkhqkcx* s, const QString& amount, const QString& summary = {}) {
    // Registered before the list's button is pressed, since that press shows the dialog. Field 8
    // takes the summary and field 9 the amount before the dialog's save button is clicked.
    onModal<TFormxzhk>([&](TFormxzhk* d) {
        d->setText(8, summary);
        d->setText(9, amount);
        button(d, "spSkinButton1")->click();
    });
    button(s, "spSkinButton7")->click();
}

void selectRow(TFormkhqkcx* s, int row) {
    s->grid()->setCurrentRow(row);
    // Besides moving the current row, emits cellClicked so the screen reacts as it would to a
    // mouse click; reachedByTheHiddenButton relies on this to see SelectedDebtNo change.
    emit s->grid()->cellClicked(row, 0);
}

}  // namespace

// Each slot is one scenario of the debt list screen TFormkhqkcx and its dialogs; every slot starts
// from its own Fixture and seeds only the rows it needs.
class DebtsTest : public QObject {
    Q_OBJECT
  private slots:

    // Opens the list through the main window's BitBtn1 and checks its default search: customer
    // blank, dates from 180 days back to today. Counting back from 2024-03-05, 180 days lands on
    // 2023-09-07, so QK2 on that day is listed and QK3, a day earlier, is not.
    void reachedByTheHiddenButton() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 100,
                QStringLiteral("2024-03-05 00:00:00"));
        addDebt(QStringLiteral("QK2"), QStringLiteral("甲"), 200,
                QStringLiteral("2023-09-07 00:00:00"));
        addDebt(QStringLiteral("QK3"), QStringLiteral("甲"), 300,
                QStringLiteral("2023-09-06 00:00:00"));
        addRepayment(QStringLiteral("HK1"), QStringLiteral("QK2"), 50,
                     QStringLiteral("2024-01-01 00:00:00"));
        TFormmain main;
        main.show();
        button(&main, "BitBtn1")->click();
        // Exactly one MDI child is expected, and it must be the debt list itself.
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* sub = main.mdiArea()->subWindowList().first();
        auto* s = qobject_cast<TFormkhqkcx*>(sub->widget());
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("欠款还款管理"));
        QCOMPARE(s->edit(1)->text(), QString());
        QCOMPARE(s->edit(2)->text(), QStringLiteral("2023-09-07"));
        QCOMPARE(s->edit(3)->text(), QStringLiteral("2024-03-05"));
        // 180 days back, ordered by customer; the first debt's repayments are shown below.
        QCOMPARE(column(s->query(), QStringLiteral("zddh")), (QStringList{"QK2", "QK1"}));
        QCOMPARE(column(repaymentRows(), QStringLiteral("zddh")), QStringList{"HK1"});
        // Row 1 is QK1, because customer 乙 sorts after 甲. QK1 has no repayments, so the lower list
        // empties.
        selectRow(s, 1);
        QCOMPARE(SelectedDebtNo, QStringLiteral("QK1"));
        QCOMPARE(column(repaymentRows(), QStringLiteral("zddh")), QStringList());
        // Moving the current debt by keyboard keeps the repayments in step.
        s->grid()->setFocus();
        // Pressing Up from row 1 returns to QK2, and its repayment HK1 comes back without any
        // click.
        QTest::keyClick(s->grid(), Qt::Key_Up);
        QCOMPARE(column(repaymentRows(), QStringLiteral("zddh")), QStringList{"HK1"});
        // No message box may have been raised along the way.
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Each row gives the customer prefix typed, the object name of the state radio button to
    // check, and the debt numbers expected in list order.
    void filters_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("listed");
        // By customer in pinyin order (甲二 jia'er, 甲一 jia'yi, 乙 yi), then by date.
        QTest::newRow("all") << ""
                             << "rrball" << QStringList{"QK3", "QK1", "QK2", "QK4"};
        // QK2 owes exactly 0 and QK3 owes -20 after overpaying 120; both are listed as paid off,
        // so a negative owed counts as well as zero.
        QTest::newRow("paid off: 0 and overpaid") << ""
                                                  << "rrbyf" << QStringList{"QK3", "QK2"};
        // QK1 and QK4 still owe their full 100.
        QTest::newRow("open") << ""
                              << "rrbwf" << QStringList{"QK1", "QK4"};
        // 甲 matches 甲一 and 甲二 as a prefix but not 乙, so QK4 drops out.
        QTest::newRow("customer prefix") << "甲"
                                         << "rrball" << QStringList{"QK3", "QK1", "QK2"};
    }
    void filters() {
        QFETCH(QString, customer);
        QFETCH(QString, state);
        QFETCH(QStringList, listed);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK1"), QStringLiteral("甲一"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        addDebt(QStringLiteral("QK2"), QStringLiteral("甲一"), 100,
                QStringLiteral("2024-03-02 00:00:00"), 100, 0);
        addDebt(QStringLiteral("QK3"), QStringLiteral("甲二"), 100,
                QStringLiteral("2024-03-03 00:00:00"), 120, -20);
        // QK4 is registered at 10:00 today, after the 9:30 clock, yet the unfiltered rows list it,
        // so the end date covers the whole day.
        addDebt(QStringLiteral("QK4"), QStringLiteral("乙"), 100,
                QStringLiteral("2024-03-05 10:00:00"));
        // The customer is retyped and the search button pressed after opening, so the row's own
        // filter decides the list.
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        s->edit(1)->setText(customer);
        child<QRadioButton>(s.get(), state)->setChecked(true);
        button(s.get(), "spSkinButton1")->click();
        QCOMPARE(column(s->query(), QStringLiteral("zddh")), listed);
    }

    // Each row breaks one rule of the debt dialog and gives the single message expected; customer,
    // amount, due date and registration date go to fields 3, 5, 6 and 7.
    void debtChecks_data() {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("message");
        QTest::newRow("no customer") << ""
                                     << "10"
                                     << "2024-04-01"
                                     << "2024-03-05"
                                     << "客户名称不能为空！";
        // A customer made only of blanks counts as empty, so the name is trimmed before the check.
        QTest::newRow("customer of blanks") << "  "
                                            << "10"
                                            << "2024-04-01"
                                            << "2024-03-05"
                                            << "客户名称不能为空！";
        QTest::newRow("no amount") << "甲"
                                   << ""
                                   << "2024-04-01"
                                   << "2024-03-05"
                                   << "欠款金额不能为空！";
        QTest::newRow("no due date") << "甲"
                                     << "10"
                                     << ""
                                     << "2024-03-05"
                                     << "应归还日期不能为空！";
        // "0.00" parses but is zero, which has its own message, separate from the one for an empty
        // amount.
        QTest::newRow("amount 0") << "甲"
                                  << "0.00"
                                  << "2024-04-01"
                                  << "2024-03-05"
                                  << "欠款金额不能为零！";
        // The letter o in place of a zero makes the text unparsable, and the parser's error is
        // reported as it is.
        QTest::newRow("amount not a number") << "甲"
                                             << "1o"
                                             << "2024-04-01"
                                             << "2024-03-05"
                                             << "'1o' is not a valid floating point value";
        // Month 13 fails as a date with the parser's error text rather than a message of the
        // dialog's own.
        QTest::newRow("due date wrong") << "甲"
                                        << "10"
                                        << "2024-13-01"
                                        << "2024-03-05"
                                        << "'2024-13-01' is not a valid date and time";
        QTest::newRow("registration date wrong") << "甲"
                                                 << "10"
                                                 << "2024-04-01"
                                                 << "x"
                                                 << "'x' is not a valid date and time";
    }
    // Nothing is written, not even when the save would replace a debt.
    void debtChecks() {
        QFETCH(QString, customer);
        QFETCH(QString, amount);
        QFETCH(QString, due);
        QFETCH(QString, day);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // The dialog is opened by the change button on the current debt QK1, so a save that got
        // through would overwrite that row. After each refused save the dialog must still be
        // showing.
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            d->setText(3, customer);
            d->setText(5, amount);
            d->setText(6, due);
            d->setText(7, day);
            button(d, "spSkinButton3")->click();
            QVERIFY(d->isVisible());
        });
        button(s.get(), "spSkinButton4")->click();
        // Exactly one message is expected, the one from the row.
        QCOMPARE(f.msgs.texts(), QStringList{message});
        // The only row is still QK1 for 乙 with amount 100, which SQLite renders from the stored
        // real as 100.0.
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(zddh||khmc||qkje) from "
                                                "x_khqkmxb"))
                     .toString(),
                 QStringLiteral("QK1乙100.0"));
    }

    // Typed money is rounded to cents before it is checked and stored; the debt and its
    // repayment both refuse what rounds to nothing, negatives and amounts too large for cents.
    void amounts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::addColumn<QString>("message");  // %1 is the field's caption
        // 0.005, 12.345 and 2.675 all sit on a half cent and go to the even cent, giving 0.00,
        // 12.34 and 2.68. This holds whether the double lies just above the half (0.005, 12.345)
        // or just below it (2.675).
        QTest::newRow("half a cent, to even") << "0.005"
                                              << ""
                                              << "%1不能为零！";
        // 0.004 rounds to 0.00 and is refused as zero rather than stored as 0.004.
        QTest::newRow("below half a cent") << "0.004"
                                           << ""
                                           << "%1不能为零！";
        QTest::newRow("rounded once") << "12.345"
                                      << "12.34"
                                      << "";
        QTest::newRow("up") << "2.675"
                            << "2.68"
                            << "";
        // A negative amount gets its own message instead of the zero or size messages.
        QTest::newRow("negative") << "-1"
                                  << ""
                                  << "%1不能为负数！";
        QTest::newRow("zero") << "0"
                              << ""
                              << "%1不能为零！";
        // 1e308 parses as a double but is over the cap of 9999999999.99.
        QTest::newRow("huge") << "1e308"
                              << ""
                              << "%1不能大于9999999999.99！";
        // The cap itself is accepted and stored exactly.
        QTest::newRow("largest") << "9999999999.99"
                                 << "9999999999.99"
                                 << "";
        QTest::newRow("too large") << "10000000000"
                                   << ""
                                   << "%1不能大于9999999999.99！";
        // A lone sign or a lone point is rejected by the parser, so its error takes the place of
        // the caption-based messages.
        QTest::newRow("lone sign") << "-"
                                   << ""
                                   << "'-' is not a valid floating point value";
        QTest::newRow("lone point") << "."
                                    << ""
                                    << "'.' is not a valid floating point value";
    }
    void amounts() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK0"), QStringLiteral("乙"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // The repayment on QK0 is tried first and the new debt second, which sets the order of the
        // two messages expected.
        repay(s.get(), typed);
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            d->setText(3, QStringLiteral("甲"));
            d->setText(5, typed);
            d->setText(6, QStringLiteral("2024-04-01"));
            button(d, "spSkinButton3")->click();
        });
        button(s.get(), "spSkinButton3")->click();
        // Caption-based messages take the debt amount's caption for the debt dialog and the
        // repayment amount's caption for the repayment dialog; parser errors read the same in
        // both.
        const QString debtMessage = message.contains("%1") ? message.arg("欠款金额") : message;
        const QString repaymentMessage = message.contains("%1") ? message.arg("还款金额") : message;
        // When the amount is refused, both messages appear, only QK0 exists, no repayment is
        // written and QK0 still reads null|100.00.
        if (stored.isEmpty()) {
            QCOMPARE(f.msgs.texts(), (QStringList{repaymentMessage, debtMessage}));
            QCOMPARE(Fixture::count(QStringLiteral("x_khqkmxb")), 1);
            QCOMPARE(Fixture::count(QStringLiteral("x_hkb")), 0);
            QCOMPARE(debtRow(QStringLiteral("QK0")), QStringLiteral("null|100.00"));
            return;
        }
        QCOMPARE(f.msgs.texts(), QStringList{"还款保存成功！"});
        // The new debt for 甲 stores the rounded value both as its amount and as what is owed.
        QCOMPARE(Fixture::scalar(QStringLiteral("select qkje||'|'||whkje from x_khqkmxb where "
                                                "khmc='甲'"))
                     .toString(),
                 stored + '|' + stored);
        QCOMPARE(Fixture::scalar(QStringLiteral("select hkje from x_hkb")).toString(), stored);
        // The debt moves by the amount the repayment stored.
        const double owed = RoundToDigits(2, 100 - stored.toDouble());
        QCOMPARE(debtRow(QStringLiteral("QK0")),
                 QString::number(stored.toDouble(), 'f', 2) + '|' + QString::number(owed, 'f', 2));
    }

    void newDebts() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        Fixture::exec(QStringLiteral("insert into cl_wldwb(Gsmc,Tell) values('甲公司','0571')"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // New debt numbers are QK, then the two-digit year, month and day of kToday, then the
        // logged-in user's id and a five-digit sequence starting at 00001.
        const QString base = QStringLiteral("QK240305") + CurrentUserId;
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("欠款登记"));
            QCOMPARE(d->text(1), base + QStringLiteral("00001"));
            QCOMPARE(d->text(7), QStringLiteral("2024-03-05"));
            // BitBtn3 opens the company picker handled below, which fills the customer (field 3)
            // from Gsmc and the phone (field 8) from Tell of the cl_wldwb row.
            button(d, "BitBtn3")->click();
            QCOMPARE(d->text(3), QStringLiteral("甲公司"));
            QCOMPARE(d->text(8), QStringLiteral("0571"));
            d->setText(2, QStringLiteral("S1"));
            d->setText(4, QStringLiteral("运费"));
            d->setText(5, QStringLiteral("1000"));
            d->setText(6, QStringLiteral("2024-04-01"));
            d->setText(9, QStringLiteral("330"));
            button(d, "spSkinButton3")->click();
            // The dialog stays for the next debt; the phone is kept.
            QVERIFY(d->isVisible());
            // After the save the sequence advances to 00002, fields 2 to 6 and 9 are cleared, and
            // the list already shows the first debt.
            QCOMPARE(d->text(1), base + QStringLiteral("00002"));
            for (int n : {2, 3, 4, 5, 6, 9}) QCOMPARE(d->text(n), QString());
            QCOMPARE(d->text(8), QStringLiteral("0571"));
            QCOMPARE(column(s->query(), QStringLiteral("khmc")), QStringList{"甲公司"});
            d->setText(3, QStringLiteral("乙"));
            d->setText(4, QStringLiteral("运费"));
            d->setText(5, QStringLiteral("0.1"));
            d->setText(6, QStringLiteral("2024-04-02"));
            button(d, "spSkinButton3")->click();
        });
        // This handler must be registered before the debt dialog opens, because BitBtn3 is pressed
        // inside that dialog's own handler.
        onModal<TFormdcdwxx>([](TFormdcdwxx* p) { button(p, "BitBtn1")->click(); });
        button(s.get(), "spSkinButton3")->click();
        QVERIFY(f.msgs.events.isEmpty());
        // In the first row, repaid stays null and owed equals the amount. The due and registration
        // dates get midnight, and the logged-in user is stored as the operator.
        QCOMPARE(Fixture::scalar(
                     QStringLiteral("select zddh||'|'||sddh||'|'||khmc||'|'||zy||'|'||qkje||'|'||"
                                    "coalesce(yhkje,'null')||'|'||whkje||'|'||yghrq||'|'||djrq||"
                                    "'|'||czy||'|'||lxdh||'|'||sfzh from x_khqkmxb where iid=1"))
                     .toString(),
                 base + QStringLiteral("00001|S1|甲公司|运费|1000.0|null|1000.0|2024-04-01 "
                                       "00:00:00|2024-03-05 00:00:00|admin|0571|330"));
        QCOMPARE(Fixture::count(QStringLiteral("x_khqkmxb")), 2);
        // The summary is kept once.
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(zymc) from x_zyb")).toString(),
                 QStringLiteral("运费"));
        // Both new debts are listed, in customer order.
        QCOMPARE(column(s->query(), QStringLiteral("khmc")), (QStringList{"甲公司", "乙"}));
    }

    // Repaid and owed amounts through repayments and their deletes.
    void repayments_data() {
        QTest::addColumn<QStringList>("steps");  // "+amount" books, "-n" deletes the nth shown
        QTest::addColumn<QString>("debt");       // yhkje|whkje after the steps
        QTest::addColumn<QStringList>("shown");  // the repayments listed
        QTest::addColumn<QString>("state");      // the payment state listing the debt
        // Against QK1's 1000, a repayment of 300 leaves 700 owed and the debt still open.
        QTest::newRow("300") << QStringList{"+300"} << "300.00|700.00" << QStringList{"300"}
                             << "rrbwf";
        QTest::newRow("300 and 700") << QStringList{"+300", "+700"} << "1000.00|0.00"
                                     << QStringList{"300", "700"} << "rrbyf";
        // Deleting the second repayment shown (700) restores 300|700, so a delete takes its amount
        // back off the debt.
        QTest::newRow("700 taken back") << QStringList{"+300", "+700", "-2"} << "300.00|700.00"
                                        << QStringList{"300"} << "rrbwf";
        // Deleting the only repayment leaves repaid at 0.00 rather than null.
        QTest::newRow("all taken back")
            << QStringList{"+300", "-1"} << "0.00|1000.00" << QStringList{} << "rrbwf";
        // Overpaying with 1200 drives owed to -200, and the debt is then listed as paid off.
        QTest::newRow("overpaid") << QStringList{"+1200"} << "1200.00|-200.00"
                                  << QStringList{"1200"} << "rrbyf";
        // 0.1 and 0.2 sum to 0.30 exactly, not the double 0.30000000000000004, so the stored sums
        // are kept to cents.
        QTest::newRow("cents") << QStringList{"+0.1", "+0.2"} << "0.30|999.70"
                               << QStringList{"0.1", "0.2"} << "rrbwf";
    }
    void repayments() {
        QFETCH(QStringList, steps);
        QFETCH(QString, debt);
        QFETCH(QStringList, shown);
        QFETCH(QString, state);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addDebt(QStringLiteral("QK0"), QStringLiteral("甲"), 50,
                QStringLiteral("2024-03-01 00:00:00"));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 1000,
                QStringLiteral("2024-03-01 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // QK0 for 甲 is row 0 and QK1 for 乙 is row 1; QK0 is there to prove that no step touches
        // another debt.
        selectRow(s.get(), 1);
        for (const QString& step : steps) {
            if (step.startsWith('+')) {
                repay(s.get(), step.mid(1));
            } else {
                DBGridEh* g = child<DBGridEh>(s.get(), QStringLiteral("DBGrid2"));
                // The step's n counts from one, while the grid's rows count from zero.
                g->setCurrentRow(step.mid(1).toInt() - 1);
                // One yes answer is queued for the confirmation the delete asks for.
                f.msgs.answers = {true};
                button(s.get(), "spSkinButton8")->click();
                // The confirmation carries the caption 询问 and names the repayment by its HK
                // number.
                QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
                QVERIFY(f.msgs.last().startsWith(QStringLiteral("您确定要删除自动单号为：HK")));
                QVERIFY(f.msgs.last().endsWith(QStringLiteral("记录吗？")));
            }
            // The debt stays current.
            QCOMPARE(s->query()->asString(QStringLiteral("zddh")), QStringLiteral("QK1"));
        }
        QCOMPARE(debtRow(QStringLiteral("QK1")), debt);
        // QK0 must still read null|50.00 after all steps.
        QCOMPARE(debtRow(QStringLiteral("QK0")), QStringLiteral("null|50.00"));
        QCOMPARE(column(repaymentRows(), QStringLiteral("hkje")), shown);
        // The list shows the debt as stored now.
        QCOMPARE(s->query()->asString(QStringLiteral("whkje")),
                 QString::number(debt.section('|', 1, 1).toDouble()));
        // Searching with the given payment state must still find QK1.
        child<QRadioButton>(s.get(), state)->setChecked(true);
        button(s.get(), "spSkinButton1")->click();
        QVERIFY(column(s->query(), QStringLiteral("zddh")).contains(QStringLiteral("QK1")));
    }

    void repaymentDialog() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 1000,
                QStringLiteral("2024-03-01 00:00:00"), 300, 700);
        addRepayment(QStringLiteral("HK0"), QStringLiteral("QK1"), 300,
                     QStringLiteral("2024-03-02 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // Repayment numbers follow the debt pattern, with HK in place of QK.
        const QString no = QStringLiteral("HK240305") + CurrentUserId + QStringLiteral("00001");
        onModal<TFormxzhk>([&](TFormxzhk* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("还款管理"));
            QStringList shownFields;
            // Fields 1 to 5 copy the current debt (number, customer, summary, amount and repaid so
            // far), and field 6 is the new number. Fields 7 to 9 start empty, field 10 is today,
            // and fields 11 and 12 copy the debt's phone and ID.
            for (int n = 1; n <= 12; ++n) shownFields << d->text(n);
            QCOMPARE(shownFields, (QStringList{"QK1", "乙", "货款", "1000", "300", no, "", "", "",
                                               "2024-03-05", "138", "ID1"}));
            d->setText(7, QStringLiteral("M7"));
            d->setText(8, QStringLiteral("现金"));
            d->setText(9, QStringLiteral("x"));
            // An unparsable amount keeps the dialog open and shows the parser's message.
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.last(), QStringLiteral("'x' is not a valid floating point value"));
            d->setText(9, QStringLiteral("200"));
            // 2024 has no 30 February, so the date fails, and neither refused save writes a
            // repayment.
            d->setText(10, QStringLiteral("2024-02-30"));
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.last(), QStringLiteral("'2024-02-30' is not a valid date and time"));
            QCOMPARE(Fixture::count(QStringLiteral("x_hkb")), 1);
            d->setText(10, QStringLiteral("2024-03-04"));
            // With valid input the dialog closes.
            button(d, "spSkinButton1")->click();
            QVERIFY(!d->isVisible());
        });
        button(s.get(), "spSkinButton7")->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("还款保存成功！"));
        // iid 2 is the new row after HK0; sddh takes field 7, and zy takes the summary from field
        // 8.
        QCOMPARE(Fixture::scalar(QStringLiteral("select zddh||'|'||sddh||'|'||qkdh||'|'||zy||'|'||"
                                                "hkje||'|'||djrq||'|'||czy||'|'||lxdh||'|'||khmc||"
                                                "'|'||sfzh from x_hkb where iid=2"))
                     .toString(),
                 no + QStringLiteral("|M7|QK1|现金|200.0|2024-03-04 00:00:00|admin|138|乙|ID1"));
        // The 300 already repaid plus 200 gives 500 repaid and 500 owed.
        QCOMPARE(debtRow(QStringLiteral("QK1")), QStringLiteral("500.00|500.00"));
        // The summary used is added to x_zyb.
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(zymc) from x_zyb")).toString(),
                 QStringLiteral("现金"));
        QCOMPARE(column(repaymentRows(), QStringLiteral("zddh")), (QStringList{"HK0", no}));
    }

    // The hidden status bar follows the current debt: still owed, and repaid so far.
    void hiddenStatusBar() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 1000,
                QStringLiteral("2024-03-01 00:00:00"), 300, 700);
        addRepayment(QStringLiteral("HK0"), QStringLiteral("QK1"), 300,
                     QStringLiteral("2024-03-02 00:00:00"));
        addDebt(QStringLiteral("QK2"), QStringLiteral("乙"), 50.5,
                QStringLiteral("2024-03-03 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        QWidget* sb = child<QWidget>(s.get(), QStringLiteral("sb1"));
        // The bar is hidden, but its labels still update.
        QVERIFY(sb->isHidden());
        auto panels = [&] {
            QStringList out;
            for (int i = 0; i < 4; ++i)
                out << child<QLabel>(sb, QStringLiteral("sb1_panel%1").arg(i))->text();
            return out;
        };
        // QK1 is current at first, with 700 owed and 300 repaid.
        QCOMPARE(panels(), (QStringList{"余欠款金额：", "700", "已还款金额：", "300"}));
        repay(s.get(), QStringLiteral("200.1"));
        // A repayment of 200.1 moves both values: 700 - 200.1 = 499.9 owed and 300 + 200.1 = 500.1
        // repaid.
        QCOMPARE(panels(), (QStringList{"余欠款金额：", "499.9", "已还款金额：", "500.1"}));
        selectRow(s.get(), 1);
        // QK2 has a null repaid, which shows as 0, and 50.5 owed.
        QCOMPARE(panels(), (QStringList{"余欠款金额：", "50.5", "已还款金额：", "0"}));
        s->edit(1)->setText(QStringLiteral("无"));
        button(s.get(), "spSkinButton1")->click();
        // A search with no match leaves no current debt, so both values go blank.
        QCOMPARE(panels(), (QStringList{"余欠款金额：", "", "已还款金额：", ""}));
    }

    // Enter walks the fields in the order they are shown, past the read-only ones, and stays
    // in the last.
    void enterChain_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QList<int>>("visits");  // the field focused first, then after each Enter
        // From field 2, Enter moves through 3, 8, 9, 4, 5, 6 and 7; the repeated 7 shows that
        // Enter in the last field keeps focus there.
        QTest::newRow("debt") << "qkdj" << QList<int>{2, 3, 8, 9, 4, 5, 6, 7, 7};
        // Starting on the read-only field 1, Enter moves to field 2.
        QTest::newRow("debt, from its read-only number") << "qkdj" << QList<int>{1, 2};
        // The repayment dialog runs through 7 to 10 and then stays on 10.
        QTest::newRow("repayment") << "xzhk" << QList<int>{7, 8, 9, 10, 10};
        // From the read-only field 2, Enter jumps straight to field 7, the first editable one.
        QTest::newRow("repayment, from the debt's read-only fields") << "xzhk" << QList<int>{2, 7};
    }
    void enterChain() {
        QFETCH(QString, dialog);
        QFETCH(QList<int>, visits);
        Fixture f;
        std::unique_ptr<RecordDialog> d;
        if (dialog == "qkdj")
            d.reset(new TFormqkdj(nullptr));
        else
            d.reset(new TFormxzhk(nullptr));
        d->show();
        // Focus can only be checked once the dialog's window is active.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        d->field(visits.first())->setFocus();
        for (int i = 1; i < visits.size(); ++i) {
            // Enter is sent to the field expected to hold focus, and the next field must then have
            // it; the failure message names the field that did not.
            QTest::keyClick(d->field(visits[i - 1]), Qt::Key_Return);
            QVERIFY2(d->field(visits[i])->hasFocus(), qPrintable(QString::number(visits[i])));
        }
        QVERIFY(f.msgs.events.isEmpty());
    }

    // With no debts there is no current one, so the repayment dialog opens without a debt number,
    // and its save is refused with nothing written.
    void repaymentWithoutDebt() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        onModal<TFormxzhk>([&](TFormxzhk* d) {
            QCOMPARE(d->text(1), QString());
            d->setText(9, QStringLiteral("10"));
            button(d, "spSkinButton1")->click();
        });
        button(s.get(), "spSkinButton7")->click();
        QCOMPARE(f.msgs.texts(), QStringList{"欠款单号不能为空！"});
        QCOMPARE(Fixture::count(QStringLiteral("x_hkb")), 0);
    }

    void changeDebt() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 1000,
                QStringLiteral("2024-03-01 00:00:00"), 300, 700);
        addRepayment(QStringLiteral("HK0"), QStringLiteral("QK1"), 300,
                     QStringLiteral("2024-03-02 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // The change button refuses at once while QK1 has a repayment, so no dialog opens.
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.texts(), QStringList{"存在还款记录了，不能修改了！"});
        f.msgs.clear();

        // Deleting HK0 from the repayment list, confirmed with yes, leaves 0.00|1000.00 and lets
        // the change through.
        f.msgs.answers = {true};
        button(s.get(), "spSkinButton8")->click();
        QCOMPARE(debtRow(QStringLiteral("QK1")), QStringLiteral("0.00|1000.00"));
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            QStringList shownFields;
            // Fields 1 to 9 show the number, an empty sddh, the customer, summary, amount, due
            // date, registration date, phone and ID.
            for (int n = 1; n <= 9; ++n) shownFields << d->text(n);
            QCOMPARE(shownFields, (QStringList{"QK1", "", "乙", "货款", "1000", "2024-03-01",
                                               "2024-03-01", "138", "ID1"}));
            d->setText(5, QStringLiteral("800"));
            // A valid change closes the dialog.
            button(d, "spSkinButton3")->click();
            QVERIFY(!d->isVisible());
        });
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        // The change resets repaid to null and owed to the new amount, and replaces the row rather
        // than adding one.
        QCOMPARE(debtRow(QStringLiteral("QK1")), QStringLiteral("null|800.00"));
        QCOMPARE(Fixture::count(QStringLiteral("x_khqkmxb")), 1);
        QCOMPARE(column(s->query(), QStringLiteral("qkje")), QStringList{"800"});
    }

    // A repayment booked after the list let the change through keeps the debt as it is.
    void changeRefusedOnceRepaid() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK1"), QStringLiteral("乙"), 1000,
                QStringLiteral("2024-03-01 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            // The repayment is inserted while the dialog is open, after the list's check has let
            // it through, so the save must refuse on its own.
            addRepayment(QStringLiteral("HK0"), QStringLiteral("QK1"), 300,
                         QStringLiteral("2024-03-02 00:00:00"));
            d->setText(5, QStringLiteral("800"));
            button(d, "spSkinButton3")->click();
        });
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.texts(), QStringList{"存在还款记录了，不能修改了！"});
        QCOMPARE(Fixture::scalar(QStringLiteral("select qkje from x_khqkmxb")).toDouble(), 1000.0);
    }

    void deleteDebt_data() {
        // Whether the delete confirmation is answered yes.
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void deleteDebt() {
        QFETCH(bool, yes);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDebt(QStringLiteral("QK1"), QStringLiteral("甲"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        addDebt(QStringLiteral("QK2"), QStringLiteral("乙"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        addRepayment(QStringLiteral("HK1"), QStringLiteral("QK1"), 10,
                     QStringLiteral("2024-03-02 00:00:00"));
        addRepayment(QStringLiteral("HK2"), QStringLiteral("QK2"), 20,
                     QStringLiteral("2024-03-02 00:00:00"));
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        f.msgs.answers = {yes};
        // The current debt is QK1, because 甲 sorts first, and the confirmation names it.
        button(s.get(), "spSkinButton5")->click();
        QCOMPARE(f.msgs.texts(), QStringList{"您确定要删除自动单号为：QK1记录吗？"});
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("询问"));
        // A yes removes QK1 together with its repayment HK1; a no leaves both tables as they were.
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(zddh) from x_khqkmxb")).toString(),
            yes ? QStringLiteral("QK2") : QStringLiteral("QK1,QK2"));
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(zddh) from x_hkb")).toString(),
                 yes ? QStringLiteral("HK2") : QStringLiteral("HK1,HK2"));
        // The repayment list follows the new current debt: QK2's HK2 after a delete, and QK1's HK1
        // otherwise.
        QCOMPARE(column(repaymentRows(), QStringLiteral("zddh")),
                 QStringList{yes ? QStringLiteral("HK2") : QStringLiteral("HK1")});
    }

    void summaries_data() {
        // Each row gives the summary text typed, whether the picker should appear, and what the
        // field holds afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pickOpens");
        QTest::addColumn<QString>("filled");
        // No summary matches x, so the text stays as typed.
        QTest::newRow("none") << "x" << false << "x";
        // 运 matches only 运费, which fills the field without a picker.
        QTest::newRow("one") << "运" << false << "运费";
        // 货 matches 货款1 and 货款2; the picker lists just those two, and row 1 is chosen.
        QTest::newRow("several: picked") << "货" << true << "货款2";
    }
    void summaries() {
        QFETCH(QString, typed);
        QFETCH(bool, pickOpens);
        QFETCH(QString, filled);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        for (const char* p : {"货款1", "货款2", "运费"})
            Fixture::exec(QStringLiteral("insert into x_zyb(zymc) values(?)"),
                          {QString::fromUtf8(p)});
        // opened proves the picker ran, and its handler is registered only when a picker is
        // expected.
        bool opened = false;
        if (pickOpens)
            onModal<TFormdczyxx>([&](TFormdczyxx* p) {
                opened = true;
                QCOMPARE(p->windowTitle(), QStringLiteral("摘要信息查询"));
                QCOMPARE(column(p->buffer(), QStringLiteral("zymc")),
                         (QStringList{"货款1", "货款2"}));
                p->grid()->setCurrentRow(1);
                p->BitBtn1->click();
            });
        TFormxzhk d(nullptr);
        d.show();
        d.setText(8, typed);
        // BitBtn4 looks up the summaries matching field 8's text.
        button(&d, "BitBtn4")->click();
        QCOMPARE(opened, pickOpens);
        QCOMPARE(d.text(8), filled);
        QVERIFY(f.msgs.events.isEmpty());
    }

    void summaryDeletedAtOnce() {
        Fixture f;
        for (const char* p : {"货款1", "货款2"})
            Fixture::exec(QStringLiteral("insert into x_zyb(zymc) values(?)"),
                          {QString::fromUtf8(p)});
        onModal<TFormdczyxx>([&](TFormdczyxx* p) {
            // BitBtn3 in the picker deletes the current summary 货款1, and the picker's buffer drops
            // it at once, with no message raised.
            button(p, "BitBtn3")->click();
            QCOMPARE(column(p->buffer(), QStringLiteral("zymc")), QStringList{"货款2"});
        });
        TFormqkdj d(nullptr);
        d.show();
        d.setText(4, QStringLiteral("货"));
        button(&d, "BitBtn4")->click();
        // Leaving the picker without choosing keeps the typed 货, while the delete has already
        // reached x_zyb.
        QCOMPARE(d.text(4), QStringLiteral("货"));
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(zymc) from x_zyb")).toString(),
                 QStringLiteral("货款2"));
    }

    void exports() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        QStringList exported;
        // The hook records the name of each grid exported and requires the Excel form.
        ListScreen::exportHook = [&](DBGridEh* g, bool excel) {
            QVERIFY(excel);
            exported << g->objectName();
        };
        auto s = openScreen<TFormkhqkcx>("TFormkhqkcx");
        // With no debts, neither export button exports anything.
        button(s.get(), "spSkinButton6")->click();
        button(s.get(), "spSkinButton9")->click();
        QVERIFY(exported.isEmpty());
        addDebt(QStringLiteral("QK1"), QStringLiteral("甲"), 100,
                QStringLiteral("2024-03-01 00:00:00"));
        button(s.get(), "spSkinButton1")->click();
        // A debt without repayments still leaves the repayment export idle.
        button(s.get(), "spSkinButton9")->click();
        QVERIFY(exported.isEmpty());
        addRepayment(QStringLiteral("HK1"), QStringLiteral("QK1"), 10,
                     QStringLiteral("2024-03-02 00:00:00"));
        button(s.get(), "spSkinButton1")->click();
        // With rows in both lists, spSkinButton6 exports DBGrid1 and spSkinButton9 exports
        // DBGrid2.
        button(s.get(), "spSkinButton6")->click();
        button(s.get(), "spSkinButton9")->click();
        // The hook is cleared before comparing, since it captures this slot's local list.
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported, (QStringList{"DBGrid1", "DBGrid2"}));
    }
};

// Runs every slot of DebtsTest as a Qt test application.
QTEST_MAIN(DebtsTest)
#include "tst_debts.moc"
