#include "system/app.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>

#include "core/env.h"
#include "core/global.h"
#include "db/dbware.h"
#include "system/main.h"

namespace tarvo {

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
    app.setApplicationName(QStringLiteral("tarvo"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), f.family()});
    QApplication::setFont(f);
    QFile style(QStringLiteral(":/tarvo/style.qss"));
    if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));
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
        delete dbhouse;
        dbhouse = nullptr;
    }
    delete Global;
    Global = nullptr;
    return code;
}

}  // namespace tarvo
