#include "core/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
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
    const bool wasOpen = open_ || !rows_.isEmpty();
    query_.reset();
    rows_.clear();
    fields_.clear();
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

void DataSet::prepare(QSqlQuery& q) {
    if (!q.prepare(sql_)) raise(q);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        q.bindValue(':' + it.key(), it.value());
}

void DataSet::raise(const QSqlQuery& q) const {
    QString text = q.lastError().databaseText();
    if (text.isEmpty()) text = q.lastError().text();
    throw DbError(text);
}

void DataSet::open() {
    close();
    query_ = std::make_unique<QSqlQuery>(QSqlDatabase::database());
    query_->setForwardOnly(true);
    prepare(*query_);
    if (!query_->exec()) {
        std::unique_ptr<QSqlQuery> failed = std::move(query_);
        raise(*failed);
    }
    const QSqlRecord rec = query_->record();
    for (int i = 0; i < rec.count(); ++i) fields_ << rec.fieldName(i);
    open_ = true;
    atEnd_ = false;
    fetchMore();
    emit reset();
}

void DataSet::exec() {
    close();
    QSqlQuery q(QSqlDatabase::database());
    prepare(q);
    if (!q.exec()) raise(q);
    rowsAffected_ = q.numRowsAffected();
    lastInsertId_ = q.lastInsertId().toLongLong();
}

void DataSet::fetchMore(int count) {
    if (!canFetchMore()) return;
    const int first = static_cast<int>(rows_.size());
    const int width = static_cast<int>(fields_.size());
    int got = 0;
    while (got < count && query_->next()) {
        QVector<QVariant> row(width);
        for (int i = 0; i < width; ++i) row[i] = query_->value(i);
        rows_.push_back(std::move(row));
        ++got;
    }
    if (got < count) {
        atEnd_ = true;
        query_->finish();
    }
    if (got > 0) emit rowsFetched(first, first + got - 1);
}

void DataSet::fetchAll() {
    while (canFetchMore()) fetchMore(4096);
}

int DataSet::recordCount() {
    fetchAll();
    return static_cast<int>(rows_.size());
}

qint64 DataSet::countRows() const {
    if (!open_) return 0;
    if (atEnd_) return rows_.size();
    QSqlQuery q(QSqlDatabase::database());
    if (!q.prepare(QStringLiteral("select count(*) from (%1)").arg(sql_))) raise(q);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        q.bindValue(':' + it.key(), it.value());
    if (!q.exec() || !q.next()) raise(q);
    return q.value(0).toLongLong();
}

bool DataSet::isEmpty() {
    return !hasRow(0);
}

bool DataSet::hasRow(int row) {
    if (row < 0) return false;
    while (row >= rows_.size() && canFetchMore())
        fetchMore(std::max(256, row - fetchedCount() + 1));
    return row < rows_.size();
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
    if (col < 0) return false;
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
    for (int r = 0; hasRow(r); ++r) {
        const QVariant& v = rows_[r][col];
        const bool same = numeric
                              ? (!v.isNull() && v.toLongLong() == value.toLongLong())
                              : v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
        if (same) {
            setCurrent(r);
            return true;
        }
    }
    return false;
}

QVariant DataSet::value(const QString& field) const {
    return valueAt(current_, field);
}

QVariant DataSet::valueAt(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size()) return {};
    return rows_[row][column];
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
    fetchAll();
    auto less = [&](const QVector<QVariant>& a, const QVector<QVariant>& b) {
        for (const auto& [col, asc] : columnsAscending) {
            const QPartialOrdering o = QVariant::compare(a[col], b[col]);
            if (o == QPartialOrdering::Equivalent || o == QPartialOrdering::Unordered) {
                // nulls first, then compare text for mixed types
                if (a[col].isNull() != b[col].isNull())
                    return asc ? a[col].isNull() : b[col].isNull();
                if (o == QPartialOrdering::Unordered) {
                    const int c = a[col].toString().compare(b[col].toString());
                    if (c != 0) return asc ? c < 0 : c > 0;
                }
                continue;
            }
            return asc ? o == QPartialOrdering::Less : o == QPartialOrdering::Greater;
        }
        return false;
    };
    std::stable_sort(rows_.begin(), rows_.end(), less);
    current_ = 0;
    emit reset();
}

Transaction::Transaction() {
    // Counted only once begun: a unit that failed to begin must not make every later unit
    // think it is nested (and so run without one).
    if (g_transactionDepth == 0) {
        if (!QSqlDatabase::database().transaction())
            throw DbError(QSqlDatabase::database().lastError().text());
        owner_ = true;
    }
    ++g_transactionDepth;
}

Transaction::~Transaction() {
    --g_transactionDepth;
    if (owner_ && !done_) QSqlDatabase::database().rollback();
}

void Transaction::commit() {
    if (owner_ && !done_) {
        if (!QSqlDatabase::database().commit())
            throw DbError(QSqlDatabase::database().lastError().text());
    }
    done_ = true;
}

}  // namespace tarvo
