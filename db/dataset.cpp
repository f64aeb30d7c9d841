#include "db/dataset.h"

#include <sqlite3.h>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>

#include "core/errors.h"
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
    orderBy_.clear();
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

bool isAsciiText(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return true;
    const QString s = v.toString();
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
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

QString DataSet::runSql() const {
    if (!wrapped_) return bareSql(sql_);
    QString s = QStringLiteral("select * from (\n%1\n)").arg(bareSql(sql_));
    if (!orderBy_.isEmpty()) s += QStringLiteral(" order by ") + orderBy_;
    return s;
}

QString DataSet::pageSql(int first, int count) const {
    if (!wrapped_) return bareSql(sql_);
    return runSql() + QStringLiteral(" limit %1 offset %2").arg(count).arg(first);
}

void DataSet::hold(Page page) const {
    page.used = ++tick_;
    for (Page& p : pages_)
        if (p.index == page.index) {
            p = std::move(page);
            return;
        }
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
    Stepper st(pageSql(first, count), params_);
    const int width = st.columns();
    if (fields_.isEmpty() && width > 0) {
        auto& names = const_cast<QStringList&>(fields_);
        for (int i = 0; i < width; ++i)
            names << QString::fromUtf8(sqlite3_column_name(st.statement(), i));
    }
    int index = 0;  // rows stepped; an unwrapped statement skips to `first` itself
    int got = 0;
    Page page;
    page.index = first / kPageRows;
    while ((count < 0 || got < count) && st.next()) {
        if (!wrapped_ && index++ < first) continue;
        QVector<QVariant> row(width);
        for (int i = 0; i < width; ++i) row[i] = st.value(i);
        page.rows.push_back(std::move(row));
        ++got;
        if (page.rows.size() == kPageRows) {
            const int nextIndex = page.index + 1;
            hold(std::move(page));
            page = Page();
            page.index = nextIndex;
        }
    }
    if (!page.rows.isEmpty() || got == 0) hold(std::move(page));
    return got;
}

const QVector<QVariant>* DataSet::rowAt(int row) const {
    if (row < 0 || !open_) return nullptr;
    const int index = row / kPageRows;
    auto find = [&]() -> const QVector<QVariant>* {
        for (Page& p : pages_)
            if (p.index == index) {
                p.used = ++tick_;
                const int k = row % kPageRows;
                return k < p.rows.size() ? &p.rows[k] : nullptr;
            }
        return nullptr;
    };
    for (const Page& p : pages_)
        if (p.index == index) return find();
    if (atEnd_ && row >= known_) return nullptr;
    try {
        readRows(index * kPageRows, kPageRows);
    } catch (const Error&) {
        // A page that cannot be read again shows empty; the next action reports the error.
        return nullptr;
    }
    return find();
}

int DataSet::heldRows() const {
    int n = 0;
    for (const Page& p : pages_) n += static_cast<int>(p.rows.size());
    return n;
}

void DataSet::learn(int rows) {
    if (rows <= known_) return;
    const int first = known_;
    known_ = rows;
    emit rowsFetched(first, rows - 1);
}

void DataSet::open() {
    close();
    orderBy_.clear();
    wrapped_ = true;
    int got = 0;
    try {
        got = readRows(0, kPageRows);
    } catch (const DbError&) {
        // A statement that cannot be wrapped (a pragma, say) is read whole; a broken one
        // fails here with its own message.
        pages_.clear();
        fields_.clear();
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

qint64 DataSet::countRows() const {
    if (!open_) return 0;
    if (atEnd_) return known_;
    Stepper st(QStringLiteral("select count(*) from (\n%1\n)").arg(bareSql(sql_)), params_);
    if (!st.next()) return 0;
    return sqlite3_column_int64(st.statement(), 0);
}

bool DataSet::isEmpty() {
    return !hasRow(0);
}

bool DataSet::hasRow(int row) {
    if (row < 0) return false;
    while (row >= known_ && canFetchMore()) {
        const int index = row / kPageRows;
        const Page* page = nullptr;
        for (const Page& p : pages_)
            if (p.index == index) page = &p;
        if (!page) {
            readRows(index * kPageRows, kPageRows);
            for (const Page& p : pages_)
                if (p.index == index) page = &p;
        }
        const int n = page ? static_cast<int>(page->rows.size()) : 0;
        if (n == 0) {
            // The rows end before that page; where exactly, the database counts.
            if (index * kPageRows > known_) {
                const qint64 total = countRows();
                atEnd_ = true;
                learn(static_cast<int>(total));
            }
            atEnd_ = true;
            break;
        }
        if (n < kPageRows) atEnd_ = true;
        learn(index * kPageRows + n);
    }
    return row < known_;
}

void DataSet::scan(int from, const std::function<bool(int, const QVector<QVariant>&)>& fn) const {
    if (!open_) return;
    from = std::max(0, from);
    Stepper st(wrapped_ ? runSql() + QStringLiteral(" limit -1 offset %1").arg(from) : runSql(),
               params_);
    const int width = st.columns();
    QVector<QVariant> row(width);
    for (int r = wrapped_ ? from : 0; st.next(); ++r) {
        if (r < from) continue;
        for (int i = 0; i < width; ++i) row[i] = st.value(i);
        if (!fn(r, row)) return;
    }
}

void DataSet::scanRaw(int from, const std::function<bool(int, const RawRow&)>& fn) const {
    if (!open_) return;
    from = std::max(0, from);
    Stepper st(wrapped_ ? runSql() + QStringLiteral(" limit -1 offset %1").arg(from) : runSql(),
               params_);
    const RawRow row(st.statement());
    for (int r = wrapped_ ? from : 0; st.next(); ++r) {
        if (r < from) continue;
        if (!fn(r, row)) return;
    }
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

QVariant RawRow::value(int i) const {
    auto* s = static_cast<sqlite3_stmt*>(stmt_);
    switch (kind(i)) {
        case Integer:
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(s, i)));
        case Real:
            return QVariant(sqlite3_column_double(s, i));
        case Null:
            return QVariant(QMetaType::fromType<QString>());
        case Blob:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)),
                                       sqlite3_column_bytes(s, i)));
        default: {
            const auto* p = static_cast<const QChar*>(sqlite3_column_text16(s, i));
            return QVariant(QString(p, sqlite3_column_bytes16(s, i) / 2));
        }
    }
}

void DataSet::setCurrent(int row) {
    hasRow(row);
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
    for (int index = 0;; ++index) {
        const Page* page = nullptr;
        for (const Page& p : pages_)
            if (p.index == index) page = &p;
        if (!page) break;
        for (int k = 0; k < page->rows.size(); ++k)
            if (same(page->rows[k][col])) {
                setCurrent(index * kPageRows + k);
                return true;
            }
        if (page->rows.size() < kPageRows) return false;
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
    const QVector<QVariant>* r = rowAt(row);
    return r && column < r->size() ? r->at(column) : QVariant();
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
    QStringList terms;
    for (const auto& [col, asc] : columnsAscending) {
        if (col < 0 || col >= fields_.size()) continue;
        // Chinese text sorts in pinyin order; a column of numbers, dates or codes keeps the
        // plain order, which the collation would only slow down.
        bool chinese = false;
        for (const Page& p : pages_) {
            for (const auto& row : p.rows)
                if (!isAsciiText(row[col])) {
                    chinese = true;
                    break;
                }
            if (chinese) break;
        }
        QString term = QString::number(col + 1);
        if (chinese) term += QStringLiteral(" collate PINYIN");
        if (!asc) term += QStringLiteral(" desc");
        terms << term;
    }
    if (!wrapped_) return;  // a statement that cannot be wrapped keeps its order
    const QString previous = orderBy_;
    orderBy_ = terms.join(QStringLiteral(", "));
    pages_.clear();
    int got = 0;
    try {
        got = readRows(0, kPageRows);
    } catch (...) {
        orderBy_ = previous;
        close();
        throw;
    }
    known_ = got;
    atEnd_ = got < kPageRows;
    current_ = 0;
    emit reset();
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
    }
    ++g_transactionDepth;
}

Transaction::~Transaction() {
    --g_transactionDepth;
    if (owner_ && !done_) {
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QStringLiteral("rollback"));
    }
}

void Transaction::commit() {
    if (owner_ && !done_) runControl("commit");
    done_ = true;
}

}  // namespace tarvo
