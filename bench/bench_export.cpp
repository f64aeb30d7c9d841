// How fast the grid exports write, beside how fast the same rows come out of SQLite. Each
// export reports `vs_read`: its rows per second over the reference read's, the two measured in
// turn (targets: csv, txt, xls, BIFF2, htm and rtf at least 0.60; xlsx at least 0.50).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/typedread.h"
#include "core/env.h"
#include "core/messages.h"
#include "db/collation.h"
#include "db/dataset.h"
#include "export/gridexport.h"
#include "export/myclass.h"
#include "widgets/grid.h"

using namespace tarvo;

namespace {

constexpr int kRows = 65535;

// The answer the save dialogs get; every question is answered yes.
QString g_saveAs;

struct Data {
    QTemporaryDir dir;
    DataSet set{QStringLiteral("bench")};
    DBGridEh grid;
};
Data* g_data = nullptr;

const QString kList = QStringLiteral("select * from cl_jyjl order by iid");

// A fuel list of 65,535 rows and 12 columns in an in-memory database, and the program's grid
// showing its first page, as a list screen would.
void makeData() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.open();
    registerCollations(db);
    QSqlQuery q;
    q.exec(QStringLiteral(
        "create table cl_jyjl (iid integer primary key autoincrement, djh text, cphm text, "
        "ygxm text, sscd text, jyrq text, yl real, dj real, je real, lc integer, fkfs text, bz "
        "text)"));
    db.transaction();
    q.prepare(
        QStringLiteral("insert into cl_jyjl (djh, cphm, ygxm, sscd, jyrq, yl, dj, je, lc, "
                       "fkfs, bz) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        q.addBindValue(QStringLiteral("JY240305001%1").arg(i, 5, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("粤A%1").arg(10000 + i % 500));
        q.addBindValue(QStringLiteral("驾驶员%1").arg(i % 40));
        q.addBindValue(QStringLiteral("第%1车队").arg(i % 5));
        q.addBindValue(
            QStringLiteral("2024-03-%1 08:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        q.addBindValue(40.0 + i % 17);
        q.addBindValue(7.85);
        q.addBindValue((40.0 + i % 17) * 7.85);
        q.addBindValue(120000 + i * 13);
        q.addBindValue(i % 3 ? QStringLiteral("油卡") : QStringLiteral("现金"));
        q.addBindValue(i % 7 ? QString() : QStringLiteral("加满,含\"税\""));
        q.exec();
    }
    db.commit();

    g_data = new Data;
    g_data->set.setSql(kList);
    g_data->set.open();
    QVector<GridColumn> columns;
    for (const QString& field : g_data->set.fieldNames()) {
        GridColumn c(field, field);
        if (field == QLatin1String("je")) c.shownAs(QStringLiteral("0.00"));
        columns << c;
    }
    g_data->grid.setDataSet(&g_data->set);
    g_data->grid.setColumns(columns);
}

// The reference: the rows read through SQLite's C API, one statement to the end, every value
// taken by its type (numbers as numbers, texts as their UTF-8 bytes).
void typedRead() {
    sqlite3* db = *static_cast<sqlite3* const*>(QSqlDatabase::database().driver()->handle().data());
    const QByteArray sql = kList.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    benchmark::DoNotOptimize(stepTyped(stmt));
    sqlite3_finalize(stmt);
}

double median(std::vector<qint64> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : double(v[v.size() / 2]);
}

// Runs the body for every iteration, each after one reference read outside the clock, and
// reports its rate beside the reference's, both from their median: the two take turns, so that a
// change in the machine's load falls on both, and a single slow write-back of the file system
// does not decide the figure. Each iteration writes a new file: the one before is removed outside
// the clock, since freeing a replaced file is the file system's work, not the export's.
template <typename F>
void measured(benchmark::State& state, const char* label, F body) {
    QElapsedTimer clock;
    std::vector<qint64> ns, read;
    for (auto _ : state) {
        state.PauseTiming();
        if (!g_saveAs.isEmpty()) QFile::remove(g_saveAs.section('|', 0, 0));
        clock.start();
        typedRead();
        read.push_back(clock.nsecsElapsed());
        state.ResumeTiming();
        clock.start();
        body();
        ns.push_back(clock.nsecsElapsed());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.SetLabel(label);
    const double m = median(ns), r = median(read);
    state.counters["median_ms"] = m / 1e6;
    state.counters["read_ms"] = r / 1e6;
    if (m > 0) state.counters["vs_read"] = r / m;
}

// The reference alone.
void readSqlite(benchmark::State& state) {
    g_saveAs.clear();
    std::vector<qint64> ns;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        typedRead();
        ns.push_back(clock.nsecsElapsed());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["median_ms"] = median(ns) / 1e6;
}
BENCHMARK(readSqlite)->Unit(benchmark::kMillisecond);

const char* const kFilters[] = {"Excel 文档 (*.xls)", "Text files (*.txt)",
                                "Comma separated values (*.csv)", "HTML file (*.htm)",
                                "Word 文档 (*.rtf)"};
const char* const kExtensions[] = {"xls", "txt", "csv", "htm", "rtf"};

void exportGridToFile(benchmark::State& state) {
    const auto format = static_cast<size_t>(state.range(0));
    g_saveAs = g_data->dir.filePath(QStringLiteral("list.")) + kExtensions[format] + '|' +
               QString::fromUtf8(kFilters[format]);
    measured(state, kExtensions[format], [] { ExportGridToFile(&g_data->grid); });
}
BENCHMARK(exportGridToFile)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void exportGridToExcel(benchmark::State& state) {
    g_saveAs = g_data->dir.filePath(QStringLiteral("list.xlsx"));
    measured(state, "xlsx", [] { ExportGridToExcel(&g_data->grid); });
}
BENCHMARK(exportGridToExcel)->Unit(benchmark::kMillisecond);

void exportDataSetToXls(benchmark::State& state) {
    g_saveAs = g_data->dir.filePath(QStringLiteral("set.xls"));
    measured(state, "BIFF2 from the data set",
             [] { ExportGridEhToXls(&g_data->set, &g_data->grid); });
}
BENCHMARK(exportDataSetToXls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::setHook([](const MsgEvent& e) -> QVariant {
        if (e.kind == MsgEvent::SaveFile) return g_saveAs;
        if (e.kind == MsgEvent::Question) return true;
        return {};
    });
    Env::setOpenUrlHook([](const QUrl&) { return true; });
    makeData();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_data;
    return 0;
}
