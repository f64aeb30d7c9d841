#include <sqlite3.h>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "system/csh.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kDone = QStringLiteral("系统初始化完毕!");

// What survives an initialisation: operators and rights, the login log, firm types, repair
// shops and items, allocations, attachments and the scratch and print tables.
const QStringList kSurvivors = {"userk",        "yhqxb",      "fcd",        "scd",
                                "yhczrz",       "yhczrzls",   "cl_wldwlxb", "wx_khmcb",
                                "w_wxxmb",      "cl_zktofkb", "dd_ckwjb",   "dd_ckwjbjy",
                                "s_yprkmxb_ls", "tb_khb",     "tb_mxb",     "x_pcdjbdy"};

QStringList allTables() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral(
        "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
        "order by name"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Gives every table a row of its own (the operators a second one).
void fillEveryTable() {
    Fixture::exec(QStringLiteral("begin"));
    for (const QString& t : allTables()) {
        if (t == QLatin1String("userk"))
            addOperator({.code = "zhang", .name = "张三", .id = "002"});
        else
            Fixture::exec(QStringLiteral("insert into ") + t + QStringLiteral(" default values"));
    }
    Fixture::exec(QStringLiteral("commit"));
}

QMap<QString, int> counts() {
    QMap<QString, int> out;
    for (const QString& t : allTables()) out[t] = Fixture::count(t);
    return out;
}

QStringList emptied() {
    QStringList out;
    for (const QString& t : allTables())
        if (Fixture::count(t) == 0) out << t;
    return out;
}

// The bar's values in turn, each with the number of boxes shown before it.
struct BarLog {
    explicit BarLog(QProgressBar* bar, const Fixture& f) {
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this, &f](int v) {
            values << QStringLiteral("%1@%2").arg(v).arg(f.msgs.events.size());
        });
    }
    QStringList values;
};

}  // namespace

class InitTest : public QObject {
    Q_OBJECT
  private slots:

    void openedFromTheMenu() {
        Fixture f;
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.menuItem(QStringLiteral("s_csh"))->trigger();
        auto* s = Screens::instance<TFormcsh>(QStringLiteral("TFormcsh"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("系统初始化"));
        QCOMPARE(s->pg1->value(), 0);
        QCOMPARE(s->spSkinButton1->text(), QStringLiteral("初始化"));
        s->spSkinButton2->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormcsh")));
    }

    void answeredNo() {
        Fixture f;
        fillEveryTable();
        const auto before = counts();
        TFormcsh s;
        s.show();
        f.msgs.answers.push_back(false);
        s.spSkinButton1->click();
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("您确定要初始化吗？")});
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("提示"));
        QCOMPARE(counts(), before);
        QCOMPARE(s.pg1->value(), 0);
    }

    // Every table but the survivors is emptied, the bar runs through its values, the last box
    // shows at 100, and keys go on from where they were.
    void initialise() {
        Fixture f;
        fillEveryTable();
        const QString hash = Fixture::scalar("select pd from userk where dm='admin'").toString();
        const qint64 lastFleet = Fixture::scalar("select max(iid) from cl_sscdb").toLongLong();
        const qint64 lastCard = Fixture::scalar("select max(iid) from cl_ykxxb").toLongLong();
        TFormcsh s;
        s.show();
        BarLog log(s.pg1, f);
        s.spSkinButton1->click();

        QCOMPARE(log.values,
                 (QStringList{"10@1", "30@1", "60@1", "70@1", "80@1", "95@1", "100@1", "0@2"}));
        QCOMPARE(f.msgs.texts(), (QStringList{QStringLiteral("您确定要初始化吗？"), kDone}));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("系统提示"));
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Info);
        QStringList survivors = kSurvivors;
        survivors.sort();
        QStringList expected = allTables();
        for (const QString& t : survivors) expected.removeAll(t);
        QCOMPARE(expected.size(), 45);
        QCOMPARE(emptied(), expected);
        for (const QString& t : survivors) QVERIFY2(Fixture::count(t) > 0, qPrintable(t));
        QCOMPARE(Fixture::count("userk"), 2);
        QCOMPARE(Fixture::scalar("select pd from userk where dm='admin'").toString(), hash);

        Fixture::exec("insert into cl_sscdb(sscd) values('新车队')");
        Fixture::exec("insert into cl_ykxxb default values");
        QVERIFY(Fixture::scalar("select max(iid) from cl_sscdb").toLongLong() > lastFleet);
        QVERIFY(Fixture::scalar("select max(iid) from cl_ykxxb").toLongLong() > lastCard);

        // Once more: nothing left to delete, the same end.
        f.msgs.clear();
        s.spSkinButton1->click();
        QCOMPARE(f.msgs.last(), kDone);
        QCOMPARE(Fixture::count("cl_sscdb"), 0);
    }

    // A step of the first or third group that fails passes over the rest of its group; any
    // other failure stops the run and leaves every table as it was.
    void failingStep_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("first group") << "x_pcdjb" << true << QStringList{"jf_spmcb"};
        QTest::newRow("first of the first group")
            << "s_yprkhzb" << true << QStringList{"s_yprkmxb", "x_pcdjb", "jf_spmcb"};
        QTest::newRow("third group") << "x_khqkmxb" << true << QStringList{"x_khqkb", "x_hkb"};
        QTest::newRow("middle step") << "cl_gfglb" << false << QStringList{};
        QTest::newRow("first middle step") << "cl_bmb" << false << QStringList{};
        QTest::newRow("last step") << "cl_ykxxb" << false << QStringList{};
    }
    void failingStep() {
        QFETCH(QString, missing);
        QFETCH(bool, finished);
        QFETCH(QStringList, kept);
        Fixture f;
        Fixture::exec(QStringLiteral("drop table ") + missing);
        fillEveryTable();
        const auto before = counts();
        TFormcsh s;
        s.show();
        s.spSkinButton1->click();
        QCOMPARE(s.pg1->value(), 0);
        if (!finished) {
            QCOMPARE(f.msgs.events.size(), 2);
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QVERIFY(f.msgs.last().contains(missing));
            QCOMPARE(counts(), before);
            return;
        }
        QCOMPARE(f.msgs.last(), kDone);
        QStringList expected = allTables();
        for (const QString& t : kSurvivors + kept) expected.removeAll(t);
        QCOMPARE(emptied(), expected);
        for (const QString& t : kept) QCOMPARE(Fixture::count(t), 1);
    }

    // A delete that fails in the middle of the run, in any group, also one that ends the
    // database's transaction with it (as a full disk or an I/O error does), and a database
    // another copy holds past the wait: the run stops there, every table keeps its rows, and
    // the operator reads what failed and why.
    void failureStopsTheRun_data() {
        QTest::addColumn<QString>("table");    // whose delete fails; empty: the database is busy
        QTest::addColumn<QString>("failure");  // raised by the table's trigger
        QTest::addColumn<QString>("message");

        const QString kept = QStringLiteral("\n所有数据均未改动。");
        QTest::newRow("first group, disk full")
            << "s_yprkmxb"
            << "rollback, 'database or disk is full'"
            << "清空数据表 s_yprkmxb 时出错，系统初始化失败：磁盘空间不足" + kept;
        QTest::newRow("middle step, I/O error")
            << "cl_gfglb"
            << "rollback, 'disk I/O error'"
            << "清空数据表 cl_gfglb 时出错，系统初始化失败：磁盘读写错误" + kept;
        QTest::newRow("third group, disk full")
            << "x_khqkb"
            << "rollback, 'database or disk is full'"
            << "清空数据表 x_khqkb 时出错，系统初始化失败：磁盘空间不足" + kept;
        QTest::newRow("third group, statement refused")
            << "x_zyb"
            << "abort, '有未结清的账目'"
            << "清空数据表 x_zyb 时出错，系统初始化失败：有未结清的账目" + kept;
        QTest::newRow("last step, read-only file")
            << "cl_ykxxb"
            << "abort, 'attempt to write a readonly database'"
            << "清空数据表 cl_ykxxb 时出错，系统初始化失败：数据库文件只读，不能写入" + kept;
        QTest::newRow("another copy is writing")
            << ""
            << ""
            << "系统初始化失败：" + QString::fromUtf8(kDatabaseBusy) + kept;
    }
    void failureStopsTheRun() {
        QFETCH(QString, table);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Fixture f;
        fillEveryTable();
        if (!table.isEmpty())
            Fixture::exec(QStringLiteral("create trigger failing before delete on %1 "
                                         "begin select raise(%2); end")
                              .arg(table, failure));
        const auto before = counts();
        TFormcsh s;
        s.show();
        if (table.isEmpty()) {
            // The wait is shortened; what matters is what happens when it runs out.
            const QVariant h = QSqlDatabase::database().driver()->handle();
            sqlite3_busy_timeout(*static_cast<sqlite3* const*>(h.constData()), 200);
            OtherCopy other(f.dbPath());
            other.exec(QStringLiteral("begin immediate"));
            s.spSkinButton1->click();
            other.exec(QStringLiteral("rollback"));
        } else {
            s.spSkinButton1->click();
        }
        QCOMPARE(f.msgs.texts(), (QStringList{QStringLiteral("您确定要初始化吗？"), message}));
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QCOMPARE(counts(), before);
        QCOMPARE(s.pg1->value(), 0);
    }
};

QTEST_MAIN(InitTest)
#include "tst_init.moc"
