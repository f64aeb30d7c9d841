#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "print/report.h"
#include "support/files.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

ReportTable table(const QStringList& fields, const QList<QVariantList>& rows) {
    ReportTable t;
    t.fields = fields;
    t.rows = rows;
    return t;
}

// Master rows "G1".."Gn" and detail rows linked to them by zdjh, numbered from 1.
ReportData groups(const QList<int>& linesPerGroup) {
    ReportTable master = table({QStringLiteral("zdjh"), QStringLiteral("ddbh")}, {});
    ReportTable detail = table({QStringLiteral("zdjh"), QStringLiteral("ixh")}, {});
    int n = 0;
    for (int g = 0; g < linesPerGroup.size(); ++g) {
        const QString key = QStringLiteral("G%1").arg(g + 1);
        master.rows << QVariantList{key, QStringLiteral("WX-7")};
        for (int i = 0; i < linesPerGroup[g]; ++i) detail.rows << QVariantList{key, ++n};
    }
    ReportData data;
    data.set(QStringLiteral("tb_khb"), master);
    data.set(QStringLiteral("tb_mxb"), detail);
    return data;
}

// A4 portrait, margin 10: 277 mm of page; title 37 + header 10 leave 230 mm = 46 lines of 5
// on the first page, 267 / 5 = 53 on the following ones.
const char* kGroupTemplate = R"(
page A4 portrait margin 10
master tb_khb
detail tb_mxb link zdjh
band title 37
text 0 0 190 10 center "Order [ddbh]"
band header 10
text 0 0 190 10 "Page [page] of [pages]"
band detail 5
text 0 0 30 5 "[ixh] [tb_khb.ddbh]"
)";

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
  private slots:
    void parse_data();
    void parse();
    void layoutPages_data();
    void layoutPages();
    void fieldsAndPageNumbers();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();
    void paintsToPdf();
    void oneFaceForEveryCharacter();
    void missingTemplateIsEmpty();
};

void TestReport::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");  // empty: reads fine
    QTest::newRow("full") << QString::fromUtf8(kGroupTemplate) << QString();
    QTest::newRow("comments, quotes, options")
        << QStringLiteral(
               "# sheet\npage a5 landscape margin 8\nfont 9\nband title 20 fixed\n"
               "text 1 2 3 4 size 12 bold right box \"a \\\"b\\\" # c\"  # note\n"
               "line 0 10 100 10 width 0.5\nbox 0 0 100 20\n")
        << QString();
    QTest::newRow("unknown statement") << QStringLiteral("page A4\ntxet 0 0 1 1 \"x\"")
                                       << QStringLiteral("第2行有误：不认识的指令 \"txet\"");
    QTest::newRow("item before band")
        << QStringLiteral("text 0 0 10 5 \"x\"") << QStringLiteral("第1行有误：text 之前缺少 band");
    QTest::newRow("open quote") << QStringLiteral("band title 5\ntext 0 0 10 5 \"x")
                                << QStringLiteral("第2行有误：引号没有结束");
    QTest::newRow("not a number") << QStringLiteral("band title 5\n\nbox 0 0 1O 5")
                                  << QStringLiteral("第3行有误：宽度 \"1O\" 不是一个数");
    QTest::newRow("missing number")
        << QStringLiteral("band title 5\nline 0 0 10") << QStringLiteral("第2行有误：缺少y2");
    QTest::newRow("unknown paper")
        << QStringLiteral("page A9") << QStringLiteral("第1行有误：不认识的纸张 \"a9\"");
    QTest::newRow("unknown band") << QStringLiteral("band summary 5")
                                  << QStringLiteral("第1行有误：不认识的区域 \"summary\"");
    QTest::newRow("unknown option") << QStringLiteral("band title 5\ntext 0 0 1 1 italic")
                                    << QStringLiteral("第2行有误：不认识的选项 \"italic\"");
    QTest::newRow("text on a line") << QStringLiteral("band title 5\nline 0 0 1 1 \"x\"")
                                    << QStringLiteral("第2行有误：只有 text 带文字");
    QTest::newRow("detail link") << QStringLiteral("detail tb_mxb join zdjh")
                                 << QStringLiteral("第1行有误：应为 link 字段名");
    // Sizes are finite and lie on the largest paper, or a band could lay out millions of pages.
    QTest::newRow("band of 1e9 mm") << QStringLiteral("band title 1e9")
                                    << QStringLiteral("第1行有误：高度 \"1e9\" 超出最大纸张");
    QTest::newRow("band of inf") << QStringLiteral("band title inf")
                                 << QStringLiteral("第1行有误：高度 \"inf\" 不是一个数");
    QTest::newRow("width of nan") << QStringLiteral("band title 5\nbox 0 0 nan 5")
                                  << QStringLiteral("第2行有误：宽度 \"nan\" 不是一个数");
    QTest::newRow("margin beyond A0") << QStringLiteral("page a4 margin 1200")
                                      << QStringLiteral("第1行有误：页边距 \"1200\" 超出最大纸张");
    QTest::newRow("A0's long side")
        << QStringLiteral("band title 1189\nbox 0 0 841 1189") << QString();
    QTest::newRow("trailing words")
        << QStringLiteral("font 9 10") << QStringLiteral("第1行有误：多余的内容 \"10\"");
}

void TestReport::parse() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString got;
    ReportTemplate read;
    try {
        read = ReportTemplate::parse(text);
    } catch (const ReportError& e) {
        got = e.text();
    }
    if (!error.isEmpty()) {
        QCOMPARE(got, QStringLiteral("报表模板") + error);
        return;
    }
    QCOMPARE(got, QString());
    // Written back as the designer saves it, it reads the same.
    QVERIFY(ReportTemplate::parse(read.toText()) == read);
}

void TestReport::layoutPages_data() {
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<int>>("linesPerPage");
    QTest::newRow("one line") << QList<int>{1} << QList<int>{1};
    QTest::newRow("first page full") << QList<int>{46} << QList<int>{46};
    QTest::newRow("one over") << QList<int>{47} << QList<int>{46, 1};
    QTest::newRow("three pages") << QList<int>{46 + 53 + 2} << QList<int>{46, 53, 2};
    QTest::newRow("a group per master row")
        << QList<int>{220, 1} << QList<int>{46, 53, 53, 53, 15, 1};
    QTest::newRow("group without lines") << QList<int>{0, 2} << QList<int>{0, 2};
}

void TestReport::layoutPages() {
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, linesPerPage);
    const auto pages =
        layoutReport(ReportTemplate::parse(QString::fromUtf8(kGroupTemplate)), groups(lines));
    QList<int> got;
    int expectNext = 1;
    for (const ReportPage& p : pages) {
        int n = 0;
        for (const ReportOp& op : p.ops) {
            if (!op.text.startsWith(QString::number(expectNext) + u' ')) continue;
            ++n;
            ++expectNext;
            QVERIFY(op.rect.bottom() <= 297 - 10 + 1e-6);
        }
        // The page header is on every page, above the lines.
        QVERIFY(p.ops.size() >= 1);
        QVERIFY(p.ops.first().text.startsWith(QStringLiteral("Page ")) ||
                p.ops[1].text.startsWith(QStringLiteral("Page ")));
        got << n;
    }
    QCOMPARE(got, linesPerPage);
}

void TestReport::fieldsAndPageNumbers() {
    const auto pages =
        layoutReport(ReportTemplate::parse(QString::fromUtf8(kGroupTemplate)), groups({60}));
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages[0].ops[0].text, QStringLiteral("Order WX-7"));
    QCOMPARE(pages[0].ops[1].text, QStringLiteral("Page 1 of 2"));
    QCOMPARE(pages[0].ops[2].text, QStringLiteral("1 WX-7"));
    QCOMPARE(pages[1].ops[0].text, QStringLiteral("Page 2 of 2"));
    QCOMPARE(pages[1].ops[1].text, QStringLiteral("47 WX-7"));

    // Unknown fields stay as written, so the sheet shows the typing error.
    ReportTemplate t = ReportTemplate::parse(
        QStringLiteral("master x\nband title 5\ntext 0 0 9 9 \"[djh]/[dhj]/[y.djh]/[x.djh]\""));
    ReportData d;
    d.set(QStringLiteral("x"), table({QStringLiteral("DJH")}, {{QStringLiteral("PC001")}}));
    QCOMPARE(layoutReport(t, d).at(0).ops.at(0).text, QStringLiteral("PC001/[dhj]/[y.djh]/PC001"));
}

// A text longer than its box wraps, and its box grows with the band, its neighbours in the row
// stretching and what is below moving down; in a fixed band it first takes a smaller face; a
// band taller than a page goes on over the next. Every text has room for its lines inside its
// frame, and every character of the long text is printed once.
void TestReport::textsKeepEveryCharacter_data() {
    QTest::addColumn<QString>("band");  // the band holding the long text; "[t]" is the text
    QTest::addColumn<int>("length");    // of the text
    QTest::addColumn<int>("pages");
    QTest::addColumn<double>("boxHeight");  // of the long text's box; 0: grown
    QTest::addColumn<double>("fontSize");   // its face; 0: the template's
    const QString row = QStringLiteral(
        "text 0 0 20 7 box \"[n]\"\ntext 20 0 60 7 box \"[t]\"\ntext 80 0 30 7 box right "
        "\"9.50\"\n");
    QTest::newRow("a detail row grows")
        << QStringLiteral("band detail 7\n") + row << 155 << 1 << 0.0 << 0.0;
    QTest::newRow("a fixed band shrinks the face first")
        << QStringLiteral("band detail 7 fixed\n") + row << 20 << 1 << 7.0 << -1.0;
    QTest::newRow("a fixed band grows at the smallest face")
        << QStringLiteral("band detail 7 fixed\n") + row << 155 << 1 << 0.0 << kPrintMinPt;
    QTest::newRow("a band taller than a page goes on over the next")
        << QStringLiteral("band detail 7\n") + row << 1200 << 2 << 0.0 << 0.0;
}

void TestReport::textsKeepEveryCharacter() {
    QFETCH(QString, band);
    QFETCH(int, length);
    QFETCH(int, pages);
    QFETCH(double, boxHeight);
    QFETCH(double, fontSize);
    const ReportTemplate t = ReportTemplate::parse(
        QStringLiteral("page A5 portrait margin 10\nfont 10\ndetail d\nband header 8\n"
                       "text 0 0 110 8 box \"Page [page]\"\n") +
        band);
    const QString text = QStringLiteral("长途运输加油记录备注说明，2024-05-08 14:05:09。")
                             .repeated(length / 30 + 1)
                             .left(length);
    ReportData data;
    data.set(QStringLiteral("d"),
             table({QStringLiteral("n"), QStringLiteral("t")},
                   {{1, QStringLiteral("短")}, {2, text}, {3, QStringLiteral("末")}}));
    const QList<ReportPage> laid = layoutReport(t, data);
    QCOMPARE(laid.size(), pages);

    QString printed;  // the long text's parts, in order
    for (const ReportPage& page : laid) {
        QList<QRectF> row;  // the cells of the long text's row
        for (const ReportOp& op : page.ops) {
            QVERIFY(op.rect.bottom() <= 210 - 10 + 1e-6);
            QVERIFY2(printNeededHeight(op) <= op.rect.height() + 1e-6, qPrintable(op.text));
            if (op.rect.left() > 29 && op.rect.left() < 31) {
                if (op.text == QStringLiteral("短") || op.text == QStringLiteral("末")) continue;
                printed += QString(op.text).remove(u'\n');
                if (boxHeight > 0) QCOMPARE(op.rect.height(), boxHeight);
                if (fontSize > 0) QCOMPARE(op.fontSize, fontSize);
                if (fontSize < 0) QVERIFY(op.fontSize < 10 && op.fontSize >= kPrintMinPt);
                row << op.rect;
            }
        }
        // The row's cells stretch to the long text's height, the next row starts below it.
        for (const ReportOp& op : page.ops)
            for (const QRectF& r : row) {
                if (op.rect.top() > r.top() - 1e-6 && op.rect.top() < r.bottom() - 1e-6)
                    QCOMPARE(op.rect.bottom(), r.bottom());
            }
    }
    QCOMPARE(printed, text);
}

void TestReport::paintsToPdf() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const ReportTemplate t = ReportTemplate::parse(QString::fromUtf8(kGroupTemplate) +
                                                   QStringLiteral("band footer 8\nbox 0 0 190 8\n"
                                                                  "text 0 0 190 8 \"派车单 end\""));
    paintReport(t, layoutReport(t, groups({50})), &printer);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Order WX-7")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Page 2 of 2")));
    QVERIFY(text.contains(QStringLiteral("50 WX-7")));
    QVERIFY(text.contains(QStringLiteral("单 end")));
    QCOMPARE(text.count(u'\f'), 2);
}

// A plate mixes letters, digits and Chinese: all of it in one face, read back as printed.
void TestReport::oneFaceForEveryCharacter() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plate.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    const ReportTemplate t = ReportTemplate::parse(
        QStringLiteral("band title 20\ntext 0 0 190 8 \"车牌号码：京B88888 日期 金额 目的地\"\n"));
    paintReport(t, layoutReport(t, ReportData()), &printer);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("车牌号码：京B88888 日期 金额 目的地")));
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    QVERIFY(fonts.waitForFinished(30000));
    // A header, a rule, then one line per embedded font.
    const QStringList lines =
        QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
}

void TestReport::missingTemplateIsEmpty() {
    QTemporaryDir dir;
    const ReportTemplate t = ReportTemplate::load(dir.filePath(QStringLiteral("none.rmf")));
    QVERIFY(t.isEmpty());
    QVERIFY(layoutReport(t, groups({3})).isEmpty());
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
