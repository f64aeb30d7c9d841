#include "export/gridexport.h"

#include <fcntl.h>
#include <unistd.h>
#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "export/exportrows.h"
#include "export/xls.h"
#include "export/xlsxsheet.h"
#include "print/preview.h"
#include "print/report.h"
#include "widgets/grid.h"

namespace tarvo {

namespace {

// What the grid shows, read once: its visible columns in screen order and all its rows.
class GridTable {
  public:
    explicit GridTable(QTableView* grid) {
        if (!grid || !grid->model()) return;
        model_ = grid->model();
        while (model_->canFetchMore({})) model_->fetchMore({});
        dataModel_ = qobject_cast<DataSetModel*>(model_);
        const QHeaderView* header = grid->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (grid->isColumnHidden(logical)) continue;
            columns_ << logical;
            titles_ << model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            widths_ << std::max(grid->columnWidth(logical), 1);
            fields_ << (dataModel_ && dataModel_->dataSet() &&
                                logical < dataModel_->columns().size()
                            ? dataModel_->dataSet()->fieldIndex(
                                  dataModel_->columns()[logical].field)
                            : -1);
        }
        rows_ = model_->rowCount();
    }

    int rows() const { return rows_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    const QStringList& titles() const { return titles_; }
    int width(int c) const { return widths_[c]; }  // on screen, in pixels

    // The text of a cell as the grid shows it.
    QString text(int r, int c) const {
        const QVariant v = model_->index(r, columns_[c]).data(Qt::DisplayRole);
        return v.typeId() == QMetaType::QString ? v.toString() : Fmt::showValue(v);
    }
    // A number when the cell holds one, for the spreadsheet formats; invalid otherwise. The
    // program's grids show formatted text, so their numbers come from the query itself.
    QVariant number(int r, int c) const {
        const QVariant v = fields_[c] >= 0 ? dataModel_->dataSet()->valueAt(r, fields_[c])
                                           : model_->index(r, columns_[c]).data(Qt::EditRole);
        if (v.isNull()) return {};
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                return v;
            default:
                return {};
        }
    }
    Qt::Alignment alignment(int r, int c) const {
        const QVariant a = model_->index(r, columns_[c]).data(Qt::TextAlignmentRole);
        if (a.metaType() == QMetaType::fromType<Qt::Alignment>()) return a.value<Qt::Alignment>();
        return a.isValid() ? Qt::Alignment(a.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
    }

  private:
    QAbstractItemModel* model_ = nullptr;
    DataSetModel* dataModel_ = nullptr;
    QVector<int> columns_;
    QVector<int> fields_;  // the query's field of each column, -1 when not known
    QStringList titles_;
    QVector<int> widths_;
    int rows_ = 0;
};

// The hourglass while a file is written.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A spreadsheet row word ends at 65535, and row 0 holds the titles.
constexpr int kMaxSheetRecords = 65535;

QString cannotCreate(const QString& name, const QString& reason) {
    return cannotCreateFileText(name, reason);
}

// ---- What an export writes ------------------------------------------------------------------

// The text a grid shows for a stored value, made here once per cell without going through the
// view model. The same rules as the grid's own (DataSetModel::textOf), with a quicker path for
// the stored date-times every list carries.
QString storedText(const QVariant& v, int decimals) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            if (decimals >= 0) return QString::number(v.toDouble(), 'f', decimals);
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            if (decimals >= 0) return QString::number(v.toDouble(), 'f', decimals);
            return Fmt::showFloat(v.toDouble());
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(v.constData());
            if (decimals >= 0) {
                bool ok = false;
                const double d = s.toDouble(&ok);
                if (ok) return QString::number(d, 'f', decimals);
            }
            if (s.size() != 19) return s;
            // "yyyy-MM-dd hh:mm:ss" shows as the date, and its time as H:mm:ss unless midnight.
            const char16_t* c = reinterpret_cast<const char16_t*>(s.utf16());
            auto digits = [c](int at, int n) {
                int value = 0;
                for (int i = at; i < at + n; ++i) {
                    if (c[i] < u'0' || c[i] > u'9') return -1;
                    value = value * 10 + (c[i] - u'0');
                }
                return value;
            };
            const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
            const int h = digits(11, 2), mi = digits(14, 2), se = digits(17, 2);
            if (c[4] != u'-' || c[7] != u'-' || c[10] != u' ' || c[13] != u':' || c[16] != u':' ||
                y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
                return Fmt::showValue(v);  // not a stored date-time (or digits of other scripts)
            if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || se > 59) return s;
            if (h == 0 && mi == 0 && se == 0) return s.left(10);
            return h < 10 ? s.left(11) + s.mid(12) : s;
        }
        default:
            if (decimals >= 0) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (ok) return QString::number(d, 'f', decimals);
            }
            return Fmt::showValue(v);
    }
}

// Where a file's rows are made: a buffer written through a pointer, so that a row costs a few
// copies of its bytes and no checks of a shared array on every append.
class Line {
  public:
    char* room(qsizetype n) {
        if (static_cast<qsizetype>(buf_.size()) - size_ < n)
            buf_.resize(std::max<size_t>(buf_.size() * 2, static_cast<size_t>(size_ + n)));
        return buf_.data() + size_;
    }
    void used(qsizetype n) { size_ += n; }
    void add(QByteArrayView s) {
        std::memcpy(room(s.size()), s.data(), static_cast<size_t>(s.size()));
        size_ += s.size();
    }
    void add(char c) {
        *room(1) = c;
        ++size_;
    }
    const char* data() const { return buf_.data(); }
    qsizetype size() const { return size_; }
    QByteArrayView view() const { return QByteArrayView(buf_.data(), size_); }
    QByteArrayView sliced(qsizetype from) const { return view().sliced(from); }
    void truncate(qsizetype n) { size_ = std::min(size_, n); }
    void clear() { size_ = 0; }

  private:
    std::vector<char> buf_ = std::vector<char>(256);
    qsizetype size_ = 0;
};

// The same calls appending to a QByteArray.
class ArrayOut {
  public:
    explicit ArrayOut(QByteArray& b) : b_(b) {}
    char* room(qsizetype n) {
        at_ = b_.size();
        b_.resize(at_ + n);
        return b_.data() + at_;
    }
    void used(qsizetype n) { b_.resize(at_ + n); }
    void add(QByteArrayView s) { b_.append(s.data(), s.size()); }
    void add(char c) { b_.append(c); }

  private:
    QByteArray& b_;
    qsizetype at_ = 0;
};

// The same as UTF-8 straight from the database's own value: no copy into the program's types.
template <typename Out, typename Row>
void appendStoredTo(Out& out, const Row& raw, int i, int decimals) {
    switch (raw.kind(i)) {
        case RawRow::Null:
            return;
        case RawRow::Integer: {
            char* p = out.room(Fmt::kNumberRoom);
            if (decimals >= 0)
                out.used(Fmt::writeFixed(p, static_cast<double>(raw.integer(i)), decimals));
            else
                out.used(std::to_chars(p, p + Fmt::kNumberRoom, raw.integer(i)).ptr - p);
            return;
        }
        case RawRow::Real: {
            char* p = out.room(Fmt::kNumberRoom);
            out.used(decimals >= 0 ? Fmt::writeFixed(p, raw.real(i), decimals)
                                   : Fmt::writeFloat(p, raw.real(i)));
            return;
        }
        case RawRow::Text: {
            const QByteArrayView s = raw.utf8(i);
            if (decimals < 0 && s.size() == 19) {
                char* p = out.room(19);
                const int n = Fmt::writeStoredDateTime(p, s);
                out.used(std::max(n, 0));
                if (n >= 0) return;
            }
            if (decimals >= 0 || s.size() == 19) {
                out.add(storedText(raw.value(i), decimals).toUtf8());
                return;
            }
            out.add(s);
            return;
        }
        case RawRow::Blob:
            out.add(storedText(raw.value(i), decimals).toUtf8());
            return;
    }
}

void appendStored(QByteArray& out, const RawRow& raw, int i, int decimals) {
    ArrayOut to(out);
    appendStoredTo(to, raw, i, decimals);
}

// A text cell without a display format that is not a stored date-time shows as stored.
static bool showsAsStored(const RowBatch::Row* raw, int f, int decimals, QByteArrayView& s) {
    if (!raw || f < 0 || f >= raw->columns() || decimals >= 0 || raw->kind(f) != RawRow::Text)
        return false;
    s = raw->utf8(f);
    return s.size() != 19;  // the length of a stored date-time, shown otherwise
}

}  // namespace

void ForEachCopiedRow(const DataSet& ds, const QVector<bool>& copied,
                      const QVector<bool>& formatted, int limit,
                      const std::function<void(const RowBatch::Row&)>& fn) {
    constexpr size_t kWaiting = 4;
    auto fresh = [&] { return std::make_unique<RowBatch>(copied, formatted); };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<RowBatch>> full, spare;
    bool ended = false, stop = false;
    std::exception_ptr writeFailure, readFailure;
    bool written = false;
    auto write = [&] {
        for (;;) {
            std::unique_ptr<RowBatch> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full.empty() || ended || stop; });
                if (stop || full.empty()) return;
                batch = std::move(full.front());
                full.pop_front();
            }
            changed.notify_all();
            try {
                for (int r = 0; r < batch->rows(); ++r) fn(batch->row(r));
            } catch (...) {
                std::lock_guard lock(mutex);
                writeFailure = std::current_exception();
                stop = true;
                changed.notify_all();
                return;
            }
            batch->clear();
            {
                std::lock_guard lock(mutex);
                spare.push_back(std::move(batch));
            }
            changed.notify_all();
        }
    };
    // One writing thread kept for every export: what the writers keep per thread (the GBK
    // table of the xls files) is made once.
    static QThreadPool writers;
    if (writers.maxThreadCount() != 1) {
        writers.setMaxThreadCount(1);
        writers.setExpiryTimeout(-1);
    }
    writers.start([&] {
        write();
        std::lock_guard lock(mutex);
        written = true;
        changed.notify_all();
    });
    // Hands the batch over and takes an empty one; false once the writer has stopped.
    auto handOver = [&](std::unique_ptr<RowBatch>& batch) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return full.size() < kWaiting || stop; });
        if (stop) return false;
        full.push_back(std::move(batch));
        if (!spare.empty()) {
            batch = std::move(spare.front());
            spare.pop_front();
        } else {
            batch = fresh();
        }
        lock.unlock();
        changed.notify_all();
        return true;
    };
    auto batch = fresh();
    try {
        ds.scanRaw(0, [&](int r, const RawRow& raw) {
            batch->append(raw);
            if (batch->rows() == RowBatch::kRows && !handOver(batch)) return false;
            return r + 1 < limit;
        });
        if (batch->rows() > 0) handOver(batch);
    } catch (...) {
        readFailure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex);
        ended = true;
        if (readFailure) stop = true;
    }
    changed.notify_all();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return written; });
    }
    if (readFailure) std::rethrow_exception(readFailure);
    if (writeFailure) std::rethrow_exception(writeFailure);
}

QByteArrayView ShownText(const RowBatch::Row& row, int column, int decimals, QByteArray& scratch) {
    QByteArrayView s;
    if (showsAsStored(&row, column, decimals, s)) return s;
    if (column < 0 || column >= row.columns()) return {};
    // Made in the scratch's own room, which only grows: a cell costs no allocation.
    class ScratchOut {
      public:
        explicit ScratchOut(QByteArray& b) : b_(b) {}
        char* room(qsizetype n) {
            if (b_.size() < size_ + n) b_.resize(std::max(b_.size() * 2, size_ + n));
            return b_.data() + size_;
        }
        void used(qsizetype n) { size_ += n; }
        void add(QByteArrayView s) {
            if (s.isEmpty()) return;
            std::memcpy(room(s.size()), s.data(), static_cast<size_t>(s.size()));
            size_ += s.size();
        }
        void add(char c) {
            *room(1) = c;
            ++size_;
        }
        QByteArrayView view() const { return QByteArrayView(b_.constData(), size_); }

      private:
        QByteArray& b_;
        qsizetype size_ = 0;
    };
    ScratchOut to(scratch);
    appendStoredTo(to, row, column, decimals);
    return to.view();
}

namespace {

class ExportSource;

// One row on its way out.
class ExportRow {
  public:
    // The text as the grid shows it, as UTF-8, appended to `out`.
    void appendText(int c, QByteArray& out) const;
    void appendText(int c, Line& out) const;
    // The same as a view: of the stored text itself when it shows as stored, else of `scratch`
    // where it is made. Valid until the next row or the next use of `scratch`.
    QByteArrayView textOf(int c, QByteArray& scratch) const;
    QByteArrayView textOf(int c, Line& scratch) const;
    // A number when the cell holds one: Integer sets `i`, Real sets `d`.
    enum class Num { None, Integer, Real };
    Num numeric(int c, qint64& i, double& d) const;

  private:
    friend class ExportSource;
    const ExportSource* source_ = nullptr;
    const RowBatch::Row* raw_ = nullptr;  // the query's row, for the program's grids
    int row_ = 0;                         // the model's row, for any other
};

// The grid's visible columns in screen order under their titles, and its rows. The program's
// own grids give their rows straight from their query, in one pass of one statement that ends
// within the export (so memory does not grow with the list); any other model is read through
// the model.
class ExportSource {
  public:
    explicit ExportSource(QTableView* grid) {
        if (!grid || !grid->model()) return;
        auto* m = qobject_cast<DataSetModel*>(grid->model());
        if (m && m->dataSet() && m->dataSet()->isOpen()) {
            ds_ = m->dataSet();
            const QHeaderView* header = grid->horizontalHeader();
            for (int v = 0; v < header->count(); ++v) {
                const int logical = header->logicalIndex(v);
                if (grid->isColumnHidden(logical) || logical >= m->columns().size()) continue;
                const GridColumn& col = m->columns()[logical];
                titles_ << col.title;
                widths_ << std::max(grid->columnWidth(logical), 1);
                fields_ << ds_->fieldIndex(col.field);
                formats_ << col.format;
                const qsizetype dot = col.format.indexOf('.');
                decimals_ << (col.format.isEmpty() ? -1
                              : dot < 0            ? 0
                                                   : static_cast<int>(col.format.size() - dot - 1));
            }
            return;
        }
        table_.emplace(grid);
        titles_ = table_->titles();
        for (int c = 0; c < table_->columns(); ++c) {
            widths_ << table_->width(c);
            formats_ << QString();
        }
    }

    int columns() const { return static_cast<int>(titles_.size()); }
    const QStringList& titles() const { return titles_; }
    int width(int c) const { return widths_[c]; }
    // The display format of a column ("0.00"); empty when it shows values as they are.
    const QString& numberFormat(int c) const { return formats_[c]; }
    bool isEmpty() const {
        if (ds_) return !ds_->hasRow(0);
        return !table_ || table_->rows() == 0;
    }
    qint64 rows() const {
        if (ds_) return ds_->recordCount();
        return table_ ? table_->rows() : 0;
    }
    // Whether there are more than `n` rows, counted no further than one past it.
    bool moreRowsThan(qint64 n) const {
        if (ds_) return ds_->countRows(n + 1) > n;
        return rows() > n;
    }
    // Hands over the first `limit` rows in order.
    void forEach(int limit, const std::function<void(const ExportRow&)>& fn) const {
        ExportRow row;
        row.source_ = this;
        if (ds_) {
            if (limit > 0) forEachQueried(limit, fn);
            return;
        }
        if (!table_) return;
        for (int r = 0; r < std::min(limit, table_->rows()); ++r) {
            row.row_ = r;
            fn(row);
        }
    }

  private:
    friend class ExportRow;

    // The query's rows are read here and copied in batches; `fn` writes them out on another
    // thread meanwhile.
    void forEachQueried(int limit, const std::function<void(const ExportRow&)>& fn) const {
        // Only the columns written are copied.
        QVector<bool> copied, formatted;
        for (int c = 0; c < fields_.size(); ++c) {
            const int f = fields_[c];
            if (f < 0) continue;
            if (copied.size() <= f) {
                copied.resize(f + 1);
                formatted.resize(f + 1);
            }
            copied[f] = true;
            formatted[f] = formatted[f] || decimals_[c] >= 0;
        }
        ExportRow row;
        row.source_ = this;
        ForEachCopiedRow(*ds_, copied, formatted, limit, [&](const RowBatch::Row& view) {
            row.raw_ = &view;
            fn(row);
        });
    }

    DataSet* ds_ = nullptr;
    std::optional<GridTable> table_;
    QStringList titles_;
    QVector<int> widths_;
    QVector<int> fields_;
    QStringList formats_;
    QVector<int> decimals_;
};

void ExportRow::appendText(int c, QByteArray& out) const {
    if (raw_) {
        const int f = source_->fields_[c];
        if (f >= 0 && f < raw_->columns()) {
            ArrayOut to(out);
            appendStoredTo(to, *raw_, f, source_->decimals_[c]);
        }
        return;
    }
    out += source_->table_->text(row_, c).toUtf8();
}

void ExportRow::appendText(int c, Line& out) const {
    if (raw_) {
        const int f = source_->fields_[c];
        if (f >= 0 && f < raw_->columns()) appendStoredTo(out, *raw_, f, source_->decimals_[c]);
        return;
    }
    out.add(source_->table_->text(row_, c).toUtf8());
}

QByteArrayView ExportRow::textOf(int c, QByteArray& scratch) const {
    if (raw_) return ShownText(*raw_, source_->fields_[c], source_->decimals_[c], scratch);
    scratch.resize(0);
    appendText(c, scratch);
    return scratch;
}

QByteArrayView ExportRow::textOf(int c, Line& scratch) const {
    QByteArrayView s;
    if (raw_ && showsAsStored(raw_, source_->fields_[c], source_->decimals_[c], s)) return s;
    scratch.clear();
    appendText(c, scratch);
    return scratch.view();
}

ExportRow::Num ExportRow::numeric(int c, qint64& i, double& d) const {
    if (raw_) {
        const int f = source_->fields_[c];
        if (f < 0 || f >= raw_->columns()) return Num::None;
        switch (raw_->kind(f)) {
            case RawRow::Integer:
                i = raw_->integer(f);
                return Num::Integer;
            case RawRow::Real:
                d = raw_->real(f);
                return Num::Real;
            default:
                return Num::None;
        }
    }
    const QVariant n = source_->table_->number(row_, c);
    if (!n.isValid()) return Num::None;
    if (n.typeId() == QMetaType::Double || n.typeId() == QMetaType::Float) {
        d = n.toDouble();
        return Num::Real;
    }
    i = n.toLongLong();
    return Num::Integer;
}

// ---- The five file formats ------------------------------------------------------------------

enum class Format { Xls = 1, Txt, Csv, Htm, Rtf };

struct FormatEntry {
    const char* filter;  // the save dialog's line
    const char* extension;
};
const FormatEntry kFormats[] = {
    {"Excel 文档 (*.xls)", "xls"},
    {"Text files (*.txt)", "txt"},
    {"Comma separated values (*.csv)", "csv"},
    {"HTML file (*.htm)", "htm"},
    {"Word 文档 (*.rtf)", "rtf"},
};

QString fileFilter() {
    QStringList lines;
    for (const FormatEntry& f : kFormats) lines << QString::fromUtf8(f.filter);
    return lines.join(QLatin1String(";;"));
}

// The 1-based index of the chosen filter line; the first when the dialog named none.
int filterIndex(const QString& selected) {
    for (int i = 0; i < 5; ++i)
        if (selected == QString::fromUtf8(kFormats[i].filter)) return i + 1;
    return 1;
}

// Text files start with a byte-order mark, so that spreadsheets and editors on every desktop
// read them as UTF-8.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// The index of a display format among a BIFF2 file's FORMAT records: the built-in ones first,
// then those the columns add.
class XlsFormats {
  public:
    static const QStringList& builtIn() { return XlsBuiltInFormats(); }
    explicit XlsFormats(const ExportSource& t) {
        for (int c = 0; c < t.columns(); ++c)
            index_ << XlsFormatIndex(t.numberFormat(c), extra_, static_cast<int>(builtIn().size()));
    }
    // The FORMAT records and an XF record for each, which the cells name.
    void write(QIODevice* out) const {
        const int count = static_cast<int>(builtIn().size() + extra_.size());
        XlsWriteFormatCount(out, static_cast<quint16>(count));
        for (const QString& f : builtIn() + extra_) XlsWriteFormat(out, f.toLatin1());
        XlsWriteXFs(out, count);
    }
    int index(int c) const { return index_[c]; }

  private:
    QStringList extra_;
    QVector<int> index_;
};

// Returns how many texts had to be shortened to what a cell of the format holds.
int writeXls(const ExportSource& t, QIODevice& file) {
    XlsBuffer out(&file);
    // The worksheet records go through the writer onto our own file, which replaces the target
    // only when complete; the writer's own create and close do the same for a bare file name.
    XlsWriteBOF(&out, 5, 0x0010);
    XlsWriteCodePage(&out, 936);
    // Numbers keep the grid's display format ("0.00") and stay numbers.
    const XlsFormats formats(t);
    formats.write(&out);
    XlsSetFontFormat(0, 0);
    int shortened = 0;
    for (int c = 0; c < t.columns(); ++c)
        if (!XlsWriteLabel(&out, 0, c, t.titles()[c])) ++shortened;
    int r = 0;
    QByteArray text;
    t.forEach(kMaxSheetRecords, [&](const ExportRow& row) {
        for (int c = 0; c < t.columns(); ++c) {
            qint64 i = 0;
            double d = 0;
            const ExportRow::Num kind = row.numeric(c, i, d);
            if (kind != ExportRow::Num::None) {
                XlsSetFontFormat(0, formats.index(c));
                if (kind == ExportRow::Num::Real)
                    XlsWriteNumber(&out, r + 1, c, d);
                else if (formats.index(c) > 0)
                    XlsWriteNumber(&out, r + 1, c, static_cast<double>(i));
                else
                    XlsWriteInteger(&out, r + 1, c, i);
                XlsSetFontFormat(0, 0);
                continue;
            }
            if (const QByteArrayView shown = row.textOf(c, text);
                !shown.isEmpty() && !XlsWriteLabelUtf8(&out, r + 1, c, shown))
                ++shortened;
        }
        ++r;
    });
    XlsWriteEOF(&out);
    return shortened;
}

// A tab or line break inside a cell would start a new column or row.
void appendTxtField(QByteArray& line, QByteArrayView s) {
    const qsizetype start = line.size();
    line += s;
    for (qsizetype i = start; i < line.size(); ++i)
        if (line[i] == '\t' || line[i] == '\n' || line[i] == '\r') line[i] = ' ';
}

void appendCsvField(QByteArray& line, QByteArrayView s) {
    bool quote = false;
    for (char c : s)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    if (!quote) {
        line += s;
        return;
    }
    line += '"';
    for (char c : s) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// Bytes that need care in a format's cells, for a look at each byte of a cell.
class Marks {
  public:
    explicit Marks(const char* marks) {
        for (const char* m = marks; *m; ++m) on_[static_cast<quint8>(*m)] = true;
    }
    bool any(const char* p, qsizetype n) const {
        for (qsizetype i = 0; i < n; ++i)
            if (on_[static_cast<quint8>(p[i])]) return true;
        return false;
    }
    bool at(char c) const { return on_[static_cast<quint8>(c)]; }

  private:
    bool on_[256] = {};
};

// Rows are handed to the file in pieces of this size.
constexpr qsizetype kRowsPiece = 64 * 1024;

void flushRows(QIODevice& out, Line& rows, bool always = false) {
    if (rows.size() < kRowsPiece && !(always && rows.size() > 0)) return;
    out.write(rows.data(), rows.size());
    rows.clear();
}

void writeDelimited(const ExportSource& t, QIODevice& out, char separator,
                    void (*field)(QByteArray&, QByteArrayView), bool csv) {
    out.write(kBom);
    QByteArray titles;
    for (int c = 0; c < t.columns(); ++c) {
        if (c) titles += separator;
        field(titles, t.titles()[c].toUtf8());
    }
    titles += "\r\n";
    out.write(titles);
    // A comma, quote or line break makes a csv cell quoted; in a text file a tab or line break
    // would start a new column or row, and becomes a blank.
    static const Marks csvMarks(",\"\n\r"), txtMarks("\t\n\r");
    const Marks& marks = csv ? csvMarks : txtMarks;
    Line rows;
    QByteArray cell;
    t.forEach(std::numeric_limits<int>::max(), [&](const ExportRow& row) {
        for (int c = 0; c < t.columns(); ++c) {
            if (c) rows.add(separator);
            const qsizetype start = rows.size();
            row.appendText(c, rows);
            if (!marks.any(rows.data() + start, rows.size() - start)) continue;
            cell = rows.sliced(start).toByteArray();
            rows.truncate(start);
            if (csv) rows.add('"');
            for (char x : std::as_const(cell)) {
                if (!csv && marks.at(x)) x = ' ';
                if (csv && x == '"') rows.add('"');
                rows.add(x);
            }
            if (csv) rows.add('"');
        }
        rows.add(QByteArrayView("\r\n"));
        flushRows(out, rows);
    });
    flushRows(out, rows, true);
}

template <typename Out>
void appendHtmlCell(Out& html, const char* tag, QByteArrayView s) {
    html.add('<');
    html.add(QByteArrayView(tag));
    html.add('>');
    qsizetype run = 0;  // start of the characters that go as they are
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c != '<' && c != '>' && c != '&' && c != '"' && c != '\r' && c != '\n') continue;
        html.add(s.sliced(run, i - run));
        run = i + 1;
        switch (c) {
            case '<':
                html.add(QByteArrayView("&lt;"));
                break;
            case '>':
                html.add(QByteArrayView("&gt;"));
                break;
            case '&':
                html.add(QByteArrayView("&amp;"));
                break;
            case '"':
                html.add(QByteArrayView("&quot;"));
                break;
            case '\r':
                if (i + 1 < s.size() && s[i + 1] == '\n') run = ++i + 1;
                html.add(QByteArrayView("<br>"));
                break;
            default:
                html.add(QByteArrayView("<br>"));
        }
    }
    html.add(s.sliced(run));
    html.add(QByteArrayView("</"));
    html.add(QByteArrayView(tag));
    html.add('>');
}

void writeHtm(const ExportSource& t, QIODevice& out) {
    QByteArray head =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
    ArrayOut to(head);
    for (const QString& title : t.titles()) appendHtmlCell(to, "th", title.toUtf8());
    head += "</tr>\n";
    out.write(head);
    static const Marks marks("<>&\"\r\n");
    Line rows;
    QByteArray cell;
    t.forEach(std::numeric_limits<int>::max(), [&](const ExportRow& row) {
        rows.add(QByteArrayView("<tr>"));
        for (int c = 0; c < t.columns(); ++c) {
            // Most cells need no escaping: written in place, copied only when they do.
            rows.add(QByteArrayView("<td>"));
            const qsizetype start = rows.size();
            row.appendText(c, rows);
            if (!marks.any(rows.data() + start, rows.size() - start)) {
                rows.add(QByteArrayView("</td>"));
                continue;
            }
            cell = rows.sliced(start).toByteArray();
            rows.truncate(start - 4);
            appendHtmlCell(rows, "td", cell);
        }
        rows.add(QByteArrayView("</tr>\n"));
        flushRows(out, rows);
    });
    flushRows(out, rows, true);
    out.write("</table>\n</body>\n</html>\n");
}

// RTF is 7-bit: every other character goes as a \uN escape with '?' for old readers.
QByteArray rtfText(const QString& s) {
    QByteArray out;
    out.reserve(s.size() * 2);
    for (int i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') continue;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<qint16>(u));
            out += '?';
        }
    }
    return out;
}

// The same from UTF-8: characters beyond 16 bits go as their two UTF-16 halves, as above.
// Written through a pointer into room made beforehand: this runs for every character of a
// document, and appending byte by byte costs several times the escaping itself.
void appendRtf(Line& out, QByteArrayView s) {
    // The most a byte becomes: "\line " for a line break, "\u-12345?" for three bytes.
    char* const start = out.room(s.size() * 6);
    char* p = start;
    auto unit = [&p](char16_t u) {
        *p++ = '\\';
        *p++ = 'u';
        p = std::to_chars(p, p + 6, static_cast<qint16>(u)).ptr;
        *p++ = '?';
    };
    auto put = [&p](const char* text, int n) {
        std::memcpy(p, text, static_cast<size_t>(n));
        p += n;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (static_cast<quint8>(c) >= 0x80) {
            // One UTF-8 sequence: its UTF-16 units as \uN escapes.
            const auto lead = static_cast<quint8>(c);
            const int n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (n == 1 || i + n > s.size()) {
                // Not UTF-8 after all: the long way, from the start of this text.
                out.used(p - start);
                out.add(rtfText(QString::fromUtf8(s.sliced(i))));
                return;
            }
            char32_t cp = lead & (0xFF >> (n + 1));
            for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<quint8>(s[i + k]) & 0x3F);
            i += n - 1;
            if (cp > 0xFFFF) {
                unit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                unit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                unit(static_cast<char16_t>(cp));
            }
            continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
            *p++ = '\\';
            *p++ = c;
        } else if (c == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') continue;
            put("\\line ", 6);
        } else if (c == '\n') {
            put("\\line ", 6);
        } else if (c == '\t') {
            put("\\tab ", 5);
        } else if (static_cast<quint8>(c) >= 0x20) {
            *p++ = c;
        }
    }
    out.used(p - start);
}

void writeRtf(const ExportSource& t, QIODevice& out) {
    // Column widths follow the screen (15 twips a pixel), narrowed together to the text width
    // of an A4 page when the grid is wider.
    constexpr double kTwipsPerPixel = 15.0;
    constexpr double kTextWidth = 11906 - 2 * 1134;  // A4 less 2 cm margins
    double total = 0;
    for (int c = 0; c < t.columns(); ++c) total += t.width(c) * kTwipsPerPixel;
    const double scale = total > kTextWidth ? kTextWidth / total : 1.0;
    // Every row carries its definition, as RTF tables require. Neighbouring cells share their
    // borders, so a cell draws only its bottom and right one (and the first its left, the titles
    // their top): the definition is repeated on every row of a long list and is most of the file.
    auto definition = [&](bool top) {
        QByteArray d = "\\trowd\\trgaph60\\trleft-60";
        double edge = 0;
        for (int c = 0; c < t.columns(); ++c) {
            edge += t.width(c) * kTwipsPerPixel * scale;
            if (top) d += "\\clbrdrt\\brdrs";
            if (c == 0) d += "\\clbrdrl\\brdrs";
            d += "\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(qRound(edge));
        }
        return d;
    };
    const QByteArray cells = definition(false) + "\n\\pard\\intbl ";

    out.write(
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
        "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
        "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs20\n");
    // The titles repeat at the top of every page.
    QByteArray row = definition(true) + "\\trhdr\n\\pard\\intbl ";
    for (const QString& title : t.titles()) row += "{\\b " + rtfText(title) + "}\\cell ";
    row += "\\row\n";
    out.write(row);
    Line rows, scratch;
    t.forEach(std::numeric_limits<int>::max(), [&](const ExportRow& r) {
        rows.add(cells);
        for (int c = 0; c < t.columns(); ++c) {
            appendRtf(rows, r.textOf(c, scratch));
            rows.add(QByteArrayView("\\cell "));
        }
        rows.add(QByteArrayView("\\row\n"));
        flushRows(out, rows);
    });
    flushRows(out, rows, true);
    out.write("\\pard\n}\n");
}

// Writes the file whole or not at all: an existing file is replaced only once the new one is
// complete. Throws Error when it cannot be written. Returns how many cells had to be shortened.
int writeGridFile(const ExportSource& t, const QString& name, Format format) {
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) throw Error(cannotCreate(name, file.errorString()));
    BackgroundWriter out(file);
    int shortened = 0;
    switch (format) {
        case Format::Xls:
            shortened = writeXls(t, out);
            break;
        case Format::Txt:
            writeDelimited(t, out, '\t', appendTxtField, false);
            break;
        case Format::Csv:
            writeDelimited(t, out, ',', appendCsvField, true);
            break;
        case Format::Htm:
            writeHtm(t, out);
            break;
        case Format::Rtf:
            writeRtf(t, out);
            break;
    }
    if (QString reason; !out.finish(&reason)) {
        file.cancelWriting();
        throw Error(cannotCreate(name, reason));
    }
    if (!file.commit()) throw Error(cannotCreate(name, file.errorString()));
    return shortened;
}

// ---- The workbook -------------------------------------------------------------------------

// The grid's rows as one sheet under its titles. Returns the reason of a failure, empty on
// success; the file is replaced only once the new one is complete.
QString writeWorkbook(const ExportSource& t, const QString& name) {
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly)) return cannotCreate(name, out.errorString());
    // Rows go straight to the file: the workbook does not grow with the list. The writer keeps
    // at most 32767 characters of a cell.
    XlsxSheetWriter sheet(&out);
    const int columns = std::min(t.columns(), XlsxSheetWriter::kMaxColumns);
    // Numbers keep the grid's display format ("0.00") and stay numbers.
    QVector<int> styles(columns);
    for (int c = 0; c < columns; ++c) styles[c] = sheet.addNumberFormat(t.numberFormat(c));
    sheet.beginRow();
    for (int c = 0; c < columns; ++c) sheet.text(c, t.titles()[c].toUtf8());
    sheet.endRow();
    QByteArray s;  // one buffer for every text cell
    t.forEach(kMaxSheetRecords, [&](const ExportRow& cells) {
        sheet.beginRow();
        for (int c = 0; c < columns; ++c) {
            qint64 i = 0;
            double d = 0;
            switch (cells.numeric(c, i, d)) {
                case ExportRow::Num::Real:
                    sheet.number(c, d, styles[c]);
                    continue;
                case ExportRow::Num::Integer:
                    sheet.integer(c, i, styles[c]);
                    continue;
                case ExportRow::Num::None:
                    break;
            }
            sheet.text(c, cells.textOf(c, s));
        }
        sheet.endRow();
    });
    QString failed = sheet.finish();
    if (failed.isEmpty() && !out.commit()) failed = out.errorString();
    return failed.isEmpty() ? QString() : cannotCreate(name, failed);
}

// ---- Pages --------------------------------------------------------------------------------

// The printed list, in millimetres on paper and points.
constexpr double kListMargin = 10;
constexpr double kListPt = 9;     // the body text when the columns fit
constexpr double kListMinPt = 7;  // no smaller: below it cells wrap instead
constexpr double kListTitlePt = 12;
// Widths are measured at the body size and scaled to the size chosen; a little air keeps a
// scaled width from falling a hair short of the text.
constexpr double kWidthAir = 1.02;

// The footer row of the program's grid as it shows it, one text a visible column; empty when
// the grid has none.
QStringList footerTexts(QTableView* grid) {
    auto* g = qobject_cast<DBGridEh*>(grid);
    if (!g || !g->footerVisible()) return {};
    QStringList out;
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->isColumnHidden(logical)) out << g->footerText(logical);
    }
    return out;
}

// Column widths (mm, room inside included) that show every text whole at `pt` where the page
// allows; the body size chosen goes to `pt`. `natural` is each column's widest text, `piece`
// its widest piece that is never broken (a date with its time), both at the body size.
QVector<double> printedWidths(const QVector<double>& natural, const QVector<double>& piece,
                              double avail, double& pt) {
    const int n = int(natural.size());
    double text = 0;
    for (double w : natural) text += w;
    const double pads = 2 * kPrintPadX * n;
    double scale = 1;
    if (text + pads > avail) scale = std::max((avail - pads) / text, kListMinPt / kListPt);
    pt = kListPt * scale;
    QVector<double> widths;
    for (double w : natural) widths << w * scale + 2 * kPrintPadX;
    double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (sum <= avail) {
        // Fitted to the page width: the room left is shared in proportion.
        for (double& w : widths) w += (avail - sum) * w / sum;
        return widths;
    }
    // Still too wide at the smallest size: narrow columns keep their width, the widest share
    // what is left and wrap, none narrower than its widest unbroken piece while the page allows.
    QVector<double> least(n);
    double leastSum = 0;
    for (int c = 0; c < n; ++c) {
        least[c] = std::min(widths[c], piece[c] * scale + 2 * kPrintPadX);
        leastSum += least[c];
    }
    if (leastSum > avail)
        for (double& w : least) w *= avail / leastSum;
    // The common cap t at which the columns, each between its least width and its own, fill
    // the page.
    auto filled = [&](double t) {
        double total = 0;
        for (int c = 0; c < n; ++c) total += std::clamp(t, least[c], widths[c]);
        return total;
    };
    double lo = 0, hi = *std::max_element(widths.begin(), widths.end());
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (filled(mid) > avail ? hi : lo) = mid;
    }
    for (int c = 0; c < n; ++c) widths[c] = std::clamp(lo, least[c], widths[c]);
    return widths;
}

}  // namespace

void AppendShownText(QByteArray& out, const RawRow& row, int column, int decimals) {
    appendStored(out, row, column, decimals);
}

void ExportGridToFile(QTableView* grid) {
    runGuarded([&] {
        const ExportSource t(grid);
        if (t.isEmpty()) {
            Msg::info(QStringLiteral("没有可导出的数据"), QStringLiteral("提示"));
            return;
        }
        QString selected;
        QString name = Msg::saveFile(QString(), QString(), fileFilter(), &selected);
        QString folder;  // empty: the file manager opens its default folder
        if (!name.trimmed().isEmpty()) {
            const int index = filterIndex(selected);
            const QString ext = QString::fromLatin1(kFormats[index - 1].extension);
            if (name.right(3).toUpper() != ext.toUpper()) name += QLatin1Char('.') + ext;
            if (QFileInfo::exists(name) &&
                !Msg::confirm(QStringLiteral("文件名已存在，是否覆盖   "), QStringLiteral("提示"),
                              MsgEvent::Icon::Information))
                return;
            int shortened = 0;
            {
                WaitCursor wait;
                shortened = writeGridFile(t, name, static_cast<Format>(index));
            }
            // The file is written all the same, but must not pass for the whole list.
            if (shortened > 0)
                Msg::warning(XlsShortenedNotice(shortened), QStringLiteral("提示"));
            else
                Msg::info(QStringLiteral("导出成功  "), QStringLiteral("提示"));
            folder = QFileInfo(name).absolutePath();
        }
        Env::openUrl(QUrl::fromLocalFile(folder.isEmpty() ? QDir::homePath() : folder));
    });
}

bool ExportGridToExcel(QTableView* grid) {
    bool result = false;
    runGuarded([&] {
        const ExportSource t(grid);
        if (t.moreRowsThan(65536) &&
            !Msg::ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"),
                      QStringLiteral("询问")))
            return;
        QString name = Msg::saveFile(QString(), QString(), QStringLiteral("Excel文件(*.xlsx)"));
        if (name.isEmpty()) {
            result = true;
            return;
        }
        if (!name.endsWith(QLatin1String(".xlsx"))) name += QLatin1String(".xlsx");
        if (QFileInfo::exists(name) &&
            !Msg::ask(QStringLiteral("该文件已经存在，要覆盖吗？"), QStringLiteral("询问")))
            return;
        QString error;
        {
            WaitCursor wait;
            error = writeWorkbook(t, name);
        }
        if (!error.isEmpty()) {
            Msg::error(error);
            return;
        }
        Env::openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
        result = true;
    });
    return result;
}

PreparedReport PrepareGridPages(QTableView* grid, const QString& title, int lineType,
                                const QPageSize& paper, QPageLayout::Orientation orientation) {
    PreparedReport doc;
    doc.pageSize = paper;
    doc.orientation = orientation;
    const GridTable t(grid);
    const int columns = t.columns();
    if (columns == 0) return doc;

    QStringList footer = footerTexts(grid);
    const bool hasFooter = footer.size() == columns;
    QList<QStringList> cells;
    for (int r = 0; r < t.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c) row << t.text(r, c).simplified();
        cells << row;
    }

    // Each column as wide as its title or its longest value, whichever is wider.
    QVector<double> natural(columns, 0), piece(columns, 0);
    {
        auto see = [&](int c, const QString& s, bool isBold) {
            const double w = printTextWidth(s, kListPt, isBold) * kWidthAir;
            natural[c] = std::max(natural[c], w);
            // A piece is never wider than its text: most texts need not be broken up.
            if (w > piece[c])
                piece[c] = std::max(piece[c], printWidestPiece(s, kListPt, isBold) * kWidthAir);
        };
        for (int c = 0; c < columns; ++c) {
            see(c, t.titles()[c], true);
            if (hasFooter) see(c, footer[c], false);
        }
        for (const QStringList& row : cells)
            for (int c = 0; c < columns; ++c) see(c, row[c], false);
    }
    const QSizeF paperMm = doc.paperMm();
    const double avail = paperMm.width() - 2 * kListMargin;
    const double bottom = paperMm.height() - kListMargin;
    double pt = kListPt;
    const QVector<double> widths = printedWidths(natural, piece, avail, pt);
    const double headLine = printLineHeight(kListTitlePt, true);
    QVector<double> edges{kListMargin};
    for (double w : widths) edges << edges.last() + w;

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList titleLines = title.split(lineBreak);
    double y = 0, bodyTop = 0;
    auto text = [](const QRectF& r, const QString& s, double size, bool isBold, Qt::Alignment a,
                   bool frame) {
        ReportOp op;
        op.kind = ReportItem::Text;
        op.rect = r;
        op.text = s;
        op.fontSize = size;
        op.bold = isBold;
        op.align = a;
        op.frame = frame;
        return op;
    };
    auto line = [](double y0, double x0, double x1) {
        ReportOp op;
        op.kind = ReportItem::Line;
        op.line = QLineF(x0, y0, x1, y0);
        op.width = 0.3;
        return op;
    };
    // A row of framed cells, as tall as its tallest cell as the page sets it.
    struct Row {
        QList<ReportOp> ops;
        double height = 0;
    };
    const double oneLine = printLineHeight(pt, false) + 2 * kPrintPadY;
    auto rowOps = [&](const QStringList& texts, bool isBold, auto alignOf) {
        Row row;
        for (int c = 0; c < columns; ++c)
            row.ops << text(QRectF(edges[c], 0, widths[c], oneLine), texts[c], pt, isBold,
                            alignOf(c), true);
        row.height = growBand(row.ops, oneLine, false);
        return row;
    };
    auto place = [&](const Row& row) {
        for (ReportOp op : row.ops) {
            op.rect.moveTop(op.rect.top() + y);
            doc.pages.last().ops << op;
        }
        y += row.height;
    };
    const Row titleRow =
        rowOps(t.titles(), true, [](int) { return Qt::Alignment(Qt::AlignHCenter); });
    auto newPage = [&] {
        doc.pages << ReportPage{};
        y = kListMargin;
        for (const QString& l : titleLines) {
            if (!l.trimmed().isEmpty())
                doc.pages.last().ops << text(QRectF(kListMargin, y, avail, headLine), l,
                                             kListTitlePt, true, Qt::AlignHCenter, false);
            y += headLine;
        }
        for (int i = 0; i < std::min(lineType, 2); ++i) {
            y += 1;
            doc.pages.last().ops << line(y, kListMargin, kListMargin + avail);
        }
        y += 3;
        place(titleRow);
        bodyTop = y;
    };
    auto placeBody = [&](Row row) {
        // A row that does not fit starts a new page, unless the page holds no row yet; one
        // taller than a page starts where it is and continues on the next, each cell with the
        // lines it has left.
        if (y + row.height > bottom && y > bodyTop + 1e-6 &&
            (row.height <= bottom - bodyTop || bottom - y <= oneLine))
            newPage();
        while (y + row.height > bottom + 1e-6 && bottom - y > oneLine) {
            Row rest;
            auto [here, below] = splitBand(row.ops, row.height, bottom - y, &rest.height);
            if (rest.height >= row.height - 1e-6) break;  // no room for a single line here
            rest.ops = below;
            place({here, bottom - y});
            newPage();
            row = rest;
        }
        place(row);
    };

    newPage();
    for (int r = 0; r < cells.size(); ++r)
        placeBody(rowOps(cells[r], false,
                         [&](int c) { return t.alignment(r, c) & Qt::AlignHorizontal_Mask; }));
    // The totals follow the last row, as on screen: the first column left, sums right.
    if (hasFooter)
        placeBody(rowOps(footer, false, [](int c) {
            return Qt::Alignment(c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        }));
    return doc;
}

void PaintGridPages(QTableView* grid, QPagedPaintDevice* device, const QString& title,
                    int lineType) {
    const QPageLayout layout = device->pageLayout();
    const PreparedReport doc =
        PrepareGridPages(grid, title, lineType, layout.pageSize(), layout.orientation());
    if (!doc.pages.isEmpty()) paintPages(doc, device);
}

void PrintGridPreview(QTableView* grid, QWidget* owner, const QString& title, int lineType,
                      const QString& orientation) {
    if (!grid || !grid->model()) return;
    if (GridTable(grid).rows() == 0) return;
    const auto o =
        orientation == QLatin1String("s") ? QPageLayout::Portrait : QPageLayout::Landscape;
    ReportPreview preview(owner);
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r"));
    preview.setWindowTitle(title.split(lineBreak).value(0));
    preview.setDocument(PrepareGridPages(grid, title, lineType, QPageSize(QPageSize::A4), o));
    const QPointer<QTableView> shown(grid);
    preview.setRelayout([&preview, shown, title, lineType](const QPageLayout& l) {
        return shown ? PrepareGridPages(shown, title, lineType, l.pageSize(), l.orientation())
                     : preview.document();
    });
    execModal(&preview);
}

}  // namespace tarvo
