#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace tarvo {

// A writer of single-sheet Excel 2.x (BIFF2) worksheet files. A file is a sequence of records,
// each a type word and a body-length word followed by the body, all little-endian. Rows and
// columns count from 0.
//
// The writer never produces a record its fields cannot hold: a text longer than 255 bytes is cut
// on a character boundary (the label writers say so, for the operator to be told), an integer
// outside 0..65535 becomes a NUMBER record, and a cell beyond row or column 65535 is not written.
//
// Spreadsheet programs take a cell's number format from the XF record its attributes name, not
// from the format index beside it, and some drop cells that name no XF at all. The exporters
// therefore list one XF record per FORMAT record, in the same order (XlsWriteXFs), so that a
// cell's XF index is its format index.

// An open worksheet file. It replaces the file of its name only when closed without error, so a
// failed export never leaves half a file behind.
using XlsHandle = std::unique_ptr<QSaveFile>;

// Collects records in memory and hands them on in large pieces: a worksheet is written one
// small record at a time, which a file device takes slowly. Flushed when destroyed; flush()
// before anything else writes to the target.
class XlsBuffer : public QIODevice {
  public:
    explicit XlsBuffer(QIODevice* target);
    ~XlsBuffer() override;
    bool flush();
    // The writer's own records come here directly, past QIODevice's bookkeeping.
    void append(const char* data, qint64 len);
    // Room for `len` (at most 64 KiB) bytes written in place, taken by advance(): a record is
    // built where it goes instead of being copied there.
    char* room(qint64 len) {
        if (used_ + len > kBytes) flush();
        return buf_.get() + used_;
    }
    void advance(qint64 len) { used_ += len; }
    static constexpr qint64 kBytes = 1 << 16;

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

  private:
    QIODevice* target_;
    XlsBuffer* outer_;  // the buffer in use before this one
    std::unique_ptr<char[]> buf_;
    qint64 used_ = 0;
};

// Creates (or replaces) the file: BOF, the code page, the format count and the 21 built-in
// formats; resets the cell attributes. Returns null when the file cannot be created, with the
// reason in `error`.
XlsHandle XlsCreate(const QString& fileName, QString* error = nullptr);
// Writes EOF and puts the file in place; false when anything could not be written, with the
// reason in `error`. The handle is empty afterwards.
bool XlsClose(XlsHandle& handle, QString* error = nullptr);

// The three attribute bytes written into every cell; XlsCreate sets all to 0. The format also
// names the cell's XF record: the one of the same index.
void XlsSetProtection(bool hidden, bool locked);
void XlsSetFontFormat(int font, int format);
void XlsSetCellStyle(bool shaded, bool bottomBorder, bool topBorder, bool rightBorder,
                     bool leftBorder, int alignment);

// Cells. The device is an XlsHandle's file or any other open device.
void XlsWriteInteger(QIODevice* h, int row, int col, qint64 value);
void XlsWriteNumber(QIODevice* h, int row, int col, double value);
// Labels, as GBK bytes: false when the text was longer than a label holds and only its head,
// up to the last whole character within 255 bytes, was written.
bool XlsWriteLabel(QIODevice* h, int row, int col, const QString& text);
bool XlsWriteLabelUtf8(QIODevice* h, int row, int col, QByteArrayView utf8);
// What the operator is told after an export in which `cells` labels had to be shortened.
QString XlsShortenedNotice(int cells);

// Other records.
void XlsWriteBOF(QIODevice* h, quint16 version, quint16 kind);
void XlsWriteEOF(QIODevice* h);
void XlsWriteCodePage(QIODevice* h, quint16 codePage);
void XlsWriteFormatCount(QIODevice* h, quint16 count);
void XlsWriteFormat(QIODevice* h, const QByteArray& text);
// One XF record: the font and the format index of the cells that name it.
void XlsWriteXF(QIODevice* h, int font, int format);
// XF records 0 to count - 1, each holding the format of its own index; after the last FORMAT
// record and before the first cell.
void XlsWriteXFs(QIODevice* h, int count);

// The display formats every file lists first: General, 0, 0.00, #,##0, #,##0.00.
const QStringList& XlsBuiltInFormats();
// The index a cell names for a display format: a built-in one's own, else `firstExtra` plus its
// place in `extra` (added there when new); 0 (General) for no format, and past the indexes a
// cell can name (six bits, 63 being reserved).
int XlsFormatIndex(const QString& format, QStringList& extra, int firstExtra);

// Primitives.
void XlsWriteRecordHeader(QIODevice* h, quint16 type, quint16 length);
void XlsWriteWord(QIODevice* h, quint16 value);
void XlsWriteByte(QIODevice* h, quint8 value);
void XlsWriteDouble(QIODevice* h, double value);
void XlsWriteChars(QIODevice* h, const QByteArray& bytes);

}  // namespace tarvo
