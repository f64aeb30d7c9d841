#include "system/app.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <thread>

#include "core/env.h"
#include "core/global.h"
#include "db/dbware.h"
#include "system/main.h"

namespace tarvo {

namespace {

std::thread* g_preparing = nullptr;

void joinPreparing() {
    if (!g_preparing) return;
    g_preparing->join();
    delete g_preparing;
    g_preparing = nullptr;
}

// The first text measured makes fontconfig read its whole configuration and Qt list every
// installed face, and the menu bar's first icon makes Qt load its image readers: together a
// good part of start-up, none of it tied to the main thread. A thread of its own does both
// while the main thread goes on; the first measurement then waits only for what is left.
void prepareAside() {
    if (g_preparing) return;
    g_preparing = new std::thread([] {
        QFontDatabase::families();
        QImageReader::supportedImageFormats();
    });
    qAddPostRoutine(joinPreparing);
}

}  // namespace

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
    prepareAside();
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
}

int runProgram() {
    TGlobal::setProgramFile(QCoreApplication::applicationFilePath());
    Global = new TGlobal;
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
