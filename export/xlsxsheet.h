#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

namespace tarvo {

// Writes a workbook (.xlsx) of one sheet, "Sheet1", whose rows stream into `out` as they come:
// memory stays bounded however many rows are written. The sheet's XML is deflated in chunks on
// worker threads. `out` must be open for writing and seekable (a QSaveFile, a QFile, a QBuffer);
// it must outlive the writer.
//
// Rows are numbered from 1 in the order of beginRow(); cells of a row go in ascending column
// order (0 is column A). A row without cells leaves no element; a cell that does not follow the
// previous one of its row, or lies beyond the sheet's 16384 columns or 1048576 rows, is dropped.
class XlsxSheetWriter {
  public:
    explicit XlsxSheetWriter(QIODevice* out);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    // The style index cells shown in the number format `code` ("0.00") carry; the same code
    // gives the same index, an empty code 0 (no format).
    int addNumberFormat(const QString& code);

    void beginRow();
    // A number; a value that is not finite ("inf", "nan") becomes a text.
    void number(int col, double v, int style = 0);
    void integer(int col, qint64 v, int style = 0);
    // A text as UTF-8; empty writes no cell. At most 32767 characters are kept; bytes that are
    // not UTF-8 are replaced.
    void text(int col, QByteArrayView utf8);
    void endRow();

    // Writes what is left of the file. Returns the reason of a failure, empty on success; once a
    // write failed, nothing more is written and that failure is what finish() reports.
    QString finish();

    static constexpr int kMaxChars = 32767;
    static constexpr int kMaxColumns = 16384;
    static constexpr int kMaxRows = 1048576;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tarvo
