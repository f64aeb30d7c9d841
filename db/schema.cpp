#include "db/schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "core/errors.h"

namespace tarvo::Schema {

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
    static const QStringList all = [] {
        QFile f(QStringLiteral(":/tarvo/db/schema.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("schema missing"));
        return split(QString::fromUtf8(f.readAll()));
    }();
    return all;
}

QStringList indexStatements() {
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

const Layout& expected() {
    static const Layout layout = [] {
        const QString name = QStringLiteral("tarvo_schema");
        Layout l;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (!db.open()) throw DbError(QStringLiteral("cannot make the schema"));
            QSqlQuery q(db);
            for (const QString& s : statements())
                if (!q.exec(s)) throw DbError(QStringLiteral("schema: ") + s.left(60));
            l = layoutOf(db);
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return l;
    }();
    return layout;
}

QStringList differences(const QSqlDatabase& db) {
    const Layout& want = expected();
    const Layout have = layoutOf(db);
    QStringList out;
    for (auto it = want.cbegin(); it != want.cend(); ++it) {
        if (!have.contains(it.key())) {
            out << QStringLiteral("missing table %1").arg(it.key());
            continue;
        }
        if (have.value(it.key()) != it.value())
            out << QStringLiteral("other columns in table %1").arg(it.key());
    }
    for (auto it = have.cbegin(); it != have.cend(); ++it)
        if (!want.contains(it.key())) out << QStringLiteral("unknown table %1").arg(it.key());
    return out;
}

}  // namespace tarvo::Schema
