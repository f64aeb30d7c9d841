#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QUndoStack>
#include <QtTest>

#include "core/errors.h"
#include "operations/pcdy.h"
#include "operations/rkdy.h"
#include "operations/xzrk.h"
#include "print/designer.h"
#include "print/report.h"
#include "support/fixture.h"

using namespace tarvo;
using tarvo::test::button;
using tarvo::test::Fixture;

namespace {

// A text field and a box in the title band, nothing else.
const char* kSmall = R"(# a comment the text tab keeps
page A4 portrait margin 10
master x_pcdjbdy
band title 40
text 10 10 40 8 "[djh]"
box 100 5 50 20
)";

QString writeTemplate(const Fixture& f, const QString& text, const QString& name = "t.rmf") {
    const QString path = f.dir() + QStringLiteral("report/") + name;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write template");
    out.write(text.toUtf8());
    return path;
}

QString readFile(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

ReportData dispatchData() {
    ReportTable t;
    t.fields = {QStringLiteral("iid"), QStringLiteral("djh")};
    t.rows << QVariantList{1, QStringLiteral("PC7")};
    ReportData data;
    data.set(QStringLiteral("x_pcdjbdy"), t);
    return data;
}

QRectF itemRect(const ReportDesigner& d, int band, int item) {
    return bandOf(d.current(), band).items.value(item).rect;
}

void drag(QWidget* w, QPointF from, QPointF to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
    // In steps, as a hand moves; the last step lands on the target.
    for (int i = 1; i <= 4; ++i) QTest::mouseMove(w, (from + (to - from) * i / 4.0).toPoint());
    QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
}

}  // namespace

class TestDesigner : public QObject {
    Q_OBJECT
  private slots:
    void roundTrip_data();
    void roundTrip();
    void mouseMoveResizeAndSave();
    void nudge_data();
    void nudge();
    void panelEditsAndUndo();
    void pickField_data();
    void pickField();
    void addAndDelete_data();
    void addAndDelete();
    void newTemplatePrintsFields();
    void wrongTextRefused();
    void damagedTemplate();
    void damagedTemplateOnPrint_data();
    void damagedTemplateOnPrint();
    void closeAsks_data();
    void closeAsks();
};

void TestDesigner::roundTrip_data() {
    QTest::addColumn<QString>("text");
    const QDir shipped(QStringLiteral(TARVO_SOURCE_DIR "/report"));
    const QStringList files = shipped.entryList({QStringLiteral("*.rmf")});
    QVERIFY(files.size() >= 3);
    for (const QString& f : files) QTest::newRow(qPrintable(f)) << readFile(shipped.filePath(f));
    QTest::newRow("every option") << QStringLiteral(
        "page letter landscape margin 7.5\nfont 9.5\nmaster m\ndetail d link k\n"
        "band header 3\nline 50 4 10 0.3 width 0.25\n"
        "band detail 6.25\ntext 0 0 20 6 size 12 bold right box width 1 "
        "\"say \\\"hi\\\" \\\\ # [page]\"\nbox 1 2 3 4\ntext 0 0 1 1 center \"\"\n"
        "band footer 0\ntext 0 0 5 5 \"x\"\n");
}

void TestDesigner::roundTrip() {
    QFETCH(QString, text);
    const ReportTemplate t = ReportTemplate::parse(text);
    QVERIFY(!t.isEmpty());
    const QString written = t.toText();
    const ReportTemplate back = ReportTemplate::parse(written);
    QVERIFY2(back == t, qPrintable(written));
    QCOMPARE(back.toText(), written);
}

void TestDesigner::mouseMoveResizeAndSave() {
    Fixture f;
    const QString path = writeTemplate(f, QString::fromUtf8(kSmall));
    bool sizeOk = false;
    Modal::push([&](QDialog* dialog) {
        auto* d = qobject_cast<ReportDesigner*>(dialog);
        QVERIFY(d);
        // Not a strip: most of the screen.
        const QRect avail = d->screen()->availableGeometry();
        sizeOk = d->width() >= avail.width() * 0.8 && d->height() >= avail.height() * 0.8;
        auto* zoom = tarvo::test::child<QComboBox>(d, QStringLiteral("zoom"));
        zoom->setCurrentIndex(zoom->findData(200));
        DesignPage* page = d->page();
        const double z = page->zoom();  // pixels a millimetre
        QVERIFY(z > 5);

        // Drag the field 10 mm right and 5 mm down.
        const QPointF c = page->itemRect({0, 0}).center();
        drag(page, c, c + QPointF(10, 5) * z);
        QCOMPARE(d->selection(), (ItemRef{0, 0}));
        QCOMPARE(itemRect(*d, 0, 0), QRectF(20, 15, 40, 8));

        // Its bottom right handle 5 mm right and 2 mm down.
        const QPointF corner = page->itemRect({0, 0}).bottomRight();
        drag(page, corner, corner + QPointF(5, 2) * z);
        QCOMPARE(itemRect(*d, 0, 0), QRectF(20, 15, 45, 10));
        QCOMPARE(itemRect(*d, 0, 1), QRectF(100, 5, 50, 20));  // the box stayed

        // A click on empty paper leaves nothing selected and moves nothing.
        QTest::mouseClick(page, Qt::LeftButton, {},
                          (page->itemRect({0, 0}).bottomRight() + QPointF(40, 40)).toPoint());
        QVERIFY(!d->selection().isValid());
        QCOMPARE(d->undoStack()->count(), 2);

        QVERIFY(d->isModified());
        button(d, "saveTemplate")->click();
        QVERIFY(!d->isModified());
        button(d, "closeDesigner")->click();
    });
    designReport(nullptr, path, dispatchData());
    QVERIFY(sizeOk);
    QVERIFY(f.msgs.events.isEmpty());

    // The sheet is laid out from the saved file: the field where it was dropped.
    const ReportTemplate saved = ReportTemplate::load(path);
    const QList<ReportPage> pages = layoutReport(saved, dispatchData());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].ops[0].text, QStringLiteral("PC7"));
    QCOMPARE(pages[0].ops[0].rect, QRectF(30, 25, 45, 10));
    QCOMPARE(pages[0].ops[1].rect, QRectF(110, 15, 50, 20));
}

void TestDesigner::nudge_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("item");  // 0: the field at 10 10, 2: a line from 60 0 to 0 30
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("right") << int(Qt::Key_Right) << false << 0 << QRectF(10.5, 10, 40, 8);
    QTest::newRow("up, shift") << int(Qt::Key_Up) << true << 0 << QRectF(10, 5, 40, 8);
    QTest::newRow("down, shift") << int(Qt::Key_Down) << true << 0 << QRectF(10, 15, 40, 8);
    QTest::newRow("line: left stops at the band edge")
        << int(Qt::Key_Left) << true << 2 << QRectF(QPointF(60, 0), QPointF(0, 30));
    QTest::newRow("line: right moves both ends")
        << int(Qt::Key_Right) << false << 2 << QRectF(QPointF(60.5, 0), QPointF(0.5, 30));
}

void TestDesigner::nudge() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(int, item);
    QFETCH(QRectF, expected);
    Fixture f;
    const QString path =
        writeTemplate(f, QString::fromUtf8(kSmall) + QStringLiteral("line 60 0 0 30\n"));
    ReportDesigner d(path, dispatchData());
    d.select({0, item});
    QTest::keyClick(d.page(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(itemRect(d, 0, item), expected);
    QCOMPARE(d.isModified(),
             expected != ReportTemplate::parse(readFile(path)).title.items[item].rect);
}

void TestDesigner::panelEditsAndUndo() {
    Fixture f;
    const QString path = writeTemplate(f, QString::fromUtf8(kSmall));
    ReportDesigner d(path, dispatchData());
    d.show();
    const ReportTemplate opened = d.current();
    d.select({0, 0});

    // Typing is one step, however many letters.
    auto* text = tarvo::test::child<QLineEdit>(&d, QStringLiteral("itemText"));
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("No. "));
    QTest::keyClick(text, Qt::Key_Return);  // not a save
    QCOMPARE(readFile(path), QString::fromUtf8(kSmall));
    QTest::keyClick(d.page(), Qt::Key_Down);
    QTest::keyClick(d.page(), Qt::Key_Down);  // nudges join too
    tarvo::test::child<QCheckBox>(&d, QStringLiteral("itemBold"))->click();
    const ReportTemplate edited = d.current();
    const ReportItem& item = edited.title.items[0];
    QCOMPARE(item.text, QStringLiteral("No. "));
    QCOMPARE(item.rect, QRectF(10, 11, 40, 8));
    QVERIFY(item.bold);
    QCOMPARE(d.undoStack()->count(), 3);

    button(&d, "undo")->click();
    QVERIFY(!d.current().title.items[0].bold);
    button(&d, "undo")->click();
    QCOMPARE(d.current().title.items[0].rect, QRectF(10, 10, 40, 8));
    button(&d, "undo")->click();
    QVERIFY(d.current() == opened);
    QVERIFY(!d.isModified());
    QVERIFY(!button(&d, "undo")->isEnabled());
    for (int i = 0; i < 3; ++i) button(&d, "redo")->click();
    QVERIFY(d.current() == edited);
    QCOMPARE(d.selection(), (ItemRef{0, 0}));
    QCOMPARE(text->text(), QStringLiteral("No. "));
}

void TestDesigner::pickField_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("item");  // band, index
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a field replaces the field") << "st.rmf" << QPoint(0, 4) << "用车部门  [ycbm]"
                                                << "[ycbm]";
    QTest::newRow("within words it goes in at the cursor")
        << "st.rmf" << QPoint(0, 1) << "用车人  [ycr]"
        << "单据编号：[djh][ycr]";
    QTest::newRow("a line's field") << "sdgrk1w.rmf" << QPoint(2, 1) << "小计  [hjje]"
                                    << "[hjje]";
    // The lines have a bzsm of their own: the order's needs its table named.
    QTest::newRow("an order field the lines also have")
        << "sdgrk1w.rmf" << QPoint(2, 1) << "备注  [tb_khb.bzsm]"
        << "[tb_khb.bzsm]";
}

void TestDesigner::pickField() {
    QFETCH(QString, file);
    QFETCH(QPoint, item);
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    Fixture f;
    ReportDesigner d(f.dir() + QStringLiteral("report/") + file, ReportData());
    d.select({item.x(), item.y()});
    auto* field = tarvo::test::child<QComboBox>(&d, QStringLiteral("itemField"));
    const int index = field->findText(caption);
    QVERIFY2(index > 0, qPrintable(caption));
    field->setCurrentIndex(index);
    emit field->activated(index);
    QCOMPARE(bandOf(d.current(), item.x()).items[item.y()].text, expected);
    QCOMPARE(field->currentIndex(), expected.startsWith(u'[') ? index : 0);
}

void TestDesigner::addAndDelete_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << "addText" << int(ReportItem::Text) << QStringLiteral("文字");
    // The first column of the print table after its key.
    QTest::newRow("field") << "addField" << int(ReportItem::Text) << QStringLiteral("[djh]");
    QTest::newRow("line") << "addLine" << int(ReportItem::Line) << QString();
    QTest::newRow("box") << "addBox" << int(ReportItem::Box) << QString();
}

void TestDesigner::addAndDelete() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, text);
    Fixture f;
    const QString path = writeTemplate(f, QString::fromUtf8(kSmall));
    ReportDesigner d(path, dispatchData());
    const ReportTemplate opened = d.current();
    // Into the footer, which the template does not have yet: it grows to hold the item.
    tarvo::test::child<QComboBox>(&d, QStringLiteral("addBand"))->setCurrentIndex(3);
    button(&d, qPrintable(name))->click();
    QCOMPARE(d.current().footer.items.size(), 1);
    const ReportItem added = d.current().footer.items[0];
    QCOMPARE(int(added.kind), kind);
    QCOMPARE(added.text, text);
    QVERIFY(d.current().footer.height >= added.rect.normalized().bottom());
    QVERIFY(d.current().footer.height > 0);
    QCOMPARE(d.selection(), (ItemRef{3, 0}));

    // Saved and read back, it is there.
    button(&d, "saveTemplate")->click();
    QVERIFY(ReportTemplate::load(path).footer.items == QList<ReportItem>{added});

    QTest::keyClick(d.page(), Qt::Key_Delete);
    QVERIFY(d.current().footer.items.isEmpty());
    QVERIFY(!d.selection().isValid());
    button(&d, "undo")->click();
    QCOMPARE(d.current().footer.items.size(), 1);
    QCOMPARE(d.selection(), (ItemRef{3, 0}));
    button(&d, "deleteItem")->click();
    button(&d, "undo")->click();
    button(&d, "undo")->click();
    QVERIFY(d.current() == opened);
    QVERIFY(f.msgs.events.isEmpty());
}

void TestDesigner::newTemplatePrintsFields() {
    Fixture f;
    const QString path = f.dir() + QStringLiteral("report/new.rmf");  // no such file yet
    ReportDesigner d(path, dispatchData());
    QVERIFY(d.current().isEmpty());
    button(&d, "addField")->click();
    button(&d, "saveTemplate")->click();
    QVERIFY(f.msgs.events.isEmpty());
    const QList<ReportPage> pages = layoutReport(ReportTemplate::load(path), dispatchData());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages[0].ops.size(), 1);
    QCOMPARE(pages[0].ops[0].text, QStringLiteral("PC7"));
}

void TestDesigner::wrongTextRefused() {
    Fixture f;
    const QString path = writeTemplate(f, QString::fromUtf8(kSmall));
    ReportDesigner d(path, dispatchData());
    auto* tabs = tarvo::test::child<QTabWidget>(&d, QStringLiteral("designerTabs"));
    auto* editor = tarvo::test::child<QPlainTextEdit>(&d, QStringLiteral("templateText"));
    tabs->setCurrentIndex(1);
    QCOMPARE(editor->toPlainText(), QString::fromUtf8(kSmall));
    editor->setPlainText(QStringLiteral("band title 5\ntext 0 0 10 5 \"a\"\nbox 0 0 1O 5\n"));
    const QString problem = QStringLiteral("报表模板第3行有误：宽度 \"1O\" 不是一个数");

    // Neither the page nor the file takes it.
    tabs->setCurrentIndex(0);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(f.msgs.last(), problem);
    button(&d, "saveTemplate")->click();
    QVERIFY(f.msgs.last().startsWith(problem));
    QCOMPARE(readFile(path), QString::fromUtf8(kSmall));
    QCOMPARE(tarvo::test::child<QLabel>(&d, QStringLiteral("templateProblem"))->text(), problem);

    // Mended, the text goes to the page and is saved as typed, comment and all.
    const QString mended = QStringLiteral("# mine\nband title 5\ntext 0 0 10 5 \"a\"\n");
    editor->setPlainText(mended);
    tabs->setCurrentIndex(0);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(d.current().title.items.size(), 1);
    button(&d, "saveTemplate")->click();
    QCOMPARE(readFile(path), mended);

    // A change on the page is what the text tab shows next.
    d.select({0, 0});
    QTest::keyClick(d.page(), Qt::Key_Right);
    tabs->setCurrentIndex(1);
    QVERIFY(ReportTemplate::parse(editor->toPlainText()) == d.current());
    QCOMPARE(d.current().title.items[0].rect.x(), 0.5);
}

void TestDesigner::damagedTemplate() {
    Fixture f;
    // Damaged outside the program: the dispatch sheet's template with a wrong third line.
    const QString path = writeTemplate(
        f, QStringLiteral("page A4\nmaster x_pcdjbdy\nband title 20 30\ntext 0 0 10 5 \"[djh]\"\n"),
        QStringLiteral("st.rmf"));
    const QString problem = QStringLiteral("报表模板第3行有误：多余的内容 \"30\"");

    // The designer opens on the text, says which line, and the page cannot be reached.
    {
        ReportDesigner d(path, dispatchData());
        QCOMPARE(f.msgs.events.size(), 1);
        QVERIFY(f.msgs.last().startsWith(problem));
        auto* tabs = tarvo::test::child<QTabWidget>(&d, QStringLiteral("designerTabs"));
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(tarvo::test::child<QLabel>(&d, QStringLiteral("templateProblem"))->text(),
                 problem);
        QCOMPARE(tarvo::test::child<QPlainTextEdit>(&d, QStringLiteral("templateText"))
                     ->textCursor()
                     .blockNumber(),
                 2);
        QVERIFY(!d.isModified());  // nothing typed yet
        tabs->setCurrentIndex(0);
        QCOMPARE(tabs->currentIndex(), 1);
    }
}

void TestDesigner::damagedTemplateOnPrint_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("dispatch sheet") << QStringLiteral("st.rmf");
    QTest::newRow("repair order") << QStringLiteral("sdgrk1w.rmf");
}

void TestDesigner::damagedTemplateOnPrint() {
    QFETCH(QString, file);
    Fixture f;
    writeTemplate(f, QStringLiteral("page A4\nband title 20\ntext 0 0 10 5 \"x"), file);
    Fixture::exec(QStringLiteral("delete from s_yprkmxb_ls"));
    for (int i = 0; i < 3; ++i)
        Fixture::exec(
            QStringLiteral("insert into s_yprkmxb_ls (djh, wxxm, sl, dj, je, hjje) "
                           "values ('WX9', 'Item', 1, 71, 71, 71)"));
    for (int i = 0; i < 5; ++i)
        Fixture::exec(QStringLiteral("insert into s_yprkmxb_ls (djh, hjje) values ('WX9', null)"));
    TFormxzrk form(nullptr);
    form.openLines();
    form.Edit2->setText(QStringLiteral("WX9"));
    form.Edit1->setText(QStringLiteral("2026-03-04"));
    form.Edit21->setText(QStringLiteral("A12345"));

    bool previewShown = false;
    Modal::push([&](QDialog*) { previewShown = true; });
    const bool printed = runGuarded([&] {
        if (file == QLatin1String("st.rmf"))
            printDispatchSheet(nullptr, 0, false, {{"djh", "PC1"}});
        else
            printRepairOrder(&form);
    });
    Modal::clear();

    // The error instead of a sheet, naming the line and the file.
    QVERIFY(!printed);
    QVERIFY(!previewShown);
    QCOMPARE(f.msgs.events.size(), 1);
    QVERIFY(f.msgs.last().startsWith(QStringLiteral("报表模板第3行有误：引号没有结束")));
    QVERIFY(f.msgs.last().contains(file));
    // The lines being entered are as they were, blank ones included.
    QCOMPARE(Fixture::count(QStringLiteral("s_yprkmxb_ls")), 8);
    QCOMPARE(form.DBGrid1->rowCount(), 8);
}

void TestDesigner::closeAsks_data() {
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");  // to the question whether to drop the changes
    QTest::addColumn<bool>("closed");
    QTest::newRow("unchanged: closes, nothing asked") << false << true << true;
    QTest::newRow("changed, kept open") << true << false << false;
    QTest::newRow("changed, dropped") << true << true << true;
}

void TestDesigner::closeAsks() {
    QFETCH(bool, change);
    QFETCH(bool, answer);
    QFETCH(bool, closed);
    Fixture f;
    const QString path = writeTemplate(f, QString::fromUtf8(kSmall));
    ReportDesigner d(path, dispatchData());
    d.show();
    if (change) {
        d.select({0, 1});
        QTest::keyClick(d.page(), Qt::Key_Delete);
    }
    f.msgs.answers.push_back(answer);
    button(&d, "closeDesigner")->click();
    QCOMPARE(f.msgs.events.size(), change ? 1 : 0);
    QCOMPARE(d.isVisible(), !closed);
    QCOMPARE(readFile(path), QString::fromUtf8(kSmall));  // nothing written unasked
}

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
