#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "core/env.h"
#include "core/errors.h"
#include "db/dbware.h"
#include "operations/pcdy.h"
#include "operations/rkdy.h"
#include "operations/xzrk.h"
#include "print/preview.h"
#include "print/report.h"
#include "support/files.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;
using tarvo::test::Fixture;

namespace {

// A stored dispatch; `values` override the defaults by column.
qint64 storeDispatch(const QVariantMap& values) {
    QVariantMap row{{"djh", "PC0042"},
                    {"sqdrq", "2026-01-05 08:30:00"},
                    {"ycbm", "Sales"},
                    {"sqr", "Li"},
                    {"cphm", "A12345"},
                    {"qsbds", 12000.0},
                    {"pcbzsm", "stored note"},
                    {"ksdrq", "2026-01-05 00:00:00"},
                    {"ksdsj", "1899-12-30 09:00:00"},
                    {"kssj", "2026-01-05 09:00:00"},
                    {"hcbzsm", "stored return note"}};
    for (auto it = values.cbegin(); it != values.cend(); ++it) row[it.key()] = it.value();
    QStringList marks(row.size(), QStringLiteral("?"));
    Fixture::exec(QStringLiteral("insert into x_pcdjb (%1) values (%2)")
                      .arg(row.keys().join(','), marks.join(',')),
                  row.values());
    return Fixture::scalar(QStringLiteral("select max(iid) from x_pcdjb")).toLongLong();
}

// The print row as text per column; "<null>" for Null.
QVariantMap printRow() {
    QSqlQuery q = Fixture::exec(QStringLiteral("select * from x_pcdjbdy"));
    QVariantMap out;
    if (!q.next()) return out;
    for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        out[q.record().fieldName(i)] = v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    return out;
}

// The staged data laid out with a shipped template.
QList<ReportPage> layoutShipped(const QString& dir, const QString& name,
                                const QStringList& tables) {
    ReportData data;
    for (const QString& t : tables) data.readTable(t);
    return layoutReport(ReportTemplate::load(dir + QStringLiteral("report/") + name), data);
}

// Lays the staged data out with a shipped template and returns the PDF's text.
QString renderShipped(const QString& dir, const QString& name, const QStringList& tables) {
    ReportData data;
    for (const QString& t : tables) data.readTable(t);
    const ReportTemplate tpl = ReportTemplate::load(dir + QStringLiteral("report/") + name);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("sheet.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    paintReport(tpl, layoutReport(tpl, data), &printer);
    return pdfText(pdf);
}

// Working lines of order "WX9": line i (from 1) has quantity i, labour 0.5, amount 71 and
// subtotal 71.5, unless `blank`.
void storeLines(int count, int blank = 0) {
    Fixture::exec(QStringLiteral("delete from s_yprkmxb_ls"));
    QSqlDatabase::database().transaction();
    for (int i = 1; i <= count; ++i)
        Fixture::exec(QStringLiteral("insert into s_yprkmxb_ls (djh, wxxm, gsje, spmc, xhgg, dw, "
                                     "sl, dj, je, hjje, bzsm, zdjh) values "
                                     "('WX9', ?, 0.5, 'Filter', 'F-2', 'pc', ?, 35.5, 71, 71.5, "
                                     "'n', 'old')"),
                      {QStringLiteral("Item %1").arg(i), i});
    for (int i = 0; i < blank; ++i)
        Fixture::exec(QStringLiteral("insert into s_yprkmxb_ls (djh, hjje) values ('WX9', null)"));
    QSqlDatabase::database().commit();
}

const RepairOrderSheet kOrder{"WX9",    "2026-03-04", "A12345", "Shop One", "555-0101",
                              "brakes", "12.5",       "300",    "312.5"};

}  // namespace

class TestSheets : public QObject {
    Q_OBJECT
  private slots:
    void dispatchRow_data();
    void dispatchRow();
    void dispatchShownColumnsOnly();
    void dispatchPreview_data();
    void dispatchPreview();
    void repairStaging_data();
    void repairStaging();
    void repairLineValues();
    void repairBadTotalChangesNothing();
    void repairPrintFromForm_data();
    void repairPrintFromForm();
    void repairHeaderOnEveryPage();
    void wholeRemarks_data();
    void wholeRemarks();
    void repairExport_data();
    void repairExport();
    void designerSaves_data();
    void designerSaves();
};

void TestSheets::dispatchRow_data() {
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("returnSheet");
    QTest::addColumn<QVariantMap>("shown");
    QTest::addColumn<QVariantMap>("expected");
    const QString null = QStringLiteral("<null>");

    QTest::newRow("unsaved: the values shown, no return data")
        << false << QVariantMap{} << false
        << QVariantMap{{"djh", "PC0099"}, {"sqdrq", "2026-02-01 10:00:00"}, {"qsbds", 0.0}}
        << QVariantMap{{"djh", "PC0099"}, {"sqdrq", "2026-02-01 10:00:00"},
                       {"sqr", ""},       {"jssj", null},
                       {"sc", null},      {"jsbds", null},
                       {"xsgls", null},   {"glf", "0"},
                       {"hjje", "0"},     {"kssj", null},
                       {"jsdrq", null}};
    QTest::newRow("saved, not returned")
        << true << QVariantMap{{"sc", 3.0}, {"xsgls", 50.0}} << false << QVariantMap{}
        << QVariantMap{{"djh", "PC0042"},
                       {"sqr", "Li"},
                       {"qsbds", "12000"},
                       {"pcbzsm", "stored note"},
                       {"kssj", "2026-01-05 09:00:00"},
                       {"ksdsj", "1899-12-30 09:00:00"},
                       {"jssj", null},
                       {"sc", null},
                       {"jsbds", null},
                       {"xsgls", null},
                       {"glf", "0"},
                       {"tcf", "0"},
                       {"qtf", "0"},
                       {"hjje", "0"},
                       {"jsdrq", null}};
    const QVariantMap returned{{"jssj", "2026-01-05 18:00:00"},
                               {"sc", 9.0},
                               {"jsbds", 12120.0},
                               {"xsgls", 120.0},
                               {"glf", 10.0},
                               {"tcf", 5.0},
                               {"qtf", 15.0},
                               {"hjje", 30.0},
                               {"jsdrq", "2026-01-05 00:00:00"},
                               {"jsdsj", "1899-12-30 18:00:00"}};
    QTest::newRow("returned, dispatch sheet")
        << true << returned << false << QVariantMap{{"pcbzsm", "note on screen"}}
        << QVariantMap{{"pcbzsm", "note on screen"},
                       {"jssj", "2026-01-05 18:00:00"},
                       {"sc", "9"},
                       {"jsbds", "12120"},
                       {"xsgls", "120"},
                       {"glf", "10"},
                       {"hjje", "30"},
                       {"hcbzsm", "stored return note"},
                       {"jsdrq", null}};
    QVariantMap zeroReading = returned;
    zeroReading["jsbds"] = 0.0;
    QTest::newRow("end reading 0 hides the distance")
        << true << zeroReading << false << QVariantMap{}
        << QVariantMap{
               {"jssj", "2026-01-05 18:00:00"}, {"sc", "9"}, {"jsbds", null}, {"xsgls", null}};
    QTest::newRow("return sheet: fees, note and end shown")
        << true << returned << true
        << QVariantMap{{"glf", 25.0},
                       {"hjje", 40.0},
                       {"hcbzsm", "on screen"},
                       {"jsdrq", "2026-01-06 07:15:00"}}
        << QVariantMap{{"glf", "25"},
                       {"tcf", "5"},
                       {"hjje", "40"},
                       {"hcbzsm", "on screen"},
                       {"pcbzsm", "stored note"},
                       {"jsdrq", "2026-01-06 07:15:00"},
                       {"jsbds", "12120"}};
    QTest::newRow("return sheet: stored end date and time")
        << true << returned << true << QVariantMap{}
        << QVariantMap{{"jsdrq", "2026-01-05 18:00:00"}, {"glf", "10"}};
    QVariantMap timeOfDay = returned;
    timeOfDay["jsdsj"] = "18:20:05";
    QTest::newRow("return sheet: end time stored as time of day")
        << true << timeOfDay << true << QVariantMap{}
        << QVariantMap{{"jsdrq", "2026-01-05 18:20:05"}};
}

void TestSheets::dispatchRow() {
    QFETCH(bool, saved);
    QFETCH(QVariantMap, stored);
    QFETCH(bool, returnSheet);
    QFETCH(QVariantMap, shown);
    QFETCH(QVariantMap, expected);
    Fixture f;
    // The row printed before is replaced.
    Fixture::exec(QStringLiteral("insert into x_pcdjbdy (djh) values ('OLD')"));
    const qint64 other = storeDispatch({{"djh", "PC0001"}, {"jsbds", 1.0}});
    const qint64 iid = saved ? storeDispatch(stored) : other + 1000;

    fillDispatchSheet(iid, returnSheet, shown);

    QCOMPARE(Fixture::count(QStringLiteral("x_pcdjbdy")), 1);
    const QVariantMap row = printRow();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(
            row.value(it.key()).toString() == it.value().toString(),
            qPrintable(QStringLiteral("%1: %2, expected %3")
                           .arg(it.key(), row.value(it.key()).toString(), it.value().toString())));
    // Printing saves nothing.
    QCOMPARE(Fixture::count(QStringLiteral("x_pcdjb")), saved ? 2 : 1);
}

void TestSheets::dispatchShownColumnsOnly() {
    Fixture f;
    const qint64 iid = storeDispatch({{"djh", "PC0005"}});
    Fixture::exec(QStringLiteral("insert into x_pcdjbdy (djh) values ('OLD')"));
    // The end reading is always the stored one; a wrong column leaves the last print alone.
    QVERIFY_THROWS_EXCEPTION(Error, fillDispatchSheet(iid, false, {{"jsbds", 5.0}}));
    QVERIFY_THROWS_EXCEPTION(Error, fillDispatchSheet(iid, false, {{"jsdrq", "x"}}));
    QCOMPARE(Fixture::scalar(QStringLiteral("select djh from x_pcdjbdy")).toString(),
             QStringLiteral("OLD"));
}

void TestSheets::dispatchPreview_data() {
    QTest::addColumn<bool>("returnSheet");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("dispatch") << false << "st.rmf" << QStringLiteral("派车单");
    QTest::newRow("return") << true << "stjc.rmf" << QStringLiteral("交车单");
}

void TestSheets::dispatchPreview() {
    QFETCH(bool, returnSheet);
    QFETCH(QString, file);
    QFETCH(QString, title);
    Fixture f;
    const qint64 iid = storeDispatch({{"jsbds", 12120.0},
                                      {"xsgls", 120.0},
                                      {"jssj", "2026-01-05 18:00:00"},
                                      {"jsdrq", "2026-01-05 00:00:00"},
                                      {"jsdsj", "1899-12-30 18:00:00"},
                                      {"hjje", 30.5}});
    QString seen;
    int pages = 0;
    tarvo::test::onModal<ReportPreview>([&](ReportPreview* d) {
        seen = d->windowTitle();
        pages = d->pageCount();
        tarvo::test::child<QToolButton>(d, QStringLiteral("btnPrint"))->click();
        d->reject();
    });
    // Printed from the preview into a PDF file, as an operator saves a sheet.
    const QString pdf = f.dir() + QStringLiteral("sheet.pdf");
    Modal::push([&](QDialog* d) {
        // The last choice is the PDF file, after any printer of this machine.
        auto* printers = tarvo::test::child<QComboBox>(d, QStringLiteral("printers"));
        printers->setCurrentIndex(printers->count() - 1);
        QVERIFY(printers->currentText().contains(QLatin1String("PDF")));
        tarvo::test::child<QLineEdit>(d, QStringLiteral("filename"))->setText(pdf);
        d->accept();
    });
    printDispatchSheet(nullptr, iid, returnSheet);
    Modal::clear();
    QCOMPARE(seen, title);
    QCOMPARE(pages, 1);
    QVERIFY(f.msgs.events.isEmpty());

    // The shipped template prints the row's fields.
    const QString text = pdfText(pdf);
    for (const char* s : {"PC0042", "A12345", "12000", "12120", "120", "30.5", "2026-01-05 9:00:00",
                          "2026-01-05 18:00:00"})
        QVERIFY2(text.contains(QLatin1String(s)), s);
    // The PDF's text is the characters printed, so that a saved sheet can be searched.
    for (const char* s : {"车牌号码", "申请时间", "用车事由", "审批人签字"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));

    // Without the template the preview still opens, empty, and nothing is said.
    QVERIFY(QFile::remove(f.dir() + QStringLiteral("report/") + file));
    bool shown = false;
    tarvo::test::onModal<ReportPreview>([&](ReportPreview* d) {
        shown = true;
        d->reject();
    });
    printDispatchSheet(nullptr, iid, returnSheet);
    QVERIFY(shown);
    QVERIFY(f.msgs.events.isEmpty());
    QCOMPARE(Fixture::count(QStringLiteral("x_pcdjbdy")), 1);
}

void TestSheets::repairStaging_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<QStringList>("groups");        // tb_khb in its order
    QTest::addColumn<QList<int>>("linesPerGroup");  // in the same order
    QTest::newRow("one line") << 1 << QStringList{"WX9_1"} << QList<int>{1};
    QTest::newRow("group full") << 220 << QStringList{"WX9_1"} << QList<int>{220};
    QTest::newRow("one over") << 221 << QStringList{"WX9_1", "WX9_2"} << QList<int>{220, 1};
    // Keys sort as text: group 10 comes before group 2.
    QStringList eleven{"WX9_1", "WX9_10", "WX9_11"};
    QList<int> counts{220, 220, 1};
    for (int g = 2; g <= 9; ++g) {
        eleven << QStringLiteral("WX9_%1").arg(g);
        counts << 220;
    }
    QTest::newRow("eleven groups") << 10 * 220 + 1 << eleven << counts;
}

void TestSheets::repairStaging() {
    QFETCH(int, lines);
    QFETCH(QStringList, groups);
    QFETCH(QList<int>, linesPerGroup);
    Fixture f;
    OperatorCode = QStringLiteral("op7");
    Fixture::exec(QStringLiteral("insert into tb_khb (ddbh) values ('OLD')"));
    Fixture::exec(QStringLiteral("insert into tb_mxb (ddbh) values ('OLD')"));
    storeLines(lines);

    fillRepairOrder(kOrder);

    QSqlQuery h = Fixture::exec(QStringLiteral(
        "select zdjh, ddbh, khbh, khmc, lxdh, ddsl, drq, czy, bzsm, gsje, pjje, zje, ddje, gls, "
        "gsmc from tb_khb order by iid"));
    QStringList got;
    const QString quantity = QString::number(lines * (lines + 1) / 2);
    while (h.next()) {
        got << h.value(0).toString();
        // Every group carries the whole order's totals.
        QCOMPARE(h.value(1).toString(), QStringLiteral("WX9"));
        QCOMPARE(h.value(2).toString(), QStringLiteral("A12345"));
        QCOMPARE(h.value(3).toString(), QStringLiteral("Shop One"));
        QCOMPARE(h.value(4).toString(), QStringLiteral("555-0101"));
        QCOMPARE(h.value(5).toString(), quantity);
        QCOMPARE(h.value(6).toString(), QStringLiteral("2026-03-04 00:00:00"));
        QCOMPARE(h.value(7).toString(), QStringLiteral("op7"));
        QCOMPARE(h.value(8).toString(), QStringLiteral("brakes"));
        QCOMPARE(h.value(9).toDouble(), 12.5);
        QCOMPARE(h.value(10).toDouble(), 300.0);
        QCOMPARE(h.value(11).toDouble(), 312.5);
        QCOMPARE(h.value(12).toDouble(), 0.0);
        QCOMPARE(h.value(13).toDouble(), 0.0);
        QVERIFY(!h.value(14).isNull() && h.value(14).toString().isEmpty());
    }
    QCOMPARE(got, groups);
    for (int g = 0; g < groups.size(); ++g) {
        QCOMPARE(Fixture::count(QStringLiteral("tb_mxb"), QStringLiteral("zdjh=?"), {groups[g]}),
                 linesPerGroup[g]);
        QCOMPARE(
            Fixture::count(QStringLiteral("s_yprkmxb_ls"), QStringLiteral("zdjh=?"), {groups[g]}),
            linesPerGroup[g]);
    }
    QCOMPARE(Fixture::count(QStringLiteral("tb_mxb")), lines);
    // Numbered in line order from 1.
    QCOMPARE(Fixture::scalar(QStringLiteral("select max(ixh) from tb_mxb")).toInt(), lines);
    QCOMPARE(
        Fixture::scalar(QStringLiteral("select wxxm from tb_mxb where ixh=?"), {lines}).toString(),
        QStringLiteral("Item %1").arg(lines));
}

void TestSheets::repairLineValues() {
    Fixture f;
    OperatorCode = QStringLiteral("op7");
    storeLines(2);
    fillRepairOrder(kOrder);
    QSqlQuery q = Fixture::exec(QStringLiteral("select * from tb_mxb where ixh=2"));
    QVERIFY(q.next());
    const QVariantMap expected{{"ddbh", "WX9"},
                               {"khmc", "Shop One"},
                               {"wxxm", "Item 2"},
                               {"spmc", "Filter"},
                               {"xhgg", "F-2"},
                               {"dw", "pc"},
                               {"bzsm", "n"},
                               {"gsje", "0.5"},
                               {"ddsl", "2"},
                               {"dj", "35.5"},
                               {"ddje", "71.00"},
                               {"hjje", "71.5"},
                               {"drq", "2026-03-04 00:00:00"},
                               {"czy", "op7"},
                               {"zdjh", "WX9_1"},
                               {"ixh", "2"},
                               {"qx", "0"},
                               {"yjsl", "0"},
                               {"wjsl", "0"},
                               {"jhdj", "0"},
                               {"scrq", "<null>"},
                               {"yxrq", "<null>"},
                               {"yjrq", "<null>"},
                               {"khbh", ""},
                               {"lxdh", ""},
                               {"pzwh", ""}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant v = q.value(it.key());
        QCOMPARE(v.isNull() ? QStringLiteral("<null>") : v.toString(), it.value().toString());
    }
}

void TestSheets::repairBadTotalChangesNothing() {
    Fixture f;
    storeLines(3);
    Fixture::exec(QStringLiteral("insert into tb_khb (ddbh) values ('OLD')"));
    RepairOrderSheet bad = kOrder;
    bad.total = QStringLiteral("3x");
    QVERIFY_THROWS_EXCEPTION(ConvertError, fillRepairOrder(bad));
    QCOMPARE(Fixture::scalar(QStringLiteral("select ddbh from tb_khb")).toString(),
             QStringLiteral("OLD"));
    QCOMPARE(Fixture::count(QStringLiteral("s_yprkmxb_ls"), QStringLiteral("zdjh='old'")), 3);
}

void TestSheets::repairPrintFromForm_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed") << "2026-03-04"
                             << "A12345" << true << QString();
    QTest::newRow("no template: silent") << "2026-03-04"
                                         << "A12345" << false << QString();
    QTest::newRow("no date") << ""
                             << "A12345" << true << QStringLiteral("日期不能为空！");
    QTest::newRow("no plate") << "2026-03-04"
                              << "" << true << QStringLiteral("车牌号不能为空！");
}

void TestSheets::repairPrintFromForm() {
    QFETCH(QString, date);
    QFETCH(QString, plate);
    QFETCH(bool, withTemplate);
    QFETCH(QString, message);
    Fixture f;
    if (!withTemplate) QVERIFY(QFile::remove(f.dir() + QStringLiteral("report/sdgrk1w.rmf")));
    TFormxzrk form(nullptr);
    storeLines(3, 30);
    form.openLines();
    form.Edit2->setText(QStringLiteral("WX9"));
    form.Edit1->setText(date);
    form.Edit21->setText(plate);
    form.Edit3->setText(QStringLiteral("Shop One"));
    form.Edit22->clear();
    form.Edit23->setText(QStringLiteral("213"));
    form.Edit24->setText(QStringLiteral("214.5"));
    bool previewed = false;
    tarvo::test::onModal<ReportPreview>([&](ReportPreview* d) {
        previewed = true;
        d->reject();
    });

    printRepairOrder(&form);

    Modal::clear();
    if (!message.isEmpty()) {
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QVERIFY(!previewed);
        QCOMPARE(Fixture::count(QStringLiteral("s_yprkmxb_ls")), 33);
        return;
    }
    QVERIFY(previewed);
    QVERIFY(f.msgs.events.isEmpty());
    QCOMPARE(form.Edit22->text(), QStringLiteral("0"));
    QCOMPARE(Fixture::count(QStringLiteral("tb_khb")), 1);
    QCOMPARE(Fixture::count(QStringLiteral("tb_mxb")), 3);
    // The 30 blank lines are gone; the form has 50 new ones after the printed lines.
    QCOMPARE(Fixture::count(QStringLiteral("s_yprkmxb_ls")), 53);
    QCOMPARE(form.DBGrid1->rowCount(), 53);
    QCOMPARE(Fixture::count(QStringLiteral("s_yprkhzb")), 0);
    if (!withTemplate) return;
    const QString text = renderShipped(f.dir(), QStringLiteral("sdgrk1w.rmf"),
                                       {QStringLiteral("tb_khb"), QStringLiteral("tb_mxb")});
    for (const char* s : {"WX9", "A12345", "Shop One", "Item 3", "71.00", "35.5", "214.5"})
        QVERIFY2(text.contains(QLatin1String(s)), s);
}

// Each page of a long order names the order and says which page of how many it is.
void TestSheets::repairHeaderOnEveryPage() {
    Fixture f;
    storeLines(60);
    fillRepairOrder(kOrder);
    const QList<ReportPage> pages =
        layoutShipped(f.dir(), QStringLiteral("sdgrk1w.rmf"),
                      {QStringLiteral("tb_khb"), QStringLiteral("tb_mxb")});
    QCOMPARE(pages.size(), 3);
    int lines = 0;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList texts;
        for (const ReportOp& op : pages[p].ops) texts << op.text;
        QVERIFY2(texts.contains(QStringLiteral("单号：WX9")), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(QStringLiteral("第%1页 共3页").arg(p + 1)),
                 qPrintable(texts.join('|')));
        lines += int(texts.filter(QRegularExpression(QStringLiteral("^Item \\d+$"))).size());
    }
    QCOMPARE(lines, 60);
}

// Long remarks on the printed sheets: the order's line and note grow their rows, the dispatch
// form keeps its shape and sets the remark in a smaller face. Read from the laid-out pages:
// the remark printed once and whole, every text with room for its lines inside its frame.
void TestSheets::wholeRemarks_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("column");  // that holds the remark
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("boxHeight");  // the remark's box as the template has it; 0: grown
    QTest::newRow("repair order, a line's remark") << "sdgrk1w.rmf"
                                                   << "tb_mxb.bzsm" << 155 << 0.0;
    QTest::newRow("repair order, the order's note") << "sdgrk1w.rmf"
                                                    << "tb_khb.bzsm" << 400 << 0.0;
    QTest::newRow("dispatch sheet, the longest note") << "st.rmf"
                                                      << "pcbzsm" << 252 << 20.0;
    QTest::newRow("return sheet, a long return note") << "stjc.rmf"
                                                      << "hcbzsm" << 200 << 15.0;
}

void TestSheets::wholeRemarks() {
    QFETCH(QString, sheet);
    QFETCH(QString, column);
    QFETCH(int, length);
    QFETCH(double, boxHeight);
    Fixture f;
    const QString remark =
        QStringLiteral("更换前后刹车片，检查制动液，2024-05-08 14:05:09 试车正常；")
            .repeated(length / 30 + 1)
            .left(length);
    QStringList tables{QStringLiteral("x_pcdjbdy")};
    if (sheet == QLatin1String("sdgrk1w.rmf")) {
        storeLines(3);
        RepairOrderSheet order = kOrder;
        if (column == QLatin1String("tb_khb.bzsm"))
            order.note = remark;
        else
            Fixture::exec(QStringLiteral("update s_yprkmxb_ls set bzsm = ? where wxxm = 'Item 2'"),
                          {remark});
        fillRepairOrder(order);
        tables = {QStringLiteral("tb_khb"), QStringLiteral("tb_mxb")};
    } else {
        fillDispatchSheet(storeDispatch({{column, remark}}), sheet == QLatin1String("stjc.rmf"));
    }
    const QList<ReportPage> pages = layoutShipped(f.dir(), sheet, tables);
    QCOMPARE(pages.size(), 1);
    const QSizeF paper =
        ReportTemplate::load(f.dir() + QStringLiteral("report/") + sheet).pageSizeMm();
    QString all;
    for (const ReportOp& op : pages[0].ops) {
        QVERIFY(op.rect.bottom() <= paper.height() + 1e-6);
        QVERIFY2(printNeededHeight(op) <= op.rect.height() + 1e-6, qPrintable(op.text));
        all += op.text + u'|';
        if (!op.text.contains(remark)) continue;
        if (boxHeight > 0) {
            QCOMPARE(op.rect.height(), boxHeight);
            QVERIFY(op.fontSize < 11 && op.fontSize >= kPrintMinPt);
        }
    }
    QCOMPARE(all.count(remark), 1);
}

void TestSheets::repairExport_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("png") << QStringLiteral("PNG 图片 (*.png)") << "order"
                         << QStringList{"order_1.png", "order_2.png"};
    QTest::newRow("jpeg") << QStringLiteral("JPEG 图片 (*.jpg)") << "order.jpg"
                          << QStringList{"order_1.jpg", "order_2.jpg"};
    QTest::newRow("workbook") << QStringLiteral("Excel 工作簿 (*.xlsx)") << "order"
                              << QStringList{"order.xlsx"};
}

// A two-page order out of the preview: a picture per page, or a workbook of a sheet per page
// with the page's texts in cells and its picture, opened when done.
void TestSheets::repairExport() {
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QStringList, written);
    Fixture f;
    QList<QUrl> opened;
    Env::setOpenUrlHook([&](const QUrl& u) {
        opened << u;
        return true;
    });
    TFormxzrk form(nullptr);
    storeLines(30);
    form.openLines();
    form.Edit2->setText(QStringLiteral("WX9"));
    form.Edit1->setText(QStringLiteral("2026-03-04"));
    form.Edit21->setText(QStringLiteral("A12345"));
    int pages = 0;
    tarvo::test::onModal<ReportPreview>([&](ReportPreview* d) {
        pages = d->pageCount();
        f.msgs.answers = {f.dir() + name + u'|' + filter};
        tarvo::test::child<QToolButton>(d, QStringLiteral("btnExport"))->click();
        d->reject();
    });
    printRepairOrder(&form);
    Modal::clear();
    Env::setOpenUrlHook({});
    QCOMPARE(pages, 2);
    for (const QString& w : written) QVERIFY2(QFile::exists(f.dir() + w), qPrintable(w));
    if (!written.first().endsWith(QLatin1String(".xlsx"))) {
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Info);
        const QImage page = QImage(f.dir() + written.first());
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height());  // the order prints landscape
        QVERIFY(opened.isEmpty());
        return;
    }
    const QString book = f.dir() + written.first();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(book)});
    QCOMPARE(f.msgs.events.size(), 1);  // the save dialog, no error
    const QByteArray workbook = zipEntry(book, QStringLiteral("xl/workbook.xml"));
    if (workbook.isNull()) QSKIP("no unzip to read the workbook with");
    QCOMPARE(workbook.count("<sheet "), 2);
    const QByteArray strings = zipEntry(book, QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY(strings.contains(QStringLiteral("单号：WX9").toUtf8()));
    QVERIFY(strings.contains("<t>Item 30</t>"));
    for (const char* entry : {"xl/media/image1.png", "xl/media/image2.png"})
        QVERIFY2(zipEntry(book, QLatin1String(entry)).startsWith("\x89PNG"), entry);
    // The line's texts share a row: number, item and amount on one row of cells.
    const QByteArray sheet = zipEntry(book, QStringLiteral("xl/worksheets/sheet2.xml"));
    QVERIFY(sheet.contains("<row r="));
    // Amounts are numbers, to be added up.
    QVERIFY(!strings.contains("<t>71.00</t>"));
    QVERIFY(sheet.contains("<v>71</v>"));
}

void TestSheets::designerSaves_data() {
    QTest::addColumn<int>("sheet");  // 0 dispatch, 1 return, 2 repair order
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("missing");
    QTest::newRow("dispatch") << 0 << "st.rmf" << false;
    QTest::newRow("return") << 1 << "stjc.rmf" << false;
    QTest::newRow("repair order") << 2 << "sdgrk1w.rmf" << false;
    QTest::newRow("missing file opens empty") << 2 << "sdgrk1w.rmf" << true;
}

void TestSheets::designerSaves() {
    QFETCH(int, sheet);
    QFETCH(QString, file);
    QFETCH(bool, missing);
    Fixture f;
    const QString path = f.dir() + QStringLiteral("report/") + file;
    if (missing) QVERIFY(QFile::remove(path));
    const QString edited = QStringLiteral("band title 5\ntext 0 0 50 5 \"edited\"\n");
    QString opened;
    Modal::push([&](QDialog* d) {
        auto* editor = d->findChild<QPlainTextEdit*>(QStringLiteral("templateText"));
        opened = editor->toPlainText();
        // A wrong line is named beside the editor while typing.
        editor->setPlainText(QStringLiteral("band title 5\ntxet"));
        auto* problem = d->findChild<QLabel*>(QStringLiteral("templateProblem"));
        QTRY_COMPARE(problem->text(), QStringLiteral("报表模板第2行有误：不认识的指令 \"txet\""));
        editor->setPlainText(edited);
        QTRY_VERIFY(problem->text().isEmpty());
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        d->reject();
    });
    if (sheet == 2)
        designRepairOrder(nullptr);
    else
        designDispatchSheet(nullptr, sheet == 1);
    QCOMPARE(opened.isEmpty(), missing);
    if (!missing) QVERIFY(opened.contains(QStringLiteral("band title")));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), edited);
    QVERIFY(f.msgs.events.isEmpty());
}

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
