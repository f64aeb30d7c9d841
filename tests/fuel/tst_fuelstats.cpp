/*
 * Qt Test cases for three fuel statistics screens: consumption per plate (TFormcyhtj), totals per
 * vehicle (TFormcljytj) and totals per card (TFormkjytj), all run against a fixture database. Each
 * test builds a Fixture, pins the clock with Env::setNow(kNow) before constructing a screen, seeds
 * cl_jyjlb through fuel(), then sets filters in named child widgets and clicks the query button.
 * Results are read back as text through rows(), footer(), detail() and items(), and messages
 * through f.msgs. Dialogs are answered by handlers registered with onModal before the click that
 * opens them, and init() clears any left over.
 */
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/cljytj.h"
#include "fuel/cyhtj.h"
#include "fuel/dcykxx.h"
#include "fuel/kjytj.h"
#include "masterdata/dcclxx.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The fixed "now" that every default date derives from: the consumption screen opens with
// 2023-03-26 (360 days back across 29 February) and the totals screens with 2024-02-19 (30 days
// back).
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));
// A save dialog is answered as "path|filter". The export tests answer "yh" with this filter and
// then expect yh.csv, so the extension comes from the chosen filter.
const QString kCsv = QStringLiteral("Comma separated values (*.csv)");

// A stored fuel record.
void fuel(const QString& plate, const QString& date, double amount, double litres, double distance,
          const QString& fleet = "一队", const QString& card = "", const QString& unit = "",
          const QString& type = "") {
    // Fkfs is 现金 when no card is given and 油卡 otherwise, Dj is fixed at 1, and the date gets "
    // 00:00:00" appended. So a record lies at the very start of its day, which the to-date tests
    // depend on.
    Fixture::exec(
        "insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Yqzmc,Je,Jyl,Dj,scxc,sscd,yklx) "
        "values(?,?,?,?,?,?,?,1,?,?,?)",
        {plate, date + " 00:00:00", card.isEmpty() ? "现金" : "油卡", card, unit, amount, litres,
         distance, fleet, type});
}

// Two fleets; 京A1 with 30 l over 250 km and 20 l (free) over 250 km; 京A2 and 沪C4 whose
// distances add up to 0; 京B3 only a year ago.
void seedConsumption() {
    Fixture::exec("insert into cl_sscdb(sscd) values('一队'),('二队')");
    // Grouped, 京A1 gives 100 money, 30+20 = 50 l and 500 km, so its consumption is 50*100/500 =
    // 10.00 l per 100 km.
    fuel("京A1", "2024-03-01", 100, 30, 250);
    fuel("京A1", "2024-03-10", 0, 20, 250);
    fuel("京A2", "2024-03-05", 50, 10, 0, "二队");
    fuel("京A2", "2024-03-06", 40, 5, 0, "二队");
    // 沪C4 has 100 km and then -100 km, so each record has a distance but the group sums to 0, and
    // its consumption cell stays empty like that of 京A2.
    fuel("沪C4", "2024-03-07", 6, 2, 100);
    fuel("沪C4", "2024-03-08", 4, 3, -100);
    // This date lies before the default window's 2023-03-26, so 京B3 appears only when the from
    // date is cleared.
    fuel("京B3", "2023-01-01", 70, 7, 70);
}

// Every cell of a grid, row by row, cells joined by '|'.
QStringList rows(DBGridEh* g) {
    QStringList out;
    // cellText gives the text as the grid formats it, so expectations carry the grid's decimals,
    // such as "100.00".
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->model()->columnCount(); ++c) cells << g->dataModel()->cellText(r, c);
        out << cells.join('|');
    }
    return out;
}

QStringList footer(DBGridEh* g) {
    QStringList out;
    // One entry per column, blanks included, so a test also pins which columns carry no sum.
    for (int c = 0; c < g->model()->columnCount(); ++c) out << g->footerText(c);
    return out;
}

QString storedFuel() {
    QStringList out;
    // A snapshot of the stored values, ordered by key, that lets a test prove a query writes
    // nothing back.
    QSqlQuery q = Fixture::exec("select cphm,je,jyl,scxc from cl_jyjlb order by iid");
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()}
                   .join(',');
    return out.join(';');
}

// Cash and card fuellings of three vehicles; K2 carries two units, and 京A1 has a card
// fuelling before the 30-day window.
void seedTotals() {
    Fixture::exec("insert into cl_sscdb(sscd) values('一队'),('二队')");
    // With a from date of 2024-02-19, 京A1's summary counts this and the cash record (10+5 l,
    // 100+50 money) but not the 2024-01-01 record. The detail grid still lists all three.
    fuel("京A1", "2024-03-01", 100, 10, 0, "一队", "K1", "石化", "单卡");
    fuel("京A1", "2024-03-02", 50, 5, 0, "一队");
    fuel("京A1", "2024-01-01", 30, 3, 0, "一队", "K1", "石化", "单卡");
    // K2 is fuelled at two units, so per card it gives two rows (一站 8/80 and 石化 2/20), while per
    // vehicle 京B2 is one row of 10/100.
    fuel("京B2", "2024-03-05", 80, 8, 0, "二队", "K2", "一站", "主卡");
    fuel("京B2", "2024-03-06", 20, 2, 0, "二队", "K2", "石化", "主卡");
    fuel("京C3", "2024-03-07", 0, 4, 0, "一队");
}

// The detail grid's key and amount of each row.
QStringList detail(FuelTotalsScreen* s, const char* key) {
    QStringList out;
    // Column 10 of the detail grid is read as the shown amount, and the key is read from the
    // dataset by field name.
    DataSet* q = s->DBGrid2->dataSet();
    // Before any query has filled it, the detail dataset is closed, and that counts as no records.
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QString::fromLatin1(key)).toString() + ':' +
                   s->DBGrid2->dataModel()->cellText(r, 10);
    return out;
}

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

class FuelStatsTest : public QObject {
    Q_OBJECT
  private slots:
    // Clears the modal handlers, so a handler registered but not used by one test cannot answer a
    // dialog in the next.
    void init() { Modal::clear(); }

    // The opening fills the window and the fleets and shows nothing until "查询".
    void consumptionOpening() {
        Fixture f;
        // Must come before the screen is built, since the tests expect the date edits to be filled
        // from this clock on opening.
        Env::setNow(kNow);
        seedConsumption();
        TFormcyhtj s;
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("油耗统计"));
        QCOMPARE(child<QLineEdit>(&s, "Edit1")->text(), QString());
        QCOMPARE(child<QLineEdit>(&s, "Edit4")->text(), QStringLiteral("2023-03-26"));
        QCOMPARE(child<QLineEdit>(&s, "Edit5")->text(), QStringLiteral("2024-03-20"));
        QStringList fleets;
        for (int i = 0; i < s.ComboBox1->count(); ++i) fleets << s.ComboBox1->itemText(i);
        // "所有" comes first, followed by the fleets of cl_sscdb in the order they were inserted.
        QCOMPARE(fleets, (QStringList{"所有", "一队", "二队"}));
        QCOMPARE(s.ComboBox1->currentText(), QStringLiteral("所有"));
        QCOMPARE(child<QLabel>(&s, "LabelHint")->text(),
                 QStringLiteral("提示：请先点击“查询”按钮！"));
        QCOMPARE(child<QLabel>(&s, "sb1_panel0")->text(), QStringLiteral("总记录条数："));
        // The grid stays empty until 查询 is clicked, even though matching records exist.
        QCOMPARE(rows(s.grid()), QStringList());
        QStringList buttons;
        for (const char* name :
             {"spSkinButton2", "spSkinButton1", "spSkinButton3", "spSkinButton4"})
            buttons << child<QPushButton>(&s, name)->text();
        QCOMPARE(buttons, (QStringList{"查询", "打印预览", "导出Excel", "返回"}));
    }

    // Groups per plate under the filters: totals, the consumption of the whole group, an empty
    // consumption where the distances add up to 0, the footer and the count.
    void consumption_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("fleet");
        // Empty means no lower date bound, which is different from "-".
        QTest::addColumn<QString>("from");  // "-" keeps the opening's date
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sums");  // 总金额, 总油量, 总行程

        // Row layout: plate|money|litres|km|consumption|blank. The footer is 合计： followed by the
        // three sums and two blanks. 京B3 falls outside the window.
        QTest::newRow("default window")
            << ""
            << "所有"
            << "-"
            << "-"
            << QStringList{"京A1|100.00|50.00|500.00|10.00|", "京A2|90.00|15.00|0.00||",
                           "沪C4|10.00|5.00|0.00||"}
            << QStringList{"200.00", "70.00", "500.00"};
        // A prefix of 京 drops 沪C4, so the sums become 100+90 = 190 and 50+15 = 65.
        QTest::newRow("plate prefix")
            << "京"
            << "所有"
            << "-"
            << "-" << QStringList{"京A1|100.00|50.00|500.00|10.00|", "京A2|90.00|15.00|0.00||"}
            << QStringList{"190.00", "65.00", "500.00"};
        QTest::newRow("fleet") << ""
                               << "二队"
                               << "-"
                               << "-" << QStringList{"京A2|90.00|15.00|0.00||"}
                               << QStringList{"90.00", "15.00", "0.00"};
        // 京A2's record of 03-05 is kept but its 03-06 record is not. 京A1 keeps only its 03-01
        // record: 30 l over 250 km, which gives 12.00.
        QTest::newRow("to date takes its whole day")
            << "京A"
            << "所有"
            << "-"
            << "2024-03-05"
            << QStringList{"京A1|100.00|30.00|250.00|12.00|", "京A2|50.00|10.00|0.00||"}
            << QStringList{"150.00", "40.00", "250.00"};
        // With no from date and the prefix 京B, only 京B3 is found: 7*100/70 = 10.00.
        QTest::newRow("no from date") << "京B"
                                      << "所有"
                                      << ""
                                      << "-" << QStringList{"京B3|70.00|7.00|70.00|10.00|"}
                                      << QStringList{"70.00", "7.00", "70.00"};
    }
    void consumption() {
        QFETCH(QString, plate);
        QFETCH(QString, fleet);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sums);
        Fixture f;
        Env::setNow(kNow);
        seedConsumption();
        const QString before = storedFuel();
        TFormcyhtj s;
        s.show();
        child<QLineEdit>(&s, "Edit1")->setText(plate);
        s.ComboBox1->setCurrentText(fleet);
        // "-" leaves the date the screen chose on opening, while any other value, empty included,
        // replaces it.
        if (from != "-") child<QLineEdit>(&s, "Edit4")->setText(from);
        if (to != "-") child<QLineEdit>(&s, "Edit5")->setText(to);
        child<QPushButton>(&s, "spSkinButton2")->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(rows(s.grid()), shown);
        QCOMPARE(footer(s.grid()), (QStringList{"合计："} + sums + QStringList{"", ""}));
        // sb1_panel1 holds the record count, which is the number of plate groups.
        QCOMPARE(child<QLabel>(&s, "sb1_panel1")->text(), QString::number(shown.size()));
        // The query must leave cl_jyjlb as it was.
        QCOMPARE(storedFuel(), before);
    }

    // More plates than one page holds: the count is that of the groups the statement gives
    // (letters of a plate in either case are one plate; the record without a plate is none).
    void consumptionCountOverOnePage_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<QString>("to");  // "-" keeps the opening's date
        QTest::addColumn<int>("count");
        // Of 600 plates, 京A000 to 京A599, all within the window, plus the group of the empty plate:
        // 601. 京a001 joins 京A001, and the NULL plate forms no group.
        QTest::newRow("default window") << ""
                                        << "所有"
                                        << "-" << 601;
        // Even i goes to 二队: 300 plates. The extra records all belong to 一队.
        QTest::newRow("fleet") << ""
                               << "二队"
                               << "-" << 300;
        // Dates run 03-01 to 03-19 by i%19. Of the 600, the remainders 0..10 occur 32 times each,
        // so the remainders 0..9 give 10*32 = 320. The empty plate fails the prefix.
        QTest::newRow("to date") << "京"
                                 << "所有"
                                 << "2024-03-10" << 320;
        // 京A000 to 京A099 give 100, and 京a001 merges into 京A001.
        QTest::newRow("plate prefix, one page") << "京A0"
                                                << "所有"
                                                << "-" << 100;
    }
    void consumptionCountOverOnePage() {
        QFETCH(QString, plate);
        QFETCH(QString, fleet);
        QFETCH(QString, to);
        QFETCH(int, count);
        Fixture f;
        Env::setNow(kNow);
        Fixture::exec("insert into cl_sscdb(sscd) values('一队'),('二队')");
        // The several hundred inserts are committed once, not one by one.
        QSqlDatabase::database().transaction();
        for (int i = 0; i < 600; ++i)
            fuel(QStringLiteral("京A%1").arg(i, 3, 10, QLatin1Char('0')),
                 QStringLiteral("2024-03-%1").arg(1 + i % 19, 2, 10, QLatin1Char('0')), 10, 2, 20,
                 i % 2 ? "一队" : "二队");
        fuel("京a001", "2024-03-02", 5, 1, 10);
        fuel("", "2024-03-15", 5, 1, 10);
        // fuel() always binds a string, so the record with a NULL plate needs its own insert.
        Fixture::exec(
            "insert into cl_jyjlb(Cphm,Jydrq,Je,Jyl,scxc,sscd) "
            "values(NULL,'2024-03-15 00:00:00',1,1,1,'一队')");
        QSqlDatabase::database().commit();
        TFormcyhtj s;
        s.show();
        child<QLineEdit>(&s, "Edit1")->setText(plate);
        s.ComboBox1->setCurrentText(fleet);
        if (to != "-") child<QLineEdit>(&s, "Edit5")->setText(to);
        child<QPushButton>(&s, "spSkinButton2")->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(child<QLabel>(&s, "sb1_panel1")->text(), QString::number(count));
        // The statement's own count of its rows agrees.
        QCOMPARE(s.query()->countRows(), qint64(count));
    }

    // Nothing found: the message, the count 0 and zero sums; a date that is not one stops the
    // query with the conversion error and shows nothing.
    void consumptionNothing_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("count");
        // 粤 matches no plate: one message, a count of "0" and an empty grid.
        QTest::newRow("no rows") << "粤"
                                 << "2023-03-26"
                                 << "没有您需要查询的数据！"
                                 << "0";
        // Month 13 cannot be converted. The conversion error is the only message, and the count
        // label stays empty instead of showing 0.
        QTest::newRow("bad date") << ""
                                  << "2024-13-01"
                                  << "'2024-13-01' is not a valid date and time"
                                  << "";
    }
    void consumptionNothing() {
        QFETCH(QString, plate);
        QFETCH(QString, from);
        QFETCH(QString, message);
        QFETCH(QString, count);
        Fixture f;
        Env::setNow(kNow);
        seedConsumption();
        TFormcyhtj s;
        s.show();
        child<QLineEdit>(&s, "Edit1")->setText(plate);
        child<QLineEdit>(&s, "Edit4")->setText(from);
        child<QPushButton>(&s, "spSkinButton2")->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(rows(s.grid()), QStringList());
        QCOMPARE(child<QLabel>(&s, "sb1_panel1")->text(), count);
    }

    // Print preview and export act only on a result with rows; the preview is portrait and the
    // export writes what the grid shows.
    void consumptionPrintAndExport() {
        Fixture f;
        Env::setNow(kNow);
        // Opening a URL is replaced by a stub that reports success, so an export opens nothing
        // outside the test.
        Env::setOpenUrlHook([](const QUrl&) { return true; });
        seedConsumption();
        TFormcyhtj s;
        s.show();
        int previews = 0;
        // This handler counts previews and checks the page orientation. Before any query both
        // buttons must do nothing, so it must not run.
        auto preview = [&] {
            onModal<ReportPreview>([&](ReportPreview* d) {
                ++previews;
                QCOMPARE(d->document().orientation, QPageLayout::Portrait);
            });
        };
        preview();
        child<QPushButton>(&s, "spSkinButton1")->click();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(previews, 0);
        QCOMPARE(f.msgs.texts(), QStringList());

        // Drops the unused handler so that the handler registered below is the one that answers
        // the preview.
        Modal::clear();
        child<QLineEdit>(&s, "Edit1")->setText("京A1");
        child<QPushButton>(&s, "spSkinButton2")->click();
        // The printed page holds every value the grid shows, the computed consumption too.
        QStringList printed;
        onModal<ReportPreview>([&](ReportPreview* d) {
            ++previews;
            for (const ReportPage& page : d->document().pages)
                for (const ReportOp& op : page.ops) printed << op.text;
        });
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(previews, 1);
        // Empty cells, such as the trailing column, are skipped. Every other cell of the first
        // row, the consumption 10.00 included, must appear among the printed texts.
        for (const QString& cell : rows(s.grid()).value(0).split('|'))
            if (!cell.isEmpty()) QVERIFY2(printed.contains(cell), qPrintable(cell));
        // A save path without an extension, plus the CSV filter, must produce yh.csv.
        f.msgs.answers = {f.dir() + "yh|" + kCsv};
        child<QPushButton>(&s, "spSkinButton3")->click();
        QFile file(f.dir() + "yh.csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains("京A1,100.00,50.00,500.00,10.00"));
        // Restores normal URL opening so later tests do not inherit the stub.
        Env::setOpenUrlHook({});
    }
    // Both screens open with a 30-day window, their fleets and empty grids.
    void totalsOpening_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("buttons");  // spSkinButton1, 6, 3, 2
        QTest::newRow("vehicles") << "TFormcljytj"
                                  << "车辆加油统计"
                                  << "加油记录明细"
                                  << QStringList{"查询", "导出汇总", "导出下面明细", "返回"};
        QTest::newRow("cards") << "TFormkjytj"
                               << "卡加油统计"
                               << "加油明细记录"
                               << QStringList{"查询", "导出Excel", "导出下面明细", "返回"};
    }
    void totalsOpening() {
        QFETCH(QString, screen);
        QFETCH(QString, caption);
        QFETCH(QString, group);
        QFETCH(QStringList, buttons);
        Fixture f;
        Env::setNow(kNow);
        seedTotals();
        // Both screens share the FuelTotalsScreen base. The cast gives the two branches of the
        // conditional a common type.
        std::unique_ptr<FuelTotalsScreen> s(screen == "TFormcljytj"
                                                ? static_cast<FuelTotalsScreen*>(new TFormcljytj)
                                                : new TFormkjytj);
        s->show();
        QCOMPARE(s->windowTitle(), caption);
        QCOMPARE(child<QGroupBox>(s.get(), "GroupBox1")->title(), group);
        QCOMPARE(child<QLineEdit>(s.get(), "Edit2")->text(), QStringLiteral("2024-02-19"));
        QCOMPARE(child<QLineEdit>(s.get(), "Edit3")->text(), QStringLiteral("2024-03-20"));
        QCOMPARE(items(child<QComboBox>(s.get(), "ComboBox2")),
                 (QStringList{"所有", "一队", "二队"}));
        // This hint uses full-width quotes, unlike the quotes of the consumption screen.
        QCOMPARE(child<QLabel>(s.get(), "LabelHint")->text(),
                 QStringLiteral("提示：请先点击＂查询＂按钮！"));
        QStringList shown;
        for (const char* name :
             {"spSkinButton1", "spSkinButton6", "spSkinButton3", "spSkinButton2"})
            shown << child<QPushButton>(s.get(), name)->text();
        QCOMPARE(shown, buttons);
        QCOMPARE(rows(s->grid()), QStringList());
        QCOMPARE(detail(s.get(), "cphm"), QStringList());
    }

    // Per vehicle: the summary follows the filters, the detail lists every record of the first
    // plate whatever the filters.
    void perVehicle_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("records");
        const QStringList a1{"京A1:100", "京A1:50", "京A1:30"};
        // The summary has plate|litres|money. The footer sums are 15+10+4 = 29 l and 150+100+0 =
        // 250.
        QTest::newRow("all") << ""
                             << "所有"
                             << "所有" << QStringList{"京A1|15|150", "京B2|10|100", "京C3|4|0"}
                             << QStringList{"29.00", "250.00"} << a1;
        // 现金 keeps only records without a card: 京A1's 5 l/50 and 京C3's 4 l/0. The detail still
        // lists every 京A1 record.
        QTest::newRow("cash") << ""
                              << "现金"
                              << "所有" << QStringList{"京A1|5|50", "京C3|4|0"}
                              << QStringList{"9.00", "50.00"} << a1;
        // 油卡 together with 二队 leaves 京B2, with both units merged into 10/100. Its two records form
        // the detail.
        QTest::newRow("card and fleet")
            << ""
            << "油卡"
            << "二队" << QStringList{"京B2|10|100"} << QStringList{"10.00", "100.00"}
            << QStringList{"京B2:80", "京B2:20"};
        QTest::newRow("plate prefix") << "京C"
                                      << "所有"
                                      << "所有" << QStringList{"京C3|4|0"}
                                      << QStringList{"4.00", "0.00"} << QStringList{"京C3:0"};
        // No rows, zero sums and no message either: this screen, unlike the consumption screen,
        // says nothing when a query finds nothing.
        QTest::newRow("nothing") << "粤"
                                 << "所有"
                                 << "所有" << QStringList{} << QStringList{"0.00", "0.00"}
                                 << QStringList{};
    }
    void perVehicle() {
        QFETCH(QString, plate);
        QFETCH(QString, kind);
        QFETCH(QString, fleet);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sums);
        QFETCH(QStringList, records);
        Fixture f;
        Env::setNow(kNow);
        seedTotals();
        TFormcljytj s;
        s.show();
        child<QLineEdit>(&s, "Edit1")->setText(plate);
        s.ComboBox1->setCurrentText(kind);
        s.ComboBox2->setCurrentText(fleet);
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(rows(s.grid()), shown);
        // The footer covers three columns: the label and two sums.
        QCOMPARE(footer(s.grid()), (QStringList{"合计："} + sums));
        QCOMPARE(detail(&s, "cphm"), records);
    }

    // Per card: only card fuellings, one row per card, unit and type; the detail lists the
    // first card's records. Without a card the detail stays empty instead of listing the
    // cash fuellings (whose card is blank).
    void perCard_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sums");
        QTest::addColumn<QStringList>("records");
        // From 2024-02-19, K1 counts only its 03-01 fuelling, while the detail also lists K1's
        // January record of 30.
        QTest::newRow("all") << ""
                             << "所有"
                             << "所有"
                             << "2024-02-19"
                             << QStringList{"K1|石化|单卡|10|100", "K2|一站|主卡|8|80",
                                            "K2|石化|主卡|2|20"}
                             << QStringList{"20.00", "200.00"} << QStringList{"K1:100", "K1:30"};
        // An empty from date lifts the lower bound, so K1 sums 10+3 l and 100+30 money.
        QTest::newRow("whole history")
            << "K1"
            << "所有"
            << "所有"
            << "" << QStringList{"K1|石化|单卡|13|130"} << QStringList{"13.00", "130.00"}
            << QStringList{"K1:100", "K1:30"};
        QTest::newRow("card type")
            << ""
            << "主卡"
            << "所有"
            << "2024-02-19" << QStringList{"K2|一站|主卡|8|80", "K2|石化|主卡|2|20"}
            << QStringList{"10.00", "100.00"} << QStringList{"K2:80", "K2:20"};
        // 一队's only card fuellings are K1's. The cash records of 京A1 and 京C3 are left out.
        QTest::newRow("fleet") << ""
                               << "所有"
                               << "一队"
                               << "2024-02-19" << QStringList{"K1|石化|单卡|10|100"}
                               << QStringList{"10.00", "100.00"} << QStringList{"K1:100", "K1:30"};
        QTest::newRow("nothing") << "X"
                                 << "所有"
                                 << "所有"
                                 << "2024-02-19" << QStringList{} << QStringList{"0.00", "0.00"}
                                 << QStringList{};
    }
    void perCard() {
        QFETCH(QString, card);
        QFETCH(QString, type);
        QFETCH(QString, fleet);
        QFETCH(QString, from);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sums);
        QFETCH(QStringList, records);
        Fixture f;
        Env::setNow(kNow);
        seedTotals();
        TFormkjytj s;
        s.show();
        // The kind selector is hidden on this screen. After the query it reads 油卡, as the check
        // below shows.
        QVERIFY(s.ComboBox1->isHidden());
        child<QLineEdit>(&s, "Edit1")->setText(card);
        child<QLineEdit>(&s, "Edit2")->setText(from);
        s.ComboBox3->setCurrentText(type);
        s.ComboBox2->setCurrentText(fleet);
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(s.ComboBox1->currentText(), QStringLiteral("油卡"));
        QCOMPARE(rows(s.grid()), shown);
        // Two blank footer cells sit under the unit and type columns before the two sums.
        QCOMPARE(footer(s.grid()), (QStringList{"合计：", "", ""} + sums));
        QCOMPARE(detail(&s, "ykbh"), records);
    }

    // A click on a summary row shows that group's records; on an empty summary nothing.
    void rowClick() {
        Fixture f;
        Env::setNow(kNow);
        seedTotals();
        TFormcljytj v;
        v.show();
        // Before any query the summary is empty, and a click fills no detail.
        v.grid()->cellClicked(0, 0);
        QCOMPARE(detail(&v, "cphm"), QStringList());
        child<QPushButton>(&v, "spSkinButton1")->click();
        // The second summary row is 京B2, so its two records are listed.
        v.grid()->cellClicked(1, 0);
        QCOMPARE(detail(&v, "cphm"), (QStringList{"京B2:80", "京B2:20"}));

        TFormkjytj c;
        c.show();
        child<QPushButton>(&c, "spSkinButton1")->click();
        // The third row is K2 at 石化, yet the detail lists both of K2's records, 80 from 一站
        // included: the detail follows the card only.
        c.grid()->cellClicked(2, 1);
        QCOMPARE(detail(&c, "ykbh"), (QStringList{"K2:80", "K2:20"}));
    }

    // The picks copy the chosen plate or card into Edit1.
    void picks() {
        Fixture f;
        Env::setNow(kNow);
        seedTotals();
        // The pick dialogs list master data, so the vehicle and the cards are added alongside the
        // fuel records.
        addVehicle({.plate = "京A1", .status = "可用", .fleet = "一队"});
        addFuelCard({.number = "K1", .unit = "石化", .type = "单卡", .balance = 0});
        addFuelCard({.number = "K2", .unit = "一站", .type = "主卡", .balance = 0});
        TFormcljytj v;
        v.show();
        // The handler is registered before BitBtn3 opens the pick dialog. BitBtn1 takes the
        // dialog's current row, the only vehicle.
        onModal<TFormdcclxx>([](TFormdcclxx* p) { p->BitBtn1->click(); });
        child<QPushButton>(&v, "BitBtn3")->click();
        QCOMPARE(child<QLineEdit>(&v, "Edit1")->text(), QStringLiteral("京A1"));

        TFormkjytj c;
        c.show();
        onModal<TFormdcykxx>([](TFormdcykxx* p) {
            // K2 is not the first card, so the grid's current row is moved to the located record
            // before confirming.
            QVERIFY(p->buffer()->locate("ykbh", "K2"));
            p->grid()->setCurrentRow(p->buffer()->current());
            p->BitBtn1->click();
        });
        child<QPushButton>(&c, "BitBtn3")->click();
        QCOMPARE(child<QLineEdit>(&c, "Edit1")->text(), QStringLiteral("K2"));
    }

    // The exports act only on grids with rows: the summary as a file, the detail as a sheet.
    void totalsExports() {
        Fixture f;
        Env::setNow(kNow);
        Env::setOpenUrlHook([](const QUrl&) { return true; });
        seedTotals();
        TFormkjytj s;
        s.show();
        // Neither export does anything on empty grids, and neither shows a message.
        child<QPushButton>(&s, "spSkinButton6")->click();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(f.msgs.texts(), QStringList());

        child<QPushButton>(&s, "spSkinButton1")->click();
        f.msgs.answers = {f.dir() + "cards|" + kCsv};
        child<QPushButton>(&s, "spSkinButton6")->click();
        QFile file(f.dir() + "cards.csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The CSV holds the summary row as the grid shows it, with whole numbers and no decimals.
        QVERIFY(QString::fromUtf8(file.readAll()).contains("K2,一站,主卡,8,80"));
        // The messages are cleared so that the last one comes from the detail export.
        f.msgs.clear();
        // After the default query the detail holds K1's records, and they are written to a sheet
        // at this path.
        f.msgs.answers = {f.dir() + "detail.xls"};
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("数据导出完毕！"));
        QVERIFY(QFile::exists(f.dir() + "detail.xls"));
        Env::setOpenUrlHook({});
    }
};

// Supplies main(), which creates the application object and runs every private slot in turn.
QTEST_MAIN(FuelStatsTest)
#include "tst_fuelstats.moc"
