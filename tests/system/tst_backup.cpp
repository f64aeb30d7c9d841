#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "core/env.h"
#include "core/global.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "db/schema.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "system/main.h"
#include "system/qdlj.h"
#include "system/qdlj2.h"
#include "system/xtbf.h"
#include "widgets/tsfm.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kDone = QStringLiteral("数据备份完毕");
const QString kNoFolder = QStringLiteral("路径不存在，不能备份！");
const QString kWrongFolder = QStringLiteral("备份路径不对，不能备份！");
const QString kCopyFailed = QStringLiteral("数据备份出错，请确定退出了所有应用程序！");
const QString kChooseBackup = QStringLiteral("请您先选择备份路径！");
const QString kChooseSource = QStringLiteral("请您先选择需恢复的源数据路径！");
const QString kSure =
    QStringLiteral("您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!");
const QString kNoSource = QStringLiteral("以前备份的路径或文件找不到,不能恢复！");
const QString kRestored = QStringLiteral("数据已经恢复!");
const QString kNotOurs = QStringLiteral("所选文件不是本系统的数据文件,不能恢复！");
const QString kRestoreFailed =
    QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");
const QString kLiveChosen = QStringLiteral("所选文件就是正在使用的数据库，不能恢复！");

QByteArray bytes(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) qFatal("cannot write");
}

QStringList fleets() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral("select sscd from cl_sscdb order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// The fleets of a database file, read through a connection of its own; empty when the file is
// not a sound database.
QStringList fleetsIn(const QString& path) {
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reader");
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec("pragma integrity_check") && q.next() &&
            q.value(0).toString() == QLatin1String("ok") &&
            q.exec("select sscd from cl_sscdb order by iid"))
            while (q.next()) out << q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("reader");
    return out;
}

void addFleet(const QString& name) {
    Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values(?)"), {name});
}

// Makes a database file with the given statements, through a connection of its own.
void makeDatabase(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "maker");
        db.setDatabaseName(path);
        if (!db.open()) qFatal("cannot make %s", qPrintable(path));
        QSqlQuery q(db);
        for (const QString& s : statements)
            if (!q.exec(s)) qFatal("%s", qPrintable(s));
        db.close();
    }
    QSqlDatabase::removeDatabase("maker");
}

// The file's inode: the live file stays the same file through a restore.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// What the live database holds besides tables and indexes (triggers, views), and the indexes
// that are not the program's own.
QStringList strangeObjects() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral(
        "select type || ' ' || name from main.sqlite_master where type not in ('table', 'index')"));
    while (q.next()) out << q.value(0).toString();
    return out + Schema::foreignIndexes(QSqlDatabase::database());
}

// The journal mode a new connection finds in the file.
QString journalMode(const QString& path) {
    QString mode;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "mode");
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (db.open() && q.exec("pragma journal_mode") && q.next()) mode = q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("mode");
    return mode;
}

// A copy of a good backup carrying a trigger that grants every right at each login.
void makeTrojan(const QString& good, const QString& path) {
    QFile::remove(path);
    if (!QFile::copy(good, path)) qFatal("cannot copy");
    makeDatabase(path, {"create trigger grant_all after insert on yhczrz begin "
                        "insert into yhqxb(loginuser, funcename) select 'li', ownerename from fcd; "
                        "end"});
}

// Restores the copy hook however a case ends.
struct HookReset {
    ~HookReset() { BackupFiles::setAfterCopyHook({}); }
};

// Picks a folder in a chooser's tree as the operator would.
void pick(FolderChooser* d, const QString& folder) {
    auto* tree = child<QTreeView>(d, QStringLiteral("DirectoryListBox1"));
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setCurrentIndex(model->index(folder));
}

}  // namespace

class BackupTest : public QObject {
    Q_OBJECT
  private slots:

    // The menu item closes the other windows and opens the screen; only the administrator
    // (the stored code, its ASCII letters in any case) sees the restore controls.
    void openedFromTheMenu_data() {
        QTest::addColumn<QString>("codeCopy");
        QTest::addColumn<bool>("restore");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("other case") << "Admin" << true;
        QTest::newRow("blanks around") << " admin " << false;
        QTest::newRow("dotless i") << "adm\u0131n" << false;
        QTest::newRow("other operator") << "zhang" << false;
    }
    void openedFromTheMenu() {
        QFETCH(QString, codeCopy);
        QFETCH(bool, restore);
        Fixture f;
        TFormmain m;
        m.show();
        m.Timer1->stop();
        OperatorCodeCopy = codeCopy;
        QWidget other;
        other.show();
        m.menuItem(QStringLiteral("s_sjbf"))->trigger();
        QVERIFY(!other.isVisible());
        auto* s = Screens::instance<TFormxtbf>(QStringLiteral("TFormxtbf"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("数据备份与恢复"));
        QCOMPARE(s->Edit1->text(), f.dir() + QStringLiteral("backup"));
        QVERIFY(s->RadioButton1->isChecked());
        QVERIFY(!s->Edit1->isEnabled());
        QVERIFY(s->Edit213->text().isEmpty());
        for (QWidget* w : {static_cast<QWidget*>(s->spb2), static_cast<QWidget*>(s->rb3),
                           static_cast<QWidget*>(s->Edit2)})
            QCOMPARE(w->isVisibleTo(s), restore);
        QVERIFY(s->spb1->isVisibleTo(s));
    }

    // The path field takes letters, digits and Backspace only.
    void pathKeys() {
        Fixture f;
        TFormxtbf s;
        s.show();
        s.RadioButton2->click();
        s.Edit1->clear();
        QTest::keyClicks(s.Edit1, QStringLiteral("ab/c 1.-x"));
        QTest::keyClick(s.Edit1, Qt::Key_Backspace);
        QCOMPARE(s.Edit1->text(), QStringLiteral("abc1"));
    }

    void backup_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("default folder") << "default" << kDone;
        QTest::newRow("default folder missing") << "none" << kNoFolder;
        QTest::newRow("chosen folder") << "chosen" << kDone;
        QTest::newRow("replaces the earlier backup") << "earlier" << kDone;
        QTest::newRow("restore option selected") << "rb3" << kChooseBackup;
        QTest::newRow("live file named as folder") << "livefile" << kNoFolder;
        QTest::newRow("target leads to the live file") << "symlink" << kWrongFolder;
        QTest::newRow("target hard-linked to the live file") << "hardlink" << kWrongFolder;
        QTest::newRow("copy fails") << "blocked" << kCopyFailed;
    }
    void backup() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        Fixture f;
        addFleet(QStringLiteral("一队"));
        const QByteArray live = bytes(f.dbPath());
        TFormxtbf* s = new TFormxtbf;
        s->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TFormxtbf> alive(s);
        s->show();
        QString folder = f.dir() + QStringLiteral("backup");
        if (setup == QLatin1String("default") || setup == QLatin1String("earlier"))
            QDir().mkpath(folder);
        if (setup == QLatin1String("earlier")) write(folder + "/qelvDemo.mdb", "old backup");
        if (setup == QLatin1String("chosen") || setup == QLatin1String("symlink") ||
            setup == QLatin1String("hardlink") || setup == QLatin1String("blocked")) {
            folder = f.dir() + QStringLiteral("elsewhere");
            QDir().mkpath(folder);
            s->RadioButton2->click();
            s->Edit1->setText(folder);
        }
        if (setup == QLatin1String("symlink"))
            QVERIFY(QFile::link(f.dbPath(), folder + "/qelvDemo.mdb"));
        if (setup == QLatin1String("hardlink"))
            QCOMPARE(::link(QFile::encodeName(f.dbPath()).constData(),
                            QFile::encodeName(folder + "/qelvDemo.mdb").constData()),
                     0);
        if (setup == QLatin1String("blocked")) QDir().mkpath(folder + "/qelvDemo.mdb");
        if (setup == QLatin1String("livefile")) {
            s->RadioButton2->click();
            s->Edit1->setText(f.dbPath());
        }
        if (setup == QLatin1String("rb3")) s->rb3->click();

        s->spb1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(f.msgs.last(), message);
        QCOMPARE(f.msgs.events.size(), 1);
        QVERIFY(!tsfm()->isVisible());
        QCOMPARE(bytes(f.dbPath()), live);
        QVERIFY(dbhouse->connected());
        QCOMPARE(fleets(), QStringList{QStringLiteral("一队")});
        const bool done = message == kDone;
        QCOMPARE(alive.isNull(), done);
        // The copy is made by SQLite: the same data, not necessarily the same bytes.
        if (done) QCOMPARE(fleetsIn(folder + "/qelvDemo.mdb"), QStringList{QStringLiteral("一队")});
        if (setup == QLatin1String("none")) QVERIFY(!QFileInfo::exists(folder));
        delete alive.data();
    }

    // The notice is up with its text while the file is copied.
    void noticeDuringCopy() {
        Fixture f;
        HookReset reset;
        QDir().mkpath(f.dir() + QStringLiteral("backup"));
        QString shown;
        bool animating = false, closed = true;
        BackupFiles::setAfterCopyHook([&](const QString&, const QString&, bool copied) {
            shown = tsfm()->Label1->text();
            animating = tsfm()->animating();
            closed = !dbhouse->connected();
            return copied;
        });
        TFormxtbf s;
        s.show();
        s.spb1->click();
        QCOMPARE(shown, QStringLiteral("系统正在进行数据备份,请稍候..."));
        QVERIFY(animating);
        QVERIFY(closed);  // the connection is closed around the copy
        QVERIFY(!tsfm()->isVisible());
        QVERIFY(!tsfm()->animating());
    }

    void restore_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("messages");
        const QStringList failed{kSure, kNotOurs};
        QTest::newRow("good backup") << "good" << true << QStringList{kSure, kRestored};
        QTest::newRow("no file chosen") << "" << true << QStringList{kChooseSource};
        QTest::newRow("answered no") << "good" << false << QStringList{kSure};
        QTest::newRow("missing file") << "missing" << true << QStringList{kSure, kNoSource};
        QTest::newRow("text file") << "text" << true << failed;
        QTest::newRow("empty file") << "empty" << true << failed;
        QTest::newRow("foreign database") << "foreign" << true << failed;
        QTest::newRow("operators only") << "userk" << true << failed;
        QTest::newRow("cut-off copy") << "truncated" << true << failed;
        QTest::newRow("right tables, one column each") << "onecolumn" << true << failed;
        QTest::newRow("a column missing") << "dropped" << true << failed;
        QTest::newRow("a column too many") << "added" << true << failed;
        QTest::newRow("a table too many") << "extratable" << true << failed;
        QTest::newRow("a trigger on the login log") << "trigger" << true << failed;
        QTest::newRow("a view") << "view" << true << failed;
        QTest::newRow("a table with a check of its own") << "check" << true << failed;
        QTest::newRow("text in UTF-16") << "utf16" << true << failed;
        QTest::newRow("no administrator") << "noadmin" << true << failed;
        QTest::newRow("no operator at all") << "nooperators" << true << failed;
        const QStringList restored{kSure, kRestored};
        QTest::newRow("an index of its own on a column") << "index" << true << restored;
        QTest::newRow("a program index made unique") << "unique" << true << restored;
        QTest::newRow("many indexes of its own") << "indexes" << true << restored;
        QTest::newRow("the administrator in capitals") << "capitals" << true << restored;
        QTest::newRow("kept with a write-ahead log") << "wal" << true << restored;
        QTest::newRow("made by another tool from the schema file") << "script" << true << restored;
        QTest::newRow("the live file itself") << "live" << true << QStringList{kSure, kLiveChosen};
    }
    void restore() {
        QFETCH(QString, source);
        QFETCH(bool, yes);
        QFETCH(QStringList, messages);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        addFleet(QStringLiteral("备份前"));
        const QString folder = f.dir() + QStringLiteral("backup");
        QDir().mkpath(folder);
        const QString good = folder + QStringLiteral("/qelvDemo.mdb");
        QVERIFY(QFile::copy(f.dbPath(), good));
        addFleet(QStringLiteral("备份后"));

        QString path = folder + "/" + source + ".mdb";
        if (source == QLatin1String("good")) path = good;
        if (source == QLatin1String("live")) path = f.dbPath();
        if (source == QLatin1String("text")) write(path, "Standard Jet DB");
        if (source == QLatin1String("empty")) write(path, {});
        if (source == QLatin1String("foreign"))
            makeDatabase(path, {"create table userk_old (dm text)", "create table foo (x)"});
        if (source == QLatin1String("userk"))
            makeDatabase(path, {"create table userk (iid integer primary key, dm text)"});
        if (source == QLatin1String("onecolumn")) {
            QStringList ddl;
            for (const QString& t : Schema::expected().keys())
                ddl << QStringLiteral("create table %1 (iid integer primary key)").arg(t);
            makeDatabase(path, ddl);
        }
        QStringList indexes{QStringLiteral("begin")};
        for (int i = 0; i < 300; ++i)
            indexes << QStringLiteral("create index mine%1 on cl_sscdb (sscd, iid)").arg(i);
        indexes << QStringLiteral("commit");
        const QMap<QString, QStringList> alter{
            {"dropped", {"alter table cl_jyjlb drop column bz"}},
            {"added", {"alter table cl_sscdb add column extra text"}},
            {"extratable", {"create table notes (iid integer primary key, txt text)"}},
            {"view", {"create view v_userk as select dm, pd from userk"}},
            {"check",
             {"pragma writable_schema=1",
              "update sqlite_master set sql=substr(sql, 1, length(sql) - 1) || "
              "', check (sscd <> ''x''))' where name='cl_sscdb'"}},
            {"index", {"create index mine on cl_sscdb (sscd)"}},
            {"unique", {"drop index x_hkb_qkdh", "create unique index x_hkb_qkdh on x_hkb (qkdh)"}},
            {"wal", {"pragma journal_mode=wal"}},
            {"noadmin",
             {"insert into userk(dm, userid) values('li', '002')",
              "delete from userk where dm='admin'"}},
            {"nooperators", {"delete from userk"}},
            {"capitals", {"update userk set dm='ADMIN'"}},
            {"indexes", indexes}};
        if (alter.contains(source)) {
            QVERIFY(QFile::copy(good, path));
            makeDatabase(path, alter.value(source));
        }
        if (source == QLatin1String("trigger")) makeTrojan(good, path);
        if (source == QLatin1String("script")) {
            // The whole file in one go: its comments stay in the stored definitions.
            QFile schema(QStringLiteral(":/tarvo/db/schema.sql"));
            QVERIFY(schema.open(QIODevice::ReadOnly));
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "insert into userk(dm) values('admin');"
                                  "insert into cl_sscdb(sscd) values('备份前');",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        if (source == QLatin1String("utf16"))
            makeDatabase(path, QStringList{"pragma encoding='UTF-16le'"} + Schema::statements());
        if (source == QLatin1String("truncated")) {
            // Big enough that the cut leaves pages of several tables out.
            Fixture::exec(QStringLiteral("begin"));
            for (int i = 0; i < 400; ++i) addFleet(QString(200, QChar('x')));
            Fixture::exec(QStringLiteral("commit"));
            QByteArray whole = bytes(f.dbPath());
            write(path, whole.left(whole.size() * 2 / 3));
        }
        const QByteArray before = bytes(f.dbPath());
        const ino_t inode = inodeOf(f.dbPath());

        TFormxtbf* s = new TFormxtbf;
        s->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TFormxtbf> alive(s);
        s->show();
        s->rb3->click();
        if (!source.isEmpty()) {
            f.msgs.answers.push_back(path);
            s->BitBtn5->click();  // the file dialog
            QCOMPARE(s->Edit2->text(), QFileInfo(path).absoluteFilePath());
        }
        f.msgs.clear();
        f.msgs.answers.push_back(yes);
        s->spb2->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(f.msgs.texts(), messages);
        QVERIFY(dbhouse->connected());
        QVERIFY(!tsfm()->isVisible());
        const bool restored = messages.last() == kRestored;
        QCOMPARE(alive.isNull(), restored);
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("恢复前*qelvdemo.mdb")}, QDir::Files);
        // Written into the file in place: other copies of the program never lose it.
        QCOMPARE(inodeOf(f.dbPath()), inode);
        QCOMPARE(QDir(QFileInfo(f.dbPath()).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("qelvdemo.mdb")});
        QCOMPARE(strangeObjects(), QStringList());
        if (restored) {
            QCOMPARE(fleets(), QStringList{QStringLiteral("备份前")});
            QCOMPARE(Schema::differences(QSqlDatabase::database()), QStringList());
            QCOMPARE(journalMode(f.dbPath()), QStringLiteral("delete"));
            // The data it replaced is kept beside the backups.
            QCOMPARE(kept.size(), 1);
            QCOMPARE(bytes(folder + "/" + kept.first()), before);
        } else {
            QVERIFY(kept.isEmpty());
            QCOMPARE(bytes(f.dbPath()), before);
            QVERIFY(fleets().contains(QStringLiteral("备份后")));
        }
        QCOMPARE(Fixture::count(QStringLiteral("userk")), 1);
        delete alive.data();
    }

    // Operators other than the administrator cannot restore, not even by reaching the button.
    void restoreRefusedToOthers() {
        Fixture f;
        addOperator({.code = "zhang", .name = "张三", .id = "002"});
        f.loginAs(QStringLiteral("zhang"));
        const QString good = f.dir() + QStringLiteral("other.mdb");
        QVERIFY(QFile::copy(f.dbPath(), good));
        addFleet(QStringLiteral("留下"));
        const QByteArray live = bytes(f.dbPath());
        TFormxtbf s;
        s.show();
        QVERIFY(!s.spb2->isVisibleTo(&s));
        s.rb3->setChecked(true);
        s.Edit2->setText(good);
        s.BitBtn2->click();
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(bytes(f.dbPath()), live);
    }

    // The file taken in is the one checked: a file put under the chosen name after the check
    // never gets in, and the check is made on what is taken in.
    void restoreTakesInTheCheckedCopy_data() {
        QTest::addColumn<bool>("swapChosen");
        QTest::addColumn<QString>("message");
        QTest::newRow("chosen file swapped after its copy") << true << kRestored;
        QTest::newRow("copy swapped before its check") << false << kNotOurs;
    }
    void restoreTakesInTheCheckedCopy() {
        QFETCH(bool, swapChosen);
        QFETCH(QString, message);
        Fixture f;
        HookReset reset;
        f.loginAs(QStringLiteral("admin"));
        addFleet(QStringLiteral("备份前"));
        const QString good = f.dir() + QStringLiteral("good.mdb");
        QVERIFY(QFile::copy(f.dbPath(), good));
        const QString trojan = f.dir() + QStringLiteral("trojan.mdb");
        makeTrojan(good, trojan);
        addFleet(QStringLiteral("备份后"));
        BackupFiles::setAfterCopyHook([&](const QString& src, const QString& dst, bool copied) {
            QFile::remove(swapChosen ? src : dst);
            QFile::copy(trojan, swapChosen ? src : dst);
            return copied;
        });
        TFormxtbf s;
        s.show();
        s.rb3->click();
        s.Edit2->setText(good);
        s.spb2->click();
        QCOMPARE(f.msgs.texts(), (QStringList{kSure, message}));
        QCOMPARE(strangeObjects(), QStringList());
        QCOMPARE(fleets().contains(QStringLiteral("备份后")), !swapChosen);
    }

    // A restore that cannot be completed changes nothing: not the live data, not the backup
    // folder; the operator can try again.
    void restoreFailureLeavesLiveAlone_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        const QString cannotKeep =
            QStringLiteral("无法创建文件“%1”：路径中有同名的文件，不能恢复！");
        QTest::newRow("the private copy fails") << "copy" << kRestoreFailed;
        QTest::newRow("backup folder is a file") << "keep" << cannotKeep;
        QTest::newRow("backup folder under a file") << "keepunder" << cannotKeep;
        QTest::newRow("another copy is writing") << "busy" << QString::fromUtf8(kDatabaseBusy);
        QTest::newRow("the disk is full") << "full"
                                          << "磁盘空间不足，“%1”所在的磁盘已满，不能恢复！";
    }
    void restoreFailureLeavesLiveAlone() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Fixture f;
        HookReset reset;
        f.loginAs(QStringLiteral("admin"));
        const QString good = f.dir() + QStringLiteral("good.mdb");
        QVERIFY(QFile::copy(f.dbPath(), good));
        addFleet(QStringLiteral("现有"));
        const QString folder = f.dir() + QStringLiteral("kept");
        QDir().mkpath(folder);
        Global->AutoBackupPath = folder;
        if (failure == QLatin1String("copy"))
            BackupFiles::setAfterCopyHook(
                [](const QString&, const QString&, bool) { return false; });
        // Files in the way stop even the superuser from making the folder.
        if (failure == QLatin1String("keep")) {
            Global->AutoBackupPath = f.dir() + QStringLiteral("not a folder");
            write(Global->AutoBackupPath, "x");
        }
        if (failure == QLatin1String("keepunder")) {
            write(f.dir() + QStringLiteral("a file"), "x");
            Global->AutoBackupPath = f.dir() + QStringLiteral("a file/backup");
        }
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        if (failure.startsWith(QLatin1String("keep")))
            message = message.arg(Global->AutoBackupPath +
                                  QStringLiteral("/恢复前20240305093000qelvdemo.mdb"));
        if (failure == QLatin1String("full")) {
            message = message.arg(QFileInfo(f.dbPath()).absolutePath());
            // The live database may grow no further, and the chosen file is larger.
            makeDatabase(good, {"with recursive n(i) as (select 1 union all select i + 1 from n "
                                "where i < 300) insert into cl_sscdb(sscd) select "
                                "hex(randomblob(400)) from n"});
            const qint64 pages = Fixture::scalar(QStringLiteral("pragma page_count")).toLongLong();
            Fixture::exec(QStringLiteral("pragma max_page_count=%1").arg(pages));
        }
        const QByteArray live = bytes(f.dbPath());
        QSqlDatabase other;
        if (failure == QLatin1String("busy")) {
            // The wait is shortened; what matters is what happens when it runs out.
            const QVariant h = QSqlDatabase::database().driver()->handle();
            sqlite3_busy_timeout(*static_cast<sqlite3* const*>(h.constData()), 200);
            other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
            other.setDatabaseName(f.dbPath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec("begin immediate"));
            QVERIFY(q.exec("insert into cl_sscdb(sscd) values('写入中')"));
        }
        TFormxtbf s;
        s.show();
        s.rb3->click();
        s.Edit2->setText(good);
        s.spb2->click();
        if (other.isOpen()) {
            QSqlQuery(other).exec("rollback");
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("other");
        }
        QCOMPARE(f.msgs.texts(), (QStringList{kSure, message}));
        QCOMPARE(bytes(f.dbPath()), live);
        QCOMPARE(fleets(), QStringList{QStringLiteral("现有")});
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(QFileInfo(f.dbPath()).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("qelvdemo.mdb")});
        QVERIFY(s.isVisible());
        QVERIFY(!tsfm()->isVisible());
    }

    // Another copy of the program writing while the copy is made, in one large save or in a
    // stream of small ones: the copy holds whole saves only, as one sound database.
    void copyWhileAnotherCopyWrites_data() {
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("rowsPerSave");
        QTest::newRow("one large save under way") << 1 << 3000;
        QTest::newRow("many small saves") << 200 << 5;
    }
    void copyWhileAnotherCopyWrites() {
        QFETCH(int, saves);
        QFETCH(int, rowsPerSave);
        Fixture f;
        const QString target = f.dir() + QStringLiteral("copy.mdb");
        std::atomic<int> committed{0};
        std::atomic<bool> writing{false};
        std::thread writer([&] {
            {
                QSqlDatabase db = openConnection(f.dbPath(), QStringLiteral("writer"));
                QSqlQuery q(db);
                // A tiny cache makes SQLite write pages into the file before the commit.
                if (saves == 1) q.exec(QStringLiteral("pragma cache_size=2"));
                // Locks as always, without waiting for the disk at every save.
                q.exec(QStringLiteral("pragma synchronous=off"));
                for (int n = 0; n < saves; ++n) {
                    q.exec(QStringLiteral("begin immediate"));
                    // Each save adds as many departments as fleets.
                    for (int i = 0; i < rowsPerSave; ++i) {
                        q.exec(QStringLiteral("insert into cl_sscdb(sscd) values('%1')")
                                   .arg(QString(100, QChar('a' + i % 26))));
                        q.exec(QStringLiteral("insert into cl_bmb(bmmc) values('%1')")
                                   .arg(QString(100, QChar('a' + i % 26))));
                    }
                    writing = true;
                    if (saves == 1) QThread::msleep(300);
                    if (q.exec(QStringLiteral("commit"))) ++committed;
                }
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase("writer");
        });
        while (!writing) QThread::msleep(1);
        const bool copied = BackupFiles::copyDatabase(f.dbPath(), target);
        writer.join();
        QVERIFY(copied);
        QCOMPARE(committed.load(), saves);
        QVERIFY(!QFileInfo::exists(target + ".part"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("pragma integrity_check") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(
                q.exec("select (select count(*) from cl_sscdb), (select count(*) from cl_bmb)") &&
                q.next());
            const int fleets = q.value(0).toInt();
            QCOMPARE(q.value(1).toInt(), fleets);
            QVERIFY(fleets % rowsPerSave == 0);
            if (saves == 1) QCOMPARE(fleets, rowsPerSave);  // waited for the save under way
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("check");
        // Never onto the database itself.
        QVERIFY(!BackupFiles::copyDatabase(f.dbPath(), f.dbPath()));
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), saves * rowsPerSave);
    }

    // Both choosers hand their folder to the screen; the automatic one writes the setting at once.
    void folderChoosers() {
        Fixture f;
        const QString manual = f.dir() + QStringLiteral("manual");
        const QString automatic = f.dir() + QStringLiteral("auto");
        QDir().mkpath(manual);
        QDir().mkpath(automatic);
        write(manual + "/qelvDemo.mdb", "x");
        write(manual + "/notes.txt", "x");
        TFormxtbf s;
        s.show();
        s.RadioButton2->click();
        QStringList files;
        onModal<Tqdljfm>([&](Tqdljfm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("确定路径"));
            pick(d, manual);
            for (int i = 0; i < d->FileListBox1->count(); ++i)
                files << d->FileListBox1->item(i)->text();
            d->BitBtn2->click();
        });
        s.BitBtn4->click();
        QCOMPARE(files, QStringList{QStringLiteral("qelvDemo.mdb")});
        QCOMPARE(s.Edit1->text(), manual);

        onModal<TFormqdlj2>([&](TFormqdlj2* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("自动备份路径选择"));
            pick(d, automatic);
            d->BitBtn2->click();
        });
        s.BitBtn151->click();
        QCOMPARE(s.Edit213->text(), automatic);
        QCOMPARE(Global->AutoBackupPath, automatic);
        QFile ini(f.dir() + QStringLiteral("tarvo.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(ini.readAll()).contains("strautopath=" + automatic));
        QVERIFY(f.msgs.events.isEmpty());
    }

    // A new folder is made in the folder shown; a typed name never leads out of it.
    void newFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("made");
        QTest::newRow("plain name") << "新目录" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("climbs out") << "../escape" << false;
        QTest::newRow("nested") << "a/b" << false;
        QTest::newRow("absolute") << "/tmp/escape" << false;
    }
    void newFolder() {
        QFETCH(QString, name);
        QFETCH(bool, made);
        Fixture f;
        const QString shown = f.dir() + QStringLiteral("shown");
        QDir().mkpath(shown + "/a");
        TFormxtbf s;
        s.show();
        const QStringList outside =
            QDir(f.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        onModal<TFormqdlj2>([&](TFormqdlj2* d) {
            pick(d, shown);
            f.msgs.answers.push_back(name);
            d->BitBtn1->click();
        });
        s.BitBtn151->click();
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("新建文件夹"));
        QCOMPARE(f.msgs.events.first().text, QStringLiteral("新文件夹名称："));
        const QStringList inside = QDir(shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(inside, made ? (QStringList{"a", name}) : QStringList{"a"});
        QCOMPARE(f.msgs.last() != QStringLiteral("新文件夹名称："), !made);
        QCOMPARE(QDir(f.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escape")) || made);
        QVERIFY(!QFileInfo::exists(shown + "/a/b"));
        QVERIFY(Global->AutoBackupPath != shown);  // closed without "确定"
    }
};

QTEST_MAIN(BackupTest)
#include "tst_backup.moc"
