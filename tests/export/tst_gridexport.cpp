#include <freexl.h>
#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <csignal>
#include <functional>

#include "core/env.h"
#include "db/dataset.h"
#include "export/gridexport.h"
#include "export/myclass.h"
#include "export/xls.h"
#include "print/preview.h"
#include "support/files.h"
#include "support/fixture.h"
#include "widgets/grid.h"

using namespace tarvo;
using namespace tarvo::test;
using tarvo::test::Fixture;

namespace {

const QString kXls = QStringLiteral("Excel 文档 (*.xls)");
const QString kTxt = QStringLiteral("Text files (*.txt)");
const QString kCsv = QStringLiteral("Comma separated values (*.csv)");
const QString kHtm = QStringLiteral("HTML file (*.htm)");
const QString kRtf = QStringLiteral("Word 文档 (*.rtf)");
const QString kDone = QStringLiteral("导出成功  ");

// A list grid as the screens show one: a hidden column whose text must never leave the grid,
// a column moved to the front, a remark that holds a comma, quotes and a line break.
struct Grid {
    QStandardItemModel model;
    QTableView view;
    explicit Grid(int rows = 2) {
        model.setHorizontalHeaderLabels({QStringLiteral("车牌号码"), QStringLiteral("备注"),
                                         QStringLiteral("隐藏"), QStringLiteral("金额")});
        const QVariantList first{QStringLiteral("粤A12345"),
                                 QStringLiteral("油费,\"加满\"\n第二行"), QStringLiteral("SECRET"),
                                 12.5};
        const QVariantList second{QStringLiteral("京B0001"), QStringLiteral("普通"),
                                  QStringLiteral("SECRET"), 3};
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem*> items;
            for (const QVariant& v : r == 0 ? first : second) {
                auto* item = new QStandardItem;
                item->setData(v, Qt::DisplayRole);
                items << item;
            }
            model.appendRow(items);
        }
        view.setModel(&model);
        view.setColumnHidden(2, true);
        view.horizontalHeader()->moveSection(3, 0);
    }
};

// What every format must carry, in screen order.
const QStringList kTitles{QStringLiteral("金额"), QStringLiteral("车牌号码"),
                          QStringLiteral("备注")};
const QStringList kFirst{QStringLiteral("12.5"), QStringLiteral("粤A12345"),
                         QStringLiteral("油费,\"加满\"\n第二行")};
const QStringList kSecond{QStringLiteral("3"), QStringLiteral("京B0001"), QStringLiteral("普通")};

QList<QStringList> parseCsv(const QString& s) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) rows << (row << field);
    return rows;
}

QString rtfEscaped(const QString& s) {
    QString out;
    for (QChar c : s)
        out += c.unicode() < 0x80 ? QString(c)
                                  : QStringLiteral("\\u%1?").arg(static_cast<qint16>(c.unicode()));
    return out;
}

// Texts of a worksheet read by a spreadsheet reader, row by row.
QList<QStringList> readXls(const QString& path) {
    QList<QStringList> out;
    const void* h = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &h) != FREEXL_OK) return out;
    auto closer = qScopeGuard([&] { freexl_close(h); });
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_select_active_worksheet(h, 0);
    freexl_worksheet_dimensions(h, &rows, &cols);
    for (unsigned r = 0; r < rows; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(h, r, c, &v);
            if (v.type == FREEXL_CELL_TEXT)
                line << QString::fromUtf8(v.value.text_value);
            else if (v.type == FREEXL_CELL_INT)
                line << QString::number(v.value.int_value);
            else if (v.type == FREEXL_CELL_DOUBLE)
                line << QString::number(v.value.double_value);
            else
                line << QString();
        }
        out << line;
    }
    return out;
}

// The seven ways a list leaves the program: the five file formats, the workbook, and BIFF2
// from the data set.
const char* const kAllFormats[] = {"csv", "txt", "htm", "rtf", "xls", "xlsx", "biff2"};

// A list of fleets shown by the program's grid, `name(i)` for i from 1 to `rows`.
struct FleetList {
    DataSet ds{QStringLiteral("q")};
    DBGridEh grid;
    FleetList(int rows, const std::function<QString(int)>& name) {
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 1; i <= rows; ++i)
            Fixture::exec(QStringLiteral("insert into cl_sscdb (sscd) values (?)"), {name(i)});
        Fixture::exec(QStringLiteral("commit"));
        ds.setSql(QStringLiteral("select iid, sscd from cl_sscdb order by iid"));
        ds.open();
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("车队"), QStringLiteral("sscd"))});
    }
    // Where the export in `format` goes.
    static QString path(const Fixture& f, const QString& format) {
        return f.dir() + QStringLiteral("list.") +
               (format == "biff2" ? QStringLiteral("xls") : format);
    }
    // Answers the save dialog with `path` and exports; the workbook export's result, true for
    // the others.
    bool exportAs(Fixture& f, const QString& format) {
        const QString target = path(f, format);
        const QMap<QString, QString> filters{
            {"csv", kCsv}, {"txt", kTxt}, {"htm", kHtm}, {"rtf", kRtf}, {"xls", kXls}};
        f.msgs.answers = {filters.contains(format) ? target + '|' + filters[format] : target};
        if (format == "xlsx") return ExportGridToExcel(&grid);
        if (format == "biff2")
            ExportGridEhToXls(&ds, &grid);
        else
            ExportGridToFile(&grid);
        return true;
    }
};

struct OpenedUrls {
    QList<QUrl> urls;
    OpenedUrls() {
        Env::setOpenUrlHook([this](const QUrl& u) {
            urls << u;
            return true;
        });
    }
};

// The records of a BIFF2 file: type and body.
QList<QPair<quint16, QByteArray>> xlsRecords(const QByteArray& file) {
    QList<QPair<quint16, QByteArray>> out;
    for (qsizetype at = 0; at + 4 <= file.size();) {
        const auto type = static_cast<quint16>(quint8(file[at]) | quint8(file[at + 1]) << 8);
        const int len = quint8(file[at + 2]) | quint8(file[at + 3]) << 8;
        out.push_back({type, file.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

// The number format a BIFF2 file gives the number cell at (row, col): the text of the FORMAT
// record its attributes name; empty when there is no such cell.
QString xlsNumberFormat(const QString& path, int row, int col) {
    QStringList formats;
    for (const auto& [type, body] : xlsRecords(readAll(path))) {
        if (type == 0x001E) formats << QString::fromLatin1(body.mid(1, quint8(body[0])));
        if ((type == 0x0002 || type == 0x0003) && quint8(body[0]) == row && quint8(body[2]) == col)
            return formats.value(quint8(body[5]) & 0x3F, QStringLiteral("General"));
    }
    return {};
}

// A spreadsheet file as LibreOffice shows it, each cell's text as displayed, row by row;
// empty when LibreOffice is not installed.
QList<QStringList> libreOfficeShown(const QString& path) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) return {};
    QTemporaryDir out;
    QProcess p;
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + out.filePath("profile"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
             QStringLiteral("--outdir"), out.path(), path});
    if (!p.waitForFinished(120000)) return {};
    QString csv =
        QString::fromUtf8(readAll(out.filePath(QFileInfo(path).completeBaseName() + ".csv")));
    if (csv.isEmpty()) return {{QStringLiteral("LibreOffice read nothing")}};
    return parseCsv(csv.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                        .replace(u'\n', QStringLiteral("\r\n")));
}

}  // namespace

class GridExportTest : public QObject {
    Q_OBJECT
  private slots:
    // The chosen name gets the format's extension unless its last three letters are it.
    void fileName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("written");
        QTest::newRow("extension added") << "list" << kTxt << "list.txt";
        QTest::newRow("upper-case extension kept") << "list.TXT" << kTxt << "list.TXT";
        QTest::newRow("other extension kept, ours added") << "a.txt" << kXls << "a.txt.xls";
        QTest::newRow("xls in capitals") << "a.XLS" << kXls << "a.XLS";
        QTest::newRow("first filter when none named") << "a" << QString() << "a.xls";
        QTest::newRow("rtf") << "a" << kRtf << "a.rtf";
    }
    void fileName() {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(QString, written);
        Fixture f;
        OpenedUrls opened;
        Grid grid;
        const QStringList before = QDir(f.dir()).entryList(QDir::Files | QDir::Hidden);
        f.msgs.answers = {f.dir() + typed + (filter.isEmpty() ? QString() : '|' + filter)};
        ExportGridToFile(&grid.view);
        QStringList added = QDir(f.dir()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : before) added.removeOne(name);
        QCOMPARE(added, QStringList{written});
        QCOMPARE(f.msgs.last(), kDone);
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("提示"));
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(f.dir().chopped(1))});
        const MsgEvent dialog = f.msgs.events.first();
        QCOMPARE(dialog.kind, MsgEvent::SaveFile);
        QCOMPARE(dialog.text, QStringList({kXls, kTxt, kCsv, kHtm, kRtf}).join(";;"));
    }

    // The question before replacing a file, and what each answer leaves behind. A cancelled
    // dialog still opens the file manager; a declined overwrite does nothing more.
    void overwriteAndCancel_data() {
        QTest::addColumn<QString>("typed");  // "" cancels the dialog
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("folder");  // "" none opened, "home", "test"
        QTest::newRow("overwrite OK")
            << "old.csv" << true << QStringList{"文件名已存在，是否覆盖   ", kDone} << "test";
        QTest::newRow("overwrite cancelled")
            << "old.csv" << false << QStringList{"文件名已存在，是否覆盖   "} << "";
        QTest::newRow("dialog cancelled") << "" << true << QStringList{} << "home";
        QTest::newRow("blank name") << "   " << true << QStringList{} << "home";
    }
    void overwriteAndCancel() {
        QFETCH(QString, typed);
        QFETCH(bool, overwrite);
        QFETCH(QStringList, shown);
        QFETCH(QString, folder);
        Fixture f;
        OpenedUrls opened;
        writeFile(f.dir() + QStringLiteral("old.csv"), "old");
        Grid grid;
        const QString answer = typed.trimmed().isEmpty() ? typed : f.dir() + typed + '|' + kCsv;
        f.msgs.answers = {typed.isEmpty() ? QVariant() : QVariant(answer), overwrite};
        ExportGridToFile(&grid.view);

        QStringList texts = f.msgs.texts().mid(1);
        QCOMPARE(texts, shown);
        for (const MsgEvent& e : f.msgs.events.mid(1)) QCOMPARE(e.caption, QStringLiteral("提示"));
        for (const MsgEvent& e : f.msgs.events)
            if (e.kind == MsgEvent::Question) QCOMPARE(e.icon, MsgEvent::Icon::Information);
        const bool replaced = shown.contains(kDone);
        QCOMPARE(readAll(f.dir() + QStringLiteral("old.csv")) == "old", !replaced);
        QList<QUrl> expected;
        if (folder == "home") expected << QUrl::fromLocalFile(QDir::homePath());
        if (folder == "test") expected << QUrl::fromLocalFile(f.dir().chopped(1));
        QCOMPARE(opened.urls, expected);
    }

    // Each format read back as the programs that open it would: all rows, the visible columns
    // in screen order under their titles, Chinese intact, awkward characters surviving.
    // Lists around the page size leave whole and in order in every format, read in one pass
    // from the database: the grid itself still holds only what it showed.
    void pageBoundary_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("rows");
        for (const char* format : kAllFormats)
            for (int rows :
                 {DataSet::kPageRows - 1, int(DataSet::kPageRows), DataSet::kPageRows + 1})
                QTest::addRow("%s %d", format, rows) << QString::fromLatin1(format) << rows;
    }
    void pageBoundary() {
        QFETCH(QString, format);
        QFETCH(int, rows);
        Fixture f;
        FleetList list(rows,
                       [](int i) { return QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')); });
        auto& [ds, grid] = list;
        const int shown = grid.dataModel()->rowCount();
        const QString path = FleetList::path(f, format);
        QVERIFY(list.exportAs(f, format));
        QCOMPARE(grid.dataModel()->rowCount(), shown);
        QCOMPARE(ds.recordCount(), shown);

        QStringList want{QStringLiteral("车队")};
        for (int i = 1; i <= rows; ++i)
            want << QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0'));
        QStringList got;
        const QByteArray bytes = readAll(path);
        const QString text =
            QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        if (format == "csv" || format == "txt") {
            got = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        } else if (format == "htm" || format == "rtf" || format == "xlsx") {
            QString body =
                format == "xlsx"
                    ? QString::fromUtf8(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")))
                    : text;
            body.replace(rtfEscaped(QStringLiteral("车队")), QStringLiteral("车队"));
            if (body.isEmpty()) QSKIP("no unzip to read the workbook with");
            static const QRegularExpression cell(QStringLiteral("(车队|F\\d{4})"));
            for (auto m = cell.globalMatch(body); m.hasNext();) got << m.next().captured(1);
        } else {
            for (const QStringList& line : readXls(path)) got << line.value(0);
        }
        QCOMPARE(got, want);
    }

    // Numbers in workbooks carry the grid's display format and stay numbers.
    void workbookNumberFormats_data() {
        QTest::addColumn<QString>("exporter");
        QTest::newRow("xls") << "xls";
        QTest::newRow("xls of the data set") << "biff2";
    }
    void workbookNumberFormats() {
        QFETCH(QString, exporter);
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 12.345 as je, 7 as n, 2.5 as raw, '粤A' as cphm"));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("金额"), QStringLiteral("je")).shownAs("0.00"),
                         GridColumn(QStringLiteral("数量"), QStringLiteral("n")).shownAs("0.000"),
                         GridColumn(QStringLiteral("原值"), QStringLiteral("raw")),
                         GridColumn(QStringLiteral("车牌"), QStringLiteral("cphm"))});
        const QString path = f.dir() + QStringLiteral("list.xls");
        if (exporter == "xls") {
            f.msgs.answers = {path + '|' + kXls};
            ExportGridToFile(&grid);
        } else {
            f.msgs.answers = {path};
            ExportGridEhToXls(&ds, &grid);
        }
        QCOMPARE(xlsNumberFormat(path, 1, 0), QStringLiteral("0.00"));
        QCOMPARE(xlsNumberFormat(path, 1, 1), QStringLiteral("0.000"));
        QCOMPARE(xlsNumberFormat(path, 1, 2), QStringLiteral("General"));
        const QList<QStringList> cells = readXls(path);
        QCOMPARE(cells.value(1), (QStringList{"12.345", "7", "2.5", "粤A"}));
    }

    // The cells BIFF2 files used to lose: a remark longer than a label holds is cut between
    // characters and the operator is told how many were; every cell names an XF record holding
    // its format, so that spreadsheet programs show the grid's "0.00" and keep the texts.
    void xlsAsSpreadsheetsShowIt_data() {
        QTest::addColumn<QString>("exporter");
        QTest::newRow("xls of the grid") << "xls";
        QTest::newRow("xls of the data set") << "biff2";
    }
    void xlsAsSpreadsheetsShowIt() {
        QFETCH(QString, exporter);
        Fixture f;
        const QString remark = QStringLiteral("长途运输加油记录备注说明，").repeated(12).left(150);
        DataSet ds(QStringLiteral("q"));
        ds.setSql(
            QStringLiteral("select '粤A12345' as cphm, 193.5 as je, :bz as bz "
                           "union all select '京B0001', 4.71407624633431, '普通'"));
        ds.setParam(QStringLiteral("bz"), remark);
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("车牌号码"), QStringLiteral("cphm")),
                         GridColumn(QStringLiteral("金额"), QStringLiteral("je")).shownAs("0.00"),
                         GridColumn(QStringLiteral("备注"), QStringLiteral("bz"))});
        const QString path = f.dir() + QStringLiteral("list.xls");
        if (exporter == "xls") {
            f.msgs.answers = {path + '|' + kXls};
            ExportGridToFile(&grid);
        } else {
            f.msgs.answers = {path};
            ExportGridEhToXls(&ds, &grid);
        }
        // Written all the same, but never passed off as the whole list.
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Warning);
        QCOMPARE(f.msgs.last(), XlsShortenedNotice(1));
        QVERIFY(f.msgs.last().contains(QLatin1String("xlsx")));

        QStringList formats;
        QList<int> xfFormats;
        int cells = 0;
        for (const auto& [type, body] : xlsRecords(readAll(path))) {
            if (type == 0x001E) formats << QString::fromLatin1(body.mid(1, quint8(body[0])));
            if (type == 0x0043) xfFormats << (quint8(body[2]) & 0x3F);
            if (type < 2 || type > 4) continue;
            ++cells;
            // Each cell names an XF record that holds the format the cell carries.
            const int xf = quint8(body[4]) & 0x3F;
            QVERIFY2(xf < xfFormats.size(), qPrintable(QString::number(xf)));
            QCOMPARE(xfFormats[xf], quint8(body[5]) & 0x3F);
            if (type == 4 && quint8(body[0]) == 1 && quint8(body[2]) == 2)
                QCOMPARE(int(quint8(body[7])), 127 * 2);  // whole characters of GBK
        }
        QCOMPARE(cells, 9);
        QCOMPARE(xfFormats.size(), formats.size());
        QCOMPARE(xlsNumberFormat(path, 1, 1), QStringLiteral("0.00"));

        const QList<QStringList> shown = libreOfficeShown(path);
        if (shown.isEmpty()) QSKIP("no LibreOffice to read the file with");
        QCOMPARE(shown, (QList<QStringList>{{"车牌号码", "金额", "备注"},
                                            {"粤A12345", "193.50", remark.left(127)},
                                            {"京B0001", "4.71", "普通"}}));
    }

    // Every exported cell reads as the grid shows it, for the values whose text the export
    // makes itself: reals near the limits of fifteen digits and exact halves, stored
    // date-times, text that needs quoting, nulls; with and without a display format.
    void exportedTextIsTheGridText_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("csv") << kCsv;
        QTest::newRow("txt") << kTxt;
    }
    void exportedTextIsTheGridText() {
        QFETCH(QString, filter);
        Fixture f;
        const QStringList values{"0.1",
                                 "1.0/3",
                                 "844648.160000004",
                                 "1e15",
                                 "999999999999999.0",
                                 "1e-7",
                                 "0.00001",
                                 "123456789012345.6",
                                 "12345678901234.5",
                                 "-0.0",
                                 "100000.0",
                                 "-2.675",
                                 "0.125",
                                 "2.5",
                                 "-2.5",
                                 "0.005",
                                 "-0.004",
                                 "1e300",
                                 "7",
                                 "-12",
                                 "null",
                                 "'2024-03-05 08:30:00'",
                                 "'2024-03-05 00:00:00'",
                                 "'2024-03-05 18:30:05'",
                                 "'2024-02-30 10:00:00'",
                                 "'2024-03-05T08:30:00'",
                                 "'12.345'",
                                 "'油费,\"加满\"'",
                                 "'a\tb'",
                                 "''",
                                 "x'41'"};
        QStringList selects;
        for (const QString& v : values) selects << QStringLiteral("select %1 as v").arg(v);
        DataSet ds(QStringLiteral("q"));
        ds.setSql(selects.join(QStringLiteral(" union all ")));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("原值"), QStringLiteral("v")),
                         GridColumn(QStringLiteral("金额"), QStringLiteral("v")).shownAs("0.00"),
                         GridColumn(QStringLiteral("整数"), QStringLiteral("v")).shownAs("0")});
        const QString path =
            f.dir() + (filter == kCsv ? QStringLiteral("list.csv") : QStringLiteral("list.txt"));
        f.msgs.answers = {path + '|' + filter};
        ExportGridToFile(&grid);
        const QString text = QString::fromUtf8(readAll(path).mid(3));
        const QList<QStringList> lines = filter == kCsv ? parseCsv(text) : [&] {
            QList<QStringList> out;
            for (const QString& l : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
                out << l.split('\t');
            return out;
        }();
        QCOMPARE(lines.size(), values.size() + 1);
        for (int r = 0; r < values.size(); ++r)
            for (int c = 0; c < 3; ++c) {
                QString shown = grid.dataModel()->cellText(r, c);
                if (filter == kTxt) shown.replace('\t', ' ');
                QVERIFY2(lines[r + 1].value(c) == shown,
                         qPrintable(values[r] + QStringLiteral(": ") + lines[r + 1].value(c) +
                                    QStringLiteral(" / ") + shown));
            }
    }

    void formats_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("extension");
        QTest::newRow("xls") << kXls << "xls";
        QTest::newRow("txt") << kTxt << "txt";
        QTest::newRow("csv") << kCsv << "csv";
        QTest::newRow("htm") << kHtm << "htm";
        QTest::newRow("rtf") << kRtf << "rtf";
    }
    void formats() {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        Fixture f;
        Grid grid;
        const QString path = f.dir() + QStringLiteral("list.") + extension;
        f.msgs.answers = {path + '|' + filter};
        ExportGridToFile(&grid.view);
        QCOMPARE(f.msgs.last(), kDone);

        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.contains("SECRET"));
        const QString text =
            QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        if (extension == "xls") {
            QList<QStringList> second = {kTitles, kFirst, kSecond};
            QCOMPARE(readXls(path), second);
        } else if (extension == "txt") {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(
                text.split(QStringLiteral("\r\n")),
                QStringList({kTitles.join('\t'), QStringList(kFirst).join('\t').replace('\n', ' '),
                             kSecond.join('\t'), QString()}));
        } else if (extension == "csv") {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            QCOMPARE(parseCsv(text), (QList<QStringList>{kTitles, kFirst, kSecond}));
        } else if (extension == "htm") {
            QVERIFY(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
            const QString rows = QStringLiteral(
                "<tr><th>金额</th><th>车牌号码</th><th>备注</th></tr>\n"
                "<tr><td>12.5</td><td>粤A12345</td><td>油费,&quot;加满&quot;<br>第二行</td></tr>\n"
                "<tr><td>3</td><td>京B0001</td><td>普通</td></tr>\n");
            QVERIFY2(text.contains(rows), qPrintable(text));
        } else {
            QVERIFY(bytes.startsWith("{\\rtf1"));
            for (char c : bytes) QVERIFY(static_cast<quint8>(c) < 0x80);
            QCOMPARE(bytes.count('{'), bytes.count('}'));
            QCOMPARE(text.count(QStringLiteral("\\row")), 3);
            // Every row defines its cells and fills each; a cell draws its bottom and right
            // border, the first one its left, the titles their top.
            const QStringList rows = text.split(QStringLiteral("\\row\n"));
            for (int r = 0; r < 3; ++r) {
                const QString& row = rows[r];
                QCOMPARE(row.count(QStringLiteral("\\trowd")), 1);
                QCOMPARE(row.count(QStringLiteral("\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx")), 3);
                QCOMPARE(row.count(QStringLiteral("\\clbrdrl\\brdrs")), 1);
                QCOMPARE(row.count(QStringLiteral("\\clbrdrt\\brdrs")), r == 0 ? 3 : 0);
                QCOMPARE(row.count(QStringLiteral("\\cell ")), 3);
            }
            for (const QString& s : kTitles + kSecond)
                QVERIFY2(text.contains(rtfEscaped(s)), qPrintable(s));
            QVERIFY(text.contains(rtfEscaped(QStringLiteral("油费,\"加满\"")) + "\\line " +
                                  rtfEscaped(QStringLiteral("第二行"))));
        }
    }

    void emptyGrid() {
        Fixture f;
        OpenedUrls opened;
        Grid grid(0);
        ExportGridToFile(&grid.view);
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.last(), QStringLiteral("没有可导出的数据"));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("提示"));
        QVERIFY(opened.urls.isEmpty());
    }

    // A file that cannot be written says so, claims no success and opens nothing.
    void unwritableTarget_data() {
        QTest::addColumn<bool>("workbook");
        QTest::newRow("file") << false;
        QTest::newRow("workbook") << true;
    }
    void unwritableTarget() {
        QFETCH(bool, workbook);
        Fixture f;
        OpenedUrls opened;
        Grid grid;
        const QString path =
            f.dir() + QStringLiteral("missing/list.") + (workbook ? "xlsx" : "csv");
        f.msgs.answers = {path + (workbook ? QString() : '|' + kCsv)};
        bool result = false;
        if (workbook)
            result = ExportGridToExcel(&grid.view);
        else
            ExportGridToFile(&grid.view);
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("错误"));
        QVERIFY2(
            f.msgs.last().startsWith(QStringLiteral("无法创建文件“%1”：文件夹不存在").arg(path)),
            qPrintable(f.msgs.last()));
        QVERIFY(!f.msgs.saw(kDone));
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(!result);
        QVERIFY(QDir(f.dir()).entryList(QDir::Files | QDir::Hidden).filter("list").isEmpty());
    }

    // A disk that fills up while the rows are written (a file size limit stands for it): the
    // export says it failed, claims no success, and the file that was there stays as it was,
    // with nothing half-written beside it.
    void diskFull_data() {
        QTest::addColumn<QString>("format");
        for (const char* format : kAllFormats) QTest::newRow(format) << QString::fromLatin1(format);
    }
    void diskFull() {
        QFETCH(QString, format);
        Fixture f;
        OpenedUrls opened;
        FleetList list(20000, [](int i) { return QStringLiteral("车队%1").arg(i); });
        const QString path = FleetList::path(f, format);
        writeFile(path, "old");
        {
            // Past the limit a write fails with EFBIG; the signal it also raises is ignored.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            const auto handler = qScopeGuard([&] { std::signal(SIGXFSZ, oldHandler); });
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 8192;
            setrlimit(RLIMIT_FSIZE, &small);
            const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &old); });
            if (format == "xlsx")
                QVERIFY(!list.exportAs(f, format));
            else
                list.exportAs(f, format);
        }
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QVERIFY2(f.msgs.last().startsWith(QStringLiteral("无法创建文件“%1”：").arg(path)),
                 qPrintable(f.msgs.last()));
        QVERIFY(!f.msgs.saw(kDone));
        QVERIFY(!f.msgs.saw(QStringLiteral("数据导出完毕！")));
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(QDir(f.dir()).entryList(QDir::Files | QDir::Hidden).filter("list"),
                 QStringList{QFileInfo(path).fileName()});
    }

    // The sheet holds 65535 records below the title row; more than 65536 are asked about.
    void workbookRecords_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("lastRow");  // 0: nothing written
        QTest::newRow("65536 not asked") << 65536 << true << false << 65536;
        QTest::newRow("65537 asked, yes") << 65537 << true << true << 65536;
        QTest::newRow("65537 asked, no") << 65537 << false << true << 0;
        QTest::newRow("no records, title row") << 0 << true << false << 1;
    }
    void workbookRecords() {
        QFETCH(int, records);
        QFETCH(bool, goOn);
        QFETCH(bool, asked);
        QFETCH(int, lastRow);
        Fixture f;
        QStandardItemModel model(records, 1);
        model.setHorizontalHeaderLabels({QStringLiteral("号")});
        for (int r = 0; r < records; ++r) model.setData(model.index(r, 0), r + 1);
        QTableView view;
        view.setModel(&model);
        const QString path = f.dir() + QStringLiteral("big.xlsx");
        f.msgs.answers = {goOn, path};
        if (!asked) f.msgs.answers.pop_front();
        QCOMPARE(ExportGridToExcel(&view), goOn);

        const QString question =
            QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？");
        QCOMPARE(f.msgs.saw(question), asked);
        if (asked) QCOMPARE(f.msgs.events.first().caption, QStringLiteral("询问"));
        QCOMPARE(QFile::exists(path), lastRow > 0);
        if (lastRow == 0) return;
        QVERIFY(readAll(path).startsWith("PK\x03\x04"));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        if (sheet.isNull()) return;
        QCOMPARE(sheet.count("<row "), lastRow);
        QVERIFY(sheet.contains(QStringLiteral("<row r=\"%1\"").arg(lastRow).toUtf8()));
        if (lastRow > 1)
            QVERIFY(sheet.contains(QStringLiteral("<v>%1</v>").arg(lastRow - 1).toUtf8()));
    }

    // The question comes exactly past the limit.
    void workbookQuestionOfAQuery_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("asked");
        QTest::newRow("65536") << 65536 << false;
        QTest::newRow("65537") << 65537 << true;
        QTest::newRow("300") << 300 << false;
    }
    void workbookQuestionOfAQuery() {
        QFETCH(int, records);
        QFETCH(bool, asked);
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                 "where x < %1) select x from c")
                      .arg(records));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("号"), QStringLiteral("x"))});
        f.msgs.answers = {false};  // no to the question; otherwise the save dialog is cancelled
        if (!asked) f.msgs.answers = {QString()};
        ExportGridToExcel(&grid);
        QCOMPARE(f.msgs.saw(
                     QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")),
                 asked);
    }

    // The name rule (".xlsx" compared with case), the overwrite question, what the workbook
    // holds and that it is opened.
    void workbook_data() {
        QTest::addColumn<QString>("typed");       // "" cancels
        QTest::addColumn<QVariant>("overwrite");  // answer to the question, invalid: not asked
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("result");
        QTest::newRow("suffix added") << "list" << QVariant() << "list.xlsx" << true;
        QTest::newRow("suffix compared with case")
            << "a.XLSX" << QVariant() << "a.XLSX.xlsx" << true;
        QTest::newRow("suffix kept") << "a.xlsx" << QVariant() << "a.xlsx" << true;
        QTest::newRow("overwrite yes") << "old" << QVariant(true) << "old.xlsx" << true;
        QTest::newRow("overwrite no") << "old" << QVariant(false) << "" << false;
        QTest::newRow("dialog cancelled") << "" << QVariant() << "" << true;
    }
    void workbook() {
        QFETCH(QString, typed);
        QFETCH(QVariant, overwrite);
        QFETCH(QString, written);
        QFETCH(bool, result);
        Fixture f;
        OpenedUrls opened;
        writeFile(f.dir() + QStringLiteral("old.xlsx"), "old");
        Grid grid;
        f.msgs.answers = {typed.isEmpty() ? QVariant() : QVariant(f.dir() + typed)};
        if (overwrite.isValid()) f.msgs.answers.push_back(overwrite);
        QCOMPARE(ExportGridToExcel(&grid.view), result);

        QCOMPARE(f.msgs.saw(QStringLiteral("该文件已经存在，要覆盖吗？")), overwrite.isValid());
        QCOMPARE(f.msgs.events.first().text, QStringLiteral("Excel文件(*.xlsx)"));
        if (!written.endsWith("old.xlsx"))
            QCOMPARE(readAll(f.dir() + QStringLiteral("old.xlsx")), QByteArray("old"));
        QCOMPARE(QDir(f.dir()).entryList(QDir::Files | QDir::Hidden).filter(".xlsx").size(),
                 written.isEmpty() || written == "old.xlsx" ? 1 : 2);
        if (written.isEmpty()) {
            QVERIFY(opened.urls.isEmpty());
            return;
        }
        const QString path = f.dir() + written;
        QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        QVERIFY(readAll(path).startsWith("PK\x03\x04"));
        const QByteArray sheet = zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        if (sheet.isNull()) return;
        // Strings are written into the sheet itself, row by row.
        for (const QString& s : kTitles + QStringList{QStringLiteral("粤A12345")})
            QVERIFY2(sheet.contains(s.toUtf8()), qPrintable(s));
        QVERIFY(!sheet.contains("SECRET"));
        // Titles in A1, B1, C1 without a gap for the hidden column; the amount is a number.
        QVERIFY(sheet.contains("<c r=\"A1\"") && sheet.contains("<c r=\"C1\""));
        QVERIFY(!sheet.contains("<c r=\"D1\""));
        QVERIFY(sheet.contains("<c r=\"A2\"><v>12.5</v></c>"));
    }

    // The program's own grid: its formatted texts go to the text formats, the query's numbers to
    // the workbook, and only the columns it shows.
    void programGrid() {
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        ds.setSql(QStringLiteral("select 'SECRET' as mm, '粤A12345' as cphm, 12.345 as je"));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("金额"), QStringLiteral("je")).shownAs("0.00"),
                         GridColumn(QStringLiteral("车牌号码"), QStringLiteral("cphm")),
                         GridColumn(QStringLiteral("隐藏"), QStringLiteral("mm"))});
        grid.setColumnHidden(2, true);
        const QString csv = f.dir() + QStringLiteral("list.csv");
        const QString xlsx = f.dir() + QStringLiteral("list.xlsx");
        f.msgs.answers = {csv + '|' + kCsv, xlsx};
        ExportGridToFile(&grid);
        QVERIFY(ExportGridToExcel(&grid));

        QCOMPARE(parseCsv(QString::fromUtf8(readAll(csv).mid(3))),
                 (QList<QStringList>{{QStringLiteral("金额"), QStringLiteral("车牌号码")},
                                     {QStringLiteral("12.35"), QStringLiteral("粤A12345")}}));
        const QByteArray sheet = zipEntry(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
        if (sheet.isNull()) return;
        // The number keeps its value and carries the grid's format.
        QVERIFY2(sheet.contains("<c r=\"A2\" s=\"1\"><v>12.345</v></c>"), sheet.constData());
        QVERIFY(!sheet.contains("<c r=\"C1\""));
        const QByteArray styles = zipEntry(xlsx, QStringLiteral("xl/styles.xml"));
        QVERIFY2(styles.contains("formatCode=\"0.00\""), styles.constData());
    }

    // The preview's pages on PDF: the header's lines on every page, the visible columns only.
    void printedPages() {
        Fixture f;
        Grid grid(120);
        const QString pdf = qEnvironmentVariable("KEEP_PDF", f.dir() + QStringLiteral("grid.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Portrait);
        PaintGridPages(&grid.view, &printer,
                       QStringLiteral("油耗统计表\r\n\r\n时间段：2024-01-01 到 2024-01-31"), 0);
        QVERIFY(QFileInfo(pdf).size() > 1000);
        const QString text = pdfText(pdf, false);
        if (text.isEmpty()) QSKIP("no pdftotext to read the PDF with");
        const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        for (const QString& page : pages) {
            QVERIFY(page.contains(QStringLiteral("油耗统计表")));
            QVERIFY(page.contains(QStringLiteral("时间段：2024-01-01 到 2024-01-31")));
            QVERIFY(page.contains(QStringLiteral("备注")));  // the title row
        }
        QVERIFY(text.contains(QStringLiteral("粤A12345")));
        QCOMPARE(text.count(QStringLiteral("京B0001")), 119);
        QVERIFY(!text.contains(QStringLiteral("SECRET")));
    }

    // Every value whole on paper, however narrow its column on screen, and the footer after
    // the last row.
    void printedValuesWhole_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("remarkLength");
        QTest::newRow("a page, portrait") << 20 << int(QPageLayout::Portrait) << 12;
        QTest::newRow("pages, landscape") << 130 << int(QPageLayout::Landscape) << 12;
        QTest::newRow("long remarks: smaller text") << 30 << int(QPageLayout::Portrait) << 34;
    }
    void printedValuesWhole() {
        QFETCH(int, rows);
        QFETCH(int, orientation);
        QFETCH(int, remarkLength);
        Fixture f;
        DataSet ds(QStringLiteral("q"));
        // Built by joining: the printf patterns of SQLite must not meet QString::arg.
        ds.setSql(
            QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n "
                           "where i<") +
            QString::number(rows) +
            QStringLiteral(") select printf('粤A%05d', i) as cphm, "
                           "printf('2024-06-%02d 10%s20%s%02d', i % 28 + 1, char(58), char(58), "
                           "i % 60) as drq, "
                           "substr('") +
            QStringLiteral("长途运输加油记录备注说明").repeated(4) + QStringLiteral("', 1, ") +
            QString::number(remarkLength) +
            QStringLiteral(") || i as bz, i * 1.5 as je from n order by i"));
        ds.open();
        DBGridEh grid;
        grid.setDataSet(&ds);
        grid.setColumns({GridColumn(QStringLiteral("车牌号码"), QStringLiteral("cphm")),
                         GridColumn(QStringLiteral("日期"), QStringLiteral("drq"), 40),
                         GridColumn(QStringLiteral("备注"), QStringLiteral("bz"), 30),
                         GridColumn(QStringLiteral("金额"), QStringLiteral("je")).summed()});
        grid.setFooterVisible(true);
        grid.setSumsActive(true);
        const QString pdf = f.dir() + QStringLiteral("list.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Orientation(orientation));
        PaintGridPages(&grid, &printer, QStringLiteral("主卡分配金额列表\r\n\r\n时间段：x 到 y"),
                       0);
        const QString text = pdfText(pdf, false);
        if (text.isEmpty()) QSKIP("no pdftotext to read the PDF with");
        const QString remark =
            QStringLiteral("长途运输加油记录备注说明").repeated(4).left(remarkLength);
        for (int i = 1; i <= rows; ++i) {
            const QString date = QStringLiteral("2024-06-%1 10:20:%2")
                                     .arg(i % 28 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0'));
            QVERIFY2(text.contains(date), qPrintable(date + '\n' + text.left(3000)));
            QVERIFY2(text.contains(remark + QString::number(i)), qPrintable(text.left(3000)));
        }
        // "合计：" and the sum follow the last row on the last page.
        const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
        const QString last = pages.last();
        const QString sum = QString::number(1.5 * rows * (rows + 1) / 2);
        QVERIFY2(last.contains(QStringLiteral("合计：")), qPrintable(last));
        QVERIFY2(last.contains(sum), qPrintable(sum + '\n' + last));
        QVERIFY(last.indexOf(QStringLiteral("合计：")) >
                last.indexOf(QStringLiteral("粤A%1").arg(rows, 5, 10, QLatin1Char('0'))));
        QCOMPARE(text.count(QStringLiteral("合计：")), 1);
    }

    // Cells the printed list used to cut: each is set in as many lines as it takes, its row as
    // tall as they are, a row taller than a page goes on over the next, and a date with its time
    // is never broken inside. Read back from the prepared pages: every character once, every
    // text with room for its lines, nothing off the paper.
    void printedCellsWhole_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("pages");
        const QString remark = QStringLiteral("长途运输加油记录备注说明，");
        const QStringList wide{QStringLiteral("粤A12345"),         QStringLiteral("鲁B67890"),
                               QStringLiteral("中石化第三加油站"), QStringLiteral("京C13579"),
                               QStringLiteral("2024-05-08"),       QStringLiteral("193.50"),
                               QStringLiteral("长途运输")};
        QTest::newRow("a long wrapped cell")
            << QStringList{"车牌号码", "备注"}
            << QList<QStringList>{{"粤A12345", remark.repeated(30)}, {"京B0001", "普通"}} << 1;
        QStringList titles, first, second;
        for (int c = 0; c < 7; ++c) {
            titles << QStringLiteral("列%1").arg(c);
            first << wide[c].repeated(3);
            second << wide[c];
        }
        titles << QStringLiteral("时间");
        first << QStringLiteral("2024-05-08 14:05:09");
        second << QStringLiteral("2024-05-09 08:00:00");
        QTest::newRow("a date-time in a narrow column")
            << titles << QList<QStringList>{first, second} << 1;
        QTest::newRow("a cell taller than a page")
            << QStringList{"序号", "备注", "金额"}
            << QList<QStringList>{{"1", "短", "12.00"},
                                  {"2", remark.repeated(1000) + QStringLiteral("完"), "193.50"},
                                  {"3", "末行", "7.00"}}
            << 3;
    }
    void printedCellsWhole() {
        QFETCH(QStringList, titles);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, pages);
        Fixture f;
        QStandardItemModel model;
        model.setHorizontalHeaderLabels(titles);
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& s : row) items << new QStandardItem(s);
            model.appendRow(items);
        }
        QTableView view;
        view.setModel(&model);
        const PreparedReport doc = PrepareGridPages(
            &view, QStringLiteral("列表"), 0, QPageSize(QPageSize::A4), QPageLayout::Portrait);
        QCOMPARE(doc.pages.size(), pages);

        QMap<qint64, QString> columns;  // the body cells' texts by column, in page order
        for (const ReportPage& page : doc.pages)
            for (const ReportOp& op : page.ops) {
                QVERIFY(op.rect.left() >= 10 - 1e-6 && op.rect.right() <= 210 - 10 + 1e-6);
                QVERIFY(op.rect.bottom() <= 297 - 10 + 1e-6);
                QVERIFY2(printNeededHeight(op) <= op.rect.height() + 1e-6, qPrintable(op.text));
                if (!op.frame || op.bold) continue;  // the page title, the title row
                columns[qRound64(op.rect.left() * 1000)] += QString(op.text).remove(u'\n');
                const QStringList lines =
                    printLines(op.text, op.fontSize, op.bold, op.rect.width() - 2 * kPrintPadX);
                // A date-time whole, or broken only between the date and the time.
                if (op.text.startsWith(QLatin1String("2024-05-0")) && op.text.size() == 19)
                    QVERIFY2(lines.size() == 1 ||
                                 lines == (QStringList{op.text.left(11), op.text.mid(11)}),
                             qPrintable(lines.join(u'|')));
            }
        QCOMPARE(columns.size(), titles.size());
        int c = 0;
        for (const QString& got : std::as_const(columns)) {
            QString want;
            for (const QStringList& row : rows) want += row[c];
            QCOMPARE(got, want);
            ++c;
        }
    }

    // The preview, its orientation, and none for an empty grid.
    void preview_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("expected");  // -1: no preview
        QTest::newRow("portrait") << 2 << "s" << int(QPageLayout::Portrait);
        QTest::newRow("landscape") << 2 << "h" << int(QPageLayout::Landscape);
        QTest::newRow("empty grid") << 0 << "s" << -1;
    }
    void preview() {
        QFETCH(int, rows);
        QFETCH(QString, orientation);
        QFETCH(int, expected);
        Fixture f;
        Grid grid(rows);
        QWidget owner;
        int seen = -1;
        int pages = 0;
        QString title;
        test::onModal<ReportPreview>([&](ReportPreview* d) {
            seen = int(d->document().orientation);
            pages = d->pageCount();
            title = d->windowTitle();
            QCOMPARE(d->parentWidget(), &owner);
        });
        PrintGridPreview(&grid.view, &owner, QStringLiteral("油耗统计表\r\n\r\n时间段：a 到 b"), 0,
                         orientation);
        Modal::clear();
        QCOMPARE(seen, expected);
        QCOMPARE(pages > 0, expected >= 0);
        if (expected >= 0) QCOMPARE(title, QStringLiteral("油耗统计表"));
    }
};

QTEST_MAIN(GridExportTest)
#include "tst_gridexport.moc"
