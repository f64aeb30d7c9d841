#include "othercopy.h"

#include <QSqlError>
#include <QSqlQuery>

#include "db/dbware.h"

namespace tarvo::test {

QSqlDatabase openConnection(const QString& path, const QString& name, bool ready) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) qFatal("cannot open %s as %s", qPrintable(path), qPrintable(name));
    if (ready) prepareConnection(db);
    return db;
}

OtherCopy::OtherCopy(const QString& path, const QString& name) : name_(name) {
    openConnection(path, name_, true);
}

OtherCopy::~OtherCopy() {
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
}

QVariant OtherCopy::scalar(const QString& sql, const QVariantList& values) const {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    if (!q.prepare(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

QString OtherCopy::error(const QString& sql) const {
    QSqlQuery q(QSqlDatabase::database(name_, false));
    return q.exec(sql) ? QString() : q.lastError().text();
}

}  // namespace tarvo::test
