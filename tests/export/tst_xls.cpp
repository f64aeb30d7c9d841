/*
 * Checks the binary spreadsheet export end to end, from the exact bytes of a one-cell file to what
 * the operator sees around it. Each test opens a query in a DataSet, shows its columns in a plain
 * QTableView (through Grid) or in the program's DBGridEh, answers the save dialog through the
 * Fixture's message queue and then reads the written file. Reading goes through records(), which
 * splits the file into type, length and body, and cells(), which turns the integer, number and
 * label records into short strings that the tests compare. A few tests call the record writers
 * directly on a QBuffer, and readBack and everyCharacterAsTheLibraryConvertsIt check the output
 * against FreeXL and iconv.
 */
#include <sqlite3.h>

#include <freexl.h>
#include <iconv.h>
#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <cstring>

#include "core/env.h"
#include "db/dataset.h"
#include "export/myclass.h"
#include "export/xls.h"
#include "support/files.h"
#include "support/fixture.h"
#include "widgets/grid.h"

using namespace tarvo;
using namespace tarvo::test;
using tarvo::test::Fixture;

namespace {

// One record as read from the file: its type word and the body its length word covers.
struct Record {
    quint16 type;
    QByteArray body;
};

// Little-endian 16-bit word at offset at; the bytes 0x2A 0x01 give 0x012A, that is 298. The caller
// must leave two bytes from at.
quint16 word(const QByteArray& b, int at) {
    return static_cast<quint16>(static_cast<quint8>(b[at]) | (static_cast<quint8>(b[at + 1]) << 8));
}

// Each record starts with a type word and a length word, and the body follows; "04 00 09 00" plus
// nine bytes is one label record, and the next one starts 13 bytes further on.
QList<Record> records(const QByteArray& bytes) {
    QList<Record> out;
    int at = 0;
    while (at + 4 <= bytes.size()) {
        const int len = word(bytes, at + 2);
        out.push_back({word(bytes, at), bytes.mid(at + 4, len)});
        at += 4 + len;
    }
    // Bytes left over after the last complete record become a record of type 0xFFFF, so that a cut
    // file fails the comparisons instead of passing quietly.
    if (at != bytes.size()) out.push_back({0xFFFF, "truncated"});
    return out;
}

// Cell records as "row,col kind value"; labels with bytes above 0x7F show them in hex. A cell
// whose XF is not the one of its format says "xf!".
QStringList cells(const QByteArray& bytes) {
    QStringList out;
    for (const Record& r : records(bytes)) {
        // Only types 2 (integer), 3 (number) and 4 (label) are cells; BOF, FORMAT, XF and EOF are
        // skipped.
        if (r.type < 2 || r.type > 4) continue;
        QString s = QStringLiteral("%1,%2 ").arg(word(r.body, 0)).arg(word(r.body, 2));
        // Body bytes 4 to 6 are the three attribute bytes; any of them nonzero shows as "attr!".
        if (r.body.mid(4, 3) != QByteArray(3, '\0')) s += QLatin1String("attr! ");
        // The low six bits of attribute bytes 4 and 5 must match; a cell whose two values differ
        // is marked "xf!".
        if ((quint8(r.body[4]) & 0x3F) != (quint8(r.body[5]) & 0x3F)) s += QLatin1String("xf! ");
        if (r.type == 2) {
            if (r.body.size() != 9) s += QLatin1String("size! ");
            // An integer body is row, column, three attribute bytes and one word, nine bytes in
            // all, so only 0 to 65535 fit.
            s += QStringLiteral("I %1").arg(word(r.body, 7));
        } else if (r.type == 3) {
            double v = 0;
            if (r.body.size() != 15) s += QLatin1String("size! ");
            // The eight bytes from offset 7 are copied into the double as they lie, so the file's
            // byte order must match the host's.
            std::memcpy(&v, r.body.constData() + 7, 8);
            s += QStringLiteral("N %1").arg(v);
        } else {
            // Byte 7 holds the label's length in bytes; the text follows from offset 8, so the
            // body size must be 8 plus that length.
            const int n = static_cast<quint8>(r.body[7]);
            if (r.body.size() != 8 + n) s += QLatin1String("size! ");
            const QByteArray text = r.body.mid(8);
            bool ascii = true;
            for (char c : text) ascii = ascii && static_cast<quint8>(c) < 0x80;
            s += ascii ? QStringLiteral("L ") + QString::fromLatin1(text)
                       : QStringLiteral("L #") + QString::fromLatin1(text.toHex());
        }
        out << s;
    }
    return out;
}

// A grid whose columns carry the given titles; the exporter reads the rows from the data set.
struct Grid {
    QStandardItemModel model;
    QTableView view;
    explicit Grid(const QStringList& titles) {
        // The column count comes from the titles alone; the model holds no rows.
        model.setColumnCount(static_cast<int>(titles.size()));
        model.setHorizontalHeaderLabels(titles);
        view.setModel(&model);
    }
};

const QString kCarsGbk = QStringLiteral("#b3b5c1be");  // 车辆

}  // namespace

// Every export test builds its own Fixture, whose dir() gives a folder for the files and whose
// msgs both answers the dialogs and records the messages shown.
class XlsTest : public QObject {
    Q_OBJECT
  private slots:
    // One visible text column titled "A" and one record "B", byte for byte; the code page
    // record follows BOF so that readers take the labels for GBK, and an XF record for each
    // format precedes the cells.
    void bytesOfOneCell() {
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 'B' as a"));
        ds.open();
        Grid grid({QStringLiteral("A")});
        const QString path = f.dir() + QStringLiteral("one.xls");
        // The first dialog the export opens, the save dialog, receives this path as its answer.
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid.view);

        // The 22 format texts in the order of their index; index i is also the format of XF record
        // i written below.
        const char* formats[] = {"General",
                                 "0",
                                 "0.00",
                                 "#,##0",
                                 "#,##0.00",
                                 R"x(/"$/"#,##0_);//(/"$/"#,##0//))x",
                                 R"x(/"$/"#,##0_);[Red]//(/"$/"#,##0//))x",
                                 R"x(/"$/"#,##0.00_);//(/"$/"#,##0.00//))x",
                                 R"x(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))x",
                                 "0%",
                                 "0.00%",
                                 "0.00E+00",
                                 "m/d/yy",
                                 "d//-mmm//-yy",
                                 "d//-mmm",
                                 "mmm//-yy",
                                 "h:mm// AM/PM",
                                 "h:mm:ss// AM/PM",
                                 "h:mm",
                                 "h:mm:ss",
                                 "m/d/yy// h:mm",
                                 "yyyy-mm-dd hh:mm:ss"};
        // Hex as the records are read: type, length, body.
        QByteArray expected = QByteArray::fromHex("09 00 04 00 05 00 10 00");  // BOF
        expected += QByteArray::fromHex("42 00 02 00 a8 03");                  // CODEPAGE 936
        expected += QByteArray::fromHex("1f 00 02 00 15 00");                  // FORMATCOUNT 21
        for (const char* text : formats) {
            const QByteArray t(text);
            // A FORMAT record: type 0x1E, length word of the text plus its length byte, then the
            // length byte and the text. Every text here is under 255 bytes, so a single char holds
            // each length.
            expected +=
                QByteArray::fromHex("1e 00") + char(t.size() + 1) + '\0' + char(t.size()) + t;
        }
        // Every XF body has three zero bytes except one, which holds the index of its format.
        for (int i = 0; i < 22; ++i)  // XF i: font 0, format i
            expected += QByteArray::fromHex("43 00 04 00 00 00") + char(i) + '\0';
        // The title row comes first: label "A" at row 0, column 0, length 1. The record "B"
        // follows at row 1.
        expected += QByteArray::fromHex("04 00 09 00 00 00 00 00 00 00 00 01 41");  // A
        expected += QByteArray::fromHex("04 00 09 00 01 00 00 00 00 00 00 01 42");  // B
        expected += QByteArray::fromHex("0a 00 00 00");                             // EOF
        const QByteArray got = readAll(path);
        int at = 0;  // compare from the first difference, so that a failure shows where it is
        while (at < std::min(got.size(), expected.size()) && got[at] == expected[at]) ++at;
        // A 24-byte hex window from the first differing offset shows both sides of the difference
        // in the failure message.
        QCOMPARE(got.mid(at, 24).toHex(' '), expected.mid(at, 24).toHex(' '));
        QCOMPARE(got.size(), expected.size());
        // The 6 is the code page record and 22 * 8 are the XF records, four bytes of header and
        // four of body each.
        QCOMPARE(expected.size(), 435 + 6 + 22 * 8);
        // The export ends with this message; only after it is the file complete.
        QVERIFY(f.msgs.saw(QStringLiteral("数据导出完毕！")));
    }

    // Each field goes into the record its type calls for, in its grid column's place.
    void cellRecords_data() {
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("hidden");  // grid column to hide, -1 none
        QTest::addColumn<QStringList>("expected");
        // The two bytes that each copy of the repeated character takes in GBK, as the long-label
        // row expects them.
        const QByteArray car("\xB3\xB5");
        QTest::newRow("text, empty text") << "select 'B' as a, '' as b" << -1
                                          << QStringList{"0,0 L a", "0,1 L b", "1,0 L B", "1,1 L "};
        // 65535 still fits an integer record's word, while 70000 and -1 do not and go out as
        // numbers.
        QTest::newRow("integers; out of a word they are numbers")
            << "select 42 as a, 65535 as b, 70000 as c, -1 as d" << -1
            << QStringList{"0,0 L a",  "0,1 L b",     "0,2 L c",     "0,3 L d",
                           "1,0 I 42", "1,1 I 65535", "1,2 N 70000", "1,3 N -1"};
        // 2.0 stays a number record, so a column of reals never switches to integer records for
        // whole values.
        QTest::newRow("reals, whole ones too") << "select 1.5 as a union all select 2.0" << -1
                                               << QStringList{"0,0 L a", "1,0 N 1.5", "2,0 N 2"};
        QTest::newRow("null in an integer column is 0")
            << "select 5 as a union all select null" << -1
            << QStringList{"0,0 L a", "1,0 I 5", "2,0 I 0"};
        // A time of midnight drops out and the hour loses its leading zero, as the grid displays
        // them.
        QTest::newRow("dates as the screen shows them")
            << "select '2024-03-05 00:00:00' as a, '2024-03-05 09:05:00' as b" << -1
            << QStringList{"0,0 L a", "0,1 L b", "1,0 L 2024-03-05", "1,1 L 2024-03-05 9:05:00"};
        // The field iid holds an integer, yet it is written as a label.
        QTest::newRow("key as text")
            << "select 7 as iid" << -1 << QStringList{"0,0 L iid", "1,0 L 7"};
        // Column 1 is hidden: neither the title nor the value of b is written, and c keeps column
        // index 2.
        QTest::newRow("hidden column leaves its place empty")
            << "select 'x' as a, 'y' as b, 'z' as c" << 1
            << QStringList{"0,0 L a", "0,2 L c", "1,0 L x", "1,2 L z"};
        QTest::newRow("Chinese as GBK")
            << "select '车辆' as a" << -1 << QStringList{"0,0 L a", "1,0 L " + kCarsGbk};
        // SQLite reads these bytes as a byte-order mark and 16 characters, as the screens show
        // them; read as UTF-8 the mark would be dropped.
        QTest::newRow("text of a date-time's length that SQLite reads otherwise")
            << "select cast(x'efbbbf' || '2024-03-05 08:30' as text) as a" << -1
            << QStringList{"0,0 L a", "1,0 L ?2024-03-05 08:30"};
        QTest::newRow("character GBK lacks")
            << "select 'a😀b' as a" << -1 << QStringList{"0,0 L a", "1,0 L a?b"};
        // The two labels show the 255-byte cut at whole characters: 200 two-byte characters keep
        // 127 of them (254 bytes), while "x" plus 127 of them fills exactly 255.
        QTest::newRow("long label cut between characters")
            << "select '" + QString(200, QChar(0x8F66)) + "' as a, 'x" +
                   QString(200, QChar(0x8F66)) + "' as b"
            << -1
            << QStringList{"0,0 L a", "0,1 L b",
                           "1,0 L #" + QString::fromLatin1(car.repeated(127).toHex()),
                           "1,1 L #" + QString::fromLatin1(("x" + car.repeated(127)).toHex())};
    }
    void cellRecords() {
        QFETCH(QString, select);
        QFETCH(int, hidden);
        QFETCH(QStringList, expected);
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(select);
        ds.open();
        // The grid titles are the field names, so the title row repeats them.
        Grid grid(ds.fieldNames());
        // Only the view hides the column; the model still has it.
        if (hidden >= 0) grid.view.setColumnHidden(hidden, true);
        const QString path = f.dir() + QStringLiteral("cells.xls");
        f.msgs.answers = {path};
        // This entry point takes the plain table view, as ExportGridEhToXls does in the other
        // tests.
        ExportDBGridToXls(&ds, &grid.view);
        QCOMPARE(cells(readAll(path)), expected);
    }

    // A label holds 255 bytes: up to there a text is written whole, beyond it the head of whole
    // characters that fits, and the writer says that it was shortened.
    void labelLimit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("written");  // bytes of the label
        QTest::addColumn<bool>("whole");
        const QChar car(0x8F66);  // two bytes in GBK
        // The rows trace the 255-byte cap: a full 255 bytes passes whole; one character more is
        // cut back to 255 Latin bytes, or to 254 when the next GBK character would need two bytes
        // past 254.
        QTest::newRow("empty") << QString() << 0 << true;
        QTest::newRow("255 Latin letters") << QString(255, u'a') << 255 << true;
        QTest::newRow("256 Latin letters") << QString(256, u'a') << 255 << false;
        QTest::newRow("255 bytes of GBK") << u'a' + QString(127, car) << 255 << true;
        QTest::newRow("256 bytes of GBK") << QString(128, car) << 254 << false;
        QTest::newRow("a 300-byte remark") << QString(150, car) << 254 << false;
        QTest::newRow("the last character would cross the limit")
            << QStringLiteral("ab") + QString(127, car) << 254 << false;
        // Each character GBK lacks becomes a single '?', so 256 of them are cut to 255 bytes.
        QTest::newRow("characters GBK lacks, the long way")
            << QStringLiteral("😀").repeated(256) << 255 << false;
    }
    void labelLimit() {
        QFETCH(QString, text);
        QFETCH(int, written);
        QFETCH(bool, whole);
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        bool got = false;
        {
            // The records are parsed only after out is destroyed at the end of this block.
            XlsBuffer out(&target);
            got = XlsWriteLabel(&out, 1, 0, text);
        }
        const QList<Record> r = records(target.data());
        QCOMPARE(r.size(), 1);
        // Byte 7 of the one label body holds the length written, and the body must hold exactly
        // that many text bytes.
        QCOMPARE(int(quint8(r[0].body[7])), written);
        QCOMPARE(r[0].body.size(), 8 + written);
        QCOMPARE(got, whole);
    }

    // Columns follow the grid's order and name their fields; the row word ends at 65535.
    void gridOrderAndRowLimit() {
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        // 65536 rows, one more than the row word can index beside the title row, so the row x =
        // 65536 must be left out.
        ds.setSql(
            QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                           "where x < 65536) select x as n, 'r' || x as t from c"));
        ds.open();
        Grid grid({QStringLiteral("文本"), QStringLiteral("号")});
        // The titles stay Chinese while kFieldNameRole names the field of each column, crossed
        // over on purpose: column 0 holds t and column 1 holds n.
        grid.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("t"), kFieldNameRole);
        grid.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("n"), kFieldNameRole);
        // Moving logical section 1 to the front puts column n first, so the file follows the order
        // of the visible columns.
        grid.view.horizontalHeader()->moveSection(1, 0);
        const QString path = f.dir() + QStringLiteral("many.xls");
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid.view);

        const QStringList got = cells(readAll(path));
        // The title row plus 65535 data rows, two cells each.
        QCOMPARE(got.size(), 2 + 2 * 65535);
        QCOMPARE(got.mid(0, 4),
                 (QStringList{"0,0 L #bac5", "0,1 L #cec4b1be", "1,0 I 1", "1,1 L r1"}));
        QCOMPARE(got.mid(got.size() - 2), (QStringList{"65535,0 I 65535", "65535,1 L r65535"}));
        // After the export the data set's current row is 0.
        QCOMPARE(ds.current(), 0);
    }

    // The program's grid names the field of each column; the title row shows its titles.
    void programGrid() {
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 't1' as t, 5 as n"));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        // Each GridColumn pairs a title with the field it shows, here in the reverse order of the
        // query's fields.
        grid.setColumns({GridColumn(QStringLiteral("N"), QStringLiteral("n")),
                         GridColumn(QStringLiteral("T"), QStringLiteral("t"))});
        const QString path = f.dir() + QStringLiteral("grid.xls");
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid);
        QCOMPARE(cells(readAll(path)), (QStringList{"0,0 L N", "0,1 L T", "1,0 I 5", "1,1 L t1"}));
    }

    // A column's kind follows every value it holds, also one far below the first rows; the
    // formats written before the cells follow it too, and nothing of a first guess remains.
    void kindChangesLate_data() {
        QTest::addColumn<QString>("value");  // of row x, 1..300
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("expected");    // row 1, row 300; "attr!": formatted
        QTest::addColumn<QByteArray>("extraFormat");  // after the date-time one; "" none
        // Only row 300 differs from the first rows, so the whole column must take the kind of that
        // value: here every row becomes a number, row 1 included.
        QTest::newRow("integers, then a real")
            << "case when x < 300 then x else x + 0.5 end"
            << "" << QStringList{"1,0 N 1", "300,0 N 300.5"} << QByteArray();
        QTest::newRow("nulls, then an integer")
            << "case when x < 300 then null else x end"
            << "" << QStringList{"1,0 I 0", "300,0 I 300"} << QByteArray();
        // A text in row 300 turns the whole column into labels, and the format "0.000" then has no
        // number left to use, so no FORMAT record is added.
        QTest::newRow("numbers, then a text")
            << "case when x < 300 then x else 't' end"
            << "0.000" << QStringList{"1,0 L 1", "300,0 L t"} << QByteArray();
        // Nulls in a real column are written as the number 0, with the same format as the real
        // below them.
        QTest::newRow("nulls, then a real with its format")
            << "case when x < 300 then null else 2.5 end"
            << "0.000" << QStringList{"1,0 attr! N 0", "300,0 attr! N 2.5"} << QByteArray("0.000");
        QTest::newRow("as the first rows show it")
            << "x * 1.5"
            << "0.000" << QStringList{"1,0 attr! N 1.5", "300,0 attr! N 450"}
            << QByteArray("0.000");
    }
    void kindChangesLate() {
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        QFETCH(QByteArray, extraFormat);
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                 "where x < 300) select %1 as a, 'r' || x as t from c")
                      .arg(value));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("A"), QStringLiteral("a")).shownAs(format),
                         GridColumn(QStringLiteral("T"), QStringLiteral("t"))});
        const QString path = f.dir() + QStringLiteral("late.xls");
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid);

        const QByteArray bytes = readAll(path);
        const QStringList got = cells(bytes);
        QCOMPARE(got.size(), 2 + 2 * 300);
        // got[0] and got[1] are titles; got[2] is row 1, column 0, and the next-to-last entry is
        // row 300, column 0.
        QCOMPARE((QStringList{got[2], got[got.size() - 2]}), expected);
        QCOMPARE(got.last(), QStringLiteral("300,1 L r300"));
        QByteArrayList formatTexts;
        // The body of a FORMAT record starts with its length byte, so mid(1) leaves just the text.
        for (const Record& r : records(bytes))
            if (r.type == 0x1E) formatTexts << r.body.mid(1);
        // The 22 built-in formats always come first; a column format in use adds a 23rd record.
        QCOMPARE(formatTexts.size(), 22 + (extraFormat.isEmpty() ? 0 : 1));
        if (!extraFormat.isEmpty()) QCOMPARE(formatTexts.last(), extraFormat);
        QCOMPARE(records(bytes).last().type, quint16(0x000A));  // EOF ends the file
    }

    // A value another copy of the program changed to another kind between the two passes of a
    // column whose kind changed late is written as what it is, never as 0.
    void valueChangedBetweenPasses() {
        Fixture f;
        // iid is the primary key, so the rows can be read again by key; a is declared without a
        // type, so it holds integers and a real side by side.
        Fixture::exec(QStringLiteral("create table tv (iid integer primary key, a)"));
        Fixture::exec(
            QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 "
                           "from c where x < 300) insert into tv select x, "
                           "case when x < 300 then x else x + 0.5 end from c"));
        // Row 5 reads as text the fourth time it is read (the list opened, the first rows looked
        // at, the first pass, the second): the other copy's change, made while the sheet was
        // written.
        static int reads = 0;
        // The counter is static because sqlite3_create_function takes a plain function pointer,
        // which only a lambda without captures converts to; it is reset so that a second run
        // counts from zero.
        reads = 0;
        sqlite3* db =
            *static_cast<sqlite3* const*>(QSqlDatabase::database().driver()->handle().data());
        sqlite3_create_function(
            db, "changed_later", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value** v) {
                // Only the row with iid 5 counts, and only its fourth evaluation onward returns
                // true.
                const bool five = sqlite3_value_int64(v[0]) == 5;
                sqlite3_result_int(c, five && ++reads >= 4);
            },
            nullptr, nullptr);
        DataSet ds(QStringLiteral("q"));
        ds.setSql(
            QStringLiteral("select iid, case when changed_later(iid) then 'changed' else a "
                           "end as a from tv order by iid"));
        ds.open();
        // The data set does not hold all rows in memory, so the export reads them from the
        // database again on each pass.
        QVERIFY(!ds.heldWhole());
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("A"), QStringLiteral("a"))});
        const QString path = f.dir() + QStringLiteral("changed.xls");
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid);
        const QStringList got = cells(readAll(path));
        QCOMPARE(got.size(), 1 + 300);
        // Index 5 is row 5, since index 0 is the title; the second pass sees "changed" and writes
        // it as a label, not as 0.
        QCOMPARE(got[5], QStringLiteral("5,0 L changed"));
        QCOMPARE(got[4], QStringLiteral("4,0 N 4"));
        QCOMPARE(got.last(), QStringLiteral("300,0 N 300.5"));
    }

    // A spreadsheet reader finds the Chinese texts and the numbers as written.
    void readBack() {
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select '粤A12345' as cphm, 12 as n, 3.25 as je"));
        ds.open();
        Grid grid({QStringLiteral("车牌号码"), QStringLiteral("次数"), QStringLiteral("金额")});
        const QString path = f.dir() + QStringLiteral("read.xls");
        f.msgs.answers = {path};
        ExportGridEhToXls(&ds, &grid.view);

        const void* h = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(path).constData(), &h), FREEXL_OK);
        // The guard closes the FreeXL handle on every way out of the test, a failed QCOMPARE
        // included.
        auto closer = qScopeGuard([&] { freexl_close(h); });
        QCOMPARE(freexl_select_active_worksheet(h, 0), FREEXL_OK);
        // Reads one cell as text; an integer or a number comes back as its decimal text, anything
        // else as "type" and its code.
        auto text = [&](unsigned row, unsigned short col) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK) return QStringLiteral("?");
            if (v.type == FREEXL_CELL_TEXT) return QString::fromUtf8(v.value.text_value);
            if (v.type == FREEXL_CELL_INT) return QString::number(v.value.int_value);
            if (v.type == FREEXL_CELL_DOUBLE) return QString::number(v.value.double_value);
            return QStringLiteral("type %1").arg(v.type);
        };
        QCOMPARE(text(0, 0), QStringLiteral("车牌号码"));
        QCOMPARE(text(0, 2), QStringLiteral("金额"));
        QCOMPARE(text(1, 0), QStringLiteral("粤A12345"));
        QCOMPARE(text(1, 1), QStringLiteral("12"));
        QCOMPARE(text(1, 2), QStringLiteral("3.25"));
    }

    // What the operator sees around the file: the name, the messages, the folder window.
    void outcomes_data() {
        QTest::addColumn<QString>("answer");  // relative to the test folder; "" cancels
        QTest::addColumn<QString>("written");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("folderOpened");
        QTest::newRow("cancel") << ""
                                << "" << QStringList{} << false;
        QTest::newRow("default extension") << "list"
                                           << "list.xls" << QStringList{"数据导出完毕！"} << true;
        QTest::newRow("own extension kept") << "list.dat"
                                            << "list.dat" << QStringList{"数据导出完毕！"} << true;
        QTest::newRow("existing file replaced without asking")
            << "old.xls"
            << "old.xls" << QStringList{"数据导出完毕！"} << true;
        QTest::newRow("folder missing") << "no/such/list.xls"
                                        << "" << QStringList{"无法创建文件"} << false;
    }
    void outcomes() {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QStringList, shown);
        QFETCH(bool, folderOpened);
        Fixture f;
        // An existing old.xls lets the replace row check that the file is overwritten with no
        // question asked.
        QFile old(f.dir() + QStringLiteral("old.xls"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QList<QUrl> opened;
        // The hook collects the URLs the export asks to open, so no folder window appears.
        Env::setOpenUrlHook([&](const QUrl& u) {
            opened << u;
            return true;
        });
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 'B' as a"));
        ds.open();
        Grid grid({QStringLiteral("A")});
        // An empty QVariant cancels the save dialog; any other answer is a path inside the test
        // folder.
        f.msgs.answers = {answer.isEmpty() ? QVariant() : QVariant(f.dir() + answer)};
        ExportGridEhToXls(&ds, &grid.view);

        QStringList texts;
        for (const MsgEvent& e : f.msgs.events) {
            if (e.kind == MsgEvent::SaveFile) {
                QCOMPARE(e.text, QStringLiteral("Excel files (*.xls)"));
                continue;
            }
            // Error texts are cut to six characters, so a file name or reason after the fixed
            // words does not matter.
            texts << e.text.left(e.kind == MsgEvent::Error ? 6 : -1);
            if (e.kind == MsgEvent::Error) QCOMPARE(e.caption, QStringLiteral("错误"));
        }
        QCOMPARE(texts, shown);
        // A replaced or new file begins with the BOF record header, so old.xls no longer holds
        // "old".
        if (!written.isEmpty()) QVERIFY(readAll(f.dir() + written).startsWith("\x09\x00\x04\x00"));
        QCOMPARE(opened.size(), folderOpened ? 1 : 0);
        // The URL is of the file's folder; f.dir() ends with a slash, hence the added '/'.
        if (folderOpened) QCOMPARE(opened[0].toLocalFile() + '/', f.dir());
    }

    // Nothing to export, or an export already running: no dialog at all.
    void nothingToDo() {
        Fixture f;
        Grid grid({QStringLiteral("A")});
        DataSet closed(QStringLiteral("closed"));
        // Neither a closed data set nor one without rows opens a dialog or shows a message.
        ExportGridEhToXls(&closed, &grid.view);
        DataSet empty(QStringLiteral("empty"));
        empty.setSql(QStringLiteral("select 1 as a where 0"));
        empty.open();
        ExportGridEhToXls(&empty, &grid.view);
        QCOMPARE(f.msgs.events.size(), 0);

        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 'B' as a"));
        ds.open();
        int dialogs = 0;
        // The hook answers only the save dialog; other events get an empty answer.
        Msg::setHook([&](const MsgEvent& e) -> QVariant {
            if (e.kind != MsgEvent::SaveFile) return {};
            ++dialogs;
            // A second export started while the first waits in its dialog must return without a
            // dialog of its own.
            ExportGridEhToXls(&ds, &grid.view);  // from within the first one's dialog
            return f.dir() + QStringLiteral("once.xls");
        });
        ExportGridEhToXls(&ds, &grid.view);
        // One dialog, and the first export still completes its file.
        QCOMPARE(dialogs, 1);
        QVERIFY(QFile::exists(f.dir() + QStringLiteral("once.xls")));
    }

    // Every character of the Basic Multilingual Plane becomes the bytes the C library gives it
    // alone, or '?' when GBK lacks it, the first time it is met and every time after.
    void everyCharacterAsTheLibraryConvertsIt() {
        iconv_t cd = iconv_open("GBK", "UTF-8");
        QVERIFY(cd != reinterpret_cast<iconv_t>(-1));
        auto closer = qScopeGuard([&] { iconv_close(cd); });
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        QByteArrayList expected;
        for (char32_t cp = 1; cp < 0x10000; ++cp) {
            // Surrogate code points are skipped; they have no UTF-8 form of their own.
            if (cp >= 0xD800 && cp < 0xE000) continue;
            const QByteArray utf8 = QString::fromUcs4(&cp, 1).toUtf8();
            char out[8];
            char* src = const_cast<char*>(utf8.constData());
            size_t srcLeft = static_cast<size_t>(utf8.size());
            char* dst = out;
            size_t dstLeft = sizeof out;
            // Resetting the converter before each character keeps the state left by one character
            // out of the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
            const QByteArray gbk = ok ? QByteArray(out, dst - out) : QByteArray("?");
            // Each character is written twice after an "x" so that a conversion the writer reuses
            // on the second meeting must give the same bytes as on the first.
            expected << "x" + gbk + gbk;
            XlsWriteLabelUtf8(&buf, 1, 0, "x" + utf8 + utf8);
        }
        const QList<Record> got = records(buf.data());
        QCOMPARE(got.size(), expected.size());
        // The loop reports the first label whose bytes differ, with both sides in hex.
        for (qsizetype i = 0; i < got.size(); ++i)
            if (got[i].body.mid(8) != expected[i])
                QFAIL(qPrintable(QStringLiteral("%1 written, %2 expected")
                                     .arg(QString::fromLatin1(got[i].body.mid(8).toHex()),
                                          QString::fromLatin1(expected[i].toHex()))));
    }

    // The attribute bytes land in cell records in their order, the format naming the XF of the
    // same index beside the protection bits, and a new file resets them.
    void attributes() {
        Fixture f;
        // Protection, font and style state is held outside any file and applies to every cell
        // written after it is set.
        XlsSetProtection(true, false);
        XlsSetFontFormat(1, 2);
        XlsSetCellStyle(false, true, false, false, true, 3);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        XlsWriteInteger(&buf, 1, 2, 3);
        // The three attribute bytes after the row and column words carry what was set above.
        QCOMPARE(buf.data().toHex(' '), QByteArray("02 00 09 00 01 00 02 00 82 42 4b 03 00"));
        XlsHandle h = XlsCreate(f.dir() + QStringLiteral("reset.xls"));
        QVERIFY(h);
        XlsWriteInteger(h.get(), 1, 2, 3);
        QVERIFY(XlsClose(h));
        // A cell written after XlsCreate shows neither "attr!" nor "xf!", so the new file starts
        // from zero attributes.
        QCOMPARE(cells(readAll(f.dir() + QStringLiteral("reset.xls"))), QStringList{"1,2 I 3"});
    }
};

// QTEST_MAIN creates the application object that the views and dialogs need.
QTEST_MAIN(XlsTest)
#include "tst_xls.moc"
