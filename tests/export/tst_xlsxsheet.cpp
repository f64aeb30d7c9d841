/*
 * Checks the streaming xlsx writer by writing small and large workbooks and reading them back with
 * an outside reader, so the result does not depend on the writer's own code. Each test gives a
 * fill function to roundTrip, which writes through XlsxSheetWriter into a new file, calls finish()
 * and passes the path to read(); read() runs the Python script kReader and returns its JSON. Rows
 * go through beginRow, the cell calls and endRow, in that order, and finish() returns an empty
 * string on success or the device's error. Every test is skipped when python3 cannot be found.
 */
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <limits>

#include "export/xlsxsheet.h"

using namespace tarvo;

namespace {

// Reads a workbook with Python's own zip and XML readers: the entries' CRCs, the sheet names,
// the number formats, and every cell of the sheet (the first 5000 in full) as
// {"t": text, "space": xml:space} or {"v": value}, with "s" when styled.
const char kReader[] = R"(
import sys, zipfile, json, xml.etree.ElementTree as ET
M = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
out = {'bad': z.testzip(), 'names': z.namelist()}
wb = ET.fromstring(z.read('xl/workbook.xml'))
out['sheets'] = [s.get('name') for s in wb.iter(M + 'sheet')]
st = ET.fromstring(z.read('xl/styles.xml'))
out['numFmts'] = {f.get('numFmtId'): f.get('formatCode') for f in st.iter(M + 'numFmt')}
out['xfs'] = [x.get('numFmtId') for x in st.find(M + 'cellXfs')]
sh = ET.fromstring(z.read('xl/worksheets/sheet1.xml'))
def col(ref):
    n = 0
    for ch in ref:
        if not ch.isalpha(): break
        n = n * 26 + ord(ch) - 64
    return n
cells = {}; rows = 0; ordered = True; last = 0; total = 0.0; lastCell = None
for row in sh.iter(M + 'row'):
    r = int(row.get('r')); ordered = ordered and r > last; last = r; rows += 1; prev = 0
    for c in row:
        ref = c.get('r')
        ordered = ordered and ref[len(ref) - len(str(r)):] == str(r) and col(ref) > prev
        prev = col(ref)
        if c.get('t') == 'inlineStr':
            t = c.find(M + 'is').find(M + 't')
            cell = {'t': t.text or '', 'space': t.get('{http://www.w3.org/XML/1998/namespace}space', '')}
        else:
            v = c.find(M + 'v').text
            cell = {'v': v}
            total += float(v)
        if c.get('s'): cell['s'] = c.get('s')
        lastCell = [ref, cell]
        if len(cells) < 5000: cells[ref] = cell
out.update(rows=rows, lastRow=last, ordered=ordered, total=total, last=lastCell, cells=cells)
print(json.dumps(out))
)";

// A device that takes `room` bytes, then fails as a full disk does.
class FullDevice : public QIODevice {
  public:
    // The device opens itself as write-only, so the writer can use it at once.
    explicit FullDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write that would take the position past room_ fails whole with "Disk full"; any other
    // write counts as done, and its bytes are dropped.
    qint64 writeData(const char*, qint64 len) override {
        if (pos() + len > room_) {
            setErrorString(QStringLiteral("Disk full"));
            return -1;
        }
        return len;
    }

  private:
    qint64 room_;
};

// Standard column letters, counted independently of the writer.
QString letters(int col) {
    QString s;
    // Column letters as a base-26 count with no zero digit: 26 becomes "AA", 701 "ZZ", 702 "AAA"
    // and 16383 "XFD".
    for (++col; col > 0; col = (col - 1) / 26) s.prepend(QChar('A' + (col - 1) % 26));
    return s;
}

class XlsxSheetTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The count of files written; roundTrip adds one per workbook, and manyRows rebuilds the last
    // name from it.
    int files_ = 0;

    // Writes a workbook through `fill` and reads it back; an empty object when Python is
    // missing (the test is skipped then).
    QJsonObject roundTrip(const std::function<void(XlsxSheetWriter&)>& fill) {
        // Each call gets a new file, so each test case's workbook remains for read().
        const QString path = dir_.filePath(QStringLiteral("book%1.xlsx").arg(++files_));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) return {{"error", f.errorString()}};
            XlsxSheetWriter w(&f);
            fill(w);
            const QString failed = w.finish();
            if (!failed.isEmpty()) return {{"error", failed}};
        }
        return read(path);
    }

    QJsonObject read(const QString& path) {
        // Without python3 the result is an empty object; initTestCase has already skipped the
        // tests by then.
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) return {};
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
        // A large sheet can take Python a long time, hence the two-minute wait.
        p.waitForFinished(120000);
        const QByteArray json = p.readAllStandardOutput();
        if (p.exitCode() != 0 || json.isEmpty())
            return {{"error", QString::fromUtf8(p.readAllStandardError())}};
        return QJsonDocument::fromJson(json).object();
    }

  private slots:
    // Skipping here skips every test of the class at once.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is needed to read the workbooks back");
    }

    // Texts come back as written: escaped markup, controls as _xHHHH_, whitespace kept,
    // at most 32767 characters, broken UTF-8 repaired.
    void texts_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("preserve");
        const QByteArray longCut(40000, 'x');
        QTest::newRow("plain") << QByteArray("JY2403050010001") << "JY2403050010001" << false;
        QTest::newRow("markup") << QByteArray("a & b <c> \"d\" 'e'") << "a & b <c> \"d\" 'e'"
                                << false;
        // Controls below 0x20 other than tab, line feed and carriage return become _xHHHH_; 0x7F
        // is kept as it is.
        QTest::newRow("controls") << QByteArray(
                                         "a\x01"
                                         "b\x1f"
                                         "c\x7f")
                                  << "a_x0001_b_x001F_c\x7f" << false;
        // Python's XML reader does not undo _xHHHH_, so the expected texts show the escapes as
        // they stand; an underscore before an escape-like text is itself escaped as _x005F_.
        QTest::newRow("escape look-alike")
            << QByteArray("_x0041_ _x12_ _X1_ _xabcd_ _x12345_ _x_ _xg_ _x12")
            << "_x005F_x0041_ _x005F_x12_ _x005F_X1_ _x005F_xabcd_ _x12345_ _x_ _xg_ _x12" << false;
        QTest::newRow("tab, line feed, carriage return")
            << QByteArray("a\tb\nc\r\nd") << "a\tb\nc\r\nd" << false;
        // A text with whitespace at either end needs xml:space="preserve" to read back whole.
        QTest::newRow("leading space") << QByteArray(" a") << " a" << true;
        QTest::newRow("trailing line feed") << QByteArray("a\n") << "a\n" << true;
        QTest::newRow("spaces only") << QByteArray("   ") << "   " << true;
        QTest::newRow("inner space") << QByteArray("a b") << "a b" << false;
        QTest::newRow("Chinese") << QByteArray("粤A12345 第1车队")
                                 << QStringLiteral("粤A12345 第1车队") << false;
        QTest::newRow("outside the BMP") << QByteArray("油😀") << QStringLiteral("油😀") << false;
        QTest::newRow("noncharacter") << QByteArray(
                                             "a\xEF\xBF\xBE"
                                             "b")
                                      << "a_xFFFE_b" << false;
        QTest::newRow("invalid byte") << QByteArray(
                                             "a\xFF"
                                             "b")
                                      << QStringLiteral("a\uFFFDb") << false;
        // Broken UTF-8 comes back as QString::fromUtf8 decodes it, replacement characters
        // included.
        QTest::newRow("cut sequence at the end")
            << QByteArray("ab\xE4\xB8") << QString::fromUtf8("ab\xE4\xB8") << false;
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString::fromUtf8("\xC0\xAF")
                                  << false;
        QTest::newRow("surrogate")
            << QByteArray("a\xED\xA0\x80") << QString::fromUtf8("a\xED\xA0\x80") << false;
        QTest::newRow("40000 characters") << longCut << QString(32767, 'x') << false;
        QTest::newRow("40000 Chinese characters") << QStringLiteral("中").repeated(40000).toUtf8()
                                                  << QStringLiteral("中").repeated(32767) << false;
        // The cap counts UTF-16 units: 32766 letters leave one unit, too few for a surrogate pair,
        // so the pair and everything after it are dropped.
        QTest::newRow("pair at the limit")
            << QByteArray(32766, 'x') + "😀y" << QString(32766, 'x') << false;
        // Cut to 32767 characters, the text ends in a space, so the preserve mark is set for the
        // shortened text.
        QTest::newRow("space at the limit")
            << QByteArray(32766, 'x') + " yy" << QString(32766, 'x') + ' ' << true;
        // The replacement character counts as one unit of the 32767.
        QTest::newRow("invalid and long")
            << QByteArray("\xFF") + QByteArray(40000, 'x')
            << QStringLiteral("\uFFFD") + QString(32766, 'x') << false;
    }
    void texts() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QFETCH(bool, preserve);
        const QJsonObject book = roundTrip([&](XlsxSheetWriter& w) {
            w.beginRow();
            w.text(1, input);
            w.endRow();
        });
        QVERIFY2(!book.contains("error"), qPrintable(book["error"].toString()));
        const QJsonObject cell = book["cells"].toObject()["B1"].toObject();
        QCOMPARE(cell["t"].toString(), expected);
        // Every other case must carry no xml:space attribute at all.
        QCOMPARE(cell["space"].toString(), preserve ? QStringLiteral("preserve") : QString());
    }

    // Numbers as the shortest text that reads back the same; integers as integers; what is not
    // a finite number becomes a text.
    void numbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("v");     // the value written, empty for a text
        QTest::addColumn<QString>("text");  // the text written instead
        QTest::newRow("integer") << QVariant(qint64(42)) << "42"
                                 << "";
        QTest::newRow("negative integer") << QVariant(qint64(-120013)) << "-120013"
                                          << "";
        // The largest qint64 is written in full, with no rounding through double.
        QTest::newRow("largest integer")
            << QVariant(std::numeric_limits<qint64>::max()) << "9223372036854775807"
            << "";
        QTest::newRow("real") << QVariant(12.345) << "12.345"
                              << "";
        QTest::newRow("tenth") << QVariant(0.1) << "0.1"
                               << "";
        // Seventeen digits are needed here for the text to read back as the same double.
        QTest::newRow("third") << QVariant(1.0 / 3) << "0.3333333333333333"
                               << "";
        QTest::newRow("large") << QVariant(1e21) << "1e+21"
                               << "";
        QTest::newRow("tiny") << QVariant(5e-324) << "5e-324"
                              << "";
        QTest::newRow("whole real") << QVariant(120000.0) << "120000"
                                    << "";
        // Values with no finite text are written as inline texts instead of numbers.
        QTest::newRow("infinity") << QVariant(std::numeric_limits<double>::infinity()) << ""
                                  << "inf";
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity()) << ""
                                        << "-inf";
        QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << ""
                                      << "nan";
    }
    void numbers() {
        QFETCH(QVariant, value);
        QFETCH(QString, v);
        QFETCH(QString, text);
        const QJsonObject book = roundTrip([&](XlsxSheetWriter& w) {
            w.beginRow();
            if (value.typeId() == QMetaType::LongLong)
                w.integer(0, value.toLongLong());
            else
                w.number(0, value.toDouble());
            w.endRow();
        });
        QVERIFY2(!book.contains("error"), qPrintable(book["error"].toString()));
        const QJsonObject cell = book["cells"].toObject()["A1"].toObject();
        QCOMPARE(cell["v"].toString(), v);
        QCOMPARE(cell["t"].toString(), text);
        // Every written real must read back as exactly the value given.
        if (!v.isEmpty() && value.typeId() == QMetaType::Double)
            QCOMPARE(v.toDouble(), value.toDouble());
    }

    // Cell references over gaps, at the turns of the letters and at the last column; empty
    // texts, empty rows and cells out of place leave nothing.
    void references() {
        // Each pair of columns meets a turn of the letters (Z/AA, AZ/BA, ZZ/AAA), and 16383 is the
        // last column.
        const QList<int> jumps = {0, 25, 26, 51, 52, 701, 702, 16383};
        const QJsonObject book = roundTrip([&](XlsxSheetWriter& w) {
            w.beginRow();
            for (int c : jumps) w.text(c, "x");
            // Column 16384 lies beyond the last column and is not written.
            w.text(16384, "beyond the last column");
            // Column 3 comes after column 16383 in this row, out of order, and is not written.
            w.text(3, "before the previous cell");
            w.endRow();
            // A row with no cells writes no row element, but it is still counted, so the next row
            // is 3.
            w.beginRow();  // row 2: nothing
            w.endRow();
            w.beginRow();
            w.text(0, "");
            w.integer(2, 3);
            // A second cell in the same column is dropped, so C3 keeps 3.
            w.integer(2, 4);
            w.endRow();
            w.beginRow();
            for (int c = 0; c < 1000; ++c) w.integer(c, c);
            w.endRow();
        });
        QVERIFY2(!book.contains("error"), qPrintable(book["error"].toString()));
        QVERIFY(book["ordered"].toBool());
        // Three row elements, the last numbered 4, because row 2 is skipped.
        QCOMPARE(book["rows"].toInt(), 3);
        QCOMPARE(book["lastRow"].toInt(), 4);
        const QJsonObject cells = book["cells"].toObject();
        QStringList expected;
        for (int c : jumps) expected << letters(c) + '1';
        expected << "C3";
        for (int c = 0; c < 1000; ++c) expected << letters(c) + '4';
        QStringList keys = cells.keys();
        keys.sort();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(cells["C3"].toObject()["v"].toString(), "3");
        for (int c = 0; c < 1000; ++c)
            QCOMPARE(cells[letters(c) + '4'].toObject()["v"].toString(), QString::number(c));
        QCOMPARE(book["sheets"].toArray(), QJsonArray{"Sheet1"});
    }

    // Each format once in the styles, numbered from 164, and its index on the cells.
    void numberFormats() {
        const QString odd = QStringLiteral("#,##0.0 \"元\"&<>");
        const QJsonObject book = roundTrip([&](XlsxSheetWriter& w) {
            // Index 0 is the default style; new texts get 1 and 2, and a repeated text gets its
            // existing index.
            QCOMPARE(w.addNumberFormat(QString()), 0);
            QCOMPARE(w.addNumberFormat("0.00"), 1);
            QCOMPARE(w.addNumberFormat(odd), 2);
            QCOMPARE(w.addNumberFormat("0.00"), 1);
            w.beginRow();
            w.number(0, 12.345, 1);
            w.integer(1, 7, 2);
            w.number(2, 1.5, 0);
            w.endRow();
        });
        QVERIFY2(!book.contains("error"), qPrintable(book["error"].toString()));
        // Custom number format ids start at 164, in the order the texts were added.
        QCOMPARE(book["numFmts"].toObject(), (QJsonObject{{"164", "0.00"}, {"165", odd}}));
        QCOMPARE(book["xfs"].toArray(), (QJsonArray{"0", "164", "165"}));
        const QJsonObject cells = book["cells"].toObject();
        QCOMPARE(cells["A1"].toObject(), (QJsonObject{{"v", "12.345"}, {"s", "1"}}));
        QCOMPARE(cells["B1"].toObject(), (QJsonObject{{"v", "7"}, {"s", "2"}}));
        // A cell with style 0 carries no s attribute.
        QCOMPARE(cells["C1"].toObject(), (QJsonObject{{"v", "1.5"}}));
    }

    // A sheet of tens of megabytes goes through many compressed pieces: the entries' CRCs hold,
    // and every row arrives once and in order.
    void manyRows() {
        constexpr int kRows = 200000;
        double sum = 0;
        const QJsonObject book = roundTrip([&](XlsxSheetWriter& w) {
            for (int r = 0; r < kRows; ++r) {
                w.beginRow();
                w.integer(0, r);
                w.number(1, r + 0.5);
                w.text(2, QStringLiteral("粤A%1 第%2车队").arg(r).arg(r % 5).toUtf8());
                w.text(3, "加满,含\"税\" & more");
                w.endRow();
                // The sum of every numeric cell, which Python's total must match exactly.
                sum += r + r + 0.5;
            }
        });
        QVERIFY2(!book.contains("error"), qPrintable(book["error"].toString()));
        // testzip() returns None, that is JSON null, when every entry's CRC holds.
        QVERIFY2(book["bad"].isNull(), qPrintable(book["bad"].toString()));
        QCOMPARE(book["names"].toArray(),
                 (QJsonArray{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                             "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                             "xl/styles.xml"}));
        QVERIFY(book["ordered"].toBool());
        QCOMPARE(book["rows"].toInt(), kRows);
        QCOMPARE(book["lastRow"].toInt(), kRows);
        QCOMPARE(book["total"].toDouble(), sum);
        QCOMPARE(
            book["last"].toArray(),
            (QJsonArray{"D200000", QJsonObject{{"t", "加满,含\"税\" & more"}, {"space", ""}}}));

        // When unzip is present it tests the same archive; files_ still names the file roundTrip
        // just wrote.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) return;
        QProcess unzip;
        unzip.start(
            QStringLiteral("unzip"),
            {QStringLiteral("-tq"), dir_.filePath(QStringLiteral("book%1.xlsx").arg(files_))});
        QVERIFY(unzip.waitForFinished(60000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAll().constData());
    }

    // A write that fails anywhere, from the first header to the last byte of the directory,
    // is what finish() reports.
    void failingDevice_data() {
        QTest::addColumn<double>("share");  // of the complete file that fits
        QTest::newRow("nothing") << 0.0;
        QTest::newRow("within the headers") << 0.001;
        QTest::newRow("within the sheet") << 0.5;
        QTest::newRow("all but the last byte") << -1.0;
    }
    void failingDevice() {
        QFETCH(double, share);
        const auto fill = [](XlsxSheetWriter& w) {
            for (int r = 0; r < 30000; ++r) {
                w.beginRow();
                w.integer(0, r);
                w.text(1, "车队 text");
                w.endRow();
            }
        };
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        {
            XlsxSheetWriter w(&whole);
            fill(w);
            QCOMPARE(w.finish(), QString());
        }
        // The size of a complete file fixes how much the failing device lets through.
        const qint64 size = whole.size();
        // A share of -1 lets all but the last byte through; otherwise the share is a fraction of
        // the full size, so 0.001 stops within the first headers.
        FullDevice device(share < 0 ? size - 1 : qint64(size * share));
        XlsxSheetWriter w(&device);
        fill(w);
        QCOMPARE(w.finish(), QStringLiteral("Disk full"));
        // A second finish() reports the same error again.
        QCOMPARE(w.finish(), QStringLiteral("Disk full"));
    }

    // A device that is not open cannot be written to, and says so.
    void closedDevice() {
        QBuffer closed;
        XlsxSheetWriter w(&closed);
        w.beginRow();
        w.text(0, "a");
        w.endRow();
        // The device was never opened, so finish() must return an error text.
        QVERIFY(!w.finish().isEmpty());
    }
};

}  // namespace

QTEST_MAIN(XlsxSheetTest)
#include "tst_xlsxsheet.moc"
