#include "core/env.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

namespace tarvo::Env {

namespace {
QString g_programDir;
QDateTime g_fixedNow;
std::function<bool(const QUrl&)> g_openUrlHook;
double g_intervalFactor = 1.0;
bool g_terminated = false;
}  // namespace

QString programDir() {
    if (g_programDir.isEmpty()) setProgramDir(QCoreApplication::applicationDirPath());
    return g_programDir;
}

void setProgramDir(const QString& dir) {
    g_programDir = QDir::cleanPath(dir);
    if (!g_programDir.endsWith('/')) g_programDir += '/';
}

QString programPath(const QString& relative) {
    return programDir() + relative;
}

QDateTime now() {
    const QDateTime t = g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
    // Stored times carry whole seconds only; comparing against a finer clock would misorder them.
    return t.addMSecs(-t.time().msec());
}

QDate today() {
    return now().date();
}

void setNow(const QDateTime& fixed) {
    g_fixedNow = fixed;
}

bool openUrl(const QUrl& url) {
    if (g_openUrlHook) return g_openUrlHook(url);
    return QDesktopServices::openUrl(url);
}

void setOpenUrlHook(std::function<bool(const QUrl&)> hook) {
    g_openUrlHook = std::move(hook);
}

void terminate() {
    g_terminated = true;
    QCoreApplication::exit(0);
}

bool terminated() {
    return g_terminated;
}

void resetTerminated() {
    g_terminated = false;
}

int interval(int ms) {
    return static_cast<int>(ms * g_intervalFactor);
}

void setIntervalFactor(double factor) {
    g_intervalFactor = factor;
}

}  // namespace tarvo::Env
