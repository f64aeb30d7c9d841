#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/env.h"
#include "print/preview.h"
#include "support/fixture.h"

using namespace tarvo;
using tarvo::test::Fixture;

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
    void cellsInReadingOrder();
    void exportFailureReported_data();
    void exportFailureReported();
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

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
