/*
 * Exercises the main window's start-up, exit copy, button bar and fonts as a system test. Each
 * slot builds a Fixture, puts rows into the database file through a separate SQLite connection,
 * then constructs TFormmain and checks globals, the fixture's message log, table rows, the
 * settings file and backup files. The slots share global state: CurrentFleet, CompanyName, Global,
 * Env's clock and dbhouse. So a body sets what it compares, for example CurrentFleet set to
 * "stale" so that an unchanged value shows start-up never ran. Rows must be written before
 * TFormmain is built, since start-up reads them.
 */
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "system/app.h"
#include "system/login.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Text the message log must hold when a bar button is pressed while its menu item is disabled.
const QString kNoRight = QStringLiteral("您没有此权限，请和管理员联系！");

// Runs statements on a database file through a connection of its own, so that rows can be
// put in place before start-up opens the program's connection, and copies can be read after.
QVariant onFile(const QString& path, const QStringList& statements) {
    // Keeps the first column of the first row of the latest statement that returned a row; a later
    // statement with no rows leaves it as it was, and it stays invalid if none returns rows.
    QVariant last;
    {
        // The connection name "f" keeps this apart from the program's connection; the inner scope
        // ends the QSqlDatabase handle before removeDatabase, which Qt otherwise warns about as
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("f"));
        db.setDatabaseName(path);
        // An open or statement failure aborts the whole run with qFatal, not just the current test
        // case.
        if (!db.open()) qFatal("cannot open %s", qPrintable(path));
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s)) qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
            if (q.next()) last = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("f"));
    return last;
}

// Replaces each "<dir>" in expected text with the fixture's folder, which ends in a separator, as
// the "<dir>tarvo.ini" message row shows.
QString withDir(const Fixture& f, QString text) {
    return text.replace(QStringLiteral("<dir>"), f.dir());
}

QStringList datedCopies(const QString& folder) {
    // Only names starting with a digit match, so dated copies such as 20240305qelvdemo.mdb come
    // back in day order and an undated database file in the same folder is not counted.
    return QDir(folder).entryList({QStringLiteral("[0-9]*qelvdemo.mdb*")}, QDir::Files, QDir::Name);
}

QDateTime at(const QString& text) {
    // A string not in this exact format gives an invalid QDateTime.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// Each private slot is a Qt Test case; a slot named X_data supplies rows, and QTest runs X once
// per row.
class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    // Start-up reads the first fleet and the company name; an empty table gives empty text.
    void fleetAndCompany_data() {
        QTest::addColumn<QStringList>("fleets");
        QTest::addColumn<QStringList>("companies");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<QString>("company");
        // Empty tables must give empty text, not whatever the globals held before.
        QTest::newRow("no rows") << QStringList{} << QStringList{} << ""
                                 << "";
        QTest::newRow("first rows")
            << QStringList{"一队", "二队"} << QStringList{"甲公司", "乙公司"} << "一队"
            << "甲公司";
    }
    void fleetAndCompany() {
        QFETCH(QStringList, fleets);
        QFETCH(QStringList, companies);
        QFETCH(QString, fleet);
        QFETCH(QString, company);
        Fixture f(false);
        QStringList sql;
        for (const QString& s : fleets)
            sql << QStringLiteral("insert into cl_sscdb (sscd) values ('%1')").arg(s);
        for (const QString& s : companies)
            sql << QStringLiteral("insert into cl_sygsmcb (gsmc) values ('%1')").arg(s);
        // The rows go in before TFormmain exists, because showing it runs the start-up reads.
        onFile(f.dbPath(), sql);
        // A stale value proves start-up assigns CurrentFleet even when the table is empty.
        CurrentFleet = QStringLiteral("stale");
        TFormmain m;
        // A plain show() runs start-up before it returns, so the globals can be compared at once.
        m.show();
        QCOMPARE(CurrentFleet, fleet);
        QCOMPARE(CompanyName, company);
        // CompanyNameCopy must match CompanyName after start-up.
        QCOMPARE(CompanyNameCopy, company);
        // Timer1 is expected running after a start-up that succeeds.
        QVERIFY(m.Timer1->isActive());
        QCOMPARE(m.windowTitle(), Env::kAppTitle);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The program's own start shows the window first: the database opens beside it, but
    // nothing is read or reported until it has been painted, then the same work runs once.
    void startAfterFirstPaint_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("messages");  // <dir>: the program folder
        QTest::addColumn<int>("logins");
        QTest::newRow("database present") << "" << QStringList{} << 1;
        // Removing the file makes the open fail: only "data error" is reported, the program is
        // marked terminated and no login follows.
        QTest::newRow("database missing") << "no database" << QStringList{"data error"} << 0;
        QTest::newRow("settings unwritable")
            << "no settings" << QStringList{"Unable to write to <dir>tarvo.ini"} << 1;
        // Dropping the fleet table makes the start-up read fail; the text comes from the database
        // driver, so the row marks it "?" and only the count is checked.
        QTest::newRow("start-up read fails") << "no fleets" << QStringList{"?"} << 0;
    }
    void startAfterFirstPaint() {
        QFETCH(QString, setup);
        QFETCH(QStringList, messages);
        QFETCH(int, logins);
        Fixture f(false);
        // One fleet row, so a completed start-up sets CurrentFleet to it.
        onFile(f.dbPath(), {"insert into cl_sscdb (sscd) values ('一队')"});
        if (setup == QLatin1String("no database")) QFile::remove(f.dbPath());
        if (setup == QLatin1String("no settings"))
            QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("tarvo.ini")));
        if (setup == QLatin1String("no fleets")) onFile(f.dbPath(), {"drop table cl_sscdb"});
        CurrentFleet = QStringLiteral("stale");
        int shown = 0;
        // Counts each login dialog shown through the handler onModal registers, so a second
        // start-up would show as two.
        onModal<Tloginfm>([&](Tloginfm*) { ++shown; });
        TFormmain m;
        // Called before show, so the work waits for the first paint.
        m.startAfterFirstPaint();
        m.show();
        // Straight after show, before any events run, nothing has been read, the timer is off and
        // no message is out.
        QCOMPARE(CurrentFleet, QStringLiteral("stale"));
        QVERIFY(!m.Timer1->isActive());
        QCOMPARE(f.msgs.texts(), QStringList());
        // QTRY_COMPARE keeps processing events until it matches or times out, letting the paint
        // and the deferred start-up run.
        QTRY_COMPARE(f.msgs.texts().size(), messages.size());
        for (int i = 0; i < messages.size(); ++i) {
            // A failed read reports the database's own words.
            if (messages[i] != QLatin1String("?"))
                QCOMPARE(f.msgs.texts()[i], withDir(f, messages[i]));
        }
        QTRY_COMPARE(shown, logins);
        if (logins) QCOMPARE(CurrentFleet, QStringLiteral("一队"));
        // Only the missing database ends the program; a failed read or unwritable settings does
        // not.
        QCOMPARE(Env::terminated(), setup == QLatin1String("no database"));
        // Later paints start nothing again.
        m.repaint();
        // Processes events for 300 ms so that a second start-up would have had time to add a login
        // or message.
        QTest::qWait(300);
        QCOMPARE(shown, logins);
        QCOMPARE(f.msgs.texts().size(), messages.size());
    }

    // Leave that has ended by the moment of start-up is closed and frees its vehicle; each row
    // is one leave record of its own vehicle. Start-up runs at 2024-03-05 12:00:00.
    void leaveRecords_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("finished");  // wjbz before
        QTest::addColumn<QString>("finishedAfter");
        QTest::addColumn<QString>("statusAfter");  // the vehicle's dqzt, "出车" before
        // 09:30 is before the 12:00 start-up, so the leave closes and the vehicle's status
        // changes.
        QTest::newRow("ended earlier today") << "2024-03-05 09:30:00"
                                             << "否"
                                             << "是"
                                             << "可用";
        QTest::newRow("ends later today") << "2024-03-05 15:00:00"
                                          << "否"
                                          << "否"
                                          << "出车";
        QTest::newRow("ended a second ago") << "2024-03-05 11:59:59"
                                            << "否"
                                            << "是"
                                            << "可用";
        // Equal times do not close the leave: the end must be strictly before the start-up moment.
        QTest::newRow("ends this very second") << "2024-03-05 12:00:00"
                                               << "否"
                                               << "否"
                                               << "出车";
        // Comparison is on full date and time, not time of day alone: midnight and last year both
        // come before noon.
        QTest::newRow("ended at midnight") << "2024-03-05 00:00:00"
                                           << "否"
                                           << "是"
                                           << "可用";
        QTest::newRow("ended last year") << "2023-12-31 23:00:00"
                                         << "否"
                                         << "是"
                                         << "可用";
        // A row already marked finished keeps its vehicle's status even though its end has passed.
        QTest::newRow("already finished") << "2024-03-01 08:00:00"
                                          << "是"
                                          << "是"
                                          << "出车";
        QTest::newRow("ends tomorrow") << "2024-03-06 08:00:00"
                                       << "否"
                                       << "否"
                                       << "出车";
    }
    void leaveRecords() {
        QFETCH(QString, end);
        QFETCH(QString, finished);
        QFETCH(QString, finishedAfter);
        QFETCH(QString, statusAfter);
        Fixture f(false);
        // A second vehicle on leave until next week shows that only the row's own vehicle moves.
        onFile(f.dbPath(),
               {"insert into cl_cldab (Cphm, Dqzt) values ('京A1', '出车')",
                "insert into cl_cldab (Cphm, Dqzt) values ('京B2', '出车')",
                QStringLiteral("insert into cl_bsjb (cphm, jssj, wjbz) values ('京A1', '%1', '%2')")
                    .arg(end, finished),
                "insert into cl_bsjb (cphm, jssj, wjbz) values ('京B2', '2024-03-12 00:00:00', "
                "'否')"});
        // Fixes the clock that start-up compares jssj against.
        Env::setNow(at(QStringLiteral("2024-03-05 12:00:00")));
        TFormmain m;
        m.show();
        // Read after show returns, since the closing happens during start-up.
        QCOMPARE(Fixture::scalar("select wjbz from cl_bsjb where cphm='京A1'").toString(),
                 finishedAfter);
        QCOMPARE(Fixture::scalar("select dqzt from cl_cldab where cphm='京A1'").toString(),
                 statusAfter);
        QCOMPARE(Fixture::scalar("select wjbz from cl_bsjb where cphm='京B2'").toString(),
                 QStringLiteral("否"));
        QCOMPARE(Fixture::scalar("select dqzt from cl_cldab where cphm='京B2'").toString(),
                 QStringLiteral("出车"));
        QVERIFY(m.Timer1->isActive());
    }

    // An empty backup folder becomes the program folder's "backup"; the settings are written
    // at start-up whatever they hold.
    void backupFolder_data() {
        QTest::addColumn<QString>("ini");  // null: no file
        QTest::addColumn<QString>("folder");
        QTest::newRow("no settings file") << QString() << "<dir>backup";
        // An empty value is treated as missing, the same as no file.
        QTest::newRow("key present but empty") << "[judge]\nstrautopath=\n"
                                               << "<dir>backup";
        QTest::newRow("chosen folder kept") << "[judge]\nstrautopath=<dir>mine\n"
                                            << "<dir>mine";
    }
    void backupFolder() {
        QFETCH(QString, ini);
        QFETCH(QString, folder);
        Fixture f(false);
        const QString file = f.dir() + QStringLiteral("tarvo.ini");
        if (!ini.isNull()) {
            delete Global;  // writes its own fields, so before the file is put in place
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(withDir(f, ini).toUtf8());
            out.close();
            // The fresh TGlobal is the one expected to carry the file's values.
            Global = new TGlobal;
        }
        TFormmain m;
        m.show();
        QCOMPARE(Global->AutoBackupPath, withDir(f, folder));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Empty lines are dropped; the file must start with the "[Judge]" header even though the
        // input wrote "[judge]", and hold twelve lines whatever the input held.
        const QStringList lines = QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("[Judge]"));
        QCOMPARE(lines.size(), 12);
        QVERIFY(lines.contains(QStringLiteral("strautopath=") + withDir(f, folder)));
        // strjczy=admin appears even when the input lacked it, so the whole settings set is
        // written, not only the keys read.
        QVERIFY(lines.contains(QStringLiteral("strjczy=admin")));
    }

    // A database that cannot be opened: "data error", the program ends, no login, no settings
    // written and no copy at close.
    void databaseUnavailable_data() {
        QTest::addColumn<QByteArray>("content");  // null: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a database") << QByteArray("this is not a database file at all");
        // A real SQLite file without the program's tables also counts as unavailable.
        QTest::newRow("a database of something else") << QByteArray("sqlite:other");
    }
    void databaseUnavailable() {
        QFETCH(QByteArray, content);
        Fixture f(false);
        QFile::remove(f.dbPath());
        // "sqlite:other" is a row marker, not file content: it creates a SQLite file holding one
        // unrelated table.
        if (content == "sqlite:other")
            onFile(f.dbPath(), {"create table other (x)"});
        else if (!content.isNull()) {
            QFile out(f.dbPath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        // The bytes are kept so that a file which is not a database can be shown untouched after
        // the failed open.
        const QByteArray before = content.isNull() ? QByteArray() : [&] {
            QFile in(f.dbPath());
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        // A backup folder is set so that its absence afterwards proves no exit copy was made.
        Global->AutoBackupPath = f.dir() + QStringLiteral("backup");
        bool loginShown = false;
        onModal<Tloginfm>([&](Tloginfm*) { loginShown = true; });
        {
            TFormmain m;
            m.show();
            QCOMPARE(f.msgs.texts(), QStringList{"data error"});
            QVERIFY(Env::terminated());
            QVERIFY(!m.Timer1->isActive());
            // Queued events run here so that a deferred login, if one were queued, would already
            // have appeared.
            QCoreApplication::processEvents();
            QVERIFY(!loginShown);
            // Closing inside the scope runs the exit path before the folder and settings checks
            // below.
            m.close();
        }
        QVERIFY(!QFileInfo::exists(f.dir() + QStringLiteral("backup")));
        QVERIFY(!QFileInfo::exists(f.dir() + QStringLiteral("tarvo.ini")));
        QCOMPARE(f.msgs.texts(), QStringList{"data error"});
        // The SQLite case is not compared byte for byte.
        if (!content.isNull() && content != "sqlite:other") {
            QFile in(f.dbPath());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QCOMPARE(in.readAll(), before);
        }
    }

    // Settings that cannot be written at start-up are reported, and the login still comes.
    void settingsUnwritableAtStart() {
        Fixture f(false);
        // A directory in the settings file's place makes the write fail.
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("tarvo.ini")));
        bool loginShown = false;
        onModal<Tloginfm>([&](Tloginfm*) { loginShown = true; });
        TFormmain m;
        m.show();
        // Exactly one message, of Error kind, naming the full settings path.
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].kind, MsgEvent::Error);
        QCOMPARE(f.msgs.events[0].text, "Unable to write to " + f.dir() + "tarvo.ini");
        // The default backup folder is still set though writing failed.
        QCOMPARE(Global->AutoBackupPath, f.dir() + QStringLiteral("backup"));
        // The login comes later through events, so it is awaited rather than checked at once.
        QTRY_VERIFY(loginShown);
    }

    // The copy made at every exit: one file per day in the backup folder, the later exit of a
    // day replacing the earlier copy. Each run adds one marker fleet while it is open, so a
    // copy shows which run made it.
    void exitCopy_data() {
        QTest::addColumn<QStringList>("exits");
        QTest::addColumn<QString>("folder");  // strautopath; empty: start-up's default
        QTest::addColumn<bool>("database");
        QTest::addColumn<QString>("copies");        // folder the copies are expected in
        QTest::addColumn<QStringList>("expected");  // "name=markers"

        QTest::newRow("first exit") << QStringList{"2024-03-05 10:00:00"} << "" << true << "backup"
                                    << QStringList{"20240305qelvdemo.mdb=1"};
        // Two exits on one day: the 18:30 copy replaces the 08:00 one and holds both runs'
        // markers.
        QTest::newRow("same day replaces")
            << QStringList{"2024-03-05 08:00:00", "2024-03-05 18:30:00"} << "" << true << "backup"
            << QStringList{"20240305qelvdemo.mdb=2"};
        // 23:59:59 and 00:00:01 fall on different dates, so two files: the first holds one marker,
        // the second two.
        QTest::newRow("next day adds")
            << QStringList{"2024-03-05 23:59:59", "2024-03-06 00:00:01"} << "" << true << "backup"
            << QStringList{"20240305qelvdemo.mdb=1", "20240306qelvdemo.mdb=2"};
        // No database: no copy at all, and "data error" is the only message.
        QTest::newRow("database cannot open") << QStringList{"2024-03-05 10:00:00"} << "<dir>backup"
                                              << false << "backup" << QStringList{};
        QTest::newRow("folder made one level deep")
            << QStringList{"2024-03-05 10:00:00"} << "<dir>new" << true << "new"
            << QStringList{"20240305qelvdemo.mdb=1"};
        // With two missing levels no copy appears; the check on "a" finds none.
        QTest::newRow("folder two levels missing")
            << QStringList{"2024-03-05 10:00:00"} << "<dir>a/b" << true << "a" << QStringList{};
        // A trailing separator in the folder still puts the copy inside it.
        QTest::newRow("folder with trailing slash")
            << QStringList{"2024-03-05 10:00:00"} << "<dir>backup/" << true << "backup"
            << QStringList{"20240305qelvdemo.mdb=1"};
        // Copies into the database's own folder work, and the undated live file is not counted.
        QTest::newRow("backup folder is the database folder")
            << QStringList{"2024-03-05 10:00:00", "2024-03-05 11:00:00"} << "<dir>dat" << true
            << "dat" << QStringList{"20240305qelvdemo.mdb=2"};
    }
    void exitCopy() {
        QFETCH(QStringList, exits);
        QFETCH(QString, folder);
        QFETCH(bool, database);
        QFETCH(QString, copies);
        QFETCH(QStringList, expected);
        Fixture f(false);
        if (!database) QFile::remove(f.dbPath());
        // Set before each run, so an empty row leaves the path for start-up to fill with its
        // default.
        Global->AutoBackupPath = withDir(f, folder);
        for (const QString& when : exits) {
            Env::setNow(at(when));
            TFormmain m;
            m.show();
            // One marker per run while connected, so a copy's count tells how many runs up to and
            // including its own had written.
            if (dbhouse->connected())
                Fixture::exec(QStringLiteral("insert into cl_sscdb (sscd) values ('marker')"));
            // Closing makes the copy and must drop the connection, which the next line checks.
            m.close();
            QVERIFY(!dbhouse->connected());
        }
        const QString dir = f.dir() + copies;
        QStringList names;
        // The part before "=" is the expected file name, the part after it the marker count.
        for (const QString& e : expected) names << e.section('=', 0, 0);
        QCOMPARE(datedCopies(dir), names);
        for (const QString& e : expected) {
            const QString copy = dir + '/' + e.section('=', 0, 0);
            // Each copy is opened through the separate connection, and its marker count is
            // compared.
            QCOMPARE(onFile(copy, {"select count(*) from cl_sscdb where sscd='marker'"}).toInt(),
                     e.section('=', 1).toInt());
        }
        if (database) {
            // The live database holds every run's work.
            QCOMPARE(
                onFile(f.dbPath(), {"select count(*) from cl_sscdb where sscd='marker'"}).toInt(),
                exits.size());
        }
        // Only the runs without a database report anything, and then just "data error".
        QCOMPARE(f.msgs.texts(), database ? QStringList() : QStringList{"data error"});
    }

    // Each button of the bar opens its screen only while its menu item is enabled; pressing
    // it again closes the open screen and opens a fresh one.
    void buttonBar_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("form");
        const char* rows[][3] = {
            {"spSkinSpeedButton13", "N21", "TFormpcgl"},
            {"spSkinSpeedButton14", "N22", "TFormjcgl"},
            {"spSkinSpeedButton1", "s_jygl", "TFormjyjlcx"},
            {"spSkinSpeedButton11", "N12", "TFormykxx"},
            {"spSkinSpeedButton2", "N15", "TFormykczcx"},
            {"spSkinSpeedButton12", "N16", "TFormztocgl"},
            {"spSkinSpeedButton4", "N19", "TFormrkgl"},
            {"spSkinSpeedButton3", "s_wzjl", "TFormwzjlcx"},
            {"spSkinSpeedButton5", "s_njjl", "TFormnjcx"},
            {"spSkinSpeedButton6", "s_bxjl", "TFormbxcx"},
            {"spSkinSpeedButton7", "s_dqtx", "TFormdqts"},
            {"spSkinSpeedButton8", "s_clyhtj", "TFormcyhtj"},
            {"spSkinSpeedButton9", "s_clfymxcx", "TFormcljytj"},
            {"spSkinSpeedButton10", "s_clfyhztj", "TFormkjytj"},
        };
        // Each row is named after its button.
        for (const auto& r : rows) QTest::newRow(r[0]) << r[0] << r[1] << r[2];
    }
    void buttonBar() {
        QFETCH(QString, button);
        QFETCH(QString, item);
        QFETCH(QString, form);
        Fixture f;
        // A stand-in for the screen, so that only the main window's part is under test.
        Screens::add(form, ScreenKind::List, [form](QWidget* owner) {
            auto* w = new QWidget(owner);
            w->setObjectName(form);
            return w;
        });
        TFormmain m;
        // Every item of every menu is disabled first, so the first press must be refused.
        for (QAction* top : m.topLevelItems())
            for (QAction* a : top->menu()->actions()) a->setEnabled(false);
        auto* b = child<QPushButton>(&m, button);

        b->click();
        QCOMPARE(f.msgs.texts(), QStringList{kNoRight});
        // A refused press creates no screen.
        QVERIFY(!Screens::variable(form));

        f.msgs.clear();
        // Enabling only this item lets the same button open its screen.
        m.menuItem(item)->setEnabled(true);
        b->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QPointer<QWidget> first = Screens::variable(form);
        QVERIFY(first);
        QCOMPARE(first->objectName(), form);

        // A second press must give a different widget from the first.
        b->click();
        QPointer<QWidget> second = Screens::variable(form);
        QVERIFY(second);
        QVERIFY(second != first);
        // Running deferred deletions must destroy the first screen, showing that the second press
        // closed it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // Only one sub-window remains in the MDI area afterwards.
        QCOMPARE(m.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // A screen that fails while it opens shows its error; the menu stays usable.
    void screenFailingToOpen() {
        Fixture f;
        int made = 0;
        // The factory throws DbError on its first call only, so the second trigger shows the menu
        // still works.
        Screens::add(QStringLiteral("TFormzxbz"), ScreenKind::Child, [&made](QWidget*) -> QWidget* {
            if (++made == 1) throw DbError(QStringLiteral("no such table: zxbz"));
            return new QWidget;
        });
        TFormmain m;
        // Triggering N4 is expected to open TFormzxbz.
        m.menuItem(QStringLiteral("N4"))->trigger();
        QCOMPARE(f.msgs.texts(), QStringList{"no such table: zxbz"});
        // A failed open leaves no screen behind.
        QVERIFY(!Screens::variable(QStringLiteral("TFormzxbz")));
        m.menuItem(QStringLiteral("N4"))->trigger();
        QVERIFY(Screens::variable(QStringLiteral("TFormzxbz")));
    }

    // Grants name menu items by their Name: the catalogue that the rights screen offers must
    // name exactly the items of the menus, each under its own menu.
    void catalogueNamesTheMenu() {
        Fixture f;
        TFormmain m;
        QList<QAction*> tops = m.topLevelItems();
        // "About" must be the last top-level item; it has no catalogue row, so it is dropped
        // before comparing.
        QCOMPARE(tops.last()->objectName(), QStringLiteral("About"));
        tops.removeLast();
        QStringList menus, items;
        for (QAction* top : tops) {
            menus << top->objectName();
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator()) items << top->objectName() + '/' + a->objectName();
        }
        QStringList fcd, scd;
        // fcd holds one row per menu and scd one per item, both in iid order, which must follow
        // the menu order.
        QSqlQuery q = Fixture::exec(QStringLiteral("select ownerename from fcd order by iid"));
        while (q.next()) fcd << q.value(0).toString();
        q = Fixture::exec(QStringLiteral("select ownerename, funcename from scd order by iid"));
        while (q.next()) scd << q.value(0).toString() + '/' + q.value(1).toString();
        QCOMPARE(fcd, menus);
        QCOMPARE(scd, items);
    }

    // The serif text (button bar, login) names the installed family first; it is drawn in the
    // same face as the whole list of preferences would give.
    void serifFace_data() {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("pixels");
        QTest::newRow("bar") << true << 16;
        QTest::newRow("bar, narrowed caption") << true << 15;
        QTest::newRow("login") << false << 12;
    }
    void serifFace() {
        QFETCH(bool, bold);
        QFETCH(int, pixels);
        // Resolves a font from a family list at the row's size and weight, so two lists can be
        // compared by the face they land on.
        auto font = [&](const QStringList& families) {
            QFont f;
            f.setFamilies(families);
            f.setPixelSize(pixels);
            f.setBold(bold);
            return QFontInfo(f);
        };
        // The face this full preference list resolves to on this machine is what serifFamilies()
        // must also give.
        const QFontInfo wanted =
            font({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                  QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        const QFontInfo chosen = font(serifFamilies());
        QCOMPARE(chosen.family(), wanted.family());
        QCOMPARE(chosen.styleName(), wanted.styleName());
        QCOMPARE(chosen.bold(), wanted.bold());
        QCOMPARE(chosen.pixelSize(), wanted.pixelSize());
    }

    // Every caption of the button bar fits its button in the font it is drawn in: the bar's
    // bold serif, narrowed where the caption is long.
    void barCaptionsFit() {
        Fixture f(false);
        TFormmain m;
        m.show();
        QFont serif;
        serif.setFamilies(serifFamilies());
        // The family the bar's text must be drawn in is the one the serif list resolves to.
        const QString family = QFontInfo(serif).family();
        int narrowed = 0;
        const auto buttons =
            m.findChild<QWidget*>(QStringLiteral("spSkinPanel1"))->findChildren<QPushButton*>();
        for (QPushButton* b : buttons) {
            // Hidden buttons are skipped.
            if (!b->isVisible()) continue;
            const QFontInfo drawn(b->font());
            QCOMPARE(drawn.family(), family);
            QVERIFY(drawn.bold());
            // Each caption must leave at least 8 pixels of the button's width; the caption text is
            // printed on failure.
            QVERIFY2(QFontMetrics(b->font()).horizontalAdvance(b->text()) <= b->width() - 8,
                     qPrintable(b->text()));
            // Anything under 16 pixels counts as narrowed; exactly one caption, the one named
            // below, is.
            if (drawn.pixelSize() < 16) ++narrowed;
        }
        QCOMPARE(narrowed, 1);  // 主卡分配副卡金额
    }
};

// QTEST_MAIN creates the application object and runs every slot; the moc include supplies the
// meta-object for a class defined in this .cpp.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
