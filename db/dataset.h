#pragma once
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace tarvo {

// A row as the database holds it, for readers that turn values into text themselves (the
// exports): no copy is made until a value is asked for. A row of a statement being stepped, or a
// row a data set holds.
class RawRow {
  public:
    enum Kind { Null, Integer, Real, Text, Blob };
    explicit RawRow(void* statement) : stmt_(statement) {}
    int columns() const;
    Kind kind(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QByteArrayView utf8(int i) const;   // of text and blobs; valid until the next row
    QByteArrayView utf16(int i) const;  // the text as UTF-16, valid until the next row
    QByteArrayView blob(int i) const;   // valid until the next row
    QVariant value(int i) const;        // as DataSet::valueAt gives it
    // Whether value() of this text is its UTF-8 bytes read as UTF-8 (else its UTF-16).
    bool plainText(int i) const;

    // A value as stored, taken in one call: its kind and, by kind, the number or the bytes (of
    // text as utf8() gives them). For readers that take every value of many rows (the exports):
    // the calls above each cost as much again as the value itself.
    struct Stored {
        Kind kind = Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView bytes;  // valid until the next row
    };
    Stored stored(int i) const;

  private:
    friend class DataSet;
    RawRow(const void* page, int row) : page_(page), row_(row) {}
    QByteArrayView heldBytes(int i) const;  // of a held text or blob, as stored
    void* stmt_ = nullptr;
    const void* page_ = nullptr;  // a page of a data set, when the row is held
    int row_ = 0;
    mutable QByteArray scratch_;  // the UTF-16 of a held text, made when asked for
};

// One query buffer over the database connection: set its text, bind named parameters, then
// open (select) or execute. No read stays open between two actions of the operator (another copy
// of the program can then write), and memory holds only a few pages however long the list.
//
// Opening runs the statement once, to its end, and keeps the key (`iid`) of every row in the
// order the statement gives them, with the values of the first page. Those keys are the list:
// its rows, their numbers and their order stay as that one statement gave them until it is
// opened again or sorted by a title click (which runs it once more, ordered). The values of a
// row are read by its key, a page of keys at a time, when the row is first shown; a row that
// another copy of the program deleted meanwhile (or changed so that the statement no longer
// gives it) shows empty and leaves the list once control returns to the event loop
// (rowsShifted); rows added meanwhile appear at the next opening. So every walk, jump, find and
// export sees each row nobody touched exactly once, in the statement's order.
//
// A statement whose rows have no key of their own (groups, unions, joins that repeat a row,
// statements that cannot be wrapped in a select) is held whole, as it was read.
class DataSet : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPageRows = 256;
    // Pages of keyed rows kept at most.
    static constexpr int kHeldPages = 32;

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

    // The rows of the list, all known once it is open.
    int recordCount() const { return rowCount(); }
    // With `atMost`, no more than that.
    qint64 countRows(qint64 atMost = -1) const;
    bool isEmpty() const { return rowCount() == 0; }
    bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
    int heldRows() const;  // rows whose values are in memory now
    // Whether the list is held whole (no key to read its rows by).
    bool heldWhole() const { return open_ && !keyed_; }

    // Walks the rows from `from` to the end in the list's order, each row with its values as
    // stored now (read by key), without keeping them; `fn` gets the row number and its values
    // and returns false to stop. Rows gone meanwhile are passed over. Throws DbError.
    void scan(int from, const std::function<bool(int, const QVector<QVariant>&)>& fn) const;
    // The same without making values of the row.
    void scanRaw(int from, const std::function<bool(int, const RawRow&)>& fn) const;

    // The current row, as the screens move through it.
    int current() const { return current_; }
    void setCurrent(int row);
    void first() { setCurrent(0); }
    void next() { setCurrent(current_ + 1); }
    bool eof() const { return !hasRow(current_); }

    // Moves to the first row whose field equals value (keys compared as numbers, text without
    // regard to case); false and unchanged when none. Searches the database, not memory.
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

    // Values of any row (read from the database when its page is not held); an invalid value
    // for a row that is gone.
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString& field) const;

    // Orders the rows by the given fields (index, ascending) in the database and takes the
    // list anew in that order; text compares in Chinese order. An empty list restores the
    // statement's own order. Kept until the statement is opened again.
    void sortRows(const QVector<QPair<int, bool>>& columnsAscending);
    // The statement as run: the text wrapped with the sort, when there is one.
    QString runSql() const;

    const QString& name() const { return name_; }

  signals:
    void reset();  // closed, reopened or re-sorted
    // The rows [at, at + count) are gone (another copy of the program deleted them); the rows
    // after them are renumbered.
    void rowsRemoved(int at, int count);
    void currentChanged(int row);

  private:
    friend class RawRow;
    // A page holds its rows as the database gave them, values made only when asked for: one
    // cell a value, texts and blobs side by side in one buffer.
    struct Cell {
        union {
            qint64 integer = 0;
            double real;
            qint64 offset;  // of a text or blob in the page's bytes
        };
        quint32 size = 0;  // in bytes
        quint8 kind = 0;   // RawRow::Kind, or kUtf16 for a text kept as UTF-16
    };
    struct Page {
        quint64 used = 0;
        int rows = 0;
        int width = 0;
        QVector<Cell> cells;  // row after row
        QByteArray bytes;
        QVector<qint64> keys;  // of a keyed page: the key of each row
        void append(const RawRow& row);
        QVariant value(int row, int column) const;
        bool isAscii(int row, int column) const;  // text of only ASCII characters, or no text
        const Cell& cell(int row, int column) const { return cells[row * width + column]; }
    };
    // One column of an order: its index among the fields, its collation, its direction.
    struct SortTerm {
        int column = 0;
        QString collation;
        bool desc = false;
    };

    void prepare(QSqlQuery& q, const QString& text) const;
    [[noreturn]] void raise(const QSqlQuery& q) const;
    int rowCount() const { return open_ ? static_cast<int>(keyed_ ? keys_.size() : rows_) : 0; }
    // Runs the statement (ordered by the title order when there is one) and takes the list.
    void load();
    bool namesUnique() const;  // no two fields of one name
    QString titleOrderText() const;
    // Whether rows can be read by their key: the key is a table's own row id (as the prepared
    // subquery tells), read by it.
    bool keyReadable(sqlite3_stmt* wrappedStatement) const;
    // The statement that reads the rows of the keys bound to it, in their order.
    QString keyedSql() const;
    // Reads the rows of the page of keys that holds `row` into the held pages; returns the
    // held page.
    const Page* readPage(int row) const;
    // The held page and place of a row, reading it when needed; null when none or gone.
    const Page* rowAt(int row, int& at) const;
    // Notes keys that no longer give a row; they leave the list at the next turn of the event
    // loop, when nobody is in the middle of reading it.
    void lose(const QVector<qint64>& keys) const;
    void queueDrop() const;
    void dropLost();
    bool chineseColumn(int column) const;

    QString name_;
    QString sql_;
    QHash<QString, QVariant> params_;
    bool wrappable_ = false;        // the statement reads as a subquery
    bool keyable_ = false;          // and its rows can be read by their key
    QVector<SortTerm> titleOrder_;  // the title clicks' order; empty for the statement's own
    QStringList fields_;
    bool open_ = false;
    bool keyed_ = false;
    int keyColumn_ = -1;  // the field `iid`
    QVector<qint64> keys_;
    int rows_ = 0;  // of a list held whole
    // Held whole: page n holds the rows from n * kPageRows. Keyed: the pages read last.
    mutable QVector<Page> pages_;
    mutable QHash<qint64, QPair<int, int>> where_;  // a key's held page and place in it
    mutable QSet<qint64> lost_;
    mutable bool dropQueued_ = false;
    mutable int scanning_ = 0;
    mutable quint64 tick_ = 0;
    int current_ = 0;
    int rowsAffected_ = 0;
    qint64 lastInsertId_ = 0;
};

// The text the operator sees for a database error: a wait for another copy of the program
// that ran out reads as the database being busy; a full disk, a read or write error and a
// read-only or damaged file say so in Chinese.
QString dbErrorText(const QSqlError& e);
// That text.
extern const char* const kDatabaseBusy;

// Runs statements as one unit: all of them or none. Nested scopes join the outer one. The unit
// takes the write lock when it begins, so that it waits (up to the connection's busy timeout)
// for another copy of the program that is writing, instead of failing half-way; when the wait
// runs out it throws DbError with kDatabaseBusy and nothing is written.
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
