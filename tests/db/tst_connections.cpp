#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "db/schema.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "system/xtbf.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

QStringList indexNames(const QString& where = {}) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select name from main.sqlite_master where type='index' and sql is not "
                       "null %1 order by name")
            .arg(where));
    while (q.next()) out << q.value(0).toString();
    return out;
}

const QString kFleets =
    QStringLiteral("select group_concat(sscd) from (select sscd from cl_sscdb order by iid)");

// The fleets of a database file as a copy of the program started now reads them.
QString fleetsIn(const QString& path) {
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reader");
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec(kFleets) && q.next()) out = q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("reader");
    return out;
}

}  // namespace

class ConnectionsTest : public QObject {
    Q_OBJECT
  private slots:

    // Scratch and print tables are emptied and refilled by whoever uses them; each copy of the
    // program sees only its own rows, and none reach the shared file.
    void scratchRowsNotShared_data() {
        QTest::addColumn<QString>("table");
        for (const QString& t : privateTables()) QTest::newRow(qPrintable(t)) << t;
    }
    void scratchRowsNotShared() {
        QFETCH(QString, table);
        Fixture f;
        OtherCopy other(f.dbPath());
        Fixture::exec(QStringLiteral("insert into %1 default values").arg(table));
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 0);
        other.exec(QStringLiteral("insert into %1 default values").arg(table));
        other.exec(QStringLiteral("insert into %1 default values").arg(table));
        QCOMPARE(Fixture::count(table), 1);
        // The other copy starting afresh leaves this one's rows alone.
        other.exec(QStringLiteral("delete from %1 ").arg(table));
        QCOMPARE(Fixture::count(table), 1);
        QCOMPARE(Fixture::count(QStringLiteral("main.") + table), 0);
        // Columns are those of the shared table, so every statement on it keeps working.
        const QSqlRecord mine = QSqlDatabase::database().record(table);
        QCOMPARE(mine.count(),
                 QSqlDatabase::database().record(QStringLiteral("main.") + table).count());
    }

    // A database made before the indexes existed gets them when the program opens it; a second
    // open changes nothing.
    void indexesAddedOnOpen() {
        Fixture f(false);
        const QString path = f.dbPath();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QStringList names;
            QVERIFY(
                q.exec("select name from sqlite_master where type='index' and sql is not null"));
            while (q.next()) names << q.value(0).toString();
            QVERIFY(!names.isEmpty());
            for (const QString& n : names) QVERIFY(q.exec(QStringLiteral("drop index ") + n));
            db.close();
        }
        QSqlDatabase::removeDatabase("old");
        dbhouse->connectDatabase();
        QStringList want;
        for (const QString& s : Schema::indexStatements())
            want << s.section(QStringLiteral("main."), 1).section(QLatin1Char(' '), 0, 0);
        want.sort();
        QCOMPARE(indexNames(), want);
        dbhouse->connectDatabase();
        QCOMPARE(indexNames(), want);
        QCOMPARE(Fixture::count(QStringLiteral("userk")), 1);
    }

    // A restore while another copy of the program holds a list: that copy reads the restored
    // data at its next statement and its save lands in the live file, where every copy reads
    // it; the private tables of both copies keep working.
    void restoreUnderAnotherCopy() {
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('备份前')"));
        const QString good = f.dir() + QStringLiteral("good.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), good));
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('备份后')"));
        OtherCopy other(f.dbPath());
        other.exec(QStringLiteral("insert into s_yprkmxb_ls default values"));
        Fixture::exec(QStringLiteral("insert into x_pcdjbdy default values"));
        QCOMPARE(other.scalar(kFleets).toString(), QStringLiteral("备份前,备份后"));

        QCOMPARE(BackupFiles::restoreDatabase(good, f.dir() + QStringLiteral("backup")),
                 BackupFiles::Restore::Done);

        QCOMPARE(other.scalar(kFleets).toString(), QStringLiteral("备份前"));
        QCOMPARE(other.error(QStringLiteral("insert into cl_sscdb(sscd) values('另一份')")),
                 QString());
        QCOMPARE(fleetsIn(f.dbPath()), QStringLiteral("备份前,另一份"));
        QCOMPARE(Fixture::scalar(kFleets).toString(), QStringLiteral("备份前,另一份"));
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from s_yprkmxb_ls")).toInt(), 1);
        QCOMPARE(Fixture::count(QStringLiteral("s_yprkmxb_ls")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("x_pcdjbdy")), 1);
        QCOMPARE(other.scalar(QStringLiteral("select count(*) from x_pcdjbdy")).toInt(), 0);
        QCOMPARE(Fixture::count(QStringLiteral("main.x_pcdjbdy")), 0);
    }

    // Another copy in the middle of a save when the restore starts: the restore waits for its
    // commit, which then is in the kept copy of the replaced data, not in a file nobody reads.
    void restoreWaitsForASaveUnderWay() {
        Fixture f;
        const QString good = f.dir() + QStringLiteral("good.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), good));
        std::atomic<bool> writing{false};
        QString writerError;
        std::thread writer([&] {
            {
                QSqlDatabase db = openConnection(f.dbPath(), QStringLiteral("writer"));
                QSqlQuery q(db);
                q.exec(QStringLiteral("begin immediate"));
                q.exec(QStringLiteral("insert into cl_sscdb(sscd) values('保存中')"));
                writing = true;
                QThread::msleep(300);
                if (!q.exec(QStringLiteral("commit"))) writerError = q.lastError().text();
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase("writer");
        });
        while (!writing) QThread::msleep(5);
        const QString folder = f.dir() + QStringLiteral("backup");
        const BackupFiles::Restore outcome = BackupFiles::restoreDatabase(good, folder);
        writer.join();
        QCOMPARE(outcome, BackupFiles::Restore::Done);
        QCOMPARE(writerError, QString());
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 0);
        const QStringList kept = QDir(folder).entryList({QStringLiteral("恢复前*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fleetsIn(QDir(folder).filePath(kept.first())), QStringLiteral("保存中"));
    }

    // A box asked for while this copy holds the write lock waits until the write has rolled
    // back, in its own kind, so that another copy saves meanwhile instead of waiting and failing.
    void boxesWaitForTheWriteToEnd_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("nested");  // asked inside a guarded handler within the write
        QTest::addColumn<int>("shownAs");
        QTest::newRow("message") << int(MsgEvent::Message) << false << int(MsgEvent::Message);
        QTest::newRow("info") << int(MsgEvent::Info) << false << int(MsgEvent::Info);
        QTest::newRow("message, nested guard")
            << int(MsgEvent::Message) << true << int(MsgEvent::Message);
        QTest::newRow("question") << int(MsgEvent::Question) << false << int(MsgEvent::Error);
    }
    void boxesWaitForTheWriteToEnd() {
        QFETCH(int, kind);
        QFETCH(bool, nested);
        QFETCH(int, shownAs);
        Fixture f;
        OtherCopy other(f.dbPath());
        other.exec(QStringLiteral("pragma busy_timeout = 100"));
        QString otherError = QStringLiteral("not asked");
        Msg::setHook([&](const MsgEvent& e) {
            otherError = other.error(QStringLiteral("insert into cl_sscdb(sscd) values('另一台')"));
            f.msgs.events << e;
            return QVariant(true);
        });
        const auto ask = [&] {
            Transaction t;
            Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('本机')"));
            if (kind == MsgEvent::Message)
                Msg::show(QStringLiteral("存在相同的记录！"));
            else if (kind == MsgEvent::Info)
                Msg::info(QStringLiteral("存在相同的记录！"), QStringLiteral("提示"));
            else
                Msg::ask(QStringLiteral("是否继续？"), QStringLiteral("询问"));
            t.commit();
        };
        const bool completed = runGuarded([&] {
            if (nested) {
                Transaction outer;
                runGuarded(ask);
                outer.commit();
            } else {
                ask();
            }
        });
        QVERIFY(!completed);
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(int(f.msgs.events.first().kind), shownAs);
        QCOMPARE(otherError, QString());
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb"), QStringLiteral("sscd='本机'")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb"), QStringLiteral("sscd='另一台'")), 1);
        QVERIFY(!Msg::writing());
    }
};

QTEST_MAIN(ConnectionsTest)
#include "tst_connections.moc"
