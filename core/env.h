#pragma once
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>

class QTimer;

namespace tarvo {

// The program's view of its surroundings: the program folder, the clock, the desktop shell and
// timer intervals. Tests set each of them so that screens run headless and without waiting.
namespace Env {

QString programDir();  // with a trailing '/'
void setProgramDir(const QString& dir);
QString programPath(const QString& relative);  // programDir() + relative

// The application title, also the caption of plain messages.
inline const QString kAppTitle = QStringLiteral("Tarvo企事业单位车辆派车管理软件");

// Ends the run: the event loop stops; tests see terminated() instead.
void terminate();
bool terminated();
void resetTerminated();

// The live database file beside the program.
inline constexpr const char* kDatabaseFile = "dat/qelvdemo.mdb";

QDateTime now();
QDate today();
void setNow(const QDateTime& fixed);  // an invalid value returns to the real clock

// Opens a document or folder with the desktop's program; never a shell string.
bool openUrl(const QUrl& url);
void setOpenUrlHook(std::function<bool(const QUrl&)> hook);  // empty: the real desktop

// Interval for a one-shot timer, scaled for tests (factor 0 makes them fire at the next turn).
int interval(int ms);
void setIntervalFactor(double factor);

}  // namespace Env
}  // namespace tarvo
