#include "db/dataset.h"

#include <sqlite3.h>
#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <cstring>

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
    where_.clear();
    lost_.clear();
    keys_.clear();
    rows_ = 0;
    fields_.clear();
    titleOrder_.clear();
    keyed_ = false;
    keyColumn_ = -1;
    wrappable_ = false;
    keyable_ = false;
    open_ = false;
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

// The database's own words for the failures an operator can do something about (the disk, the
// file), in the operator's words; any other text as it is.
QString databaseReason(const QString& text) {
    static const struct {
        const char* english;
        const char* chinese;
    } known[] = {
        {"database or disk is full", "磁盘空间不足"},
        {"disk I/O error", "磁盘读写错误"},
        {"attempt to write a readonly database", "数据库文件只读，不能写入"},
        {"database disk image is malformed", "数据库文件已损坏"},
        {"unable to open database file", "无法打开数据库文件"},
    };
    for (const auto& k : known)
        if (text.startsWith(QLatin1String(k.english), Qt::CaseInsensitive))
            return QString::fromUtf8(k.chinese);
    return text;
}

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
        throw DbError(code == SQLITE_BUSY || code == SQLITE_LOCKED
                          ? QString::fromUtf8(kDatabaseBusy)
                          : databaseReason(QString::fromUtf8(sqlite3_errmsg(db_))));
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

// The statement as a subquery.
QString wrapped(const QString& sql) {
    return QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql));
}

QString quotedName(const QString& name) {
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// The name the keys of a page read are bound by, as one JSON array.
const QString kKeysParam = QStringLiteral("tarvo_keys");

// Keys as the JSON array a page read binds.
QString keyList(const QVector<qint64>& keys) {
    QByteArray list = "[";
    for (qint64 key : keys) {
        if (list.size() > 1) list += ',';
        list += QByteArray::number(key);
    }
    return QString::fromLatin1(list + ']');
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
    return databaseReason(text);
}

void DataSet::prepare(QSqlQuery& q, const QString& text) const {
    if (!q.prepare(text)) raise(q);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        q.bindValue(':' + it.key(), it.value());
}

void DataSet::raise(const QSqlQuery& q) const {
    throw DbError(dbErrorText(q.lastError()));
}

bool DataSet::namesUnique() const {
    for (int i = 0; i < fields_.size(); ++i)
        for (int j = i + 1; j < fields_.size(); ++j)
            if (fields_[i].compare(fields_[j], Qt::CaseInsensitive) == 0) return false;
    return true;
}

QString DataSet::titleOrderText() const {
    // Columns by name where the names tell them apart (a read of the keys alone names them),
    // else by place.
    const bool named = namesUnique();
    auto column = [&](int c) { return named ? quotedName(fields_[c]) : QString::number(c + 1); };
    QStringList terms;
    bool key = false;
    for (const SortTerm& t : titleOrder_) {
        QString term = column(t.column);
        if (!t.collation.isEmpty()) term += QStringLiteral(" collate ") + t.collation;
        if (t.desc) term += QStringLiteral(" desc");
        terms << term;
        key = key || t.column == keyColumn_;
    }
    // Rows that tie on every term come in the order of their key: the same order every time.
    if (keyColumn_ >= 0 && !key) terms << column(keyColumn_);
    return terms.join(QStringLiteral(", "));
}

QString DataSet::runSql() const {
    if (!wrappable_ || titleOrder_.isEmpty()) return bareSql(sql_);
    return wrapped(sql_) + QStringLiteral(" order by ") + titleOrderText();
}

QString DataSet::keyedSql() const {
    // The keys drive the read (a cross join keeps them the outer loop), so that each row is
    // looked up by its key whatever indexes the statement's own conditions could use; the rows
    // come in the order of the keys.
    return QStringLiteral(
               "select tarvo_row.* from json_each(:%1) as tarvo_key cross join (\n%2\n) "
               "as tarvo_row on tarvo_row.%3 = tarvo_key.value order by tarvo_key.key")
        .arg(kKeysParam, bareSql(sql_), quotedName(fields_[keyColumn_]));
}

bool DataSet::keyReadable(sqlite3_stmt* wrappedStatement) const {
    if (keyColumn_ < 0) return false;
    try {
        // The key is the row id of the table it comes from...
        const char* t = sqlite3_column_table_name(wrappedStatement, keyColumn_);
        const char* d = sqlite3_column_database_name(wrappedStatement, keyColumn_);
        const char* o = sqlite3_column_origin_name(wrappedStatement, keyColumn_);
        if (!t || !d || !o) return false;
        const char* type = nullptr;
        int primary = 0, autoinc = 0;
        if (sqlite3_table_column_metadata(handleOf(QSqlDatabase::database()), d, t, o, &type,
                                          nullptr, nullptr, &primary, &autoinc) != SQLITE_OK)
            return false;
        if (!primary || !type || qstricmp(type, "integer") != 0) return false;
        // ...and the database reads a page of rows by it, not by going through them all (as it
        // would when the statement has to be worked out whole first: groups, unions, limits).
        Stepper plan(QStringLiteral("explain query plan ") + keyedSql(), params_);
        bool byKey = false;
        while (plan.next()) {
            const QString step = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(plan.statement(), 3)));
            for (const char* whole : {"MATERIALIZE", "CO-ROUTINE", "AUTOMATIC", "COMPOUND"})
                if (step.contains(QLatin1String(whole))) return false;
            byKey = byKey || step.contains(QLatin1String("USING INTEGER PRIMARY KEY"));
        }
        return byKey;
    } catch (const DbError&) {
        return false;
    }
}

void DataSet::load() {
    pages_.clear();
    where_.clear();
    lost_.clear();
    keys_.clear();
    rows_ = 0;
    tick_ = 0;
    keyed_ = keyable_;
    auto unique = [this] {
        // A row of its own for every key: a join may give one key twice.
        QVector<qint64> sorted = keys_;
        std::sort(sorted.begin(), sorted.end());
        return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    };
    auto readWhole = [this] {
        keys_.clear();
        keyed_ = false;
        Stepper st(runSql(), params_);
        const RawRow row(st.statement());
        while (st.next()) {
            if (rows_ % kPageRows == 0) pages_ << Page();
            pages_.last().append(row);
            ++rows_;
        }
    };
    if (keyed_ && !titleOrder_.isEmpty() && namesUnique()) {
        // Sorted by a title click: only the keys go through the sort, and the rows are read by
        // key as they are shown.
        bool keys = true;
        {
            Stepper st(QStringLiteral("select %1 from (\n%2\n) order by %3")
                           .arg(quotedName(fields_[keyColumn_]), bareSql(sql_), titleOrderText()),
                       params_);
            while (keys && st.next()) {
                keys = sqlite3_column_type(st.statement(), 0) == SQLITE_INTEGER;
                keys_ << sqlite3_column_int64(st.statement(), 0);
            }
        }
        if (!keys || !unique()) readWhole();
        return;
    }
    if (keyed_) {
        // Every key, the values of the first page.
        Stepper st(runSql(), params_);
        const RawRow raw(st.statement());
        Page first;
        bool keys = true;
        while (st.next()) {
            if (raw.kind(keyColumn_) != RawRow::Integer) {
                keys = false;
                break;
            }
            const qint64 key = raw.integer(keyColumn_);
            if (keys_.size() < kPageRows) {
                first.append(raw);
                first.keys << key;
            }
            keys_ << key;
        }
        if (keys && unique()) {
            if (first.rows > 0) {
                first.used = ++tick_;
                for (int r = 0; r < first.rows; ++r) where_.insert(first.keys[r], {0, r});
                pages_ << std::move(first);
            }
            return;
        }
    }
    // Rows without a key of their own: the list is read again and held whole.
    readWhole();
}

void DataSet::open() {
    close();
    // The statement by itself first: a broken one fails here with its own message.
    {
        Stepper st(bareSql(sql_), params_);
        for (int i = 0; i < st.columns(); ++i)
            fields_ << QString::fromUtf8(sqlite3_column_name(st.statement(), i));
    }
    keyColumn_ = fieldIndex(QStringLiteral("iid"));
    try {
        Stepper st(wrapped(sql_), params_);
        wrappable_ = true;
        keyable_ = keyReadable(st.statement());
    } catch (const DbError&) {
        wrappable_ = keyable_ = false;  // a pragma, say: read as it is
    }
    try {
        load();
    } catch (...) {
        close();
        throw;
    }
    open_ = true;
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

qint64 DataSet::countRows(qint64 atMost) const {
    const qint64 n = rowCount();
    return atMost < 0 ? n : std::min(n, atMost);
}

int DataSet::heldRows() const {
    int n = 0;
    for (const Page& p : pages_) n += p.rows;
    return n;
}

const DataSet::Page* DataSet::readPage(int row) const {
    const int start = row - row % kPageRows;
    const int end = std::min<int>(start + kPageRows, static_cast<int>(keys_.size()));
    QVector<qint64> asked;
    for (int i = start; i < end; ++i)
        if (!lost_.contains(keys_[i])) asked << keys_[i];
    QHash<QString, QVariant> binds = params_;
    binds.insert(kKeysParam, keyList(asked));
    Page page;
    {
        Stepper st(keyedSql(), binds);
        const RawRow raw(st.statement());
        QSet<qint64> seen;
        while (st.next()) {
            if (raw.kind(keyColumn_) != RawRow::Integer) continue;
            const qint64 key = raw.integer(keyColumn_);
            // A row joined to rows added since may come more than once: the first one stands.
            if (seen.contains(key)) continue;
            seen.insert(key);
            page.append(raw);
            page.keys << key;
        }
        QVector<qint64> gone;
        for (qint64 key : asked)
            if (!seen.contains(key)) gone << key;
        lose(gone);
    }
    page.used = ++tick_;
    int slot = static_cast<int>(pages_.size());
    if (slot >= kHeldPages) {
        slot = static_cast<int>(
            std::min_element(pages_.begin(), pages_.end(),
                             [](const Page& a, const Page& b) { return a.used < b.used; }) -
            pages_.begin());
        for (qint64 key : pages_[slot].keys) {
            auto it = where_.find(key);
            if (it != where_.end() && it->first == slot) where_.erase(it);
        }
        pages_[slot] = std::move(page);
    } else {
        pages_ << std::move(page);
    }
    const Page& held = pages_[slot];
    for (int r = 0; r < held.rows; ++r) where_.insert(held.keys[r], {slot, r});
    return &held;
}

const DataSet::Page* DataSet::rowAt(int row, int& at) const {
    if (!hasRow(row)) return nullptr;
    if (!keyed_) {
        at = row % kPageRows;
        return &pages_[row / kPageRows];
    }
    const qint64 key = keys_[row];
    if (lost_.contains(key)) return nullptr;
    auto it = where_.constFind(key);
    if (it == where_.cend()) {
        try {
            readPage(row);
        } catch (const Error&) {
            // A page that cannot be read now shows empty; the next action reports the error.
            return nullptr;
        }
        it = where_.constFind(key);
        if (it == where_.cend()) return nullptr;  // gone
    }
    Page& page = pages_[it->first];
    page.used = ++tick_;
    at = it->second;
    return &page;
}

void DataSet::lose(const QVector<qint64>& keys) const {
    if (keys.isEmpty()) return;
    for (qint64 key : keys) lost_.insert(key);
    queueDrop();
}

void DataSet::queueDrop() const {
    if (dropQueued_) return;
    dropQueued_ = true;
    QTimer::singleShot(0, const_cast<DataSet*>(this), [this] {
        dropQueued_ = false;
        const_cast<DataSet*>(this)->dropLost();
    });
}

void DataSet::dropLost() {
    if (lost_.isEmpty() || !keyed_) return;
    if (scanning_ > 0) {
        queueDrop();  // being read through: later
        return;
    }
    const int wasCurrent = current_;
    // From the end, so that the numbers of the runs still to drop hold.
    for (int end = static_cast<int>(keys_.size()); end > 0;) {
        if (!lost_.contains(keys_[end - 1])) {
            --end;
            continue;
        }
        int start = end - 1;
        while (start > 0 && lost_.contains(keys_[start - 1])) --start;
        const int count = end - start;
        keys_.remove(start, count);
        if (current_ >= end)
            current_ -= count;
        else if (current_ >= start)
            current_ = start;  // its row is gone: the one after it
        emit rowsRemoved(start, count);
        end = start;
    }
    lost_.clear();
    if (current_ != wasCurrent) emit currentChanged(current_);
}

void DataSet::scan(int from, const std::function<bool(int, const QVector<QVariant>&)>& fn) const {
    QVector<QVariant> row;
    scanRaw(from, [&](int r, const RawRow& raw) {
        row.resize(raw.columns());
        for (int i = 0; i < row.size(); ++i) row[i] = raw.value(i);
        return fn(r, row);
    });
}

void DataSet::scanRaw(int from, const std::function<bool(int, const RawRow&)>& fn) const {
    if (!open_) return;
    // Lost rows are not dropped while the list is being read through.
    ++scanning_;
    const auto done = qScopeGuard([this] { --scanning_; });
    const int n = rowCount();
    if (!keyed_) {
        for (int r = std::max(0, from); r < n; ++r)
            if (!fn(r, RawRow(&pages_[r / kPageRows], r % kPageRows))) return;
        return;
    }
    // The rows of a run of keys at a time, as stored now, straight from the statement.
    constexpr int kRun = kPageRows * 8;
    QHash<QString, QVariant> binds = params_;
    for (int r = std::max(0, from); r < n;) {
        const int end = std::min(n, r + kRun);
        binds.insert(kKeysParam, keyList(keys_.mid(r, end - r)));
        QVector<qint64> gone;
        {
            Stepper st(keyedSql(), binds);
            const RawRow raw(st.statement());
            while (st.next()) {
                if (raw.kind(keyColumn_) != RawRow::Integer) continue;
                const qint64 key = raw.integer(keyColumn_);
                // The rows come in the order of the keys; a key without a row is gone, and a
                // row joined to rows added since may come twice (the first one stands).
                int at = r;
                while (at < end && keys_[at] != key) ++at;
                if (at == end) continue;
                for (; r < at; ++r) gone << keys_[r];
                if (!fn(r, raw)) {
                    // The row a walk stops on is read afresh when it is next shown.
                    where_.remove(key);
                    lose(gone);
                    return;
                }
                ++r;
            }
        }
        for (; r < end; ++r) gone << keys_[r];
        lose(gone);
    }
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

QByteArrayView RawRow::heldBytes(int i) const {
    const auto* page = static_cast<const DataSet::Page*>(page_);
    const DataSet::Cell& c = page->cell(row_, i);
    if (c.kind == kUtf16) {
        // Kept as stored (its size, then its bytes), then as UTF-16.
        quint32 stored = 0;
        std::memcpy(&stored, page->bytes.constData() + c.offset, sizeof stored);
        return QByteArrayView(page->bytes.constData() + c.offset + sizeof stored, stored);
    }
    if (c.kind != Text && c.kind != Blob) return {};
    return QByteArrayView(page->bytes.constData() + c.offset, c.size);
}

int RawRow::columns() const {
    if (page_) return static_cast<const DataSet::Page*>(page_)->width;
    return sqlite3_column_count(static_cast<sqlite3_stmt*>(stmt_));
}

RawRow::Kind RawRow::kind(int i) const {
    if (page_) {
        const quint8 k = static_cast<const DataSet::Page*>(page_)->cell(row_, i).kind;
        return k == kUtf16 ? Text : static_cast<Kind>(k);
    }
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
    if (page_) {
        const auto& c = static_cast<const DataSet::Page*>(page_)->cell(row_, i);
        return c.kind == Integer ? c.integer : c.kind == Real ? static_cast<qint64>(c.real) : 0;
    }
    return sqlite3_column_int64(static_cast<sqlite3_stmt*>(stmt_), i);
}

double RawRow::real(int i) const {
    if (page_) {
        const auto& c = static_cast<const DataSet::Page*>(page_)->cell(row_, i);
        return c.kind == Real ? c.real : c.kind == Integer ? static_cast<double>(c.integer) : 0;
    }
    return sqlite3_column_double(static_cast<sqlite3_stmt*>(stmt_), i);
}

QByteArrayView RawRow::utf8(int i) const {
    if (page_) return heldBytes(i);
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes(s, i) : 0);
}

QByteArrayView RawRow::utf16(int i) const {
    if (page_) {
        const auto* page = static_cast<const DataSet::Page*>(page_);
        const auto& c = page->cell(row_, i);
        if (c.kind == kUtf16) {
            quint32 stored = 0;
            std::memcpy(&stored, page->bytes.constData() + c.offset, sizeof stored);
            return QByteArrayView(page->bytes.constData() + c.offset + sizeof stored + stored,
                                  c.size);
        }
        const QString text = QString::fromUtf8(utf8(i));
        scratch_ = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return scratch_;
    }
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = static_cast<const char*>(sqlite3_column_text16(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes16(s, i) : 0);
}

QByteArrayView RawRow::blob(int i) const {
    if (page_) return heldBytes(i);
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
    return QByteArrayView(p, p ? sqlite3_column_bytes(s, i) : 0);
}

RawRow::Stored RawRow::stored(int i) const {
    if (page_) {
        Stored out;
        out.kind = kind(i);
        const auto& c = static_cast<const DataSet::Page*>(page_)->cell(row_, i);
        if (out.kind == Integer) out.integer = c.integer;
        if (out.kind == Real) out.real = c.real;
        if (out.kind == Text || out.kind == Blob) out.bytes = utf8(i);
        return out;
    }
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

bool RawRow::plainText(int i) const {
    if (page_) return static_cast<const DataSet::Page*>(page_)->cell(row_, i).kind != kUtf16;
    return cleanUtf8(utf8(i));
}

QVariant RawRow::value(int i) const {
    if (page_) return static_cast<const DataSet::Page*>(page_)->value(row_, i);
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
    current_ = std::max(0, row);
    emit currentChanged(current_);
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
    if (keyed_ && col == keyColumn_ && numeric) {
        const int at = static_cast<int>(keys_.indexOf(value.toLongLong()));
        if (at < 0 || lost_.contains(keys_[at])) return false;
        setCurrent(at);
        return true;
    }
    if (!keyed_) {
        for (int r = 0; r < rows_; ++r)
            if (same(pages_[r / kPageRows].value(r % kPageRows, col))) {
                setCurrent(r);
                return true;
            }
        return false;
    }
    // The keys of the rows that hold the value now, from one pass over the statement; the
    // first of them in the list's order.
    QSet<qint64> found;
    {
        Stepper st(bareSql(sql_), params_);
        while (st.next())
            if (sqlite3_column_type(st.statement(), keyColumn_) == SQLITE_INTEGER &&
                same(st.value(col)))
                found.insert(sqlite3_column_int64(st.statement(), keyColumn_));
    }
    for (int r = 0; r < keys_.size(); ++r)
        if (found.contains(keys_[r]) && !lost_.contains(keys_[r])) {
            setCurrent(r);
            return true;
        }
    return false;
}

QVariant DataSet::value(const QString& field) const {
    return valueAt(current_, field);
}

QVariant DataSet::valueAt(int row, int column) const {
    if (column < 0 || column >= fields_.size()) return {};
    int at = 0;
    const Page* page = rowAt(row, at);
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
    if (!open_ || !wrappable_) return;  // a statement that cannot be wrapped keeps its order
    QVector<SortTerm> terms;
    for (const auto& [col, asc] : columnsAscending) {
        if (col < 0 || col >= fields_.size()) continue;
        // Chinese text sorts in pinyin order; a column of numbers, dates or codes keeps the
        // plain order, which the collation would only slow down.
        terms.push_back({col, chineseColumn(col) ? QStringLiteral("PINYIN") : QString(), !asc});
    }
    titleOrder_ = terms;
    try {
        load();
    } catch (...) {
        close();
        throw;
    }
    current_ = 0;
    emit reset();
}

bool DataSet::chineseColumn(int column) const {
    // The rows held answer at once when they hold such text.
    for (const Page& p : pages_)
        for (int r = 0; r < p.rows; ++r)
            if (!p.isAscii(r, column)) return true;
    try {
        // A column declared for numbers holds no text to order.
        {
            Stepper st(wrapped(sql_), params_);
            const char* declared = sqlite3_column_decltype(st.statement(), column);
            const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
            if (type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL")) ||
                type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB")))
                return false;
        }
        // Otherwise whatever the list holds in it, as stored: any byte beyond ASCII, whether
        // the text is UTF-8 or kept in an older encoding.
        Stepper st(QStringLiteral("select %1 from (\n%2\n)")
                       .arg(quotedName(fields_[column]), bareSql(sql_)),
                   params_);
        while (st.next()) {
            if (sqlite3_column_type(st.statement(), 0) != SQLITE_TEXT) continue;
            const auto* p = sqlite3_column_text(st.statement(), 0);
            const int n = sqlite3_column_bytes(st.statement(), 0);
            for (int i = 0; i < n; ++i)
                if (p[i] >= 0x80) return true;
        }
        return false;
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
