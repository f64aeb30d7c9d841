#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace tarvo::Schema {

// Splits an SQL script into statements at semicolons outside quotes and comments.
QStringList split(const QString& script);

// The statements of db/schema.sql, built into the program.
const QStringList& statements();

// The schema's index statements, each made safe to run on a database that already has them.
QStringList indexStatements();

struct Column {
    QString name;  // lower case
    QString type;  // declared type, upper case
    bool key = false;
    bool operator==(const Column&) const = default;
};
// Tables (lower-case names) and their columns in declared order; SQLite's own tables left out.
using Layout = QMap<QString, QList<Column>>;

Layout layoutOf(const QSqlDatabase& db);
const Layout& expected();  // of a database made from the built-in schema

// Differences between a database's tables and the program's, one line each; empty when equal.
QStringList differences(const QSqlDatabase& db);

}  // namespace tarvo::Schema
