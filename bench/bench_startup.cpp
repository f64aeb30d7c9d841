// Start-up to the main window painted, and to the login dialog painted (its timer set to nothing),
// beside an empty Qt Widgets window: each iteration starts a fresh process (this program in a
// child role) and stops the clock when the child reports its first paint, so loading libraries,
// fonts and the rest of start-up all count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/env.h"
#include "system/app.h"
#include "system/login.h"
#include "system/main.h"

namespace {

// Ends the child at the first paint of a window that passes the test.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(bool (*wanted)(QWidget*)) : wanted_(wanted) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            wanted_(static_cast<QWidget*>(o)->window())) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

  private:
    bool (*wanted_)(QWidget*);
};

int child(int argc, char** argv, const QString& role) {
    // The program's roles begin as its main() does, before the application object exists.
    if (role != QLatin1String("empty")) tarvo::prepareProcess();
    QApplication app(argc, argv);
    if (role == QLatin1String("empty")) {
        FirstPaint filter([](QWidget*) { return true; });
        app.installEventFilter(&filter);
        QWidget w;
        w.resize(1280, 800);
        w.show();
        return QApplication::exec();
    }
    // The program's own entry, with the program folder prepared by the parent.
    tarvo::Env::setProgramDir(qEnvironmentVariable("TARVO_BENCH_FOLDER"));
    if (role == QLatin1String("login")) {
        // Up to the login dialog painted, its timer set to nothing.
        tarvo::Env::setIntervalFactor(0);
        FirstPaint login([](QWidget* w) { return qobject_cast<tarvo::Tloginfm*>(w) != nullptr; });
        app.installEventFilter(&login);
        tarvo::prepareApplication(app);
        return tarvo::runProgram();
    }
    FirstPaint filter([](QWidget* w) { return qobject_cast<tarvo::TFormmain*>(w) != nullptr; });
    app.installEventFilter(&filter);
    tarvo::prepareApplication(app);
    return tarvo::runProgram();
}

QTemporaryDir* g_folder = nullptr;

// Starts the child in `role` and returns the seconds until it painted; negative when it never
// did.
double startChild(const char* role) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TARVO_BENCH_FOLDER"), g_folder->path());
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child=") + QLatin1String(role)});
    bool painted = false;
    while (!painted && p.waitForReadyRead(10000))
        painted = p.readAllStandardOutput().contains("painted");
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    p.waitForFinished();
    return painted ? seconds : -1;
}

void run(benchmark::State& state, const char* role) {
    for (auto _ : state) {
        const double seconds = startChild(role);
        if (seconds < 0) {
            state.SkipWithError("the child never painted");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The two in turn, an empty window then the program, so that a change in the machine's speed
// while measuring falls on both: `ratio` is the median of each pair's quotient.
void paired(benchmark::State& state, const char* role) {
    std::vector<double> empty, program, ratio;
    for (auto _ : state) {
        const double e = startChild("empty");
        const double m = startChild(role);
        if (e < 0 || m < 0) {
            state.SkipWithError("a child never painted");
            break;
        }
        state.SetIterationTime(m);
        empty.push_back(e);
        program.push_back(m);
        ratio.push_back(m / e);
    }
    state.counters["empty_ms"] = median(empty) * 1e3;
    state.counters["main_ms"] = median(program) * 1e3;
    state.counters["ratio"] = median(ratio);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]).startsWith("--child="))
        return child(argc, argv, QString::fromLatin1(argv[1] + 8));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_folder = new QTemporaryDir;
    QDir(g_folder->path()).mkpath(QStringLiteral("dat"));
    QFile::copy(QStringLiteral(TARVO_SHIPPED_DB), g_folder->path() + "/dat/qelvdemo.mdb");
    QFile(g_folder->path() + "/dat/qelvdemo.mdb")
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    benchmark::RegisterBenchmark("startup/empty_window", run, "empty")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/main_window", run, "program")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/main_window_vs_empty_window", paired, "program")
        ->UseManualTime()
        ->Iterations(30)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/login_dialog", run, "login")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/login_dialog_vs_empty_window", paired, "login")
        ->UseManualTime()
        ->Iterations(30)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_folder;
    return 0;
}
