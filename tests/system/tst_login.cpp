#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "core/env.h"
#include "core/global.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/records.h"
#include "system/login.h"
#include "system/main.h"
#include "system/mmlr1.h"
#include "system/mmts.h"
#include "widgets/dialogfm.h"
#include "widgets/password.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kEmpty = QStringLiteral("请输和用户名和密码");
const QString kNotNumber = QStringLiteral("密码必须为数字值！");
const QString kUnknown = QStringLiteral("用户或密码输入不对！");
const QString kWrong = QStringLiteral("口令错误!,请核对后重新输入！");

// Operators beside the shipped administrator ("admin", password "1", id "001").
void addOperators() {
    addOperator({.code = "zhang", .name = "张三", .password = "123", .id = "002"});
    addOperator({.code = "li", .name = "李四", .password = "7", .id = "003"});
    addOperator({.code = "wang", .name = "王五", .id = "004"});
}

// One attempt as the operator makes it: "code|password", or "quit" for "退出".
void attempt(Tloginfm* d, const QString& what) {
    if (what == QLatin1String("quit")) {
        child<QPushButton>(d, QStringLiteral("spSkinButton1"))->click();
        return;
    }
    d->Edit1->setText(what.section('|', 0, 0));
    d->Edit2->setText(what.section('|', 1));
    child<QPushButton>(d, QStringLiteral("spSkinButton3"))->click();
}

// The login code the settings file holds; empty when the file was not written.
QString savedCode(const Fixture& f) {
    QFile in(f.dir() + QStringLiteral("tarvo.ini"));
    if (!in.open(QIODevice::ReadOnly)) return {};
    for (const QString& line : QString::fromUtf8(in.readAll()).split('\n'))
        if (line.startsWith(QLatin1String("strjczy="))) return line.mid(8);
    return {};
}

// Enabled sub-items of the six menus under rights.
QStringList enabledItems(TFormmain& m) {
    QStringList out;
    QList<QAction*> tops = m.topLevelItems();
    tops.removeLast();
    for (QAction* top : tops)
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator() && a->isEnabled()) out << a->objectName();
    return out;
}

QStringList allItems(TFormmain& m) {
    QStringList out;
    QList<QAction*> tops = m.topLevelItems();
    tops.removeLast();
    for (QAction* top : tops)
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator()) out << a->objectName();
    return out;
}

// The fixture starts on the real clock; the tests run on 5 March 2024, 10:00.
void fixClock() {
    Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

QVariant fromFile(const QString& path, const QString& sql) {
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot open %s", qPrintable(path));
        QSqlQuery q(db);
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        if (q.next()) v = q.value(0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("f"));
    return v;
}

}  // namespace

class LoginTest : public QObject {
    Q_OBJECT
  private slots:
    // A sequence of attempts in one dialog: what it says, how many failures count, whether it
    // closed and with what result, who the shared variables name, what the settings keep.
    void attempts_data() {
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("user");  // CurrentUserCode; empty: nobody found yet
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("saved");  // strjczy in the file; empty: not written

        QTest::newRow("empty code")
            << QStringList{"|1"} << QStringList{kEmpty} << 0 << false << false << ""
            << "001"
            << "";
        QTest::newRow("empty password")
            << QStringList{"admin|"} << QStringList{kEmpty} << 0 << false << false << ""
            << "001"
            << "";
        QTest::newRow("letter in password")
            << QStringList{"admin|1a"} << QStringList{kNotNumber} << 0 << false << false << ""
            << "001"
            << "";
        QTest::newRow("password beyond 32 bits")
            << QStringList{"admin|2147483648"} << QStringList{kNotNumber} << 0 << false << false
            << ""
            << "001"
            << "";
        QTest::newRow("blank before the digits")
            << QStringList{"admin| 1"} << QStringList{kNotNumber} << 0 << false << false << ""
            << "001"
            << "";
        QTest::newRow("unknown code")
            << QStringList{"nobody|1"} << QStringList{kUnknown} << 1 << false << false << ""
            << "001"
            << "nobody";
        QTest::newRow("wrong password names the operator already")
            << QStringList{"zhang|5"} << QStringList{kWrong} << 1 << false << false << "zhang"
            << "002"
            << "zhang";
        QTest::newRow("right password")
            << QStringList{"admin|1"} << QStringList{} << 0 << true << true << "admin"
            << "001"
            << "admin";
        QTest::newRow("code in other letter case")
            << QStringList{"ADMIN|1"} << QStringList{} << 0 << true << true << "admin"
            << "001"
            << "ADMIN";
        QTest::newRow("leading zero does not match")
            << QStringList{"admin|01"} << QStringList{kWrong} << 1 << false << false << "admin"
            << "001"
            << "admin";
        QTest::newRow("sign before the digits does not match")
            << QStringList{"admin|+1"} << QStringList{kWrong} << 1 << false << false << "admin"
            << "001"
            << "admin";
        QTest::newRow("operator without password cannot log in")
            << QStringList{"wang|0"} << QStringList{kWrong} << 1 << false << false << "wang"
            << "004"
            << "wang";
        QTest::newRow("three failures end it")
            << QStringList{"nobody|1", "admin|2", "zhang|9"}
            << QStringList{kUnknown, kWrong, kWrong} << 3 << true << false << "zhang"
            << "002"
            << "zhang";
        QTest::newRow("uncounted attempts in between")
            << QStringList{"nobody|1", "admin|x", "admin|", "admin|2", "zhang|"}
            << QStringList{kUnknown, kNotNumber, kEmpty, kWrong, kEmpty} << 2 << false << false
            << "admin"
            << "001"
            << "admin";
        QTest::newRow("success after two failures")
            << QStringList{"nobody|1", "admin|2", "zhang|123"} << QStringList{kUnknown, kWrong} << 2
            << true << true << "zhang"
            << "002"
            << "zhang";
        QTest::newRow("wrong operator then the right one")
            << QStringList{"zhang|1", "li|7"} << QStringList{kWrong} << 1 << true << true << "li"
            << "003"
            << "li";
    }
    void attempts() {
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, messages);
        QFETCH(int, failures);
        QFETCH(bool, closed);
        QFETCH(bool, succeeded);
        QFETCH(QString, user);
        QFETCH(QString, userId);
        QFETCH(QString, saved);
        Fixture f;
        fixClock();
        addOperators();
        const QString nobody = CurrentUserCode;
        TFormmain m;
        Tloginfm d(&m);
        d.show();
        QCOMPARE(d.Edit1->text(), QStringLiteral("admin"));  // the code of the last run
        for (const QString& a : attempts) {
            QVERIFY(d.isVisible());
            attempt(&d, a);
        }
        QCOMPARE(f.msgs.texts(), messages);
        for (const MsgEvent& e : f.msgs.events)
            if (e.text == kNotNumber) QCOMPARE(e.caption, QStringLiteral("提示"));
        QCOMPARE(d.LoginFailureCount, failures);
        QCOMPARE(!d.isVisible(), closed);
        QCOMPARE(LoginSucceeded, succeeded);
        QCOMPARE(CurrentUserCode, user.isEmpty() ? nobody : user);
        QCOMPARE(OperatorCodeCopy, user);
        QCOMPARE(CurrentUserId, userId);
        QCOMPARE(savedCode(f), saved);
        const bool counted = !saved.isEmpty();
        QCOMPARE(LoginAttempted, counted);
        QCOMPARE(OperatorCode, counted ? user : QString());
        QCOMPARE(m.panelText(1), counted ? CurrentUserCode : QString());
        QCOMPARE(m.panelText(3), counted ? QStringLiteral("2024-03-05") : QString());
        if (!closed) {
            // Both fields keep what was typed last.
            QCOMPARE(d.Edit1->text() + '|' + d.Edit2->text(), attempts.last());
        }
    }

    // The hint names the administrator's initial password only while it is unchanged.
    void hint_data() {
        QTest::addColumn<QString>("change");  // statement; ? is the hash of "5"
        QTest::addColumn<bool>("visible");
        QTest::newRow("as shipped") << "" << true;
        QTest::newRow("password changed") << "update userk set pd=? where dm='admin'" << false;
        QTest::newRow("no administrator") << "delete from userk where dm='admin'" << false;
        QTest::newRow("another operator's password changed")
            << "insert into userk (dm, pd, userid) values ('zhao', ?, '009')" << true;
    }
    void hint() {
        QFETCH(QString, change);
        QFETCH(bool, visible);
        Fixture f;
        if (!change.isEmpty())
            Fixture::exec(change, change.contains('?')
                                      ? QVariantList{hashPassword(QStringLiteral("5"))}
                                      : QVariantList{});
        TFormmain m;
        Tloginfm d(&m);
        d.show();
        // The dialog is up before the check is done; the hint follows its answer.
        QVERIFY(d.isVisible());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(child<QLabel>(&d, QStringLiteral("lts"))->isVisible(), visible);
        QVERIFY(child<QLabel>(&d, QStringLiteral("lts"))->text().contains(QLatin1String("admin")));
    }

    // The rights the menu shows after the attempts: every attempt that reached the lookup
    // applies the rights of the operator it found, starting from the menu's design state.
    void rights_data() {
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<QStringList>("grants");   // of "li", or "owner/name"
        QTest::addColumn<QStringList>("enabled");  // "*": every item

        QTest::newRow("no grants: only 退出")
            << QStringList{"li|7"} << QStringList{} << QStringList{"s_tc"};
        QTest::newRow("grants naming only sub-items")
            << QStringList{"li|7"} << QStringList{"s_jygl", "N15"}
            << QStringList{"s_jygl", "N15", "s_tc"};
        QTest::newRow("a grant naming nothing known")
            << QStringList{"li|7"} << QStringList{"nothing"} << QStringList{"s_tc"};
        QTest::newRow("grant of a menu alone")
            << QStringList{"li|7"} << QStringList{"m_rccl"} << QStringList{"s_tc"};
        QTest::newRow("Name in other letter case enables nothing")
            << QStringList{"li|7"} << QStringList{"S_JYGL", "n15"} << QStringList{"s_tc"};
        QTest::newRow("help items are not subject to rights")
            << QStringList{"li|7"} << QStringList{"N4", "s_dqtx"} << QStringList{"s_dqtx", "s_tc"};
        QTest::newRow("grants under the code in other letter case")
            << QStringList{"li|7"} << QStringList{"LI/s_gfgl"} << QStringList{"s_gfgl", "s_tc"};
        QTest::newRow("another operator's grants do not count")
            << QStringList{"li|7"} << QStringList{"zhang/s_gfgl"} << QStringList{"s_tc"};
        QTest::newRow("administrator holds everything")
            << QStringList{"admin|1"} << QStringList{} << QStringList{"*"};
        QTest::newRow("wrong password applies that operator's grants")
            << QStringList{"li|8"} << QStringList{"s_bxjl"} << QStringList{"s_bxjl", "s_tc"};
        QTest::newRow("after the administrator's wrong password, no grants")
            << QStringList{"admin|2", "li|7"} << QStringList{} << QStringList{"s_tc"};
        QTest::newRow("after the administrator's wrong password, one grant")
            << QStringList{"admin|2", "li|7"} << QStringList{"s_njjl"}
            << QStringList{"s_njjl", "s_tc"};
    }
    void rights() {
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, grants);
        QFETCH(QStringList, enabled);
        Fixture f;
        addOperators();
        for (const QString& g : grants) {
            const QString owner = g.contains('/') ? g.section('/', 0, 0) : QStringLiteral("li");
            addGrant(owner, {g.section('/', -1)});
        }
        TFormmain m;
        QList<bool> help;
        for (QAction* a : m.topLevelItems().last()->menu()->actions()) help << a->isEnabled();
        Tloginfm d(&m);
        d.show();
        for (const QString& a : attempts) attempt(&d, a);
        QCOMPARE(enabledItems(m), enabled == QStringList{"*"} ? allItems(m) : enabled);
        for (QAction* top : m.topLevelItems())
            QVERIFY2(top->isEnabled(), qPrintable(top->objectName()));
        QList<bool> helpAfter;
        for (QAction* a : m.topLevelItems().last()->menu()->actions()) helpAfter << a->isEnabled();
        QCOMPARE(helpAfter, help);
        // The button of a disabled item refuses.
        if (!enabledItems(m).contains(QLatin1String("N15"))) {
            f.msgs.clear();
            child<QPushButton>(&m, QStringLiteral("spSkinSpeedButton2"))->click();
            QCOMPARE(f.msgs.texts(), QStringList{"您没有此权限，请和管理员联系！"});
        }
    }

    // The login that the main window starts after start-up, and what follows it.
    void fromMainWindow_data() {
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<bool>("open");  // the main window after the dialog
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<int>("logged");  // yhczrz rows
        QTest::newRow("success") << QStringList{"admin|1"} << true << false << 1;
        QTest::newRow("success after a failure")
            << QStringList{"admin|3", "ADMIN|1"} << true << false << 1;
        QTest::newRow("three failures")
            << QStringList{"nobody|1", "admin|2", "admin|3"} << false << false << 0;
        QTest::newRow("quit") << QStringList{"quit"} << false << true << 0;
        QTest::newRow("quit after a failure")
            << QStringList{"admin|2", "quit"} << false << true << 0;
        QTest::newRow("closed without an attempt") << QStringList{} << false << false << 0;
    }
    void fromMainWindow() {
        QFETCH(QStringList, attempts);
        QFETCH(bool, open);
        QFETCH(bool, terminated);
        QFETCH(int, logged);
        Fixture f(false);
        fixClock();
        int reminders = 0;
        TFormmain::dueReminders = [&reminders](Desk*) { ++reminders; };
        bool shown = false;
        onModal<Tloginfm>([&](Tloginfm* d) {
            shown = true;
            for (const QString& a : attempts)
                if (d->isVisible()) attempt(d, a);
        });
        TFormmain m;
        m.show();
        QTRY_VERIFY(shown);
        if (open) {
            QTRY_COMPARE(reminders, 1);
            QCOMPARE(m.panelText(1), QStringLiteral("admin"));
            QCOMPARE(m.panelText(3), QStringLiteral("2024-03-05"));
        } else {
            QTRY_VERIFY(!m.isVisible());
        }
        QCoreApplication::processEvents();
        TFormmain::dueReminders = {};
        QCOMPARE(m.isVisible(), open);
        QCOMPARE(reminders, open ? 1 : 0);
        QCOMPARE(Env::terminated(), terminated);
        QCOMPARE(fromFile(f.dbPath(), "select count(*) from yhczrz").toInt(), logged);
        if (logged) {
            QCOMPARE(fromFile(f.dbPath(), "select yhmc || ' ' || sbsj || ' ' || drq from yhczrz")
                         .toString(),
                     QStringLiteral("admin 2024-03-05 10:00:00 2024-03-05 00:00:00"));
        }
        // A login that fails still ends through the close, which makes the day's copy.
        QCOMPARE(QFileInfo::exists(f.dir() + QStringLiteral("backup/20240305qelvdemo.mdb")), !open);
    }

    // Whatever the desktop style draws, a password field shows "*" for each digit typed.
    void passwordStars_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::newRow("login") << "Tloginfm"
                               << "Edit2";
        QTest::newRow("new operator's password") << "TDialogfm"
                                                 << "Edit1";
        QTest::newRow("old password") << "Tmmlr1_fm"
                                      << "Edit1";
        QTest::newRow("new password") << "Tmmlr1_fm"
                                      << "Edit2";
        QTest::newRow("confirmation") << "Tmmlr1_fm"
                                      << "Edit3";
        QTest::newRow("administrator's password") << "TFormmmts"
                                                  << "Edit1";
    }
    void passwordStars() {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        Fixture f;
        std::unique_ptr<QDialog> d;
        if (dialog == QLatin1String("Tloginfm")) d = std::make_unique<Tloginfm>(nullptr);
        if (dialog == QLatin1String("TDialogfm"))
            d = std::make_unique<TDialogfm>(nullptr, QStringLiteral("zhang"));
        if (dialog == QLatin1String("Tmmlr1_fm")) d = std::make_unique<Tmmlr1_fm>(nullptr);
        if (dialog == QLatin1String("TFormmmts")) d = std::make_unique<TFormmmts>(nullptr);
        QVERIFY(d);
        auto* e = child<QLineEdit>(d.get(), field);
        e->setText(QStringLiteral("1234"));
        QCOMPARE(e->echoMode(), QLineEdit::Password);
        QCOMPARE(e->displayText(), QStringLiteral("****"));
        QCOMPARE(e->text(), QStringLiteral("1234"));
    }
};

QTEST_MAIN(LoginTest)
#include "tst_login.moc"
