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
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <atomic>
#include <thread>

#include "db/dbware.h"
#include "core/global.h"
#include "system/main.h"
#include "system/qdlj.h"
#include "system/qdlj2.h"
#include "db/schema.h"
#include "core/screens.h"
#include "widgets/tsfm.h"
#include "system/xtbf.h"
#include "support/fixture.h"
#include "support/records.h"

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
    // (the code copy upper-cased, then trimmed) sees the restore controls.
    void openedFromTheMenu_data() {
        QTest::addColumn<QString>("codeCopy");
        QTest::addColumn<bool>("restore");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("other case and blanks") << " Admin " << true;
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
        QTest::newRow("the live file itself")
            << "live" << true << QStringList{kSure, kRestoreFailed};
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
        const QMap<QString, QString> alter{
            {"dropped", "alter table cl_jyjlb drop column bz"},
            {"added", "alter table cl_sscdb add column extra text"},
            {"extratable", "create table notes (iid integer primary key, txt text)"}};
        if (alter.contains(source)) {
            QVERIFY(QFile::copy(good, path));
            makeDatabase(path, {alter.value(source)});
        }
        if (source == QLatin1String("truncated")) {
            // Big enough that the cut leaves pages of several tables out.
            Fixture::exec(QStringLiteral("begin"));
            for (int i = 0; i < 400; ++i) addFleet(QString(200, QChar('x')));
            Fixture::exec(QStringLiteral("commit"));
            QByteArray whole = bytes(f.dbPath());
            write(path, whole.left(whole.size() * 2 / 3));
        }
        const QByteArray before = bytes(f.dbPath());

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
        QVERIFY(!QFileInfo::exists(f.dbPath() + ".restore"));
        const bool restored = messages.last() == kRestored;
        QCOMPARE(alive.isNull(), restored);
        const QStringList kept =
            QDir(folder).entryList({QStringLiteral("恢复前*qelvdemo.mdb")}, QDir::Files);
        if (restored) {
            QCOMPARE(fleets(), QStringList{QStringLiteral("备份前")});
            QCOMPARE(bytes(f.dbPath()), bytes(good));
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

    // Whatever fails once the live file is being replaced, the live file comes back as it was
    // and the program works on it again.
    void restoreFailurePutsLiveBack_data() {
        QTest::addColumn<bool>("copyReports");
        QTest::newRow("copy fails half-way") << false;
        QTest::newRow("restored file does not open") << true;
    }
    void restoreFailurePutsLiveBack() {
        QFETCH(bool, copyReports);
        Fixture f;
        HookReset reset;
        f.loginAs(QStringLiteral("admin"));
        const QString good = f.dir() + QStringLiteral("good.mdb");
        QVERIFY(QFile::copy(f.dbPath(), good));
        addFleet(QStringLiteral("现有"));
        const QByteArray live = bytes(f.dbPath());
        const QString livePath = QFileInfo(f.dbPath()).canonicalFilePath();
        BackupFiles::setAfterCopyHook([&](const QString& src, const QString& dst, bool copied) {
            if (src != good || QFileInfo(dst).canonicalFilePath() != livePath) return copied;
            write(dst, "half a database");
            return copyReports;
        });
        TFormxtbf s;
        s.show();
        s.rb3->click();
        s.Edit2->setText(good);
        s.spb2->click();
        QCOMPARE(f.msgs.texts(), (QStringList{kSure, kRestoreFailed}));
        QCOMPARE(bytes(f.dbPath()), live);
        QVERIFY(dbhouse->connected());
        QCOMPARE(fleets(), QStringList{QStringLiteral("现有")});
        QVERIFY(!QFileInfo::exists(f.dbPath() + ".restore"));
        QVERIFY(s.isVisible());
    }

    // Another copy of the program in the middle of a large write: the copy waits for its
    // commit and holds all of it, as one sound database.
    void copyWaitsForAWriter() {
        Fixture f;
        const QString target = f.dir() + QStringLiteral("copy.mdb");
        const int before = Fixture::count(QStringLiteral("cl_sscdb"));
        std::atomic<bool> writing{false};
        std::thread writer([&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
                db.setDatabaseName(f.dbPath());
                if (!db.open()) qFatal("writer cannot open");
                QSqlQuery q(db);
                // A tiny cache makes SQLite write pages into the file before the commit.
                q.exec(QStringLiteral("pragma cache_size=2"));
                q.exec(QStringLiteral("begin immediate"));
                for (int i = 0; i < 3000; ++i)
                    q.exec(QStringLiteral("insert into cl_sscdb(sscd) values('%1')")
                               .arg(QString(100, QChar('a' + i % 26))));
                writing = true;
                QThread::msleep(300);
                q.exec(QStringLiteral("commit"));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase("writer");
        });
        while (!writing) QThread::msleep(5);
        const bool copied = BackupFiles::copyDatabase(f.dbPath(), target);
        writer.join();
        QVERIFY(copied);
        QVERIFY(!QFileInfo::exists(target + ".part"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("pragma integrity_check") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(q.exec("select count(*) from cl_sscdb") && q.next());
            QCOMPARE(q.value(0).toInt(), before + 3000);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("check");
        // Never onto the database itself.
        QVERIFY(!BackupFiles::copyDatabase(f.dbPath(), f.dbPath()));
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), before + 3000);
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
