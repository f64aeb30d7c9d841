#include <sqlite3.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <limits>

#include "core/env.h"
#include "db/dbware.h"
#include "operations/pcgl.h"
#include "operations/xzpc.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "system/xtbf.h"

using namespace tarvo;
using namespace tarvo::test;

using Restore = BackupFiles::Restore;

namespace {

// Runs SQL on a file through a connection of its own, which stays open when asked (another
// program holding the file); fails the run on an error.
sqlite3* run(const QString& path, const QString& sql, bool keepOpen = false) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(path));
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), error);
    if (keepOpen) return db;
    sqlite3_close(db);
    return nullptr;
}

QString pragma(const QString& path, const QString& name) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString out;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    if (sqlite3_prepare_v2(db, ("pragma " + name).toUtf8().constData(), -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Gives a program index the content of another index over the same kind of column, as a file
// whose pages were swapped: every page sound, the index no longer its table's. Each row is a
// key of the indexed table and the value the index then claims for it.
void swapIndex(const QString& path, const QString& index, const QList<QPair<int, QString>>& rows) {
    QString sql = QStringLiteral(
        "create table shadow (iid integer primary key, c TEXT COLLATE NOCASE);"
        "create index shadow_c on shadow (c);");
    for (const auto& [key, value] : rows)
        sql += QStringLiteral("insert into shadow values(%1, '%2');").arg(key).arg(value);
    run(path, sql);
    const auto root = [&](const QString& name) {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        int page = 0;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_prepare_v2(db, "select rootpage from sqlite_master where name=?", -1, &st, nullptr);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) page = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return page;
    };
    const int own = root(index), shadow = root(QStringLiteral("shadow_c"));
    run(path, QStringLiteral("pragma writable_schema=1;"
                             "update sqlite_master set rootpage=%1 where name='%2';"
                             "update sqlite_master set rootpage=%3 where name='shadow_c'")
                  .arg(shadow)
                  .arg(index)
                  .arg(own));
    run(path, QStringLiteral("drop table shadow"));
}

const QString kFleets = QStringLiteral("select group_concat(sscd, ',') from cl_sscdb");

qint64 sequenceOf(const QString& table) {
    return Fixture::scalar(QStringLiteral("select seq from main.sqlite_sequence where name=?"),
                           {table})
        .toLongLong();
}

struct HookReset {
    ~HookReset() { BackupFiles::setAfterCopyHook({}); }
};

}  // namespace

class RestoreFilesTest : public QObject {
    Q_OBJECT
  private slots:

    // Crafted files: each is refused with the live data untouched, or taken in sound and
    // whole, with record keys that never go back.
    void restoreFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("fleets");  // in the live data after a restore
        const int done = int(Restore::Done), notOurs = int(Restore::NotOurs);
        QTest::newRow("grants index swapped") << "grants" << notOurs << "";
        QTest::newRow("operators' unique index swapped") << "operators" << notOurs << "";
        QTest::newRow("statistics that compute a column") << "stat1" << notOurs << "";
        QTest::newRow("statistics of SQLite's own") << "analyze" << done << "备份前";
        QTest::newRow("key sequence redefined") << "sequencedef" << notOurs << "";
        // Keys beyond 2^62 would soon leave no key for a new record.
        QTest::newRow("key sequence at its maximum") << "seq=9223372036854775807" << notOurs << "";
        QTest::newRow("key sequence just beyond 2^62")
            << "seq=4611686018427387905" << notOurs << "";
        QTest::newRow("key sequence beyond the largest key") << "seq=1000000" << done << "备份前";
        QTest::newRow("a record with the largest key")
            << "key=9223372036854775807" << notOurs << "";
        QTest::newRow("a key just beyond 2^62") << "key=4611686018427387905" << notOurs << "";
        QTest::newRow("a key at 2^62") << "key=4611686018427387904" << done << "备份前,远";
        QTest::newRow("live sequence beyond 2^62") << "livefar" << done << "备份前";
        QTest::newRow("a tail of holes") << "holes" << done << "备份前";
        QTest::newRow("commits only in the -wal") << "wal" << done << "备份前,日志中";
        QTest::newRow("another program's write under way") << "writing" << done << "备份前";
        QTest::newRow("another program holding the file") << "locked" << int(Restore::Busy) << "";
        QTest::newRow("a pipe") << "fifo" << notOurs << "";
        QTest::newRow("a file without read permission")
            << "unreadable" << int(Restore::Unreadable) << "";
    }
    void restoreFile() {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        QFETCH(QString, fleets);
        Fixture f;
        HookReset reset;
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('备份前')"));
        const QString path = f.dir() + QStringLiteral("chosen.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), path));
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('备份后')"));
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('删除的')"));
        Fixture::exec(QStringLiteral("delete from cl_sscdb where sscd='删除的'"));
        qint64 liveSequence = sequenceOf(QStringLiteral("cl_sscdb"));
        QCOMPARE(liveSequence, 3);
        if (kind == QLatin1String("livefar")) {
            // Left by a file taken in before such keys were refused: the keys up to 2^62 are
            // what counts, so that a sound file mends the table.
            liveSequence =
                Fixture::scalar(QStringLiteral("select max(iid) from cl_sscdb")).toLongLong();
            Fixture::exec(QStringLiteral(
                "insert into cl_sscdb(iid, sscd) values(9223372036854775806, '远')"));
        }

        sqlite3* other = nullptr;
        if (kind == QLatin1String("grants") || kind == QLatin1String("operators")) {
            // li holds one grant, the administrator the rest; the swapped index gives li's name
            // to every grant, or the administrator's code to every operator.
            run(path,
                QStringLiteral("insert into userk(dm, userid) values('li', '002');"
                               "insert into yhqxb(loginuser, funcename) "
                               "select 'admin', ownerename from fcd;"
                               "insert into yhqxb(loginuser, funcename) values('li', 's_sjbf')"));
            QList<QPair<int, QString>> rows;
            if (kind == QLatin1String("grants")) {
                for (int key = 1; key <= 30; ++key) rows << qMakePair(key, QStringLiteral("li"));
                swapIndex(path, QStringLiteral("yhqxb_user"), rows);
            } else {
                for (int key = 1; key <= 2; ++key) rows << qMakePair(key, QStringLiteral("admin"));
                swapIndex(path, QStringLiteral("sqlite_autoindex_userk_1"), rows);
            }
            // The fault the quick check cannot see.
            QCOMPARE(pragma(path, "quick_check"), QStringLiteral("ok"));
            QVERIFY(pragma(path, "integrity_check") != QLatin1String("ok"));
        }
        if (kind == QLatin1String("stat1") || kind == QLatin1String("analyze")) {
            run(path, QStringLiteral("analyze"));
            if (kind == QLatin1String("stat1")) {
                // Each row costs milliseconds to read; read whole, the statistics take minutes.
                run(path,
                    QStringLiteral(
                        "with recursive n(i) as (select 1 union all select i + 1 from n "
                        "where i < 50000) insert into sqlite_stat1 select 'cl_sscdb', "
                        "null, i from n;"
                        "pragma writable_schema=1;"
                        "update sqlite_master set sql='CREATE TABLE sqlite_stat1(tbl,idx,"
                        "x,stat AS (length(replace(hex(zeroblob(200000+x-x)),''0'',''ab''))))'"
                        " where name='sqlite_stat1'"));
            }
        }
        if (kind == QLatin1String("sequencedef"))
            run(path, QStringLiteral("pragma writable_schema=1;"
                                     "update sqlite_master set sql='CREATE TABLE "
                                     "sqlite_sequence(name,seq,x AS (1))' where "
                                     "name='sqlite_sequence'"));
        if (kind.startsWith(QLatin1String("seq=")))
            run(path, QStringLiteral("update sqlite_sequence set seq=%1").arg(kind.mid(4)));
        if (kind.startsWith(QLatin1String("key=")))
            run(path, QStringLiteral("insert into cl_sscdb(iid, sscd) values(%1, '远')")
                          .arg(kind.mid(4)));
        qint64 pages = 0;
        if (kind == QLatin1String("holes")) {
            pages =
                pragma(path, "page_count").toLongLong() * pragma(path, "page_size").toLongLong();
            // 4 GB that take no room on the disk; reading them would take seconds.
            QFile file(path);
            QVERIFY(file.resize(qint64(4) << 30));
        }
        if (kind == QLatin1String("wal"))
            other = run(path,
                        QStringLiteral("pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                                       "insert into cl_sscdb(sscd) values('日志中')"),
                        true);
        if (kind == QLatin1String("writing"))
            other = run(path,
                        QStringLiteral("begin immediate;"
                                       "insert into cl_sscdb(sscd) values('未提交');"
                                       "insert into userk(dm) values('未提交')"),
                        true);
        if (kind == QLatin1String("locked")) {
            other = run(path, QStringLiteral("begin exclusive"), true);
            // The wait is shortened; what matters is what happens when it runs out.
            const QVariant h = QSqlDatabase::database().driver()->handle();
            sqlite3_busy_timeout(*static_cast<sqlite3* const*>(h.constData()), 200);
        }
        if (kind == QLatin1String("fifo")) {
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        qint64 copied = -1;
        BackupFiles::setAfterCopyHook([&](const QString&, const QString& dst, bool ok) {
            copied = QFileInfo(dst).size();
            return ok;
        });
        const QByteArray live = [&] {
            QFile in(f.dbPath());
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();

        uid_t user = 0;
        if (kind == QLatin1String("unreadable")) {
            QFile(path).setPermissions({});
            // The superuser reads anything; the file is read as an ordinary user would.
            if (::geteuid() == 0) {
                ::chmod(QFile::encodeName(f.dir()).constData(), 0755);
                user = ::setfsuid(65534);
            }
        }
        QElapsedTimer clock;
        clock.start();
        QString reason;
        const Restore result =
            BackupFiles::restoreDatabase(path, f.dir() + QStringLiteral("kept"), &reason);
        const qint64 took = clock.elapsed();
        if (kind == QLatin1String("unreadable") && ::geteuid() == 0) ::setfsuid(user);
        if (other) {
            sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }

        QCOMPARE(int(result), outcome);
        QVERIFY2(took < 4000, qPrintable(QString::number(took)));  // never a long read
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(reason, QStringLiteral("没有读取它的权限"));
        if (kind == QLatin1String("holes")) QCOMPARE(copied, pages);
        if (outcome != int(Restore::Done)) {
            QFile in(f.dbPath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), live);
            QCOMPARE(Fixture::scalar(kFleets).toString(), QStringLiteral("备份前,备份后"));
            return;
        }
        QCOMPARE(Fixture::scalar(kFleets).toString(), fleets);
        QCOMPARE(Fixture::count(QStringLiteral("userk")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("sqlite_master"),
                                QStringLiteral("name like 'sqlite_stat%'")),
                 0);
        // Keys go on from the larger of the replaced sequence and the restored largest key.
        const qint64 largest =
            Fixture::scalar(QStringLiteral("select max(iid) from cl_sscdb")).toLongLong();
        QCOMPARE(sequenceOf(QStringLiteral("cl_sscdb")), std::max(liveSequence, largest));
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('新')"));
        QCOMPARE(Fixture::scalar(QStringLiteral("select iid from cl_sscdb where sscd='新'"))
                     .toLongLong(),
                 std::max(liveSequence, largest) + 1);
        QCOMPARE(Fixture::scalar(QStringLiteral("pragma integrity_check")).toString(),
                 QStringLiteral("ok"));
    }

    // Desk A opens a record, desk R restores a backup taken before it existed, desk C saves a
    // new record: C's record gets a key never handed out before, so A's save cannot land on it.
    void restoredKeysAreNotHandedOutAgain() {
        Fixture f;
        const QString backup = f.dir() + QStringLiteral("old.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), backup));
        OtherCopy deskC(f.dbPath(), QStringLiteral("desk C"));
        deskC.exec(QStringLiteral("insert into cl_sscdb(sscd) values('X')"));
        const qint64 x = deskC.scalar(QStringLiteral("select max(iid) from cl_sscdb")).toLongLong();
        QCOMPARE(BackupFiles::restoreDatabase(backup, f.dir() + QStringLiteral("kept")),
                 Restore::Done);
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 0);
        deskC.exec(QStringLiteral("insert into cl_sscdb(sscd) values('C')"));
        QCOMPARE(
            deskC.scalar(QStringLiteral("select iid from cl_sscdb where sscd='C'")).toLongLong(),
            x + 1);
    }

    // The same through the dispatch dialog: A's correction saved after the restore and C's new
    // dispatch (which drew X's number again) are both kept, and A is not told "修改成功！".
    void correctionAcrossARestore() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        const QString backup = f.dir() + QStringLiteral("old.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), backup));
        OtherCopy deskC(f.dbPath(), QStringLiteral("desk C"));
        const QString insert = QStringLiteral(
            "insert into x_pcdjb(djh,sqdrq,sqr) values('PC2403050010001','2024-03-05 08:00:00',?)");
        Fixture::exec(insert, {QStringLiteral("ALPHA")});
        TFormpcgl list;
        list.show();
        onModal<TFormxzpc>([&](TFormxzpc* d) {
            QCOMPARE(BackupFiles::restoreDatabase(backup, f.dir() + QStringLiteral("kept")),
                     Restore::Done);
            deskC.exec(insert, {QStringLiteral("CHARLIE")});
            d->Edit3->setText(QStringLiteral("BRAVO"));
            d->BitBtn3->click();
        });
        list.spSkinButton4->click();
        QSqlQuery q = Fixture::exec(QStringLiteral("select sqr from x_pcdjb order by iid"));
        QStringList kept;
        while (q.next()) kept << q.value(0).toString();
        QCOMPARE(kept, (QStringList{"CHARLIE", "BRAVO"}));
        QVERIFY(!f.msgs.saw(QStringLiteral("修改成功！")));
        QVERIFY(f.msgs.last().startsWith(QStringLiteral("单号已被占用，本单已保存为：")));
        Env::setNow({});
    }

    // A file the program may not read is named with the reason, not blamed for its content.
    void unreadableFileSaysSo() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        const QString path = f.dir() + QStringLiteral("chosen.mdb");
        QVERIFY(BackupFiles::copyDatabase(f.dbPath(), path));
        QFile(path).setPermissions({});
        const bool root = ::geteuid() == 0;
        if (root) ::chmod(QFile::encodeName(f.dir()).constData(), 0755);
        TFormxtbf s;
        s.show();
        s.rb3->click();
        s.Edit2->setText(path);
        const uid_t user = root ? ::setfsuid(65534) : 0;
        s.spb2->click();
        if (root) ::setfsuid(user);
        QCOMPARE(f.msgs.last(),
                 QStringLiteral("无法读取文件“%1”：没有读取它的权限，不能恢复！").arg(path));
    }

    // Private copies that interrupted restores left are removed at the next restore and at the
    // next start; the copy of a restore under way stays.
    void leftoversRemoved_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("at the next restore") << false;
        QTest::newRow("at the next start") << true;
    }
    void leftoversRemoved() {
        QFETCH(bool, atStart);
        Fixture f;
        const QString dat = QFileInfo(f.dbPath()).absolutePath();
        const QString left = dat + QStringLiteral("/.restore-left1");
        const QString running = dat + QStringLiteral("/.restore-runs1");
        for (const QString& d : {left, running}) {
            QVERIFY(QDir().mkpath(d));
            QVERIFY(QFile::copy(f.dbPath(), d + QStringLiteral("/restore.mdb")));
            QFile lock(d + QStringLiteral("/lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }
        const int held = ::open(QFile::encodeName(running + "/lock").constData(), O_RDWR);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        if (atStart) {
            BackupFiles::removeLeftovers();
        } else {
            const QString good = f.dir() + QStringLiteral("good.mdb");
            QVERIFY(BackupFiles::copyDatabase(f.dbPath(), good));
            QCOMPARE(BackupFiles::restoreDatabase(good, f.dir() + QStringLiteral("kept")),
                     Restore::Done);
        }
        ::close(held);
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(QFileInfo::exists(running + QStringLiteral("/restore.mdb")));
    }
};

QTEST_MAIN(RestoreFilesTest)
#include "tst_restorefiles.moc"
