/*
 * Tests the due-date notices the main window raises after login, and what clicking them, a busy
 * database, operator rights and exiting do. addDue writes one row into one of three due tables,
 * its date counted from kToday. Session inserts those rows, shows the main window, sets the notice
 * days and the operator, then applies that operator's rights, in that order. Session::run calls
 * the main window's dueReminders hook and finds the popup container by name, so titles and texts
 * read the notices in the order shown. Each test makes its own Fixture before its Session, since
 * the Session writes into that database.
 */
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "compliance/dqts.h"
#include "core/env.h"
#include "core/global.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "system/login.h"
#include "system/main.h"
#include "widgets/msnpopup.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QDate kToday(2024, 5, 10);

// A due row written as "kind:days from today[:sfcl]", kind one of bx, gf, nj.
void addDue(const QString& spec) {
    const QStringList p = spec.split(':');
    // For example "gf:-5:是" writes a cl_gfdqb row due 2024-05-05 00:00:00 already marked 是;
    // without a third part the row gets 否.
    const QString due = kToday.addDays(p[1].toInt()).toString("yyyy-MM-dd 00:00:00");
    const QString sfcl = p.size() > 2 ? p[2] : QStringLiteral("否");
    // Any kind other than bx or gf goes to cl_njdqb.
    const QString sql = p[0] == "bx" ? "insert into cl_bxdqb(Dqrq, cxdqrq, sfcl) values(?,?,?)"
                        : p[0] == "gf"
                            ? "insert into cl_gfdqb(Xcjfrq, cxXcjfrq, sfcl) values(?,?,?)"
                            : "insert into cl_njdqb(Xcnjrq, cxXcnjrq, sfcl) values(?,?,?)";
    // The same date goes into both date columns of the row.
    Fixture::exec(sql, {due, due, sfcl});
}

// The main window after a login (the operator's rights applied), its notices run.
struct Session {
    explicit Session(const QStringList& rows, const QString& days = QStringLiteral("0"),
                     const QString& op = QStringLiteral("admin")) {
        // Fixed at 09:30 on kToday, so a row with offset 0 is due today.
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        for (const QString& r : rows) addDue(r);
        main.show();
        // Timer1 is stopped right after the window shows so that it does not fire during a test;
        // the notices come from run().
        main.Timer1->stop();
        // The notice days are kept as text; the notices test shows how text that is no number, or
        // too large, is read.
        Global->ReminderDaysAhead = days;
        CurrentUserCode = op;
        // Rights are applied only after the operator code is set, since which operator is logged
        // in changes whether notices appear.
        Tloginfm(&main).ApplyOperatorRights();
    }
    void run() {
        // The test fails here if the static hook was never set.
        QVERIFY(TFormmain::dueReminders);
        TFormmain::dueReminders(&main);
        // Stays null when no notice was raised, which onlyForTheReminderItem allows for.
        popUp = main.findChild<TMSNPopUp*>(QStringLiteral("MSNPopUp"));
    }
    // Reads one title per notice in the container's order; texts does the same for the body.
    QStringList titles() const {
        QStringList out;
        for (TMSNPopUpWindow* w : popUp->popUps()) out << w->title();
        return out;
    }
    QStringList texts() const {
        QStringList out;
        for (TMSNPopUpWindow* w : popUp->popUps()) out << w->text();
        return out;
    }
    TFormmain main;
    TMSNPopUp* popUp = nullptr;
};

// Notices come in this order, insurance, fees, inspections, whatever order the rows were written
// in.
const QString kInsurance = QStringLiteral("到期提示(有保险到期)");
const QString kFees = QStringLiteral("到期提示(有规费到期)");
const QString kInspections = QStringLiteral("到期提示(有年检到期)");

}  // namespace

class PopupsTest : public QObject {
    Q_OBJECT
  private slots:

    // One notice per kind with unhandled rows due by today plus the notice days; each notice's
    // text repeats the lines of the kinds found before it.
    void notices_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("daysAfter");
        // Only the insurance line has this longer wording; each later notice's text begins with
        // the lines of the kinds found before it.
        const QString bx1 = QStringLiteral("到期提示:有保险到期1条记录未处理请点击进入\r\n\r\n");
        QTest::newRow("nothing due")
            << "0" << QStringList{"bx:1", "gf:2", "nj:3"} << QStringList{} << QStringList{} << "0";
        QTest::newRow("0: today counts, tomorrow not")
            << "0" << QStringList{"bx:0", "bx:1"} << QStringList{kInsurance} << QStringList{bx1}
            << "0";
        // With 30 days the fee rows 30 days ahead and 2 days overdue count, the one 31 days ahead
        // does not: two rows.
        QTest::newRow("30 days ahead")
            << "30" << QStringList{"gf:30", "gf:-2", "gf:31"} << QStringList{kFees}
            << QStringList{"有规费到期2条\r\n\r\n"} << "30";
        QTest::newRow("handled rows never count")
            << "30" << QStringList{"bx:0:是", "gf:-5:是", "nj:1:是"} << QStringList{}
            << QStringList{} << "30";
        QTest::newRow("insurance and inspections")
            << "0" << QStringList{"nj:-2", "bx:0"} << QStringList{kInsurance, kInspections}
            << QStringList{bx1, bx1 + "有年检到期1条\r\n\r\n"} << "0";
        QTest::newRow("all three in order")
            << "1" << QStringList{"nj:1", "gf:0", "bx:-9"}
            << QStringList{kInsurance, kFees, kInspections}
            << QStringList{bx1, bx1 + "有规费到期1条\r\n\r\n",
                           bx1 + "有规费到期1条\r\n\r\n有年检到期1条\r\n\r\n"}
            << "1";
        // Days that are not a number act as 0 and are rewritten to "0".
        QTest::newRow("days not a number read 0")
            << "abc" << QStringList{"bx:0", "bx:1"} << QStringList{kInsurance} << QStringList{bx1}
            << "0";
        // 3000000 days from 2024 passes the year 9999, yet the setting is kept and a row 4000 days
        // out counts.
        QTest::newRow("days past the year 9999: all due")
            << "3000000" << QStringList{"nj:4000"} << QStringList{kInspections}
            << QStringList{"有年检到期1条\r\n\r\n"} << "3000000";
        QTest::newRow("days before the year 1: none due")
            << "-3000000" << QStringList{"nj:-4000"} << QStringList{} << QStringList{}
            << "-3000000";
        // A value larger than an int holds also acts as 0 and is rewritten, so the row due
        // tomorrow does not count.
        QTest::newRow("days too large read 0")
            << "99999999999" << QStringList{"nj:1"} << QStringList{} << QStringList{} << "0";
    }
    void notices() {
        QFETCH(QString, days);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, texts);
        QFETCH(QString, daysAfter);
        Fixture f;
        Session s(rows, days);
        s.run();
        QCOMPARE(s.titles(), titles);
        QCOMPARE(s.texts(), texts);
        QCOMPARE(Global->ReminderDaysAhead, daysAfter);
        // No message box accompanies the notices.
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // A click on any notice closes them all and opens the reminder window on the clicked
    // notice's own kind, listed; fees and inspections close the other windows first, insurance
    // does not and leaves an open reminder window as it is.
    void click_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("reminderOpenBefore");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("otherStaysOpen");
        QTest::addColumn<int>("listedRows");
        QTest::newRow("insurance and inspections, insurance clicked")
            << QStringList{"bx:0", "nj:0", "nj:-1"} << 0 << false << int(TFormdqts::Insurance)
            << true << 1;
        // Both inspection rows, due today and yesterday, are listed.
        QTest::newRow("insurance and inspections, inspections clicked")
            << QStringList{"bx:0", "nj:0", "nj:-1"} << 1 << false << int(TFormdqts::Inspections)
            << false << 2;
        QTest::newRow("all three, fees clicked") << QStringList{"bx:0", "gf:0", "nj:0"} << 1
                                                 << false << int(TFormdqts::Fees) << false << 1;
        QTest::newRow("fees only")
            << QStringList{"gf:0"} << 0 << false << int(TFormdqts::Fees) << false << 1;
        QTest::newRow("insurance only")
            << QStringList{"bx:0"} << 0 << false << int(TFormdqts::Insurance) << true << 1;
        // The reminder window is already open on the fee page; the insurance click leaves it there
        // with its empty list.
        QTest::newRow("insurance, reminder window open")
            << QStringList{"bx:0"} << 0 << true << int(TFormdqts::Fees) << true << 0;
    }
    void click() {
        QFETCH(QStringList, rows);
        QFETCH(int, clicked);
        QFETCH(bool, reminderOpenBefore);
        QFETCH(int, page);
        QFETCH(bool, otherStaysOpen);
        QFETCH(int, listedRows);
        Fixture f;
        // One fleet, so a reminder window opened the normal way lists one fleet on its fee page.
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('一队')"));
        Session s(rows);
        // QPointer reads null once a window is deleted, so a closed window can still be tested.
        QPointer<QWidget> before;
        QPointer<QWidget> other;
        if (reminderOpenBefore) {
            s.main.openScreen(QStringLiteral("TFormdqts"));
            before = Screens::variable(QStringLiteral("TFormdqts"));
            // Left on the fee page with nothing listed there.
            qobject_cast<TFormdqts*>(before.data())->pg1->setCurrentIndex(TFormdqts::Fees);
            other = before;
        } else {
            // Another screen is opened to see whether the click closes it.
            s.main.openScreen(QStringLiteral("TFormgsbmcx"));
            other = Screens::variable(QStringLiteral("TFormgsbmcx"));
        }
        QVERIFY(other);
        s.run();
        // The index follows the notice order: insurance, fees, inspections.
        QTest::mouseClick(s.popUp->popUps().at(clicked), Qt::LeftButton);
        QCOMPARE(s.popUp->popUps().size(), 0);
        auto* w = Screens::instance<TFormdqts>(QStringLiteral("TFormdqts"));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        // An open reminder window is reused, not replaced.
        if (reminderOpenBefore) QCOMPARE(w, before.data());
        QCOMPARE(w->pg1->currentIndex(), page);
        QVERIFY(w->query(page)->isOpen());
        QCOMPARE(w->query(page)->recordCount(), listedRows);
        // Entered this way the fee page has not filled its fleets.
        QCOMPARE(w->tab(TFormdqts::Fees).fleet->count(),
                 reminderOpenBefore ? Fixture::count(QStringLiteral("cl_sscdb")) : 0);
        // Fees and inspections close other windows; insurance leaves them open.
        QCOMPARE(bool(other && other->isVisible()), otherStaysOpen);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // A notice clicked while another copy holds the database: after the wait the operator is
    // told that the database is busy; no reminder window is left without its list, and the
    // notices stay, so that a click once the other copy is done lists the rows.
    void clickWhileAnotherCopyWrites() {
        Fixture f;
        Session s({"nj:0", "nj:-1"});
        s.run();
        // A 100 ms busy wait keeps the refused click short.
        Fixture::exec(QStringLiteral("pragma busy_timeout=100"));  // a short wait
        {
            OtherCopy other(f.dbPath());
            // The second connection opens an immediate transaction and keeps it while the notice
            // is clicked.
            other.exec(QStringLiteral("begin immediate"));
            QTest::mouseClick(s.popUp->popUps().at(0), Qt::LeftButton);
            QCOMPARE(f.msgs.texts(), QStringList{"数据库正被其他用户使用，请稍后再试！"});
            QPointer<QWidget> w = Screens::variable(QStringLiteral("TFormdqts"));
            // Either no reminder window exists or it is hidden, so none is shown without its list.
            QVERIFY(!w || !w->isVisible());
            QCOMPARE(s.popUp->popUps().size(), 1);
            // Ending the other transaction frees the database for the second click.
            other.exec(QStringLiteral("rollback"));
        }
        // Cleared so the second click can be seen to show no message.
        f.msgs.clear();
        QTest::mouseClick(s.popUp->popUps().at(0), Qt::LeftButton);
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(s.popUp->popUps().size(), 0);
        auto* w = Screens::instance<TFormdqts>(QStringLiteral("TFormdqts"));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->pg1->currentIndex(), int(TFormdqts::Inspections));
        QCOMPARE(w->query(TFormdqts::Inspections)->recordCount(), 2);
    }

    // Notices lead into the reminder window: only an operator whose rights leave its menu item
    // enabled sees them.
    void onlyForTheReminderItem_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("grants");
        QTest::addColumn<int>("notices");
        // admin sees the notice without grants; li sees it only with m_dqgl and s_dqtx, not with
        // other items.
        QTest::newRow("administrator") << "admin" << QStringList{} << 1;
        QTest::newRow("no grants") << "li" << QStringList{} << 0;
        QTest::newRow("other items only") << "li" << QStringList{"m_rccl", "s_bxjl"} << 0;
        QTest::newRow("the reminder item") << "li" << QStringList{"m_dqgl", "s_dqtx"} << 1;
    }
    void onlyForTheReminderItem() {
        QFETCH(QString, op);
        QFETCH(QStringList, grants);
        QFETCH(int, notices);
        Fixture f;
        addOperator({.code = "li", .name = "李四", .id = "003"});
        for (const QString& g : grants) addGrant("li", {g});
        Session s({"bx:0"}, QStringLiteral("0"), op);
        s.run();
        // No popup container at all counts as zero notices.
        QCOMPARE(s.popUp ? int(s.popUp->popUps().size()) : 0, notices);
    }

    // "退出" with notices still on screen ends the program: the event loop returns and the
    // notices are gone with the main window.
    void exitWithNoticesUp() {
        Fixture f;
        Session s({"bx:0", "nj:0"});
        s.run();
        QCOMPARE(int(s.popUp->popUps().size()), 2);
        // Held as QPointers so a notice deleted along with the main window reads null instead of
        // dangling.
        const QList<QPointer<TMSNPopUpWindow>> shown = {s.popUp->popUps().at(0),
                                                        s.popUp->popUps().at(1)};
        bool timedOut = false;
        // Triggers the s_tc menu item once the event loop below starts.
        QTimer::singleShot(0, &s.main, [&] { s.main.menuItem(QStringLiteral("s_tc"))->trigger(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the loop is still running after 10 seconds, the watchdog dismisses the notices and
        // quits it, so the test fails on timedOut instead of hanging.
        connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            for (const auto& w : shown)
                if (w) w->dismiss();
            QCoreApplication::quit();
        });
        watchdog.start(10000);
        // Returns only when the application quits, through the menu item or the watchdog.
        QApplication::exec();
        QVERIFY(!timedOut);
        QVERIFY(!s.main.isVisible());
        // Each notice is either deleted or hidden.
        for (const auto& w : shown) QVERIFY(!w || !w->isVisible());
    }
};

QTEST_MAIN(PopupsTest)
#include "tst_popups.moc"
