#include "system/app.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <dlfcn.h>

#include "core/env.h"
#include "core/global.h"
#include "db/dbware.h"
#include "system/main.h"
#include "system/xtbf.h"

namespace tarvo {

namespace {

// The first text measured makes fontconfig read its whole configuration and Qt list every
// installed face: a good part of start-up, none of it tied to the main thread. A thread of its
// own does it while the main thread goes on; the first measurement then waits only for what is
// left. Fontconfig's part needs nothing of Qt and starts before the application object exists;
// Qt's part follows once it does.
class Preparation {
  public:
    explicit Preparation(bool early) : early_(early), thread_([this] { run(); }) {}

    // The application object exists: Qt's part may start.
    void applicationReady() {
        std::lock_guard<std::mutex> lock(mutex_);
        appReady_ = true;
        changed_.notify_all();
    }

    void waitForFontconfig() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return fontconfigReady_; });
    }

    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    void run() {
        // Looked up rather than linked: Qt loads fontconfig where it uses it, and nothing else
        // here needs its headers. Where it is not loaded, Qt starts whatever it uses itself.
        if (early_) {
            using Init = int (*)();
            if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) init();
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            fontconfigReady_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return appReady_; });
        }
        QFontDatabase::families();
    }

    const bool early_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool appReady_ = false;
    bool fontconfigReady_ = false;
    std::thread thread_;  // last: it runs on the members above
};

// Kept to the end of the process: the thread may still wait while the program ends early.
Preparation* g_preparation = nullptr;

void joinPreparation() {
    if (g_preparation) g_preparation->join();
}

}  // namespace

void prepareProcess() {
    if (!g_preparation) g_preparation = new Preparation(true);
}

void waitForFontConfig() {
    if (g_preparation) g_preparation->waitForFontconfig();
}

QStringList serifFamilies() {
    const QStringList wanted = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")};
    static const QStringList chosen = [&wanted] {
        for (const QString& family : wanted) {
            // As Qt matches a name: by a font's own name or its other (say, localised) names,
            // which isScalable knows too. (hasFamily would first ask fontconfig for aliases,
            // which costs about as much as the search this spares.)
            if (QFontDatabase::styles(family).isEmpty() && !QFontDatabase::isScalable(family))
                continue;
            if (family == wanted.first()) break;
            return QStringList{family} + wanted.mid(1);
        }
        return wanted;
    }();
    return chosen;
}

void loadQtTranslation() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    auto* qt = new QTranslator(qApp);
    if (qt->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
    else
        delete qt;
}

void prepareApplication(QApplication& app) {
    if (!g_preparation) g_preparation = new Preparation(false);
    qAddPostRoutine(joinPreparation);
    app.setApplicationName(QStringLiteral("tarvo"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), f.family()});
    QApplication::setFont(f);
    QFile style(QStringLiteral(":/tarvo/style.qss"));
    if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));
    // Installed once windows exist, a translator makes every widget of them repaint; before,
    // it costs nothing the first paint would wait for (that waits for the fonts anyway).
    loadQtTranslation();
    g_preparation->applicationReady();
}

int runProgram() {
    TGlobal::setProgramFile(QCoreApplication::applicationFilePath());
    Global = new TGlobal;
    BackupFiles::removeLeftovers();
    int code = 0;
    {
        TFormmain main;
        dbhouse = new Tdbhouse;
        // Without a window manager a maximise request is not honoured; start at screen size.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            main.setGeometry(screen->availableGeometry());
        main.startAfterFirstPaint();
        main.showMaximized();
        if (!Env::terminated()) code = QApplication::exec();
        main.waitForDatabase();
        delete dbhouse;
        dbhouse = nullptr;
    }
    delete Global;
    Global = nullptr;
    return code;
}

}  // namespace tarvo
