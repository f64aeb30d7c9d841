// The copy of the database that the program makes at exit and for a manual backup, beside a plain
// copy through SQLite's online backup API in the same run (target: at most 1.2× that copy).
//
// The database comes from tools/gen_bigdb.py; its path is taken from TARVO_BENCH_DB. It is only
// read. The copies are written into a temporary folder (TMPDIR), removed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "system/xtbf.h"

using namespace tarvo;

namespace {

QString g_source;
QTemporaryDir* g_folder = nullptr;

QString target(const char* name) {
    return g_folder->filePath(QString::fromLatin1(name));
}

// The reference: every page copied in one step into a new file, nothing else.
bool backupApiCopy(const QString& src, const QString& dst) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(src).constData(), &from, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK &&
        sqlite3_open_v2(QFile::encodeName(dst).constData(), &to,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main")) {
            const int rc = sqlite3_backup_step(b, -1);
            ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
        }
    }
    sqlite3_close(from);
    sqlite3_close(to);
    return ok;
}

// How the copies were made before: VACUUM INTO a new file.
bool vacuumInto(const QString& src, const QString& dst) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(src).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "vacuum into ?", -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray name = QFile::encodeName(dst);
            sqlite3_bind_text(st, 1, name.constData(), static_cast<int>(name.size()),
                              SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

template <typename Copy>
double timed(Copy copy, const QString& dst, benchmark::State& state) {
    QFile::remove(dst);
    QElapsedTimer t;
    t.start();
    if (!copy(g_source, dst)) state.SkipWithError("copy failed");
    return t.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The program's copy and the reference in turn, so that a change in the machine's speed falls on
// both. Counters: the median seconds of each, and `ratio`, the median of the pairs' quotients.
void pairs(benchmark::State& state) {
    std::vector<double> program, raw, ratios;
    for (auto _ : state) {
        program.push_back(timed(BackupFiles::copyDatabase, target("program.mdb"), state));
        raw.push_back(timed(backupApiCopy, target("raw.mdb"), state));
        ratios.push_back(program.back() / raw.back());
        state.SetIterationTime(program.back() + raw.back());
    }
    state.counters["program_s"] = median(program);
    state.counters["backup_api_s"] = median(raw);
    state.counters["ratio"] = median(ratios);
    state.counters["MB"] = QFileInfo(g_source).size() / 1e6;
}

void vacuum(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(timed(vacuumInto, target("vacuum.mdb"), state));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_source = QString::fromLocal8Bit(qgetenv("TARVO_BENCH_DB"));
    if (g_source.isEmpty() || !QFileInfo(g_source).isFile()) {
        std::fprintf(stderr, "set TARVO_BENCH_DB to a database made by tools/gen_bigdb.py\n");
        return 1;
    }
    g_folder = new QTemporaryDir;
    // The file is read once before, so that every copy starts from the same page cache.
    backupApiCopy(g_source, target("warm.mdb"));
    QFile::remove(target("warm.mdb"));
    benchmark::RegisterBenchmark("copy/program_vs_backup_api", pairs)
        ->UseManualTime()
        ->Iterations(7)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("copy/vacuum_into_before", vacuum)
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_folder;
    return 0;
}
