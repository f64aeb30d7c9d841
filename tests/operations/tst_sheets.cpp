#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "core/report.h"
#include "operations/pcdy.h"
#include "support/fixture.h"

using namespace tarvo;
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

QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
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

}  // namespace

class TestSheets : public QObject {
    Q_OBJECT
  private slots:
    void dispatchRow_data();
    void dispatchRow();
    void dispatchShownColumnsOnly();
    void dispatchPreview_data();
    void dispatchPreview();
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
    tarvo::test::onModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        seen = d->windowTitle();
        d->reject();
    });
    printDispatchSheet(nullptr, iid, returnSheet);
    QCOMPARE(seen, title);
    QVERIFY(f.msgs.events.isEmpty());

    // The shipped template prints the row's fields.
    const QString text = renderShipped(f.dir(), file, {QStringLiteral("x_pcdjbdy")});
    for (const char* s : {"PC0042", "A12345", "12000", "12120", "120", "30.5", "2026-01-05 9:00:00",
                          "2026-01-05 18:00:00"})
        QVERIFY2(text.contains(QLatin1String(s)), s);

    // Without the template the preview still opens, empty, and nothing is said.
    QVERIFY(QFile::remove(f.dir() + QStringLiteral("report/") + file));
    bool shown = false;
    tarvo::test::onModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
        shown = true;
        d->reject();
    });
    printDispatchSheet(nullptr, iid, returnSheet);
    QVERIFY(shown);
    QVERIFY(f.msgs.events.isEmpty());
    QCOMPARE(Fixture::count(QStringLiteral("x_pcdjbdy")), 1);
}

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
