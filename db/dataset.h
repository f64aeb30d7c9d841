#pragma once
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace tarvo {

// A row as the database holds it, for readers that turn values into text themselves (the
// exports): no copy is made until a value is asked for.
class RawRow {
  public:
    enum Kind { Null, Integer, Real, Text, Blob };
    explicit RawRow(void* statement) : stmt_(statement) {}
    int columns() const;
    Kind kind(int i) const;
    qint64 integer(int i) const;
    double real(int i) const;
    QByteArrayView utf8(int i) const;   // valid until the next row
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
    void* stmt_;
};

// One query buffer over the database connection: set its text, bind named parameters, then
// open (select) or execute. An open select reads its rows in pages of short statements, each
// finished before it returns, so that no read stays open between two actions of the operator
// (another copy of the program can then write) and memory holds only a few pages however long
// the list. Row numbers stay those of the whole result; a page no longer held is read again
// when a row of it is asked for. An empty result reads as empty text and zero.
//
// A page next to a held one is read from the row beside it (the rows after, or before, that
// row's sort values and `iid`, bound as stored), so that every page costs the same however far
// down the list; this needs rows of one table with its `iid` and an order of result columns.
// Rows read between two held pages (or between a held page and either end of a list read to
// its end) are all the rows between their keys: when another copy of the program added or
// removed rows there meanwhile, the rows below are renumbered (rowsShifted), so that a walk
// either way shows every row nobody touched exactly once. Other statements, and a page far
// from every held one, are read by offset.
class DataSet : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPageRows = 256;
    // Pages kept at most; a result that fits is held whole, as small lists expect.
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

    void open();  // runs a select (its first page); throws DbError
    void exec();  // runs any other statement; throws DbError
    bool isOpen() const { return open_; }
    int rowsAffected() const { return rowsAffected_; }
    qint64 lastInsertId() const { return lastInsertId_; }

    // Rows. fetchedCount() is how many rows are known to exist so far (the grid shows these);
    // they need not all be held.
    int fetchedCount() const { return known_; }
    bool canFetchMore() const { return open_ && !atEnd_; }
    void fetchMore(int count = kPageRows);
    // Reads to the end in one statement; only the last pages stay held.
    void fetchAll();
    // The number of rows: known when the end was reached, otherwise counted by the database.
    int recordCount();
    // Counts the rows of the open statement in the database, without fetching them; with
    // `atMost`, no further than that.
    qint64 countRows(qint64 atMost = -1) const;
    bool isEmpty();
    bool hasRow(int row);  // reads the page of that row when needed
    int heldRows() const;  // rows held in memory now

    // Walks the rows from `from` to the end with one statement that is finished before this
    // returns, without holding them; `fn` gets the row number and its values and returns
    // false to stop. Throws DbError.
    void scan(int from, const std::function<bool(int, const QVector<QVariant>&)>& fn) const;
    // The same without making values of the row.
    void scanRaw(int from, const std::function<bool(int, const RawRow&)>& fn) const;

    // The current row, as the screens move through it.
    int current() const { return current_; }
    void setCurrent(int row);
    void first() { setCurrent(0); }
    void next() { setCurrent(current_ + 1); }
    bool eof();  // past the last row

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

    // Values of any row (read from the database when its page is not held).
    QVariant valueAt(int row, int column) const;
    QVariant valueAt(int row, const QString& field) const;

    // Orders the rows by the given fields (index, ascending) in the database and reads the
    // first page again; text compares in Chinese order. An empty list restores the
    // statement's own order. Kept until the statement is opened again.
    void sortRows(const QVector<QPair<int, bool>>& columnsAscending);
    // The statement as run: the text wrapped with the sort, when there is one.
    QString runSql() const;

    const QString& name() const { return name_; }

  signals:
    void reset();  // closed, reopened or re-sorted
    void rowsFetched(int first, int last);
    // Another copy of the program added (or removed) rows between two held pages: `delta`
    // rows are new from `at` on (when negative, the rows [at, at - delta) are gone), and the
    // rows after them are renumbered.
    void rowsShifted(int at, int delta);
    void currentChanged(int row);

  private:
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
        int first = 0;  // row number of its first row
        quint64 used = 0;
        int rows = 0;
        int width = 0;
        QVector<Cell> cells;  // row after row
        QByteArray bytes;
        void append(const RawRow& row);
        QVariant value(int row, int column) const;
        // The value as stored, to bind in a statement: text as its bytes.
        QVariant stored(int row, int column) const;
        bool isAscii(int row, int column) const;  // text of only ASCII characters, or no text
    };
    // One column of an order: its index among the fields, its collation, its direction.
    struct SortTerm {
        int column = 0;
        QString collation;
        bool desc = false;
    };
    using RowFn = std::function<bool(int, const RawRow&)>;
    void prepare(QSqlQuery& q, const QString& text) const;
    [[noreturn]] void raise(const QSqlQuery& q) const;
    // Reads `count` rows from `first` (-1 count: to the end) into held pages, joined to the
    // row before `first` when it is held; returns how many rows came.
    int readRows(int first, int count) const;
    // Reads the page that holds `row` (not held), joined by key to the held rows beside it where
    // it can; returns the number `row` has afterwards (rows may have been renumbered), -1 when
    // no row is left there. `towards` is the way a walk came to the row: -1 up, 1 down.
    int fill(int row, int towards = 0) const;
    // The rows strictly after the row `lower` (-1: from the first) and strictly before the row
    // `upper` (-1: to the last), both held, in the list's order (backward: last first), at most
    // `limit` (-1: all), each handed to `fn` until it returns false. False when a held row has
    // no key to read from.
    bool readKeyed(int lower, int upper, bool backward, int limit,
                   const std::function<bool(const RawRow&)>& fn) const;
    // Steps `count` rows from `from` (-1: to the end), handing each to `fn` until it returns
    // false.
    void walk(int from, int count, const RowFn& fn) const;
    void hold(Page page) const;
    // Renumbers the rows from `at` on by `delta` (see rowsShifted), holding `page` (numbered
    // anew) before it tells.
    void shift(int at, int delta, Page page) const;
    // The list ends after `rows` rows.
    void endAt(int rows) const;
    // The page of a row and the row's place in it (reading it when needed); null when none.
    const Page* pageOf(int row, int& at) const;
    const Page* heldPage(int row, int& at) const;  // without reading
    bool isHeld(int row) const {
        int at = 0;
        return heldPage(row, at) != nullptr;
    }
    void learn(int rows) const;  // rows now known to exist; announces them
    // Settles the order of the rows once the fields are known; true when the statement must
    // now name it itself.
    bool resolveOrder() const;
    bool keyed() const;  // pages may be read from a neighbouring row
    bool checkKey() const;
    QString orderText(const QVector<SortTerm>& terms, bool reversed) const;
    // The statements that give the rows after `row` in order (before it, in reverse order),
    // each with the values it binds added to `binds`.
    // `prefix` names the bound values.
    QStringList keySegments(int row, bool backward, QHash<QString, QVariant>& binds,
                            const QString& prefix) const;
    // Whether a title click on a column sorts it in Chinese order: a column of text that holds
    // text beyond ASCII anywhere in the list.
    bool chineseColumn(int column) const;

    QString name_;
    QString sql_;
    QHash<QString, QVariant> params_;
    bool wrapped_ = true;  // paged through a wrapping select; false for statements that refuse it
    QVector<SortTerm> titleOrder_;  // the title clicks' order; empty for the statement's own
    // The order the wrapping select names (empty: the statement's own), and the full order of
    // the rows up to the key when it is known.
    mutable QVector<SortTerm> named_, order_;
    mutable int keyColumn_ = -1;  // the field `iid`
    mutable int keyed_ = -1;      // -1 not yet checked
    mutable QStringList fields_;
    mutable QVector<Page> pages_;
    mutable quint64 tick_ = 0;
    mutable int known_ = 0;
    bool open_ = false;
    mutable bool atEnd_ = true;
    mutable int current_ = 0;
    int rowsAffected_ = 0;
    qint64 lastInsertId_ = 0;
};

// The text the operator sees for a database error: a wait for another copy of the program
// that ran out reads as the database being busy.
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
