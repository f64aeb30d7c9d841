#pragma once
// What the exporters share to write a data set's rows out: the rows copied out of the statement
// in batches, handed to a writing thread while the next ones are read, and the file written on
// a thread of its own. Only for the exporters in this folder.
#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "db/dataset.h"

namespace tarvo {

// Rows copied out of the statement in their stored form, so that another thread can write them
// out while the next ones are read. Only the columns the export writes are copied. A row of it
// answers as the statement's row would.
class RowBatch {
    struct Cell {
        union {
            qint64 integer = 0;
            double real;
            qint64 at;  // of a text's or blob's bytes
        };
        quint32 size = 0;
        quint8 kind = RawRow::Null;
        bool wide = false;  // SQLite's own UTF-16 reading kept after the bytes
    };

  public:
    static constexpr int kRows = 256;
    // `columns`: the statement's columns to copy; `formatted`: those shown with decimals.
    RowBatch(const QVector<bool>& columns, const QVector<bool>& formatted) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i]) copied_.push_back({i, formatted.value(i)});
    }

    void append(const RawRow& raw) {
        if (rows_ == 0) {
            const int width = raw.columns();
            if (width != width_) cells_.clear();
            width_ = width;
        }
        // The cells are kept from batch to batch: those of columns not copied stay null.
        const size_t at = static_cast<size_t>(rows_) * static_cast<size_t>(width_);
        if (cells_.size() < at + static_cast<size_t>(width_))
            cells_.resize(at + static_cast<size_t>(width_));
        Cell* const row = cells_.data() + at;
        for (const auto& [i, formatted] : copied_) {
            if (i >= width_) break;
            // Made here and stored whole.
            const RawRow::Stored v = raw.stored(i);
            Cell cell;
            cell.kind = static_cast<quint8>(v.kind);
            switch (v.kind) {
                case RawRow::Integer:
                    cell.integer = v.integer;
                    break;
                case RawRow::Real:
                    cell.real = v.real;
                    break;
                case RawRow::Blob:
                    keep(cell, v.bytes);
                    break;
                case RawRow::Text:
                    keep(cell, v.bytes);
                    // A text whose shown form is made from its value (a number with decimals,
                    // anything of a stored date-time's length) needs the value the program
                    // reads: for text that is not plain UTF-8, SQLite's own reading of it.
                    if ((v.bytes.size() == 19 || formatted) && !ascii(v.bytes) &&
                        !raw.plainText(i)) {
                        cell.wide = true;
                        const QByteArrayView w = raw.utf16(i);
                        Cell copy;
                        keep(copy, w);
                        wide_.push_back({static_cast<qsizetype>(row + i - cells_.data()), copy});
                    }
                    break;
                default:
                    break;
            }
            row[i] = cell;
        }
        ++rows_;
    }
    int rows() const { return rows_; }
    void clear() {
        rows_ = 0;
        wide_.clear();
        used_ = 0;
    }

    class Row {
      public:
        int columns() const { return b_->width_; }
        RawRow::Kind kind(int i) const { return static_cast<RawRow::Kind>(cell(i).kind); }
        qint64 integer(int i) const {
            const Cell& c = cell(i);
            return c.kind == RawRow::Integer ? c.integer
                   : c.kind == RawRow::Real  ? static_cast<qint64>(c.real)
                                             : 0;
        }
        double real(int i) const {
            const Cell& c = cell(i);
            return c.kind == RawRow::Real      ? c.real
                   : c.kind == RawRow::Integer ? static_cast<double>(c.integer)
                                               : 0;
        }
        QByteArrayView utf8(int i) const { return b_->bytesOf(cell(i)); }
        QVariant value(int i) const {
            const Cell& c = cell(i);
            switch (c.kind) {
                case RawRow::Integer:
                    return QVariant(static_cast<qlonglong>(c.integer));
                case RawRow::Real:
                    return QVariant(c.real);
                case RawRow::Blob:
                    return QVariant(utf8(i).toByteArray());
                case RawRow::Text:
                    break;
                default:
                    return QVariant(QMetaType::fromType<QString>());
            }
            if (!c.wide) return QVariant(QString::fromUtf8(utf8(i)));
            const qsizetype index = &c - b_->cells_.data();
            for (const auto& [cellIndex, copy] : b_->wide_)
                if (cellIndex == index) {
                    const QByteArrayView w = b_->bytesOf(copy);
                    QString s(w.size() / 2, Qt::Uninitialized);
                    std::memcpy(s.data(), w.data(), static_cast<size_t>(s.size()) * 2);
                    return QVariant(s);
                }
            return QVariant(QString::fromUtf8(utf8(i)));
        }

      private:
        friend class RowBatch;
        const RowBatch* b_ = nullptr;
        int row_ = 0;
        const Cell& cell(int i) const {
            return b_->cells_[static_cast<size_t>(row_ * b_->width_ + i)];
        }
    };
    Row row(int r) const {
        Row out;
        out.b_ = this;
        out.row_ = r;
        return out;
    }

  private:
    // ASCII reads the same to SQLite and to the program.
    static bool ascii(QByteArrayView t) {
        const char* p = t.data();
        const qsizetype n = t.size();
        quint64 high = 0;  // the top bits of every byte, eight at a time
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            high |= w;
        }
        for (; i < n; ++i) high |= static_cast<quint8>(p[i]);
        return (high & 0x8080808080808080ULL) == 0;
    }
    void keep(Cell& c, QByteArrayView b) {
        if (bytes_.size() - used_ < static_cast<size_t>(b.size()))
            bytes_.resize(std::max(bytes_.size() * 2, used_ + static_cast<size_t>(b.size())));
        if (!b.isEmpty())
            std::memcpy(bytes_.data() + used_, b.data(), static_cast<size_t>(b.size()));
        c.at = static_cast<qint64>(used_);
        c.size = static_cast<quint32>(b.size());
        used_ += static_cast<size_t>(b.size());
    }
    QByteArrayView bytesOf(const Cell& c) const {
        return QByteArrayView(bytes_.data() + c.at, c.size);
    }

    std::vector<std::pair<int, bool>> copied_;  // column, shown with decimals; in column order
    int rows_ = 0;
    int width_ = 0;
    std::vector<Cell> cells_;
    std::vector<char> bytes_ = std::vector<char>(64 * 1024);
    size_t used_ = 0;
    std::vector<std::pair<qsizetype, Cell>> wide_;
};

// Reads the first `limit` rows of the data set in one pass of one statement, copies the
// statement's columns marked in `copied` (`formatted`: those shown with decimals) in batches, and
// hands each row to `fn` on the exporters' writing thread, so that reading the next rows and
// writing the last ones overlap. A failure on either side stops both and is thrown here, once
// both have stopped.
void ForEachCopiedRow(const DataSet& ds, const QVector<bool>& copied,
                      const QVector<bool>& formatted, int limit,
                      const std::function<void(const RowBatch::Row&)>& fn);

// The text a grid column shows for a copied value, as UTF-8 (`decimals` as for AppendShownText):
// a view of the stored text itself when it shows as stored, else of `scratch` where it is made.
// Valid until the next batch or the next use of `scratch`.
QByteArrayView ShownText(const RowBatch::Row& row, int column, int decimals, QByteArray& scratch);

// Hands what the export writes to the disk on a thread of its own, in large pieces, so that
// making the next rows never waits for the file system; the disk starts on each piece at once,
// so little is left to wait for when the file is put in place. Memory stays at a few pieces.
class BackgroundWriter : public QIODevice {
  public:
    explicit BackgroundWriter(QSaveFile& file) : fd_(file.handle()) {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        piece_.reserve(kPiece);
        thread_ = std::thread([this] { run(); });
    }
    ~BackgroundWriter() override { finish(); }

    // Writes what is left and waits; false when anything could not be written, with the reason.
    bool finish(QString* error = nullptr) {
        if (thread_.joinable()) {
            handOver();
            {
                std::lock_guard lock(mutex_);
                done_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }
        if (errno_ != 0 && error) *error = QString::fromLocal8Bit(std::strerror(errno_));
        return errno_ == 0;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        piece_.append(data, len);
        if (piece_.size() >= kPiece) handOver();
        return len;
    }

  private:
    static constexpr qsizetype kPiece = 1 << 20;
    static constexpr size_t kWaiting = 4;

    void handOver() {
        if (piece_.isEmpty()) return;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < kWaiting; });
        waiting_.push_back(std::move(piece_));
        lock.unlock();
        changed_.notify_all();
        piece_ = QByteArray();
        piece_.reserve(kPiece);
    }

    void run() {
        // The pieces follow what was written to the file before.
        qint64 offset = std::max<qint64>(::lseek(fd_, 0, SEEK_CUR), 0);
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return done_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                piece = std::move(waiting_.front());
                waiting_.pop_front();
            }
            changed_.notify_all();
            if (errno_ != 0) continue;  // the first failure is what the operator is told
            const char* p = piece.constData();
            qsizetype left = piece.size();
            while (left > 0) {
                const ssize_t n = ::write(fd_, p, static_cast<size_t>(left));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    errno_ = n < 0 ? errno : ENOSPC;
                    break;
                }
                p += n;
                left -= n;
            }
            ::sync_file_range(fd_, offset, piece.size(), SYNC_FILE_RANGE_WRITE);
            offset += piece.size();
        }
    }

    int fd_;
    QByteArray piece_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> waiting_;
    bool done_ = false;
    std::atomic<int> errno_{0};
};

}  // namespace tarvo
