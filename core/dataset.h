#pragma once
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace tarvo {

// One query buffer over the database connection: set its text, bind named parameters, then
// open (select) or execute. Rows of an open select are fetched from the database as they are
// needed and kept, so the first screen of a large list shows without reading the whole table.
// An empty result reads as empty text and zero.
class DataSet : public QObject {
    Q_OBJECT
  public:
    explicit DataSet(const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    void close();
    void clearSql();
    void addSql(const QString& text);
    void setSql(const QString& text);
    QString sql() const { return sql_; }

    // Binds by name (without the colon). Dates go as text made by Fmt::dbDate/dbDateTime;
    // QDate and QDateTime values are turned into that text here as well.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const { return params_.value(name); }
    const QHash<QString, QVariant>& params() const { return params_; }

    void open();  // runs a select; throws DbError
    void exec();  // runs any other statement; throws DbError
    bool isOpen() const { return open_; }
    int rowsAffected() const { return rowsAffected_; }
    qint64 lastInsertId() const { return lastInsertId_; }

    // Rows.
    int fetchedCount() const { return static_cast<int>(rows_.size()); }
    bool canFetchMore() const { return open_ && !atEnd_; }
    void fetchMore(int count = 256);
    void fetchAll();
    int recordCount();  // fetches all
    // Counts the rows of the open statement in the database, without fetching them.
    qint64 countRows() const;
    bool isEmpty();
    bool hasRow(int row);  // fetches up to row

    // The current row, as the screens move through it.
    int current() const { return current_; }
    void setCurrent(int row);
    void first() { setCurrent(0); }
    void next() { setCurrent(current_ + 1); }
    bool eof();  // past the last row

    // Moves to the first row whose field equals value (keys compared as numbers, text without
    // regard to case); false and unchanged when none.
    bool locate(const QString& field, const QVariant& value);

    const QStringList& fieldNames() const { return fields_; }
    int fieldIndex(const QString& field) const;  // -1 when absent; any letter case
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }

    // Values of the current row; empty text, 0 or null past the end.
    QVariant value(const QString& field) const;
    QString asString(const QString& field) const;  // as the screens show it
    double asFloat(const QString& field) const;
    qint64 asInteger(const QString& field) const;
    QByteArray asBytes(const QString& field) const;

    // Values of any fetched row.
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString& field) const;

    // Sorts the fetched rows (all are fetched first) by the given columns.
    void sortRows(const QVector<QPair<int, bool>>& columnsAscending);

    const QString& name() const { return name_; }

  signals:
    void reset();  // closed, reopened or re-sorted
    void rowsFetched(int first, int last);
    void currentChanged(int row);

  private:
    void prepare(QSqlQuery& q);
    [[noreturn]] void raise(const QSqlQuery& q) const;

    QString name_;
    QString sql_;
    QHash<QString, QVariant> params_;
    std::unique_ptr<QSqlQuery> query_;
    QStringList fields_;
    QVector<QVector<QVariant>> rows_;
    bool open_ = false;
    bool atEnd_ = true;
    int current_ = 0;
    int rowsAffected_ = 0;
    qint64 lastInsertId_ = 0;
};

// Runs statements as one unit: all of them or none. Nested scopes join the outer one.
class Transaction {
  public:
    Transaction();
    ~Transaction();  // rolls back unless committed
    void commit();

  private:
    bool owner_ = false;
    bool done_ = false;
};

}  // namespace tarvo
