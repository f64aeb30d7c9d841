// Opening the list, statistics and reminder screens on a large generated database, and the next
// document number, each beside the same statements run through the sqlite3 C API.
//
// The database comes from tools/gen_bigdb.py; its path is taken from TARVO_BENCH_DB. Start-up is
// measured in bench_startup.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "db/dataset.h"
#include "db/dbware.h"
#include "core/env.h"
#include "core/global.h"
#include "widgets/grid.h"
#include "export/gridexport.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "core/messages.h"
#include "core/screens.h"

using namespace tarvo;

namespace {

// The generated records end on this day; the screens' default windows end on it too.
const QDateTime kNow(QDate(2026, 12, 31), QTime(17, 0));

const char* const kScreens[] = {"TFormjyjlcx", "TFormcljytj", "TFormkjytj", "TFormcyhtj",
                                "TFormykczcx", "TFormztocgl", "TFormfkcx",  "TFormzkcx",
                                "TFormykxx",   "TFormpcgl",   "TFormjcgl",  "TFormrkgl",
                                "TFormkhqkcx", "TFormdqts",   "TFormnjcx",  "TFormbxcx",
                                "TFormgfglcx", "TFormwzjlcx", "TFormsgcx",  "TFormcldacx"};

QTemporaryDir* g_folder = nullptr;
sqlite3* g_raw = nullptr;  // a connection of the C API on the same file
QHash<QString, QStringList> g_statements;
QString g_saveAs;  // the answer the save dialog gets

// Statements the program's connection runs, with their values in place.
QStringList* g_log = nullptr;
int traced(unsigned, void*, void* stmt, void*) {
    if (!g_log) return 0;
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
        *g_log << QString::fromUtf8(sql);
        sqlite3_free(sql);
    }
    return 0;
}

sqlite3* programHandle() {
    return *static_cast<sqlite3**>(QSqlDatabase::database().driver()->handle().data());
}

// Screens whose "查询" (with the default fields) is measured after their opening.
const char* const kSearches[] = {"TFormjyjlcx", "TFormcljytj", "TFormkjytj", "TFormcyhtj",
                                 "TFormykczcx", "TFormpcgl",   "TFormrkgl",  "TFormnjcx"};

// Lets the window paint itself once, as it does on the screen, and returns when it has: the
// pending events (the expose of a new window, the update after a change) are run, and a window
// that had nothing pending is painted at once.
class PaintSeen : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) seen = true;
        return false;
    }
    bool seen = false;
};
void paintOnce(QWidget* w) {
    PaintSeen filter;
    w->installEventFilter(&filter);
    QCoreApplication::processEvents();
    if (!filter.seen) w->repaint();
    w->removeEventFilter(&filter);
}

void openScreen(const QString& name, bool search = false) {
    std::unique_ptr<QWidget> w(Screens::create(name, nullptr));
    w->resize(1280, 800);
    w->show();
    if (search) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("查询") && b->isVisible()) {
                b->click();
                break;
            }
    }
    paintOnce(w.get());  // up to the first rows painted
}

bool setUp() {
    const QByteArray path = qgetenv("TARVO_BENCH_DB");
    if (path.isEmpty() || !QFile::exists(QString::fromLocal8Bit(path))) {
        std::fprintf(stderr, "set TARVO_BENCH_DB to a database made by tools/gen_bigdb.py\n");
        return false;
    }
    g_folder = new QTemporaryDir;
    QDir(g_folder->path()).mkpath(QStringLiteral("dat"));
    QFile::link(QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath(),
                g_folder->path() + QStringLiteral("/dat/qelvdemo.mdb"));
    Env::setProgramDir(g_folder->path());
    Env::setNow(kNow);
    Env::setIntervalFactor(0);
    Msg::setHook([](const MsgEvent& e) {
        if (e.kind == MsgEvent::SaveFile) return QVariant(g_saveAs);
        if (e.kind == MsgEvent::Question) return QVariant(true);  // go on with a large list
        return QVariant();
    });
    Env::setOpenUrlHook([](const QUrl&) { return true; });
    Modal::setHooked(true);
    Global = new TGlobal;
    dbhouse = new Tdbhouse;
    dbhouse->connectDatabase();
    CurrentUserCode = OperatorCode = OperatorCodeCopy = QStringLiteral("admin");
    LoginSucceeded = true;
    if (sqlite3_open_v2(path.constData(), &g_raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    // What each screen runs when it opens, recorded once for the reference.
    sqlite3_trace_v2(programHandle(), SQLITE_TRACE_STMT, traced, nullptr);
    for (const char* s : kScreens) {
        QStringList log;
        g_log = &log;
        openScreen(QLatin1String(s));
        g_log = nullptr;
        g_statements.insert(QLatin1String(s), log);
    }
    for (const char* s : kSearches) {
        QStringList log;
        g_log = &log;
        openScreen(QLatin1String(s), true);
        g_log = nullptr;
        g_statements.insert(QLatin1String(s) + QStringLiteral("/search"), log);
    }
    sqlite3_trace_v2(programHandle(), 0, nullptr, nullptr);
    // To see what the references run.
    if (qEnvironmentVariableIsSet("TARVO_BENCH_SHOW_SQL"))
        for (auto i = g_statements.cbegin(); i != g_statements.cend(); ++i)
            for (const QString& s : i.value())
                std::fprintf(stderr, "%s: %s\n", qPrintable(i.key()), qPrintable(s));
    return true;
}

void programOpens(benchmark::State& state, const char* screen) {
    for (auto _ : state) openScreen(QLatin1String(screen));
}

void programSearches(benchmark::State& state, const char* screen) {
    for (auto _ : state) openScreen(QLatin1String(screen), true);
}

// Every statement the screen ran, prepared and stepped to its end.
void sqliteRuns(benchmark::State& state, const QString& key) {
    QList<QByteArray> sql;
    for (const QString& s : g_statements.value(key)) sql << s.toUtf8();
    for (auto _ : state) {
        for (const QByteArray& s : sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(g_raw, s.constData(), -1, &stmt, nullptr) != SQLITE_OK) continue;
            // The writes a screen makes when it opens (reminder dates) are undone at once.
            if (!sqlite3_stmt_readonly(stmt)) {
                sqlite3_finalize(stmt);
                continue;
            }
            while (sqlite3_step(stmt) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_count(stmt));
            sqlite3_finalize(stmt);
        }
    }
    state.counters["statements"] = sql.size();
}

void sqliteOpens(benchmark::State& state, const char* screen) {
    sqliteRuns(state, QLatin1String(screen));
}

void sqliteSearches(benchmark::State& state, const char* screen) {
    sqliteRuns(state, QLatin1String(screen) + QStringLiteral("/search"));
}

// Resident memory of this process in MB: its peak since the last reset, or now.
double residentMB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The fuel list searched with both dates empty, so that it holds every fuel record.
std::unique_ptr<ListScreen> wholeFuelList() {
    std::unique_ptr<ListScreen> w(
        static_cast<ListScreen*>(Screens::create(QStringLiteral("TFormjyjlcx"), nullptr)));
    w->resize(1280, 800);
    w->show();
    w->edit(2)->clear();
    w->edit(3)->clear();
    w->spSkinButton1->click();
    paintOnce(w.get());
    return w;
}

// A click on a column title of the fuel list holding every record, up to the sorted rows painted;
// each click turns the order round. Peak resident memory of the whole process while sorting.
void titleSort(benchmark::State& state) {
    auto w = wholeFuelList();
    const int column = static_cast<int>(state.range(0));
    resetPeak();
    for (auto _ : state) {
        emit w->grid()->horizontalHeader()->sectionClicked(column);
        paintOnce(w->grid()->viewport());
    }
    state.counters["peak_rss_MB"] = residentMB("VmHWM:");
    state.counters["rows_fetched"] = w->query()->fetchedCount();
    state.SetLabel(w->grid()->model()->headerData(column, Qt::Horizontal).toString().toStdString());
}

// Every fuel record exported to csv from the list; peak resident memory of the whole process.
// The whole fuel list exported in one format: `file` the name written, `filter` the line of the
// save dialog (empty for the workbook, which has its own dialog).
void exportAll(benchmark::State& state, const char* file, const char* filter) {
    auto w = wholeFuelList();
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(file));
    g_saveAs = *filter ? path + '|' + QString::fromUtf8(filter) : path;
    resetPeak();
    for (auto _ : state) {
        if (*filter)
            ExportGridToFile(w->grid());
        else
            ExportGridToExcel(w->grid());  // its first 65,535 rows, after the question
    }
    g_saveAs.clear();
    state.counters["peak_rss_MB"] = residentMB("VmHWM:");
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

// Ten thousand dispatches on the day, inside a transaction that is rolled back afterwards.
struct ManyOnTheDay {
    ManyOnTheDay() {
        QSqlDatabase::database().transaction();
        QSqlQuery q;
        q.prepare(QStringLiteral("insert into x_pcdjb(djh, sqdrq) values(?, ?)"));
        const QString base = QStringLiteral("PC") + kNow.date().toString(u"yyMMdd") + CurrentUserId;
        for (int i = 1; i <= 10000; ++i) {
            q.addBindValue(base + QString::number(i).rightJustified(4, u'0'));
            q.addBindValue(kNow.date().toString(u"yyyy-MM-dd") + QStringLiteral(" 00:00:00"));
            q.exec();
        }
        probe = base + QStringLiteral("5000");
    }
    ~ManyOnTheDay() { QSqlDatabase::database().rollback(); }
    QString probe;
};

void nextDocumentNo(benchmark::State& state) {
    ManyOnTheDay day;
    for (auto _ : state) benchmark::DoNotOptimize(NextDispatchNo());
    state.SetLabel(NextDispatchNo().toStdString());
}

// One indexed point query through the same data-set path.
void pointQuery(benchmark::State& state) {
    ManyOnTheDay day;
    DataSet* q = dbhouse->qlsh;
    for (auto _ : state) {
        q->close();
        q->setSql(QStringLiteral("select djh from x_pcdjb where djh= :djh"));
        q->setParam(QStringLiteral("djh"), day.probe);
        q->open();
        benchmark::DoNotOptimize(q->asString(QStringLiteral("djh")));
        q->close();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!setUp()) return 1;
    for (const char* s : kScreens) {
        benchmark::RegisterBenchmark((std::string("open/") + s + "/program").c_str(), programOpens,
                                     s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("open/") + s + "/sqlite").c_str(), sqliteOpens, s)
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* s : kSearches) {
        const std::string name = std::string("search/") + s;
        benchmark::RegisterBenchmark((name + "/program").c_str(), programSearches, s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/sqlite").c_str(), sqliteSearches, s)
            ->Unit(benchmark::kMillisecond);
    }
    // By the plate (indexed) and by the amount (not indexed).
    benchmark::RegisterBenchmark("sort/TFormjyjlcx/all_rows", titleSort)
        ->Arg(0)
        ->Arg(10)
        ->Unit(benchmark::kMillisecond);
    const std::array<std::array<const char*, 3>, 5> exports = {{
        {"csv", "all.csv", "Comma separated values (*.csv)"},
        {"txt", "all.txt", "Text files (*.txt)"},
        {"htm", "all.htm", "HTML file (*.htm)"},
        {"rtf", "all.rtf", "Word 文档 (*.rtf)"},
        {"xlsx", "all.xlsx", ""},
    }};
    for (const auto& [format, file, filter] : exports)
        benchmark::RegisterBenchmark(
            (std::string("export/TFormjyjlcx/all_rows_") + format).c_str(),
            [file, filter](benchmark::State& state) { exportAll(state, file, filter); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("docno/next", nextDocumentNo)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("docno/point_query", pointQuery)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sqlite3_close(g_raw);
    delete dbhouse;
    dbhouse = nullptr;
    delete Global;
    Global = nullptr;
    delete g_folder;
    return 0;
}
