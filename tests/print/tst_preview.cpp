#include <QComboBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/env.h"
#include "print/preview.h"
#include "support/files.h"
#include "support/fixture.h"

using namespace tarvo;
using tarvo::test::Fixture;
using tarvo::test::zipEntry;

namespace {

ReportOp textOp(double x, double y, double w, const QString& s) {
    ReportOp op;
    op.rect = QRectF(x, y, w, 7);
    op.text = s;
    op.frame = true;
    return op;
}

// Two pages of a small order: a heading, a table of lines, a line and a box.
PreparedReport twoPages() {
    PreparedReport doc;
    doc.orientation = QPageLayout::Landscape;
    for (int p = 0; p < 2; ++p) {
        ReportPage page;
        page.ops << textOp(10, 10, 120, QStringLiteral("维修保养单 WX9 第%1页").arg(p + 1));
        page.ops.last().fontSize = 16;
        page.ops.last().bold = true;
        for (int r = 0; r < 3; ++r) {
            const int n = p * 3 + r + 1;
            page.ops << textOp(10, 30 + 7 * r, 20, QString::number(n))
                     << textOp(30, 30 + 7 * r, 60, QStringLiteral("机油滤清器 %1").arg(n))
                     << textOp(90, 30 + 7 * r, 30, QStringLiteral("%1.00").arg(n * 71));
            page.ops.last().align = Qt::AlignRight;
        }
        ReportOp line;
        line.kind = ReportItem::Line;
        line.line = QLineF(10, 60, 200, 60);
        ReportOp box;
        box.kind = ReportItem::Box;
        box.rect = QRectF(5, 5, 280, 200);
        page.ops << line << box;
        doc.pages << page;
    }
    return doc;
}

// A saved file of pages with its paper changed as a hand-edited file would have it, its check
// sum made to match: the payload begins with the size id, width and height (mm) and the
// orientation.
QByteArray withPaper(QByteArray file, QPageSize::PageSizeId id, double w, double h) {
    constexpr int kPayload = 8 + 2 + 4 + 32;
    QByteArray head;
    QDataStream s(&head, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    s << qint32(id) << w << h;
    file.replace(kPayload, head.size(), head);
    const QByteArray hash =
        QCryptographicHash::hash(file.mid(kPayload), QCryptographicHash::Sha256);
    file.replace(kPayload - 32, 32, hash);
    return file;
}

// One page on A0 with `steps` lines and a text of `chars` characters.
PreparedReport busyPage(int steps, int chars = 0) {
    PreparedReport doc;
    doc.pageSize = QPageSize(QPageSize::A0);
    ReportPage page;
    for (int i = 0; i < steps; ++i) {
        ReportOp op;
        op.kind = ReportItem::Line;
        op.line = QLineF(10, 10 + i % 1000, 800, 10 + i % 1000);
        page.ops << op;
    }
    if (chars) page.ops << textOp(10, 10, 800, QString(chars, QChar(u'车')));
    doc.pages << page;
    return doc;
}

bool samePictures(const PreparedReport& a, const PreparedReport& b) {
    if (a.pages.size() != b.pages.size() || a.paperMm() != b.paperMm()) return false;
    for (int p = 0; p < a.pages.size(); ++p)
        if (renderPage(a, p, 72) != renderPage(b, p, 72)) return false;
    return true;
}

void click(QWidget* w, const char* name) {
    tarvo::test::child<QToolButton>(w, QLatin1String(name))->click();
}

}  // namespace

class TestPreview : public QObject {
    Q_OBJECT
  private slots:
    void buttons();
    void findsEachHitInTurn();
    void savedPagesOpenTheSame();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void cutAndFlippedCopiesRefused();
    void largestPaperOpens_data();
    void largestPaperOpens();
    void picturesWithinBudget_data();
    void picturesWithinBudget();
    void cellsInReadingOrder();
    void exportFailureReported_data();
    void exportFailureReported();
    void workbookNumbers_data();
    void workbookNumbers();
};

// Every button is there with a Chinese caption and tip; navigation keeps within the pages.
void TestPreview::buttons() {
    Fixture f;
    ReportPreview w;
    w.setDocument(twoPages());
    for (const char* name :
         {"btnFitWidth", "btnWholePage", "btnFirst", "btnPrevious", "btnNext", "btnLast",
          "btnPageSetup", "btnPrint", "btnFind", "btnOpen", "btnSave", "btnExport", "btnClose"}) {
        auto* b = tarvo::test::child<QToolButton>(&w, QLatin1String(name));
        QVERIFY2(!b->text().isEmpty() && b->text().at(0).unicode() >= 0x4E00, name);
        QVERIFY2(!b->toolTip().isEmpty(), name);
    }
    QCOMPARE(w.currentPage(), 0);
    click(&w, "btnNext");
    click(&w, "btnNext");
    QCOMPARE(w.currentPage(), 1);
    QCOMPARE(tarvo::test::child<QSpinBox>(&w, QStringLiteral("pageNumber"))->value(), 2);
    click(&w, "btnFirst");
    QCOMPARE(w.currentPage(), 0);
    click(&w, "btnLast");
    QCOMPARE(w.currentPage(), 1);

    auto* zoom = tarvo::test::child<QComboBox>(&w, QStringLiteral("zoomPercent"));
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    emit zoom->activated(zoom->currentIndex());
    QCOMPARE(w.zoomPercent(), 200);
    QCOMPARE(w.zoomMode(), ReportPreview::Zoom::Percent);
    // A landscape page in a wide window: the whole page is narrower than the window.
    w.resize(1200, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(&w, "btnWholePage");
    const int whole = w.zoomPercent();
    click(&w, "btnFitWidth");
    QVERIFY2(w.zoomPercent() > whole,
             qPrintable(QStringLiteral("%1 %2").arg(w.zoomPercent()).arg(whole)));
    QVERIFY(f.msgs.events.isEmpty());
}

void TestPreview::findsEachHitInTurn() {
    Fixture f;
    ReportPreview w;
    w.setDocument(twoPages());
    auto* text = tarvo::test::child<QLineEdit>(&w, QStringLiteral("findText"));
    text->setText(QStringLiteral("机油"));
    // Three lines on each page, in reading order, then round again.
    const QList<QPair<int, double>> expected{{0, 30}, {0, 37}, {0, 44}, {1, 30},
                                             {1, 37}, {1, 44}, {0, 30}};
    for (const auto& [page, top] : expected) {
        click(&w, "btnFind");
        QCOMPARE(w.currentPage(), page);
        QCOMPARE(w.marked().top(), top);
        QCOMPARE(w.marked().left(), 30.0);
    }
    // A new text starts from the page shown; letters in any case.
    w.showPage(1);
    text->setText(QStringLiteral("wx9"));
    click(&w, "btnFind");
    QCOMPARE(w.currentPage(), 1);
    QCOMPARE(w.marked().top(), 10.0);
    QVERIFY(f.msgs.events.isEmpty());

    text->setText(QStringLiteral("刹车片"));
    click(&w, "btnFind");
    QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("没有找到“刹车片”。")});
    QVERIFY(w.marked().isEmpty());
    QCOMPARE(w.currentPage(), 1);
}

// Saved pages open as the very same pages, though the data behind them is gone.
void TestPreview::savedPagesOpenTheSame() {
    Fixture f;
    const QString path = f.dir() + QStringLiteral("order");
    PreparedReport doc = twoPages();
    doc.pageSize = QPageSize(QSizeF(241, 279.4), QPageSize::Millimeter);  // continuous paper
    {
        ReportPreview w;
        w.setDocument(doc);
        f.msgs.answers = {path};
        click(&w, "btnSave");
    }
    QVERIFY(QFile::exists(path + QStringLiteral(".tvp")));
    ReportPreview opened;
    opened.setDocument(PreparedReport{});
    f.msgs.answers = {path + QStringLiteral(".tvp")};
    click(&opened, "btnOpen");
    QVERIFY2(f.msgs.events.size() == 2, qPrintable(f.msgs.texts().join('|')));
    QCOMPARE(opened.pageCount(), 2);
    QCOMPARE(opened.document().paperMm(), doc.paperMm());
    QVERIFY(samePictures(opened.document(), doc));
    QCOMPARE(encodePrepared(opened.document()), encodePrepared(doc));

    // Saving over an existing file asks first; no leaves it alone.
    ReportPreview other;
    other.setDocument(PreparedReport{});
    f.msgs.clear();
    f.msgs.answers = {path + QStringLiteral(".tvp"), false};
    click(&other, "btnSave");
    QCOMPARE(f.msgs.events.last().kind, MsgEvent::Question);
    QFile file(path + QStringLiteral(".tvp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), encodePrepared(doc));
}

void TestPreview::damagedFileRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = encodePrepared(twoPages());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another program's file") << QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj");
    QTest::newRow("cut in the header") << good.left(20);
    QTest::newRow("cut in a page") << good.left(good.size() / 2);
    QTest::newRow("one byte short") << good.left(good.size() - 1);
    QTest::newRow("one byte more") << good + '\0';
    QByteArray version = good;
    version[9] = 2;
    QTest::newRow("a later version") << version;
    QByteArray text = good;
    text[text.size() - 40] = char(text[text.size() - 40] ^ 0x10);
    QTest::newRow("a changed byte") << text;
    QTest::newRow("paper of 10000 x 10000 mm") << withPaper(good, QPageSize::Custom, 10000, 10000);
    QTest::newRow("paper a little wider than A0")
        << withPaper(good, QPageSize::Custom, 842.5, 1189);
    QTest::newRow("B0 named by its size") << withPaper(good, QPageSize::B0, 210, 297);
    QTest::newRow("a page of 100001 drawing steps") << encodePrepared(busyPage(100001));
    QTest::newRow("a page of two million characters") << encodePrepared(busyPage(1, 2000000));
}

// A damaged or foreign file is refused with a message and the pages shown stay.
void TestPreview::damagedFileRefused() {
    QFETCH(QByteArray, bytes);
    Fixture f;
    const QString path = f.dir() + QStringLiteral("bad.tvp");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    ReportPreview w;
    w.setDocument(twoPages());
    f.msgs.answers = {path};
    click(&w, "btnOpen");
    QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
    QVERIFY2(f.msgs.last().contains(QStringLiteral("不是有效的报表文件")),
             qPrintable(f.msgs.last()));
    QVERIFY(samePictures(w.document(), twoPages()));
}

// Every shortened copy and copies with random bytes changed: refused, never a crash.
void TestPreview::cutAndFlippedCopiesRefused() {
    const QByteArray good = encodePrepared(twoPages());
    PreparedReport doc;
    QVERIFY(decodePrepared(good, &doc));
    for (qsizetype n = 0; n < good.size(); n += 7) QVERIFY(!decodePrepared(good.left(n), &doc));
    QRandomGenerator random(20261212);
    for (int i = 0; i < 300; ++i) {
        QByteArray bad = good;
        const int flips = 1 + random.bounded(4);
        for (int k = 0; k < flips; ++k) {
            const int at = random.bounded(int(bad.size()));
            bad[at] = char(bad[at] ^ (1 << random.bounded(8)));
        }
        QVERIFY(!decodePrepared(bad, &doc));
    }
    QVERIFY(samePictures(doc, twoPages()));
}

// The largest paper a printer takes, either way round, and a crowded page on it open.
void TestPreview::largestPaperOpens_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("paper");
    const QByteArray good = encodePrepared(twoPages());
    QTest::newRow("A0") << withPaper(good, QPageSize::A0, 841, 1189) << QSizeF(1189, 841);
    QTest::newRow("A0 by its size, turned")
        << withPaper(good, QPageSize::Custom, 1189, 841) << QSizeF(841, 1189);
    QTest::newRow("30000 steps on A0")
        << encodePrepared(busyPage(30000, 20000)) << QSizeF(841, 1189);
}

void TestPreview::largestPaperOpens() {
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, paper);
    PreparedReport doc;
    QVERIFY(decodePrepared(bytes, &doc));
    QCOMPARE(doc.paperMm(), paper);
}

// A picture of a page is drawn at the resolution asked, unless it would take more pixels than
// the budget allows: then at less, the paper's proportions kept.
void TestPreview::picturesWithinBudget_data() {
    QTest::addColumn<QSizeF>("paper");    // mm
    QTest::addColumn<QSize>("expected");  // empty: reduced
    QTest::newRow("A4 across") << QSizeF(297, 210) << QSize(1754, 1240);
    QTest::newRow("A0") << QSizeF(841, 1189) << QSize(4967, 7022);
    QTest::newRow("10000 x 10000 mm") << QSizeF(10000, 10000) << QSize();
    QTest::newRow("a strip of 5 x 10000 mm") << QSizeF(5, 10000) << QSize();
}

void TestPreview::picturesWithinBudget() {
    QFETCH(QSizeF, paper);
    QFETCH(QSize, expected);
    PreparedReport doc = twoPages();
    doc.orientation = QPageLayout::Portrait;
    doc.pageSize = QPageSize(paper, QPageSize::Millimeter);
    const QImage img = renderPage(doc, 0, 150);
    QVERIFY(!img.isNull());
    QVERIFY(qint64(img.width()) * img.height() <= kMaxPicturePixels);
    QVERIFY(std::max(img.width(), img.height()) <= 16384);
    if (expected.isValid()) {
        QCOMPARE(img.size(), expected);
    } else {
        QVERIFY(img.width() < paper.width() * 150 / 25.4);
        QVERIFY(qAbs(double(img.width()) / img.height() - paper.width() / paper.height()) < 0.01);
    }
}

// Texts of a page become cells: rows by height on the page, columns by position across.
void TestPreview::cellsInReadingOrder() {
    const QList<PageCell> cells = pageCells(twoPages().pages[1]);
    QCOMPARE(cells.size(), 10);
    QCOMPARE(cells[0].text, QStringLiteral("维修保养单 WX9 第2页"));
    QCOMPARE(cells[0].row, 0);
    QCOMPARE(cells[0].column, 0);
    QStringList row2;
    for (const PageCell& c : cells)
        if (c.row == 2) row2 << QStringLiteral("%1:%2").arg(c.column).arg(c.text);
    QCOMPARE(row2, (QStringList{QStringLiteral("0:5"), QStringLiteral("1:机油滤清器 5"),
                                QStringLiteral("2:355.00")}));
}

void TestPreview::exportFailureReported_data() {
    QTest::addColumn<QString>("filter");
    QTest::newRow("pictures") << QStringLiteral("PNG 图片 (*.png)");
    QTest::newRow("workbook") << QStringLiteral("Excel 工作簿 (*.xlsx)");
}

// A folder that is not there: an error naming the file, no success and nothing opened.
void TestPreview::exportFailureReported() {
    QFETCH(QString, filter);
    Fixture f;
    QList<QUrl> opened;
    Env::setOpenUrlHook([&](const QUrl& u) {
        opened << u;
        return true;
    });
    ReportPreview w;
    w.setDocument(twoPages());
    f.msgs.answers = {f.dir() + QStringLiteral("missing/order|") + filter};
    click(&w, "btnExport");
    Env::setOpenUrlHook({});
    QCOMPARE(f.msgs.events.size(), 2);
    QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
    QVERIFY2(f.msgs.last().contains(QStringLiteral("missing")), qPrintable(f.msgs.last()));
    QVERIFY(opened.isEmpty());
    QVERIFY(QDir(f.dir()).entryList({QStringLiteral("order*")}).isEmpty());
}

void TestPreview::workbookNumbers_data() {
    QTest::addColumn<QString>("text");    // as printed
    QTest::addColumn<QString>("format");  // of the number cell; empty: a text cell
    QTest::newRow("amount") << "193.50"
                            << "0.00";
    QTest::newRow("negative, one decimal") << "-12.5"
                                           << "0.0";
    QTest::newRow("whole number") << "12"
                                  << "0";
    QTest::newRow("below one") << "0.05"
                               << "0.00";
    QTest::newRow("code with a leading zero") << "007" << QString();
    QTest::newRow("plate") << "粤A12345" << QString();
    QTest::newRow("date") << "2024-05-08" << QString();
    QTest::newRow("date and time") << "2024-05-08 14:05:09" << QString();
    QTest::newRow("exponent") << "1e5" << QString();
    QTest::newRow("more digits than a number keeps") << "1234567890123456" << QString();
    QTest::newRow("negative zero") << "-0.00" << QString();
    QTest::newRow("sum with its label") << "合计：193.50" << QString();
}

// The workbook of the preview holds the page's amounts and sums as numbers, shown with the
// decimals the page prints, and everything else as the text printed.
void TestPreview::workbookNumbers() {
    QFETCH(QString, text);
    QFETCH(QString, format);
    Fixture f;
    PreparedReport doc;
    ReportPage page;
    page.ops << textOp(10, 10, 60, QStringLiteral("金额")) << textOp(10, 17, 60, text);
    doc.pages << page;
    ReportPreview w;
    w.setDocument(doc);
    Env::setOpenUrlHook([](const QUrl&) { return true; });
    const QString book = f.dir() + QStringLiteral("page.xlsx");
    f.msgs.answers = {book + QStringLiteral("|Excel 工作簿 (*.xlsx)")};
    click(&w, "btnExport");
    Env::setOpenUrlHook({});
    const QByteArray sheet = zipEntry(book, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (sheet.isNull()) QSKIP("no unzip to read the workbook with");

    // The cell A2: its type, value and style.
    QString type, value, style;
    for (QXmlStreamReader x(sheet); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == QLatin1String("c") &&
            x.attributes().value(QLatin1String("r")) == QLatin1String("A2")) {
            type = x.attributes().value(QLatin1String("t")).toString();
            style = x.attributes().value(QLatin1String("s")).toString();
            while (!(x.readNext() == QXmlStreamReader::StartElement &&
                     x.name() == QLatin1String("v")) &&
                   !x.atEnd()) {
            }
            value = x.readElementText();
            break;
        }
    }
    if (format.isEmpty()) {
        QCOMPARE(type, QStringLiteral("s"));  // a shared string
        return;
    }
    QCOMPARE(type, QString());  // a number
    QCOMPARE(value.toDouble(), text.toDouble());
    // The style's number format: a built-in one by its id, or one the workbook lists.
    QMap<int, QString> codes{{1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}};
    QList<int> xfFormats;
    bool cellXfs = false;
    for (QXmlStreamReader x(zipEntry(book, QStringLiteral("xl/styles.xml"))); !x.atEnd();) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
            cellXfs = false;
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = x.attributes();
        if (x.name() == QLatin1String("numFmt"))
            codes[a.value(QLatin1String("numFmtId")).toInt()] =
                a.value(QLatin1String("formatCode")).toString();
        if (x.name() == QLatin1String("cellXfs")) cellXfs = true;
        if (cellXfs && x.name() == QLatin1String("xf"))
            xfFormats << a.value(QLatin1String("numFmtId")).toInt();
    }
    QCOMPARE(codes.value(xfFormats.value(style.toInt(), -1)), format);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
