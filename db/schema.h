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

// The words of an SQL statement without comments and blanks, names unquoted and in upper case:
// two spellings of one definition give the same words.
QStringList words(const QString& sql);

// What keeps a database from being one of the program's, one line each; empty when it holds the
// program's tables, each defined as the program defines it, and nothing else but indexes on
// them and SQLite's own bookkeeping tables, each defined as SQLite defines it (the table of
// key sequences present). Triggers and views count as differences: a file must bring no code
// that would run inside the program.
QStringList differences(const QSqlDatabase& db);

// The indexes of a database that are not the program's own as it defines them.
QStringList foreignIndexes(const QSqlDatabase& db);

}  // namespace tarvo::Schema
