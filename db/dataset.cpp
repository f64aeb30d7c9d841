#include "db/dataset.h"

#include <sqlite3.h>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>
#include <cstring>
#include <optional>

#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"

namespace tarvo {

namespace {
int g_transactionDepth = 0;
}

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent), name_(name) {
    setObjectName(name);
}

DataSet::~DataSet() = default;

void DataSet::close() {
    const bool wasOpen = open_ || !pages_.isEmpty();
    pages_.clear();
    fields_.clear();
    known_ = 0;
    titleOrder_.clear();
    named_.clear();
    order_.clear();
    keyed_ = -1;
    keyColumn_ = -1;
    open_ = false;
    atEnd_ = true;
    current_ = 0;
    if (wasOpen) emit reset();
}

void DataSet::clearSql() {
    sql_.clear();
    params_.clear();
}

void DataSet::addSql(const QString& text) {
    if (!sql_.isEmpty()) sql_ += '\n';
    sql_ += text;
}

void DataSet::setSql(const QString& text) {
    clearSql();
    sql_ = text;
}

void DataSet::setParam(const QString& name, const QVariant& value) {
    QVariant v = value;
    // Empty text is stored as empty text, never as NULL, so that comparisons keep matching it.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        v = QString(QLatin1String(""));
    else if (v.typeId() == QMetaType::QDate)
        v = Fmt::dbDate(v.toDate());
    else if (v.typeId() == QMetaType::QDateTime)
        v = Fmt::dbDateTime(v.toDateTime());
    params_.insert(name.startsWith(':') ? name.mid(1) : name, v);
}

namespace {

// The connection's own handle, for reads that step a statement without the driver's copies.
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// A text as stored, bound as its bytes: text that is not clean UTF-8 (kept from older files)
// would come back changed through UTF-16, and then match no stored row.
struct StoredText {
    QByteArray bytes;
};

// One statement stepped to its end or until dropped; finalized on every way out, so that it
// never holds the database past the call that made it.
class Stepper {
  public:
    Stepper(const QString& sql, const QHash<QString, QVariant>& params) {
        db_ = handleOf(QSqlDatabase::database());
        if (!db_) throw DbError(QStringLiteral("Driver not loaded"));
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt_,
                               nullptr) != SQLITE_OK)
            fail();
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const int i =
                sqlite3_bind_parameter_index(stmt_, (':' + it.key()).toUtf8().constData());
            if (i > 0) bind(i, it.value());
        }
        columns_ = sqlite3_column_count(stmt_);
    }
    ~Stepper() { sqlite3_finalize(stmt_); }
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;

    bool next() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    int columns() const { return columns_; }
    // The value as the Qt driver gives it, so that every path shows the same text.
    QVariant value(int i) const { return RawRow(stmt_).value(i); }
    sqlite3_stmt* statement() const { return stmt_; }

  private:
    void bind(int i, const QVariant& v) {
        if (v.isNull() || !v.isValid()) {
            sqlite3_bind_null(stmt_, i);
            return;
        }
        if (v.metaType() == QMetaType::fromType<StoredText>()) {
            const QByteArray b = v.value<StoredText>().bytes;
            sqlite3_bind_text(stmt_, i, b.constData(), static_cast<int>(b.size()),
                              SQLITE_TRANSIENT);
            return;
        }
        switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                sqlite3_bind_int64(stmt_, i, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                sqlite3_bind_double(stmt_, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                sqlite3_bind_blob(stmt_, i, b.constData(), static_cast<int>(b.size()),
                                  SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString t = v.toString();
                sqlite3_bind_text16(stmt_, i, t.utf16(), static_cast<int>(t.size() * 2),
                                    SQLITE_TRANSIENT);
            }
        }
    }
    [[noreturn]] void fail() const {
        const int code = sqlite3_errcode(db_);
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_));
        throw DbError(
            code == SQLITE_BUSY || code == SQLITE_LOCKED ? QString::fromUtf8(kDatabaseBusy) : text);
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int columns_ = 0;
};

// The statement without what would stop it being wrapped: blanks and a closing semicolon.
QString bareSql(const QString& sql) {
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';'))) s = s.chopped(1).trimmed();
    return s;
}

// A word, a quoted name, a literal or a single mark of a statement's text, with the depth of
// brackets it stands in.
struct SqlToken {
    QString text;
    bool quoted = false;   // a name in quotes: never a keyword
    bool literal = false;  // a string literal
    int depth = 0;
};

QVector<SqlToken> tokenize(const QString& sql) {
    QVector<SqlToken> out;
    int depth = 0;
    const qsizetype n = sql.size();
    auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            QString text;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        text += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back({text, c != u'\'', c == u'\'', depth});
            i = j + 1;
        } else if (isWord(c)) {
            qsizetype j = i;
            while (j < n && isWord(sql[j])) ++j;
            out.push_back({sql.mid(i, j - i), false, false, depth});
            i = j;
        } else {
            if (c == u')') --depth;
            out.push_back({QString(c), false, false, depth});
            if (c == u'(') ++depth;
            ++i;
        }
    }
    return out;
}

bool isKeyword(const SqlToken& t, const char* word) {
    return !t.quoted && !t.literal && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A column the statement's closing "order by" names: by name or by its place (1 on).
struct NamedTerm {
    QString name;
    int place = 0;
    QString collation;
    bool desc = false;
};

// The statement's own order: the terms of its closing "order by" when each is a column with at
// most a collation and a direction. False when it has none, or one of another kind, or when its
// rows are groups or a union of selects (whose rows no single row of a table stands behind).
bool ownOrder(const QString& sql, QVector<NamedTerm>& terms) {
    terms.clear();
    const QVector<SqlToken> t = tokenize(sql);
    int orderAt = -1;
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if ((isKeyword(t[i], "group") && isKeyword(t[i + 1], "by")) || isKeyword(t[i], "union") ||
            isKeyword(t[i], "intersect") || isKeyword(t[i], "except"))
            return false;
        if (isKeyword(t[i], "order") && isKeyword(t[i + 1], "by")) orderAt = i;
    }
    if (orderAt < 0) return false;
    for (int i = orderAt + 2; i < t.size();) {
        NamedTerm term;
        const SqlToken& name = t[i];
        if (name.literal || name.depth != 0) return false;
        bool digits = !name.quoted && !name.text.isEmpty();
        for (QChar c : name.text) digits = digits && c.isDigit() && c.unicode() < 0x80;
        if (digits)
            term.place = name.text.toInt();
        else if (name.quoted || name.text.front().isLetter() || name.text.front() == u'_')
            term.name = name.text;
        else
            return false;
        ++i;
        if (i + 1 < t.size() && isKeyword(t[i], "collate")) {
            if (t[i + 1].literal) return false;
            term.collation = t[i + 1].text;
            i += 2;
        }
        if (i < t.size() && (isKeyword(t[i], "asc") || isKeyword(t[i], "desc"))) {
            term.desc = isKeyword(t[i], "desc");
            ++i;
        }
        terms.push_back(term);
        if (i == t.size()) return true;
        if (t[i].text != QLatin1String(",") || t[i].quoted || t[i].literal) return false;
        ++i;
    }
    return false;  // a comma with nothing after it
}

QString quotedName(const QString& name) {
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

}  // namespace

const char* const kDatabaseBusy = "数据库正被其他用户使用，请稍后再试！";

QString dbErrorText(const QSqlError& e) {
    const QString code = e.nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6") ||
        e.databaseText().contains(QLatin1String("database is locked")))
        return QString::fromUtf8(kDatabaseBusy);
    QString text = e.databaseText();
    if (text.isEmpty()) text = e.text();
    return text;
}

void DataSet::prepare(QSqlQuery& q, const QString& text) const {
    if (!q.prepare(text)) raise(q);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        q.bindValue(':' + it.key(), it.value());
}

void DataSet::raise(const QSqlQuery& q) const {
    throw DbError(dbErrorText(q.lastError()));
}

QString DataSet::orderText(const QVector<SortTerm>& terms, bool reversed) const {
    QStringList out;
    for (const SortTerm& t : terms) {
        QString term = QString::number(t.column + 1);
        if (!t.collation.isEmpty()) term += QStringLiteral(" collate ") + t.collation;
        if (t.desc != reversed) term += QStringLiteral(" desc");
        out << term;
    }
    return out.join(QStringLiteral(", "));
}

QString DataSet::runSql() const {
    if (!wrapped_) return bareSql(sql_);
    QString s = QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql_));
    if (!named_.isEmpty()) s += QStringLiteral(" order by ") + orderText(named_, false);
    return s;
}

bool DataSet::resolveOrder() const {
    named_.clear();
    order_.clear();
    keyed_ = -1;
    keyColumn_ = fieldIndex(QStringLiteral("iid"));
    QVector<SortTerm> terms = titleOrder_;
    const bool own = terms.isEmpty();
    if (own) {
        QVector<NamedTerm> named;
        if (!ownOrder(bareSql(sql_), named)) return false;
        for (const NamedTerm& t : named) {
            const int column = t.name.isEmpty() ? t.place - 1 : fieldIndex(t.name);
            if (column < 0 || column >= fields_.size()) return false;
            QString collation = t.collation;
            for (QChar c : collation)
                if (!c.isLetterOrNumber() && c != u'_') {
                    collation = quotedName(collation);
                    break;
                }
            terms.push_back({column, collation, t.desc});
        }
    }
    // Rows that tie on every term come in the order of their key, so that the order is one a
    // page can be continued from.
    int key = -1;
    for (int i = 0; i < terms.size() && key < 0; ++i)
        if (terms[i].column == keyColumn_) key = i;
    bool added = false;
    if (keyColumn_ >= 0 && key < 0) {
        terms.push_back({keyColumn_, QString(), !terms.isEmpty() && terms.last().desc});
        key = static_cast<int>(terms.size()) - 1;
        added = true;
    }
    if (keyColumn_ >= 0) order_ = terms.mid(0, key + 1);
    // A title click names its order; the statement's own is named only when the key was added.
    if (!own || added) named_ = terms;
    return !named_.isEmpty();
}

bool DataSet::keyed() const {
    if (keyed_ < 0) keyed_ = checkKey() ? 1 : 0;
    return keyed_ == 1;
}

bool DataSet::checkKey() const {
    if (!wrapped_ || order_.isEmpty() || keyColumn_ < 0) return false;
    // Each column is named once, so that a condition can name it.
    for (int i = 0; i < fields_.size(); ++i)
        for (int j = i + 1; j < fields_.size(); ++j)
            if (fields_[i].compare(fields_[j], Qt::CaseInsensitive) == 0) return false;
    try {
        // The key is the row id of the table it comes from...
        QString table, database;
        {
            Stepper st(QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql_)), params_);
            const char* t = sqlite3_column_table_name(st.statement(), keyColumn_);
            const char* d = sqlite3_column_database_name(st.statement(), keyColumn_);
            const char* o = sqlite3_column_origin_name(st.statement(), keyColumn_);
            if (!t || !d || !o) return false;
            table = QString::fromUtf8(t);
            database = QString::fromUtf8(d);
            const QString origin = QString::fromUtf8(o);
            Stepper info(QStringLiteral("pragma %1.table_info(%2)")
                             .arg(quotedName(database), quotedName(table)),
                         {});
            int keys = 0;
            bool rowId = false;
            while (info.next()) {
                if (sqlite3_column_int(info.statement(), 5) == 0) continue;
                ++keys;
                rowId = QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(info.statement(), 1)))
                                .compare(origin, Qt::CaseInsensitive) == 0 &&
                        QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(info.statement(), 2)))
                                .compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0;
            }
            if (keys != 1 || !rowId) return false;
        }
        // ...and the statement reads that one table once, so that each row of the result is
        // a row of its own.
        Stepper plan(QStringLiteral("explain query plan ") + bareSql(sql_), params_);
        int reads = 0;
        while (plan.next()) {
            const QString step = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(plan.statement(), 3)));
            if (step.startsWith(QLatin1String("SCAN ")) ||
                step.startsWith(QLatin1String("SEARCH ")))
                ++reads;
            for (const char* other : {"SUBQUERY", "CO-ROUTINE", "MATERIALIZE", "COMPOUND", "UNION"})
                if (step.contains(QLatin1String(other))) return false;
        }
        return reads == 1;
    } catch (const DbError&) {
        return false;
    }
}

QStringList DataSet::keySegments(int row, bool backward, QHash<QString, QVariant>& binds,
                                 const QString& prefix) const {
    int at = 0;
    const Page* page = heldPage(row, at);
    if (!page) return {};
    const int n = static_cast<int>(order_.size());
    QStringList name, value, compared;
    QVector<bool> isNull, desc;
    for (int i = 0; i < n; ++i) {
        const SortTerm& t = order_[i];
        const QVariant v = page->stored(at, t.column);
        name << quotedName(fields_[t.column]);
        compared << (t.collation.isEmpty()
                         ? name.last()
                         : name.last() + QStringLiteral(" collate ") + t.collation);
        value << QStringLiteral(":%1%2").arg(prefix).arg(i);
        isNull << (v.isNull() || !v.isValid());
        desc << (t.desc != backward);
        if (!isNull.last()) binds.insert(value.last().mid(1), v);
    }
    if (isNull.last()) return {};  // a key without a value: nothing to continue from
    // The rows after the row on term i and the terms after it, the row's own values on the
    // terms before. NULL comes first in an ascending order and last in a descending one.
    std::function<QString(int)> after = [&](int i) -> QString {
        const QString& c = compared[i];
        const QString& v = value[i];
        if (i == n - 1) return c + (desc[i] ? QStringLiteral(" < ") : QStringLiteral(" > ")) + v;
        const QString rest = after(i + 1);
        if (isNull[i])
            return desc[i] ? QStringLiteral("(%1 is null and %2)").arg(name[i], rest)
                           : QStringLiteral("(%1 is not null or (%1 is null and %2))")
                                 .arg(name[i], rest);
        return desc[i] ? QStringLiteral("(%1 < %2 or %3 is null or (%1 = %2 and %4))")
                             .arg(c, v, name[i], rest)
                       : QStringLiteral("(%1 > %2 or (%1 = %2 and %3))").arg(c, v, rest);
    };
    if (n == 1) return {after(0)};
    // The first term is kept to conditions an index on it can serve, its NULL rows read apart.
    const QString rest = after(1);
    const QString& c = compared[0];
    const QString& v = value[0];
    if (isNull[0]) {
        const QString nulls = QStringLiteral("%1 is null and %2").arg(name[0], rest);
        if (desc[0]) return {nulls};
        return {nulls, name[0] + QStringLiteral(" is not null")};
    }
    const QString values =
        QStringLiteral("%1 %2 %3 or (%1 = %3 and %4)")
            .arg(c, desc[0] ? QStringLiteral("<") : QStringLiteral(">"), v, rest);
    if (desc[0]) return {values, name[0] + QStringLiteral(" is null")};
    return {values};
}

bool DataSet::readKeyed(int lower, int upper, bool backward, int limit,
                        const std::function<bool(const RawRow&)>& fn) const {
    QHash<QString, QVariant> binds = params_;
    const int fromRow = backward ? upper : lower;
    const int toRow = backward ? lower : upper;
    QStringList from{QString()};
    if (fromRow >= 0) {
        from = keySegments(fromRow, backward, binds, QStringLiteral("tarvo_from"));
        if (from.isEmpty()) return false;
    }
    QString within;
    if (toRow >= 0) {
        const QStringList to = keySegments(toRow, !backward, binds, QStringLiteral("tarvo_to"));
        if (to.isEmpty()) return false;
        within = u'(' + to.join(QStringLiteral(") or (")) + u')';
    }
    const QString base = QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql_));
    const QString order = QStringLiteral(" order by ") + orderText(order_, backward);
    int got = 0;
    for (const QString& segment : from) {
        const int left = limit < 0 ? -1 : limit - got;
        if (left == 0) break;
        QStringList conditions;
        if (!segment.isEmpty()) conditions << u'(' + segment + u')';
        if (!within.isEmpty()) conditions << within;
        QString text = base;
        if (!conditions.isEmpty())
            text += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
        Stepper st(text + order + QStringLiteral(" limit %1").arg(left), binds);
        const RawRow row(st.statement());
        while (st.next()) {
            ++got;
            if (!fn(row)) return true;
        }
    }
    return true;
}

void DataSet::walk(int from, int count, const RowFn& fn) const {
    auto learnFields = [this](const Stepper& st) {
        fields_.clear();
        for (int i = 0; i < st.columns(); ++i)
            fields_ << QString::fromUtf8(sqlite3_column_name(st.statement(), i));
    };
    if (!wrapped_) {
        // Read from the start; rows before `from` are skipped here.
        Stepper st(bareSql(sql_), params_);
        if (fields_.isEmpty()) learnFields(st);
        const RawRow row(st.statement());
        for (int r = 0; (count < 0 || r < from + count) && st.next(); ++r)
            if (r >= from && !fn(r, row)) return;
        return;
    }
    if (count == 0) return;
    if (from > 0 && isHeld(from - 1) && keyed()) {
        int r = from;
        if (readKeyed(from - 1, -1, false, count, [&](const RawRow& row) { return fn(r++, row); }))
            return;
    }
    std::optional<Stepper> st;
    st.emplace(runSql() + QStringLiteral(" limit %1 offset %2").arg(count).arg(from), params_);
    if (fields_.isEmpty()) {
        learnFields(*st);
        if (resolveOrder())
            st.emplace(runSql() + QStringLiteral(" limit %1 offset %2").arg(count).arg(from),
                       params_);
    }
    const RawRow row(st->statement());
    for (int r = from; st->next(); ++r)
        if (!fn(r, row)) return;
}

void DataSet::hold(Page page) const {
    if (page.rows == 0) return;
    page.used = ++tick_;
    // Rows read again take the place of what was held of them.
    const int end = page.first + page.rows;
    pages_.erase(std::remove_if(
                     pages_.begin(), pages_.end(),
                     [&](const Page& p) { return p.first < end && page.first < p.first + p.rows; }),
                 pages_.end());
    if (pages_.size() >= kHeldPages) {
        auto oldest =
            std::min_element(pages_.begin(), pages_.end(),
                             [](const Page& a, const Page& b) { return a.used < b.used; });
        *oldest = std::move(page);
        return;
    }
    pages_.push_back(std::move(page));
}

int DataSet::readRows(int first, int count) const {
    int got = 0;
    Page page;
    page.first = first;
    walk(first, count, [&](int, const RawRow& raw) {
        page.append(raw);
        ++got;
        if (page.rows == kPageRows) {
            const int next = page.first + kPageRows;
            hold(std::move(page));
            page = Page();
            page.first = next;
        }
        return true;
    });
    hold(std::move(page));
    return got;
}

int DataSet::fill(int row, int towards) const {
    // The held pages on either side of the row: the rows between them are what is read.
    const Page* above = nullptr;
    const Page* below = nullptr;
    for (const Page& p : pages_) {
        if (p.first + p.rows <= row) {
            if (!above || p.first > above->first) above = &p;
        } else if (p.first > row) {
            if (!below || p.first < below->first) below = &p;
        }
    }
    const int a = above ? above->first + above->rows : 0;
    const int lower = above ? a - 1 : -1;
    const int upper = below ? below->first : -1;
    // The end of a list read to its end bounds the rows as a held page does.
    const bool bounded = below || atEnd_;
    const int b = below ? below->first : known_;
    const bool nearAbove = row - a < kPageRows;
    const bool nearBelow = bounded && b - row <= kPageRows;
    if (keyed() && (nearAbove || nearBelow)) {
        // A row walked to is counted from the row it was walked from; another from the nearer
        // side.
        const bool backward =
            !nearAbove || (nearBelow && (towards < 0 || (towards == 0 && b - row <= row - a)));
        // One row more than a page tells whether more rows lie between than were counted.
        const int limit = bounded ? kPageRows + 1 : kPageRows;
        Page got;
        if (readKeyed(lower, upper, backward, limit, [&](const RawRow& raw) {
                got.append(raw);
                return true;
            })) {
            const int c = got.rows;
            const int keep = std::min(c, int(kPageRows));
            const int width = got.width;
            Page page = std::move(got);
            page.rows = keep;
            if (backward) {
                // The rows came last first; the page holds those nearest the rows below.
                QVector<Cell> cells(qsizetype(keep) * width);
                for (int r = 0; r < keep; ++r)
                    std::copy_n(page.cells.constData() + qsizetype(r) * width, width,
                                cells.data() + qsizetype(keep - 1 - r) * width);
                page.cells = std::move(cells);
            } else {
                page.cells.resize(qsizetype(keep) * width);
            }
            if (!bounded) {
                page.first = a;
                hold(std::move(page));
                if (c < limit)
                    endAt(a + c);
                else
                    learn(a + c);
                return row;
            }
            // Every row between came (or more than a page did): the rows between take as many
            // numbers as they are, counted from the side read from, and the rows below move.
            const int gap = b - a;
            const int delta = c <= kPageRows ? c - gap : std::max(0, c - gap);
            page.first = backward ? b + delta - keep : a;
            shift(backward ? a : (delta > 0 ? b : b + delta), delta, std::move(page));
            // Read backward, the row asked for is counted from the rows below it.
            return backward ? row + delta : row;
        }
    }
    // Far from every held row (or without a key): by offset, a page of its own.
    const int start = row - row % kPageRows;
    const int count = below ? std::min(int(kPageRows), b - start) : int(kPageRows);
    const int got = readRows(start, count);
    if (!bounded) {
        if (got == count) {
            learn(start + got);
        } else if (got > 0) {
            endAt(start + got);
        } else {
            // The rows end before that page; where exactly, the database counts.
            endAt(std::clamp(static_cast<int>(countRows()), a, start));
        }
    }
    return row;
}

void DataSet::shift(int at, int delta, Page page) const {
    for (Page& p : pages_)
        if (p.first >= at) p.first += delta;
    known_ += delta;
    if (current_ >= at - std::min(delta, 0))
        current_ += delta;
    else if (current_ >= at)
        current_ = at;  // its row is gone: the one after it
    // Held before the rows are announced: whoever hears of them may read them at once.
    hold(std::move(page));
    if (delta != 0) emit const_cast<DataSet*>(this)->rowsShifted(at, delta);
}

void DataSet::endAt(int rows) const {
    atEnd_ = true;
    if (rows < known_)
        shift(rows, rows - known_, Page());
    else
        learn(rows);
}

const DataSet::Page* DataSet::heldPage(int row, int& at) const {
    for (const Page& p : pages_)
        if (row >= p.first && row < p.first + p.rows) {
            at = row - p.first;
            return &p;
        }
    return nullptr;
}

const DataSet::Page* DataSet::pageOf(int row, int& at) const {
    if (row < 0 || !open_) return nullptr;
    auto find = [&](int r) -> const Page* {
        for (Page& p : pages_)
            if (r >= p.first && r < p.first + p.rows) {
                p.used = ++tick_;
                at = r - p.first;
                return &p;
            }
        return nullptr;
    };
    if (const Page* p = find(row)) return p;
    if (atEnd_ && row >= known_) return nullptr;
    int now = row;
    try {
        now = fill(row);
    } catch (const Error&) {
        // A page that cannot be read again shows empty; the next action reports the error.
        return nullptr;
    }
    return now < 0 ? nullptr : find(now);
}

int DataSet::heldRows() const {
    int n = 0;
    for (const Page& p : pages_) n += p.rows;
    return n;
}

void DataSet::learn(int rows) const {
    if (rows <= known_) return;
    const int first = known_;
    known_ = rows;
    emit const_cast<DataSet*>(this)->rowsFetched(first, rows - 1);
}

void DataSet::open() {
    close();
    titleOrder_.clear();
    named_.clear();
    order_.clear();
    keyed_ = -1;
    keyColumn_ = -1;
    wrapped_ = true;
    int got = 0;
    try {
        got = readRows(0, kPageRows);
    } catch (const DbError&) {
        // A statement that cannot be wrapped (a pragma, say) is read whole; a broken one
        // fails here with its own message.
        pages_.clear();
        fields_.clear();
        named_.clear();
        order_.clear();
        wrapped_ = false;
        got = readRows(0, -1);
    }
    open_ = true;
    known_ = got;
    atEnd_ = !wrapped_ || got < kPageRows;
    emit reset();
}

void DataSet::exec() {
    close();
    QSqlQuery q(QSqlDatabase::database());
    prepare(q, sql_);
    if (!q.exec()) raise(q);
    rowsAffected_ = q.numRowsAffected();
    lastInsertId_ = q.lastInsertId().toLongLong();
}

void DataSet::fetchMore(int count) {
    if (!canFetchMore()) return;
    hasRow(known_ + std::max(count, 1) - 1);
}

void DataSet::fetchAll() {
    if (!canFetchMore()) return;
    const int from = known_;
    const int got = readRows(from, -1);
    atEnd_ = true;
    learn(from + got);
}

int DataSet::recordCount() {
    if (!open_ || atEnd_) return known_;
    return static_cast<int>(countRows());
}

qint64 DataSet::countRows(qint64 atMost) const {
    if (!open_) return 0;
    if (atEnd_) return atMost < 0 ? known_ : std::min<qint64>(known_, atMost);
    if (atMost >= 0 && known_ >= atMost) return atMost;
    Stepper st(atMost < 0 ? QStringLiteral("select count(*) from (\n%1\n)").arg(bareSql(sql_))
                          : QStringLiteral("select count(*) from (select 1 from (\n%1\n) limit %2)")
                                .arg(bareSql(sql_))
                                .arg(atMost),
               params_);
    if (!st.next()) return 0;
    return sqlite3_column_int64(st.statement(), 0);
}

bool DataSet::isEmpty() {
    return !hasRow(0);
}

bool DataSet::hasRow(int row) {
    if (row < 0) return false;
    while (row >= known_ && canFetchMore()) {
        const int was = known_;
        fill(row);  // a row far below is read by itself, not through every page before it
        if (known_ <= was && !atEnd_) break;  // nothing came and no end: never loop
    }
    return row < known_;
}

void DataSet::scan(int from, const std::function<bool(int, const QVector<QVariant>&)>& fn) const {
    if (!open_) return;
    QVector<QVariant> row;
    walk(std::max(0, from), -1, [&](int r, const RawRow& raw) {
        row.resize(raw.columns());
        for (int i = 0; i < row.size(); ++i) row[i] = raw.value(i);
        return fn(r, row);
    });
}

void DataSet::scanRaw(int from, const std::function<bool(int, const RawRow&)>& fn) const {
    if (!open_) return;
    walk(std::max(0, from), -1, fn);
}

int RawRow::columns() const {
    return sqlite3_column_count(static_cast<sqlite3_stmt*>(stmt_));
}

RawRow::Kind RawRow::kind(int i) const {
    switch (sqlite3_column_type(static_cast<sqlite3_stmt*>(stmt_), i)) {
        case SQLITE_NULL:
            return Null;
        case SQLITE_INTEGER:
            return Integer;
        case SQLITE_FLOAT:
            return Real;
        case SQLITE_BLOB:
            return Blob;
        default:
            return Text;
    }
}

qint64 RawRow::integer(int i) const {
    return sqlite3_column_int64(static_cast<sqlite3_stmt*>(stmt_), i);
}

double RawRow::real(int i) const {
    return sqlite3_column_double(static_cast<sqlite3_stmt*>(stmt_), i);
}

QByteArrayView RawRow::utf8(int i) const {
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes(s, i) : 0);
}

QByteArrayView RawRow::utf16(int i) const {
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = static_cast<const char*>(sqlite3_column_text16(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes16(s, i) : 0);
}

QByteArrayView RawRow::blob(int i) const {
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes(s, i) : 0);
}

RawRow::Stored RawRow::stored(int i) const {
    // The statement's own value, read through the value functions: the column functions check
    // the statement and the connection's state on every call. A statement is used by the thread
    // of its connection alone, which is what makes reading its values directly safe.
    sqlite3_value* v = sqlite3_column_value(static_cast<sqlite3_stmt*>(stmt_), i);
    Stored out;
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            out.kind = Integer;
            out.integer = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            out.kind = Real;
            out.real = sqlite3_value_double(v);
            break;
        case SQLITE_BLOB: {
            out.kind = Blob;
            const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
            out.bytes = QByteArrayView(p, p ? sqlite3_value_bytes(v) : 0);
            break;
        }
        default: {
            out.kind = Text;
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            out.bytes = QByteArrayView(p, p ? sqlite3_value_bytes(v) : 0);
            break;
        }
    }
    return out;
}

namespace {

// Whether SQLite's own reading of these bytes as UTF-16 and Qt's reading of them as UTF-8 agree:
// well-formed UTF-8 without the two characters SQLite replaces (U+FFFE, U+FFFF) and without a
// byte-order mark in front, which Qt drops.
bool cleanUtf8(QByteArrayView s) {
    const auto* p = reinterpret_cast<const quint8*>(s.data());
    const qsizetype n = s.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
    for (qsizetype i = 0; i < n;) {
        const quint8 b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more;
        char32_t c;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + more >= n) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)) ||
            (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

QString textOf(QByteArrayView utf8) {
    return QString::fromUtf8(utf8);
}

QString textOf16(QByteArrayView utf16) {
    QString s(utf16.size() / 2, Qt::Uninitialized);
    std::memcpy(s.data(), utf16.data(), static_cast<size_t>(s.size()) * 2);
    return s;
}

constexpr quint8 kUtf16 = 100;

}  // namespace

bool RawRow::plainText(int i) const {
    return cleanUtf8(utf8(i));
}

QVariant RawRow::value(int i) const {
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    switch (kind(i)) {
        case Integer:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(s, i)));
        case Real:
            return QVariant(sqlite3_column_double(s, i));
        case Null:
            return QVariant(QMetaType::fromType<QString>());
        case Blob: {
            const QByteArrayView b = blob(i);
            return QVariant(QByteArray(b.data(), b.size()));
        }
        default: {
            const QByteArrayView t = utf8(i);
            return QVariant(cleanUtf8(t) ? textOf(t) : textOf16(utf16(i)));
        }
    }
}

void DataSet::Page::append(const RawRow& row) {
    if (rows == 0) width = row.columns();
    const qsizetype at = cells.size();
    cells.resize(at + width);
    Cell* cell = cells.data() + at;
    auto keep = [this](Cell& c, QByteArrayView b) {
        c.offset = bytes.size();
        c.size = static_cast<quint32>(b.size());
        bytes.append(b.data(), b.size());
    };
    for (int i = 0; i < width; ++i, ++cell) {
        const RawRow::Kind kind = row.kind(i);
        cell->kind = static_cast<quint8>(kind);
        switch (kind) {
            case RawRow::Integer:
                cell->integer = row.integer(i);
                break;
            case RawRow::Real:
                cell->real = row.real(i);
                break;
            case RawRow::Null:
                break;
            case RawRow::Blob:
                keep(*cell, row.blob(i));
                break;
            case RawRow::Text: {
                const QByteArrayView t = row.utf8(i);
                if (cleanUtf8(t)) {
                    keep(*cell, t);
                } else {
                    // Shown as SQLite reads it, kept also as stored (its size, then its bytes,
                    // then the UTF-16) for a page read on from it.
                    const QByteArray stored(t.data(), t.size());
                    const QByteArrayView utf16 = row.utf16(i);
                    const quint32 size = static_cast<quint32>(stored.size());
                    cell->kind = kUtf16;
                    cell->offset = bytes.size();
                    cell->size = static_cast<quint32>(utf16.size());
                    bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
                    bytes.append(stored);
                    bytes.append(utf16.data(), utf16.size());
                }
                break;
            }
        }
    }
    ++rows;
}

QVariant DataSet::Page::value(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= width) return {};
    const Cell& c = cells[row * width + column];
    const QByteArrayView b(bytes.constData() + (c.kind >= RawRow::Text ? c.offset : 0),
                           c.kind >= RawRow::Text ? c.size : 0);
    switch (c.kind) {
        case RawRow::Integer:
            return QVariant(static_cast<qlonglong>(c.integer));
        case RawRow::Real:
            return QVariant(c.real);
        case RawRow::Null:
            return QVariant(QMetaType::fromType<QString>());
        case RawRow::Blob:
            return QVariant(QByteArray(b.data(), b.size()));
        case RawRow::Text:
            return QVariant(textOf(b));
        default: {
            quint32 stored = 0;
            std::memcpy(&stored, b.data(), sizeof stored);
            return QVariant(textOf16(QByteArrayView(b.data() + sizeof stored + stored, c.size)));
        }
    }
}

QVariant DataSet::Page::stored(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= width) return {};
    const Cell& c = cells[row * width + column];
    if (c.kind == RawRow::Text)
        return QVariant::fromValue(StoredText{QByteArray(bytes.constData() + c.offset, c.size)});
    if (c.kind == kUtf16) {
        quint32 size = 0;
        std::memcpy(&size, bytes.constData() + c.offset, sizeof size);
        return QVariant::fromValue(
            StoredText{QByteArray(bytes.constData() + c.offset + sizeof size, size)});
    }
    return value(row, column);
}

bool DataSet::Page::isAscii(int row, int column) const {
    if (row < 0 || row >= rows || column < 0 || column >= width) return true;
    const Cell& c = cells[row * width + column];
    if (c.kind == RawRow::Text) {
        for (quint32 i = 0; i < c.size; ++i)
            if (static_cast<quint8>(bytes[c.offset + i]) >= 0x80) return false;
    } else if (c.kind == kUtf16) {
        return false;  // only text beyond plain UTF-8 is kept so
    }
    return true;
}

void DataSet::setCurrent(int row) {
    hasRow(row);
    // Reading the row's page may renumber the rows (another copy wrote between held pages):
    // the current row is the one asked for, under its new number.
    int at = 0;
    if (row > 0 && !heldPage(row, at)) {
        try {
            if (open_ && !(atEnd_ && row >= known_)) row = fill(row, row < current_ ? -1 : 1);
        } catch (const Error&) {
        }
    }
    current_ = std::max(0, row);
    emit currentChanged(current_);
}

bool DataSet::eof() {
    return !hasRow(current_);
}

int DataSet::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool DataSet::locate(const QString& field, const QVariant& value) {
    const int col = fieldIndex(field);
    if (col < 0 || !open_) return false;
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    auto same = [&](const QVariant& v) {
        return numeric ? (!v.isNull() && v.toLongLong() == value.toLongLong())
                       : v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
    };
    // The pages held from the first on answer without a statement.
    for (int r = 0;;) {
        int at = 0;
        const Page* page = heldPage(r, at);
        if (!page || at != 0) break;
        for (int k = 0; k < page->rows; ++k)
            if (same(page->value(k, col))) {
                setCurrent(r + k);
                return true;
            }
        r += page->rows;
        if (atEnd_ && r >= known_) return false;
    }
    // Otherwise one pass over the statement reading that field only.
    Stepper st(runSql(), params_);
    int found = -1;
    for (int r = 0; st.next(); ++r)
        if (same(st.value(col))) {
            found = r;
            break;
        }
    if (found < 0) return false;
    setCurrent(found);
    return true;
}

QVariant DataSet::value(const QString& field) const {
    return valueAt(current_, field);
}

QVariant DataSet::valueAt(int row, int column) const {
    if (column < 0 || column >= fields_.size()) return {};
    int at = 0;
    const Page* page = pageOf(row, at);
    return page ? page->value(at, column) : QVariant();
}

QVariant DataSet::valueAt(int row, const QString& field) const {
    const int col = fieldIndex(field);
    if (col < 0 && open_)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(name_, field));
    return valueAt(row, col);
}

QString DataSet::asString(const QString& field) const {
    return Fmt::showValue(value(field));
}

double DataSet::asFloat(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return 0;
        return Fmt::parseFloat(s);
    }
    return v.toDouble();
}

qint64 DataSet::asInteger(const QString& field) const {
    const QVariant v = value(field);
    if (v.isNull() || !v.isValid()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return 0;
        return Fmt::parseInt(s);
    }
    return v.toLongLong();
}

QByteArray DataSet::asBytes(const QString& field) const {
    return value(field).toByteArray();
}

void DataSet::sortRows(const QVector<QPair<int, bool>>& columnsAscending) {
    if (!open_) return;
    QVector<SortTerm> terms;
    for (const auto& [col, asc] : columnsAscending) {
        if (col < 0 || col >= fields_.size()) continue;
        // Chinese text sorts in pinyin order; a column of numbers, dates or codes keeps the
        // plain order, which the collation would only slow down.
        terms.push_back({col, chineseColumn(col) ? QStringLiteral("PINYIN") : QString(), !asc});
    }
    if (!wrapped_) return;  // a statement that cannot be wrapped keeps its order
    const QVector<SortTerm> previous = titleOrder_;
    titleOrder_ = terms;
    resolveOrder();
    pages_.clear();
    int got = 0;
    try {
        got = readRows(0, kPageRows);
    } catch (...) {
        titleOrder_ = previous;
        close();
        throw;
    }
    known_ = got;
    atEnd_ = got < kPageRows;
    current_ = 0;
    emit reset();
}

bool DataSet::chineseColumn(int column) const {
    // The rows held answer at once when they hold such text.
    for (const Page& p : pages_)
        for (int r = 0; r < p.rows; ++r)
            if (!p.isAscii(r, column)) return true;
    if (!wrapped_) return false;
    try {
        // A column declared for numbers holds no text to order.
        {
            Stepper st(QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql_)), params_);
            const char* declared = sqlite3_column_decltype(st.statement(), column);
            const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
            if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
                return false;
        }
        // Otherwise whatever the list holds in it, beyond the rows held: a text whose
        // characters are fewer than its bytes.
        const QString name = quotedName(fields_[column]);
        Stepper st(QStringLiteral("select 1 from (\n%1\n) where typeof(%2) = 'text' and "
                                  "length(%2) <> length(cast(%2 as blob)) limit 1")
                       .arg(bareSql(sql_), name),
                   params_);
        return st.next();
    } catch (const DbError&) {
        return true;  // the pinyin order is right for any text, only slower
    }
}

namespace {
void runControl(const char* sql) {
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QLatin1String(sql))) throw DbError(dbErrorText(q.lastError()));
}
}  // namespace

Transaction::Transaction() {
    // Counted only once begun: a unit that failed to begin must not make every later unit
    // think it is nested (and so run without one). Begun as a writer at once: a unit that
    // read first could not become a writer later while another copy writes, and would fail
    // at once instead of waiting.
    if (g_transactionDepth == 0) {
        runControl("begin immediate");
        owner_ = true;
        Msg::setWriting(true);
    }
    ++g_transactionDepth;
}

Transaction::~Transaction() {
    --g_transactionDepth;
    if (owner_ && !done_) {
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QStringLiteral("rollback"));
    }
    if (owner_) Msg::setWriting(false);
}

void Transaction::commit() {
    if (owner_ && !done_) runControl("commit");
    done_ = true;
    if (owner_) Msg::setWriting(false);
}

}  // namespace tarvo
