/*
 * Splits the built-in schema script into statements, derives the index statements that a
 * connection adds to an older file, and compares a database file's objects with the program's own
 * schema. The reference is a model built once, by running the script on an in-memory connection
 * and recording its column layout and the tokenized definition of each table and index.
 * differences() and foreignIndexes() read a file's sqlite_master and compare its definitions with
 * that model word by word, so spacing, comments, quoting of names and ASCII letter case do not
 * count. SQLite's own bookkeeping tables are held to fixed definitions instead. The statement list
 * and the model are built on first use; a missing schema resource or a failing statement throws.
 */
#include "db/schema.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "core/errors.h"

namespace tarvo::Schema {

// Splits at semicolons outside single-quoted literals and drops "--" comments up to the end of the
// line, keeping a newline in their place so the words on either side stay apart. Blank pieces are
// skipped, so "a;;b -- x;y" gives "a" and "b".
QStringList split(const QString& script) {
    QStringList out;
    QString cur;
    bool inQuote = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!inQuote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            cur += '\n';
            continue;
        }
        // A doubled quote inside a literal toggles twice, so the state still ends the literal at
        // its real closing quote.
        if (c == '\'') inQuote = !inQuote;
        if (!inQuote && c == ';') {
            if (!cur.trimmed().isEmpty()) out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty()) out << cur.trimmed();
    return out;
}

const QStringList& statements() {
    // If reading throws, the static is not initialized and the next call tries again.
    static const QStringList all = [] {
        QFile f(QStringLiteral(":/tarvo/db/schema.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("schema missing"));
        return split(QString::fromUtf8(f.readAll()));
    }();
    return all;
}

QStringList indexStatements() {
    // The first capture keeps its trailing blank ("UNIQUE "), so it can be pasted straight before
    // "INDEX".
    static const QRegularExpression head(
        QStringLiteral("^CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(IF\\s+NOT\\s+EXISTS\\s+)?"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& s : statements()) {
        const QRegularExpressionMatch m = head.match(s);
        if (!m.hasMatch()) continue;
        // Qualified, so that an index never lands on a connection's private table of that name.
        out << QStringLiteral("CREATE %1INDEX IF NOT EXISTS main.").arg(m.captured(1)) +
                   s.mid(m.capturedLength());
    }
    return out;
}

Layout layoutOf(const QSqlDatabase& db) {
    Layout out;
    QSqlQuery q(db);
    QStringList tables;
    // The escape makes the underscore literal, so only names that really begin "sqlite_" are left
    // out.
    if (q.exec(QStringLiteral("select name from main.sqlite_master where type='table' and "
                              "name not like 'sqlite\\_%' escape '\\'")))
        while (q.next()) tables << q.value(0).toString();
    for (const QString& t : tables) {
        QList<Column>& cols = out[t.toLower()];
        QString quoted = t;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!q.exec(QStringLiteral("pragma main.table_info(\"%1\")").arg(quoted))) continue;
        while (q.next())
            cols << Column{q.value(1).toString().toLower(), q.value(2).toString().toUpper(),
                           q.value(5).toInt() != 0};
    }
    return out;
}

// Tokenizes SQL for comparison. Spaces and comments vanish, and names, bare or quoted, lose their
// quotes and are upper-cased. String literals keep their quotes and case, and any other character
// is a token of its own. Example: create table "t"(a int) -- x gives CREATE, TABLE, T, (, A, INT,
// ).
QStringList words(const QString& sql) {
    QStringList out;
    const qsizetype n = sql.size();
    auto upper = [](QString w) {
        // SQLite folds ASCII letters only in names and keywords.
        for (QChar& c : w)
            if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 32);
        return w;
    };
    auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') ||
               c.unicode() >= 0x80;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment runs to the end of the text.
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            // A literal keeps its text; a quoted name is a name like any other.
            const QChar end = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString text;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == end) {
                    // Inside quotes a doubled closing character stands for one; brackets have no
                    // such escape.
                    if (end != QLatin1Char(']') && j + 1 < n && sql[j + 1] == end) {
                        text += end;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            // An unclosed quote reads to the end, leaving i past n, which ends the loop.
            i = j + 1;
            out << (c == QLatin1Char('\'') ? QLatin1Char('\'') + text + QLatin1Char('\'')
                                           : upper(text));
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(sql[j])) ++j;
            out << upper(sql.mid(i, j - i));
            i = j;
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

namespace {

struct Object {
    QString type;
    QString name;   // lower case
    QString table;  // lower case
    QString sql;
};

// Names in the case SQLite compares them: ASCII letters folded, nothing else.
QString foldName(QString name) {
    for (QChar& c : name)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z') c = QChar(c.unicode() + 32);
    return name;
}

// Every object of the main schema with its type, name and table folded; an empty list when the
// query fails.
QList<Object> objectsOf(const QSqlDatabase& db) {
    QList<Object> out;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select type, name, tbl_name, sql from main.sqlite_master")))
        while (q.next())
            out << Object{foldName(q.value(0).toString()), foldName(q.value(1).toString()),
                          foldName(q.value(2).toString()), q.value(3).toString()};
    return out;
}

// The program's own objects, as SQLite keeps them after running the built-in schema.
struct Model {
    Layout layout;
    QHash<QString, QStringList> tables;   // name → words of its definition
    QHash<QString, QStringList> indexes;  // name → words of its definition
};

const Model& model() {
    // The scope closes the connection and its query before removeDatabase, which expects no live
    // handles to that connection.
    static const Model m = [] {
        const QString name = QStringLiteral("tarvo_schema");
        Model out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (!db.open()) throw DbError(QStringLiteral("cannot make the schema"));
            QSqlQuery q(db);
            for (const QString& s : statements())
                if (!q.exec(s)) throw DbError(QStringLiteral("schema: ") + s.left(60));
            q.finish();
            out.layout = layoutOf(db);
            for (const Object& o : objectsOf(db)) {
                // Objects without a statement (a table's automatic indexes) and SQLite's own are
                // not part of the model.
                if (o.sql.isEmpty() || o.name.startsWith(QLatin1String("sqlite_"))) continue;
                if (o.type == QLatin1String("table")) out.tables.insert(o.name, words(o.sql));
                if (o.type == QLatin1String("index")) out.indexes.insert(o.name, words(o.sql));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }();
    return m;
}

// SQLite's own bookkeeping: the keys of AUTOINCREMENT and the statistics of ANALYZE, each as
// SQLite itself defines it. Any other definition under such a name would be read by SQLite as
// its own (the statistics whenever the schema is read), running whatever it computes.
const QHash<QString, QStringList>& internalTables() {
    static const QHash<QString, QStringList> all = [] {
        QHash<QString, QStringList> out;
        const char* const ddl[] = {"CREATE TABLE sqlite_sequence(name,seq)",
                                   "CREATE TABLE sqlite_stat1(tbl,idx,stat)",
                                   "CREATE TABLE sqlite_stat2(tbl,idx,sampleno,sample)",
                                   "CREATE TABLE sqlite_stat3(tbl,idx,neq,nlt,ndlt,sample)",
                                   "CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)"};
        for (const char* sql : ddl) {
            const QStringList w = words(QLatin1String(sql));
            // words() upper-cases the name, so it is lowered back: "SQLITE_SEQUENCE" is keyed as
            // "sqlite_sequence", matching the folded names of objectsOf.
            out.insert(w.at(2).toLower(), w);
        }
        return out;
    }();
    return all;
}

bool isInternal(const QString& table) {
    return internalTables().contains(table);
}

}  // namespace

const Layout& expected() {
    return model().layout;
}

// Lists each mismatch as text: missing tables, a different column layout, tables the model lacks,
// table definitions whose words differ, indexes on tables the model lacks, any other object such
// as a view or trigger, and a missing sqlite_sequence. An empty list means the file matches.
QStringList differences(const QSqlDatabase& db) {
    const Model& want = model();
    const Layout have = layoutOf(db);
    QStringList out;
    for (auto it = want.layout.cbegin(); it != want.layout.cend(); ++it) {
        if (!have.contains(it.key())) {
            out << QStringLiteral("missing table %1").arg(it.key());
            continue;
        }
        if (have.value(it.key()) != it.value())
            out << QStringLiteral("other columns in table %1").arg(it.key());
    }
    bool sequences = false;
    for (const Object& o : objectsOf(db)) {
        if (o.type == QLatin1String("table")) {
            // Bookkeeping tables are checked first, so they are never reported as unknown.
            if (isInternal(o.name)) {
                sequences = sequences || o.name == QLatin1String("sqlite_sequence");
                if (words(o.sql) != internalTables().value(o.name))
                    out << QStringLiteral("other definition of table %1").arg(o.name);
                continue;
            }
            if (!want.tables.contains(o.name))
                out << QStringLiteral("unknown table %1").arg(o.name);
            // Constraints, defaults and computed columns run code too; only the program's own
            // definition is taken in.
            else if (words(o.sql) != want.tables.value(o.name))
                out << QStringLiteral("other definition of table %1").arg(o.name);
        } else if (o.type == QLatin1String("index")) {
            // SQLite indexes none of its own tables.
            if (!want.tables.contains(o.table))
                out << QStringLiteral("index %1 on unknown table %2").arg(o.name, o.table);
        } else {
            // Anything that is neither table nor index, views and triggers included, is reported
            // by type and name.
            out << QStringLiteral("%1 %2").arg(o.type, o.name);
        }
    }
    // Every table of the program counts its keys there.
    if (!sequences) out << QStringLiteral("missing table sqlite_sequence");
    return out;
}

// Names of the indexes with a statement that the model does not have, or has with different words.
QStringList foreignIndexes(const QSqlDatabase& db) {
    const Model& want = model();
    QStringList out;
    for (const Object& o : objectsOf(db)) {
        // Indexes without a statement are those SQLite keeps for a table's own constraints.
        if (o.type != QLatin1String("index") || o.sql.isEmpty()) continue;
        const auto own = want.indexes.constFind(o.name);
        if (own == want.indexes.cend() || *own != words(o.sql)) out << o.name;
    }
    return out;
}

}  // namespace tarvo::Schema
