// Opening the list, statistics and reminder screens on a large generated database, scrolling,
// finding in and exporting the whole fuel list, and the next document number, each beside the
// same statements run through the sqlite3 C API.
//
// The database comes from tools/gen_bigdb.py; its path is taken from TARVO_BENCH_DB. Start-up is
// measured in bench_startup.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/typedread.h"
#include "core/env.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/collation.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "export/gridexport.h"
#include "widgets/grid.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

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

void recordReminders();
QByteArray expandedSql(const DataSet* q);
std::unique_ptr<ListScreen> wholeFuelList();
extern QByteArray g_wholeList;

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
    // The collation the program's title sorts name, so that the references can run them.
    sqlite3_create_collation_v2(
        g_raw, "PINYIN", SQLITE_UTF16_ALIGNED, nullptr,
        [](void*, int la, const void* a, int lb, const void* b) {
            return comparePinyin(QStringView(static_cast<const char16_t*>(a), la / 2),
                                 QStringView(static_cast<const char16_t*>(b), lb / 2));
        },
        nullptr);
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
    recordReminders();
    g_wholeList = expandedSql(wholeFuelList()->query());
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

// The whole of a statement read through the C API by type; `sql` holds its values in place.
qint64 typedRead(const QByteArray& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(g_raw, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) return -1;
    const qint64 sink = stepTyped(stmt);
    sqlite3_finalize(stmt);
    return sink;
}

// Every statement the screen ran, prepared and stepped to its end.
void sqliteRuns(benchmark::State& state, const QString& key) {
    QList<QByteArray> sql;
    for (const QString& s : g_statements.value(key)) sql << s.toUtf8();
    for (auto _ : state) {
        for (const QByteArray& s : sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(g_raw, s.constData(), -1, &stmt, nullptr) != SQLITE_OK) continue;
            // The writes a screen makes when it opens are not part of opening it.
            if (sqlite3_stmt_readonly(stmt))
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

// The reminder window opened and its insurance page's "查询" clicked with `days` in the days
// field, up to the list painted. Each query first writes the reminder date of every unhandled
// row that does not hold it yet.
void remind(const QString& days) {
    std::unique_ptr<QWidget> w(Screens::create(QStringLiteral("TFormdqts"), nullptr));
    w->resize(1280, 800);
    w->show();
    w->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(days);
    w->findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    paintOnce(w.get());
}

// The reads of the reminder query (recorded from the program, and the read of every unhandled row
// that writing row by row needs), and the reminder date of every unhandled insurance row, due
// date less 30 days, computed beforehand.
QList<QByteArray> g_remindReads;
QVector<QPair<qint64, QByteArray>> g_remindWrites;

void recordReminders() {
    remind(QStringLiteral("31"));  // so that the recorded query rewrites every row
    QStringList log;
    g_log = &log;
    sqlite3_trace_v2(programHandle(), SQLITE_TRACE_STMT, traced, nullptr);
    remind(QStringLiteral("30"));
    sqlite3_trace_v2(programHandle(), 0, nullptr, nullptr);
    g_log = nullptr;
    for (const QString& s : log) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = s.toUtf8();
        if (sqlite3_prepare_v2(g_raw, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_stmt_readonly(stmt) && !sql.startsWith("begin") && !sql.startsWith("commit"))
            g_remindReads << sql;
        sqlite3_finalize(stmt);
    }
    // A program writing row by row reads every unhandled row first.
    g_remindReads << "select * from cl_bxdqb where sfcl= '否'";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(g_raw, "select iid, Dqrq from cl_bxdqb where sfcl = '否'", -1, &stmt,
                       nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString due =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        const QDateTime t = QDateTime::fromString(due, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        g_remindWrites.append(
            {sqlite3_column_int64(stmt, 0),
             t.isValid() ? t.addDays(-30).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                         : QByteArray()});
    }
    sqlite3_finalize(stmt);
}

// `changed`: the days field alternates between 30 and 31, so that every row is written each
// time; otherwise it stays at 30 and the rows hold their dates already after the first run.
void programReminds(benchmark::State& state, bool changed) {
    int i = 0;
    for (auto _ : state) remind(changed && i++ % 2 ? QStringLiteral("31") : QStringLiteral("30"));
}

// The same reads stepped through, and the same per-row update of every unhandled row through one
// statement prepared once, in one transaction.
void sqliteReminds(benchmark::State& state) {
    for (auto _ : state) {
        for (const QByteArray& s : g_remindReads) {
            sqlite3_stmt* read = nullptr;
            sqlite3_prepare_v2(g_raw, s.constData(), -1, &read, nullptr);
            while (sqlite3_step(read) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_count(read));
            sqlite3_finalize(read);
        }
        sqlite3_exec(g_raw, "begin immediate", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(g_raw, "update cl_bxdqb set cxdqrq= ? where iid= ?", -1, &stmt, nullptr);
        for (const auto& [iid, text] : g_remindWrites) {
            if (text.isEmpty())
                sqlite3_bind_null(stmt, 1);
            else
                sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 2, iid);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(g_raw, "commit", nullptr, nullptr, nullptr);
    }
    state.counters["statements"] = g_remindReads.size();
    state.counters["writes"] = g_remindWrites.size();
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
    state.counters["rows"] = w->query()->recordCount();
    state.SetLabel(w->grid()->model()->headerData(column, Qt::Horizontal).toString().toStdString());
}

// The statement a data set runs whole, with its values in place, for the C API to run.
QByteArray expandedSql(const DataSet* q) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = q->runSql().toUtf8();
    if (sqlite3_prepare_v2(g_raw, text.constData(), -1, &stmt, nullptr) != SQLITE_OK) return {};
    for (auto it = q->params().cbegin(); it != q->params().cend(); ++it) {
        const int i = sqlite3_bind_parameter_index(stmt, (':' + it.key()).toUtf8().constData());
        const QByteArray v = it.value().toString().toUtf8();
        if (i > 0) sqlite3_bind_text(stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    char* sql = sqlite3_expanded_sql(stmt);
    const QByteArray out(sql);
    sqlite3_free(sql);
    sqlite3_finalize(stmt);
    return out;
}

// The whole fuel list read through the C API, every value by its type: the reference of the
// scrolling, the find and the exports below. Each of them reads it before every iteration
// (outside its clock), so that the two take turns, and reports `vs_read`: the reference's median
// time over its own (the share of the read's rate).
QByteArray g_wholeList;
double timedRead() {
    QElapsedTimer t;
    t.start();
    benchmark::DoNotOptimize(typedRead(g_wholeList));
    return double(t.nsecsElapsed()) / 1e6;
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void readWholeList(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(timedRead());
    state.counters["median_ms"] = medianOf(ms);
}

void compareWithRead(benchmark::State& state, const std::vector<double>& ms,
                     const std::vector<double>& read) {
    const double median = medianOf(ms), reference = medianOf(read);
    state.counters["median_ms"] = median;
    state.counters["read_ms"] = reference;
    if (median > 0) state.counters["vs_read"] = reference / median;
}

// The whole fuel list scrolled to its last row, a page at a time: the first row of each page
// asked for, as the grid asks for the rows it shows. `paint`: the grid scrolled to each page and
// painted, as on the screen (most of that time is Qt drawing the texts of each screenful). Peak
// resident memory of the whole process while scrolling.
void scrollToEnd(benchmark::State& state, bool paint) {
    std::vector<double> ms, read;
    double peak = 0;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        read.push_back(timedRead());
        auto w = wholeFuelList();
        QAbstractItemModel* model = w->grid()->model();
        resetPeak();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        pages = 0;
        const int rows = model->rowCount();
        for (int r = 0; r < rows; r += DataSet::kPageRows, ++pages) {
            if (paint) {
                w->grid()->scrollTo(model->index(r, 0), QAbstractItemView::PositionAtTop);
                paintOnce(w->grid()->viewport());
            } else {
                benchmark::DoNotOptimize(w->query()->valueAt(r, 0));
            }
        }
        w->grid()->scrollToBottom();
        paintOnce(w->grid()->viewport());
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        peak = std::max(peak, residentMB("VmHWM:"));
        state.counters["rows"] = model->rowCount();
    }
    compareWithRead(state, ms, read);
    state.counters["peak_rss_MB"] = peak;
    state.counters["pages"] = pages;
}

// The fuel list searched over the last year of records (about 200,000 rows with the generated
// database): in its own order (`column` -1) or after a click on a column's title.
std::unique_ptr<ListScreen> yearFuelList(int column) {
    std::unique_ptr<ListScreen> w(
        static_cast<ListScreen*>(Screens::create(QStringLiteral("TFormjyjlcx"), nullptr)));
    w->resize(1280, 800);
    w->show();
    w->edit(2)->setText(kNow.date().addYears(-1).toString(QStringLiteral("yyyy-MM-dd")));
    w->edit(3)->setText(kNow.date().toString(QStringLiteral("yyyy-MM-dd")));
    w->spSkinButton1->click();
    if (column >= 0) emit w->grid()->horizontalHeader()->sectionClicked(column);
    paintOnce(w.get());
    return w;
}

// That list walked from its first page to its last, each page read when its first row is asked
// for (as a walk down with the arrows or PgDn crosses it), beside one read of the list's
// statement through the C API: `vs_read` is the walk's time over the read's (the goal: at most
// 5). `page_max_ms` is the slowest page of the walk (the goal: at most 100 ms).
void walkYear(benchmark::State& state) {
    auto w = yearFuelList(static_cast<int>(state.range(0)));
    DataSet* q = w->query();
    const QByteArray sql = expandedSql(q);
    std::vector<double> ms, read, pages;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer r;
        r.start();
        benchmark::DoNotOptimize(typedRead(sql));
        read.push_back(double(r.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int row = 0; row < q->recordCount(); row += DataSet::kPageRows) {
            QElapsedTimer page;
            page.start();
            benchmark::DoNotOptimize(q->valueAt(row, 0));
            pages.push_back(double(page.nsecsElapsed()) / 1e6);
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double walk = medianOf(ms), reference = medianOf(read);
    state.counters["rows"] = q->recordCount();
    state.counters["walk_ms"] = walk;
    state.counters["read_ms"] = reference;
    if (reference > 0) state.counters["vs_read"] = walk / reference;
    state.counters["page_median_ms"] = medianOf(pages);
    state.counters["page_max_ms"] =
        pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
    state.SetLabel(state.range(0) < 0 ? "own order"
                                      : w->grid()
                                            ->model()
                                            ->headerData(int(state.range(0)), Qt::Horizontal)
                                            .toString()
                                            .toStdString());
}

// Page boundaries of the same list crossed in no order: the last row of one page, then a row
// of another page anywhere in the list (a far jump, the scroll bar dragged, or the next page
// up or down), each read as it is asked for. `page_max_ms` is the slowest crossing.
void crossYear(benchmark::State& state) {
    auto w = yearFuelList(static_cast<int>(state.range(0)));
    DataSet* q = w->query();
    const int pageCount = (q->recordCount() + DataSet::kPageRows - 1) / DataSet::kPageRows;
    quint32 seed = 3;
    std::vector<double> pages;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const int page = int((seed >> 8) % quint32(std::max(pageCount, 1)));
        const int row = page * DataSet::kPageRows + int(seed % DataSet::kPageRows);
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(q->valueAt(std::min(row, q->recordCount() - 1), 0));
        pages.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["rows"] = q->recordCount();
    state.counters["page_median_ms"] = medianOf(pages);
    state.counters["page_max_ms"] =
        pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
}

// A text that no row holds searched for in the whole fuel list, from its first row: every cell
// of every row is looked at.
void findNowhere(benchmark::State& state, const char* text) {
    auto w = wholeFuelList();
    std::vector<double> ms, read;
    for (auto _ : state) {
        state.PauseTiming();
        read.push_back(timedRead());
        state.ResumeTiming();
        w->grid()->setCurrentRow(0);
        QElapsedTimer t;
        t.start();
        const bool found = w->grid()->find(QString::fromUtf8(text));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (found) state.SkipWithError("the text was found");
    }
    compareWithRead(state, ms, read);
}

// The whole fuel list exported in one format: `file` the name written, `filter` the line of the
// save dialog (empty for the workbook, which has its own dialog). Peak resident memory of the
// whole process.
void exportAll(benchmark::State& state, const char* file, const char* filter) {
    auto w = wholeFuelList();
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(file));
    g_saveAs = *filter ? path + '|' + QString::fromUtf8(filter) : path;
    std::vector<double> ms, read;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        read.push_back(timedRead());
        resetPeak();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (*filter)
            ExportGridToFile(w->grid());
        else
            ExportGridToExcel(w->grid());  // its first 65,535 rows, after the question
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        peak = std::max(peak, residentMB("VmHWM:"));
    }
    g_saveAs.clear();
    compareWithRead(state, ms, read);
    // The workbook holds the first 65,535 rows: its share is set against reading as many.
    if (!*filter && state.counters.count("vs_read"))
        state.counters["vs_read"] = state.counters["vs_read"] * 65535.0 / 1000000.0;
    state.counters["peak_rss_MB"] = peak;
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
    benchmark::RegisterBenchmark("remind/TFormdqts/program/same_days", programReminds, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("remind/TFormdqts/program/days_changed", programReminds, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("remind/TFormdqts/sqlite", sqliteReminds)
        ->Unit(benchmark::kMillisecond);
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
    // After the exports, whose peak memory would otherwise start from what a 1,000,000-row
    // grid leaves behind.
    benchmark::RegisterBenchmark("read/TFormjyjlcx/all_rows/sqlite", readWholeList)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scroll/TFormjyjlcx/all_rows/program", scrollToEnd, false)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("scroll/TFormjyjlcx/all_rows/painted_each_page", scrollToEnd, true)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // Own order, by the plate and by the amount.
    benchmark::RegisterBenchmark("walk/TFormjyjlcx/year", walkYear)
        ->Arg(-1)
        ->Arg(0)
        ->Arg(10)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cross/TFormjyjlcx/year", crossYear)
        ->Arg(-1)
        ->Arg(0)
        ->Arg(10)
        ->Iterations(300)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find/TFormjyjlcx/all_rows/chinese", findNowhere, "查无此项")
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find/TFormjyjlcx/all_rows/digits", findNowhere, "9876543210")
        ->Iterations(3)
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
