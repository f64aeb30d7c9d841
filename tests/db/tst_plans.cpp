#include <dlfcn.h>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

#include "db/dbware.h"
#include "support/fixture.h"
#include "support/records.h"
#include "system/login.h"
#include "system/main.h"
#include "system/xtbf.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Tables that grow with the years an office keeps; a list over them must find its window or
// filter through an index instead of reading every row.
const QStringList kBig = {"cl_jyjlb",  "cl_xhmxb",   "x_pcdjb",   "cl_ykczb", "s_yprkhzb",
                          "s_yprkmxb", "cl_zktofkb", "x_khqkmxb", "x_hkb",    "cl_njdqb",
                          "cl_bxdqb",  "cl_gfdqb",   "cl_yjjlb",  "cl_bxjlb", "cl_gfglb",
                          "cl_wzjlb",  "cl_sgb",     "dd_ckwjb",  "cl_cldab"};

// Records every statement the program's connection runs, with its values in place. SQLite's
// own trace hook is reached through the library the database driver has loaded.
class StatementLog {
  public:
    StatementLog() {
        lib_ = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib_) qFatal("the SQLite library is not loaded");
        trace_ = reinterpret_cast<Trace>(dlsym(lib_, "sqlite3_trace_v2"));
        expanded_ = reinterpret_cast<Expanded>(dlsym(lib_, "sqlite3_expanded_sql"));
        free_ = reinterpret_cast<Free>(dlsym(lib_, "sqlite3_free"));
        if (!trace_ || !expanded_ || !free_) qFatal("no SQLite trace");
        db_ = *static_cast<void**>(QSqlDatabase::database().driver()->handle().data());
        trace_(db_, 1, &StatementLog::onStatement, this);
    }
    ~StatementLog() {
        trace_(db_, 0, nullptr, nullptr);
        dlclose(lib_);
    }
    QStringList statements;

  private:
    using Trace = int (*)(void*, unsigned, int (*)(unsigned, void*, void*, void*), void*);
    using Expanded = char* (*)(void*);
    using Free = void (*)(void*);
    static int onStatement(unsigned, void* self, void* stmt, void*) {
        auto* log = static_cast<StatementLog*>(self);
        if (char* sql = log->expanded_(stmt)) {
            log->statements << QString::fromUtf8(sql).simplified();
            log->free_(sql);
        }
        return 0;
    }
    void* lib_ = nullptr;
    void* db_ = nullptr;
    Trace trace_ = nullptr;
    Expanded expanded_ = nullptr;
    Free free_ = nullptr;
};

// Lines of the plan that read a whole big table.
QStringList fullReads(const QString& statement) {
    QStringList out;
    QSqlQuery q;
    if (!q.exec(QStringLiteral("explain query plan ") + statement)) return out;
    static const QRegularExpression scan(
        QStringLiteral("^SCAN (\\w+)( USING (COVERING )?INDEX .*)?$"));
    while (q.next()) {
        const QString detail = q.value(3).toString();
        const QRegularExpressionMatch m = scan.match(detail);
        if (m.hasMatch() && kBig.contains(m.captured(1), Qt::CaseInsensitive)) out << detail;
    }
    return out;
}

// True when a statement's conditions let every row through: empty fields of a search add
// "like '%'" clauses and "1=1".
bool wholeList(const QString& statement) {
    static const QRegularExpression where(
        QStringLiteral("\\bwhere\\b(.*?)(\\border by\\b|\\bgroup by\\b|$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression matchAll(
        QStringLiteral(
            "\\w+ like '%+'|\\b1\\s*=\\s*1\\b|\\b1\\s*<>\\s*0\\b|\\band\\b|\\bor\\b|[()\\s]"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = where.match(statement);
    if (!m.hasMatch()) return true;
    QString conditions = m.captured(1);
    conditions.remove(matchAll);
    return conditions.isEmpty();
}

}  // namespace

class PlansTest : public QObject {
    Q_OBJECT
  private slots:

    // What a list, statistics or reminder screen runs when it opens and when "查询" is pressed
    // with its default fields: every statement with a filter finds its rows through an index.
    void screenStatementsUseIndexes_data() {
        QTest::addColumn<QString>("screen");
        for (const char* s :
             {"TFormjyjlcx", "TFormcljytj", "TFormkjytj",  "TFormcyhtj", "TFormykczcx", "TFormfkcx",
              "TFormzkcx",   "TFormztocgl", "TFormykxx",   "TFormpcgl",  "TFormjcgl",   "TFormrkgl",
              "TFormkhqkcx", "TFormqktj",   "TFormdqts",   "TFormsgcx",  "TFormgfglcx", "TFormnjcx",
              "TFormbxcx",   "TFormwzjlcx", "TFormcldacx", "TFormygcx"})
            QTest::newRow(s) << QString::fromLatin1(s);
    }
    void screenStatementsUseIndexes() {
        QFETCH(QString, screen);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        QStringList ran;
        {
            StatementLog log;
            const auto w = openScreen(screen);
            QCoreApplication::processEvents();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("查询") && b->isVisible() && b->isEnabled()) {
                    b->click();
                    break;
                }
            QCoreApplication::processEvents();
            ran = log.statements;
        }
        QVERIFY(!ran.isEmpty());
        QStringList bad;
        for (const QString& s : ran) {
            if (!s.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) continue;
            // A whole list (no condition, or only ones every row meets) is read page by page
            // in key order.
            if (wholeList(s)) continue;
            for (const QString& line : fullReads(s)) bad << line + QStringLiteral("  <=  ") + s;
        }
        if (!bad.isEmpty()) QFAIL(qPrintable(bad.join(QLatin1Char('\n'))));
    }

    // The due notices after a login count open rows up to a date.
    void dueNoticesUseIndexes() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        QVERIFY(TFormmain::dueReminders);
        TFormmain m;
        Tloginfm(&m).ApplyOperatorRights();  // notices show only where 到期提醒 is granted
        QStringList ran;
        {
            StatementLog log;
            TFormmain::dueReminders(&m);
            ran = log.statements;
        }
        QVERIFY(ran.size() >= 3);
        for (const QString& s : ran) QCOMPARE(fullReads(s), QStringList());
    }

    // The generator of large databases writes a file the program takes as its own, with card
    // balances that add up and one ledger row per fuel record.
    void generatedDatabase() {
        Fixture f(false);
        QProcess gen;
        gen.start(QStringLiteral("python3"),
                  {QStringLiteral(TARVO_SOURCE_DIR "/tools/gen_bigdb.py"), QStringLiteral("--from"),
                   QStringLiteral(TARVO_SHIPPED_DB), QStringLiteral("--to"), f.dbPath(),
                   QStringLiteral("--scale"), QStringLiteral("0.005")});
        if (!gen.waitForStarted()) QSKIP("no python3");
        QVERIFY(gen.waitForFinished(120000));
        QCOMPARE(gen.exitCode(), 0);
        QVERIFY(BackupFiles::isOwnDatabase(f.dbPath()));
        dbhouse->connectDatabase();
        QVERIFY(Fixture::count(QStringLiteral("cl_jyjlb")) >= 5000);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("fylb='加油费'")),
                 Fixture::count(QStringLiteral("cl_jyjlb")));
        QCOMPARE(
            Fixture::count(
                QStringLiteral("cl_ykxxb k"),
                QStringLiteral("abs(k.dqye - (ifnull((select sum(czje) from cl_ykczb where "
                               "ykbh=k.ykbh),0) + ifnull((select sum(czjef) from cl_zktofkb "
                               "where fkbh=k.ykbh),0) - ifnull((select sum(czjez) from "
                               "cl_zktofkb where zkbh=k.ykbh),0) - ifnull((select sum(je) from "
                               "cl_jyjlb where ykbh=k.ykbh and fkfs='油卡'),0))) > 0.005")),
            0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb")),
                 Fixture::count(QStringLiteral("cl_yjjlb")));
    }
};

QTEST_MAIN(PlansTest)
#include "tst_plans.moc"
