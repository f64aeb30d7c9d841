#include "support/fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTest>

#include "core/env.h"
#include "core/global.h"
#include "db/dbware.h"

namespace tarvo::test {

MsgRecorder::MsgRecorder() {
    Msg::setHook([this](const MsgEvent& e) -> QVariant {
        events << e;
        switch (e.kind) {
            case MsgEvent::Question:
            case MsgEvent::Input:
            case MsgEvent::OpenFile:
            case MsgEvent::SaveFile:
            case MsgEvent::Folder:
                if (!answers.empty()) {
                    QVariant a = answers.front();
                    answers.pop_front();
                    return a;
                }
                return e.kind == MsgEvent::Question ? QVariant(true) : QVariant();
            default:
                return {};
        }
    });
}

MsgRecorder::~MsgRecorder() {
    Msg::setHook({});
}

QStringList MsgRecorder::texts() const {
    QStringList out;
    for (const MsgEvent& e : events) out << e.text;
    return out;
}

QString MsgRecorder::last() const {
    return events.isEmpty() ? QString() : events.last().text;
}

bool MsgRecorder::saw(const QString& text) const {
    return texts().contains(text);
}

Fixture::Fixture(bool connect) {
    if (!tmp_.isValid()) qFatal("no temporary folder");
    QDir(tmp_.path()).mkpath(QStringLiteral("dat"));
    QDir(tmp_.path()).mkpath(QStringLiteral("report"));
    if (!QFile::copy(QStringLiteral(TARVO_SHIPPED_DB), dbPath())) qFatal("no shipped database");
    QFile(dbPath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString reports = QStringLiteral(TARVO_SOURCE_DIR "/report");
    for (const QString& f : QDir(reports).entryList(QDir::Files))
        QFile::copy(reports + '/' + f, tmp_.path() + QStringLiteral("/report/") + f);
    Env::setProgramDir(tmp_.path());
    Env::setNow({});
    Env::setIntervalFactor(0);
    Env::resetTerminated();
    Env::setOpenUrlHook([](const QUrl&) { return true; });
    Modal::setHooked(true);
    resetSharedState();
    Global = new TGlobal;
    dbhouse = new Tdbhouse;
    if (connect) dbhouse->connectDatabase();
}

Fixture::~Fixture() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->close();
    }
    // Frees screens that delete themselves on close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete dbhouse;
    dbhouse = nullptr;
    delete Global;
    Global = nullptr;
    Modal::setHooked(false);
    Env::setOpenUrlHook({});
}

QString Fixture::dir() const {
    return tmp_.path() + '/';
}

QString Fixture::dbPath() const {
    return tmp_.path() + QStringLiteral("/dat/qelvdemo.mdb");
}

void Fixture::loginAs(const QString& code) {
    QSqlQuery q = exec(QStringLiteral("select dm, userid from userk where dm=?"), {code});
    if (!q.next()) qFatal("no operator %s", qPrintable(code));
    CurrentUserCode = q.value(0).toString();
    OperatorCode = CurrentUserCode;
    OperatorCodeCopy = CurrentUserCode;
    CurrentUserId = q.value(1).toString();
    LoginSucceeded = true;
}

QSqlQuery Fixture::exec(const QString& sql, const QVariantList& values) {
    QSqlQuery q;
    if (!q.prepare(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

QVariant Fixture::scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q = exec(sql, values);
    return q.next() ? q.value(0) : QVariant();
}

int Fixture::count(const QString& table, const QString& where, const QVariantList& values) {
    return scalar(QStringLiteral("select count(*) from ") + table +
                      (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                  values)
        .toInt();
}

}  // namespace tarvo::test
