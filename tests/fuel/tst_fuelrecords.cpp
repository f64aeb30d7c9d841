/*
 * Drives the fuel-record list screen, its add and edit dialogs and the vehicle and card pickers
 * through their widgets against the fixture database. Each test then checks what reached the fuel
 * records (cl_jyjlb), their ledger rows (cl_xhmxb), card balances (cl_ykxxb) and vehicle odometers
 * (cl_cldab). Tests build a Fixture, often fix the clock with Env::setNow and log in before
 * seeding, and reach dialog fields by number through setText and text. A modal dialog is handled
 * by an onModal callback registered before the click that opens it. Confirmation prompts take
 * answers queued in f.msgs.answers beforehand, and every message shown is collected in f.msgs for
 * comparison.
 */
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/env.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/jyjlcx.h"
#include "fuel/xgjyjl.h"
#include "fuel/xzjyjl.h"
#include "masterdata/dcclxx.h"
#include "support/fixture.h"
#include "support/records.h"
#include "widgets/listscreen.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Fixed "now": the add dialog's default date, the list's opening range of 2024-02-19 to 2024-03-20
// and the JY240320 prefix of new record numbers all follow from it.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));
// The message shown when the save finds a previous reading that differs from the one on screen.
const QString kPreviousChanged =
    QStringLiteral("上次里程表读数已有变动，现已更新为最新读数，请核对后重新保存！");

// Two fleets, a card of 300, a vehicle with that card at 10000 km and one without a card.
void seed() {
    Fixture::exec("insert into cl_sscdb(sscd) values('一队'),('二队')");
    // Card K1 starts at 300, the value balance() is compared with when nothing should have moved.
    addFuelCard({.number = "K1", .unit = "石化", .type = "单卡", .balance = 300});
    addVehicle(
        {.plate = "京A1", .status = "可用", .fleet = "一队", .reading = 10000, .card = "K1"});
    addVehicle({.plate = "京B2", .status = "可用", .fleet = "二队", .reading = 500, .card = ""});
}

// A stored fuel record; returns its key.
qint64 addRecord(const QString& plate, const QString& date, const QString& card, double amount,
                 double litres, double reading, double previous, const QString& person = "张三",
                 const QString& fleet = "一队", const QString& type = "") {
    // Writes the record the way a save would: the payment kind is cash for an empty card number
    // and card otherwise, the price is fixed at 1 and djh is "JY" plus the date, which the file
    // rows in filesFollowTheKeyboard rely on.
    Fixture::exec(
        "insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,Jyl,Dj,Bclc,Sclc,jyJsr,sscd,yklx,"
        "djh) values(?,?,?,?,?,?,1,?,?,?,?,?,?)",
        {plate, date + " 00:00:00", card.isEmpty() ? "现金" : "油卡", card, amount, litres, reading,
         previous, person, fleet, type, "JY" + date});
    // The newest insert has the largest iid, so max(iid) is the key just written.
    const qint64 id = Fixture::scalar("select max(iid) from cl_jyjlb").toLongLong();
    // Pairs the record with its 加油费 ledger row under operator admin and an empty rsqdh, matching
    // what the dialog writes.
    Fixture::exec(
        "insert into cl_xhmxb(riid,Cphm,Fsrq,Fylb,Je,Jsrxm,Czy,sscd,rsqdh) "
        "values(?,?,?,'加油费',?,?,'admin',?,'')",
        {id, plate, date + " 00:00:00", amount, person, fleet});
    return id;
}

double balance() {
    return Fixture::scalar("select dqye from cl_ykxxb where ykbh='K1'").toDouble();
}
double odometer(const QString& plate) {
    return Fixture::scalar("select sclc from cl_cldab where cphm=?", {plate}).toDouble();
}
// Reads a column of the record with the largest key, which is the one inserted last.
QVariant fuel(const QString& column) {
    return Fixture::scalar("select " + column + " from cl_jyjlb order by iid desc");
}

// A FocusOut with a tab reason runs the field's on-leave handling, such as the plate or reading
// look-ups, without moving real focus.
void leave(QLineEdit* e) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

// findText gives -1 for text not in the list, including an empty string, so setKind(d, "") leaves
// no payment kind selected.
void setKind(TFormxzjyjl* d, const QString& kind) {
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(kind));
}

QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// The member is built before the constructor body runs, so show() acts on a complete screen. The
// screen closes when the Screen goes out of scope.
struct Screen {
    Screen() { s.show(); }
    TFormjyjlcx s;
};

// Makes the record of key `iid` the list's current row.
void select(TFormjyjlcx& s, qint64 iid) {
    // locate moves the data set's cursor, and the grid row is then set to match it.
    QVERIFY(s.query()->locate("iid", iid));
    s.grid()->setCurrentRow(s.query()->current());
}

// A record as its money columns read.
QString moneyOf(qint64 iid) {
    // Renders the payment kind, card number, card type, Yqzmc, balance before, balance after and
    // amount, with money to two decimals. An empty column renders as nothing between its
    // separators.
    return Fixture::scalar(
               "select printf('%s|%s|%s|%s|%.2f|%.2f|%.2f',Fkfs,Ykbh,yklx,Yqzmc,"
               "jyqkye,jyhkye,Je) from cl_jyjlb where iid=?",
               {iid})
        .toString();
}

double cardBalance(const QString& card) {
    return Fixture::scalar("select dqye from cl_ykxxb where ykbh=?", {card}).toDouble();
}

}  // namespace

class FuelRecordsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every test function and data row, so a handler left over from a failed test
    // cannot catch the next dialog.
    void init() { Modal::clear(); }

    // A vehicle picked with its card: the dialog shows the card, and the save books the
    // record, its ledger row, the card from its stored balance and the odometer.
    void addWithPickedVehicle_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("storedBalance");  // changed after the pick
        QTest::addColumn<double>("cardAfter");
        QTest::addColumn<double>("litres");
        QTest::newRow("amount equal to the balance") << "300" << 300.0 << 0.0 << 41.1;
        // The stored balance drops to 250 after the dialog showed 300; the save takes 100 from the
        // stored 250, giving 150, and records 250 as the balance before.
        QTest::newRow("balance changed behind the dialog") << "100" << 250.0 << 150.0 << 13.7;
        // 50.125 rounds half to even to 50.12, so the card goes from 300 to 249.88. The litres,
        // 50.125 / 7.3 = 6.866…, show as 6.87.
        QTest::newRow("half cent rounds to even") << "50.125" << 300.0 << 249.88 << 6.87;
    }
    void addWithPickedVehicle() {
        QFETCH(QString, amount);
        QFETCH(double, storedBalance);
        QFETCH(double, cardAfter);
        QFETCH(double, litres);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        Screen sc;
        // Registered now, run once the list's add button opens the dialog. Inside it, BitBtn1
        // opens the vehicle picker handled by the callback registered next.
        onModal<TFormxzjyjl>([&](TFormxzjyjl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增加油记录"));
            // The date field defaults to today's date from Env.
            QCOMPARE(d->text(3), QStringLiteral("2024-03-20"));
            child<QPushButton>(d, "BitBtn1")->click();
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
            QCOMPARE(d->text(17), QStringLiteral("一队"));
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("油卡"));
            QCOMPARE(d->text(2), QStringLiteral("石化"));
            // The balance shown is the card's stored balance at the moment of the pick.
            QCOMPARE(d->text(15), QStringLiteral("300"));
            QCOMPARE(d->text(18), QStringLiteral("单卡"));
            QCOMPARE(d->text(10), QStringLiteral("10000"));
            // Changes the card behind the dialog, so the save must read the balance again instead
            // of trusting the field.
            Fixture::exec("update cl_ykxxb set dqye=?", {storedBalance});
            d->setText(5, "7.3");
            d->setText(6, amount);
            // Litres follow the amount over the price, rounded to cents: 300 / 7.3 = 41.0958…
            // shows as 41.1.
            QCOMPARE(d->text(7), QString::number(litres));
            d->setText(9, "10250");
            // The distance is the new reading minus the previous one: 10250 − 10000 = 250.
            QCOMPARE(d->text(11), QStringLiteral("250"));
            d->setText(13, "张三");
            d->saveButton()->click();
            // Ready for the next fuelling of the same vehicle.
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
            // After a save the card number, consumption and payment kind are cleared while the
            // plate and date stay.
            QCOMPARE(d->text(4), QString());
            QCOMPARE(d->text(16), QString());
            QCOMPARE(d->ComboBox1->currentIndex(), -1);
            QCOMPARE(d->text(3), QStringLiteral("2024-03-20"));
        });
        // Picks 京A1 by locating it in the picker's buffer, making that row current and confirming.
        onModal<TFormdcclxx>([](TFormdcclxx* p) {
            QVERIFY(p->buffer()->locate("cphm", "京A1"));
            p->grid()->setCurrentRow(p->buffer()->current());
            p->BitBtn1->click();
        });
        // The list's add button; both handlers above run inside this click.
        child<QPushButton>(&sc.s, "spSkinButton3")->click();
        QVERIFY(f.msgs.events.isEmpty());

        QCOMPARE(Fixture::count("cl_jyjlb"), 1);
        QCOMPARE(fuel("Cphm").toString(), QStringLiteral("京A1"));
        QCOMPARE(fuel("Yqzmc").toString(), QStringLiteral("石化"));
        QCOMPARE(fuel("Jydrq").toString(), QStringLiteral("2024-03-20 00:00:00"));
        QCOMPARE(fuel("Ykbh").toString(), QStringLiteral("K1"));
        QCOMPARE(fuel("yklx").toString(), QStringLiteral("单卡"));
        QCOMPARE(fuel("sscd").toString(), QStringLiteral("一队"));
        // The balance before is the stored balance read at save, not the 300 the dialog showed.
        QCOMPARE(fuel("jyqkye").toDouble(), storedBalance);
        QCOMPARE(fuel("jyhkye").toDouble(), cardAfter);
        QCOMPARE(fuel("Jyl").toDouble(), litres);
        QCOMPARE(fuel("scxc").toDouble(), 250.0);
        // The record number is JY, the date as yymmdd and a sequence starting at 001.
        QVERIFY(fuel("djh").toString().startsWith("JY240320001"));
        QCOMPARE(balance(), cardAfter);
        QCOMPARE(odometer("京A1"), 10250.0);
        // The ledger amount is the money actually taken from the card, rebuilt here to cents: (300
        // − 249.88) × 100 = 5012 gives 50.12.
        QCOMPARE(Fixture::count("cl_xhmxb",
                                "riid=? and Fylb='加油费' and Cphm='京A1' and Je=? "
                                "and Jsrxm='张三' and Czy='admin' and sscd='一队' "
                                "and Fsrq='2024-03-20 00:00:00' and rsqdh=''",
                                {fuel("iid"), qRound64((storedBalance - cardAfter) * 100) / 100.0}),
                 1);
        // The list behind the dialog shows the new row.
        QCOMPARE(column(sc.s.query(), "cphm"), QStringList{"京A1"});
    }

    void computations_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("litres");
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("perKm");
        QTest::addColumn<QString>("per100");
        QTest::newRow("amount over price") << "7.3"
                                           << "100"
                                           << "13.7"
                                           << ""
                                           << ""
                                           << "";
        // A price of 0 computes no litres instead of dividing by zero.
        QTest::newRow("price 0 leaves litres") << "0"
                                               << "100"
                                               << ""
                                               << ""
                                               << ""
                                               << "";
        // A lone "-" in the amount leaves the litres empty and raises no message while it is being
        // typed.
        QTest::newRow("half-typed amount") << "7.3"
                                           << "-"
                                           << ""
                                           << ""
                                           << ""
                                           << "";
        // With amount 250, litres 30 and distance 250, field 12 reads 250 / 250 = 1 and field 16
        // reads 30 × 100 / 250 = 12.
        QTest::newRow("consumption") << ""
                                     << "250"
                                     << "30"
                                     << "250"
                                     << "1"
                                     << "12";
        // A distance of 0 leaves both consumption fields empty.
        QTest::newRow("distance 0") << ""
                                    << "250"
                                    << "30"
                                    << "0"
                                    << ""
                                    << "";
    }
    void computations() {
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, litres);
        QFETCH(QString, distance);
        QFETCH(QString, perKm);
        QFETCH(QString, per100);
        Fixture f;
        // The dialog is built directly, without login or seeding, since only its computations are
        // checked.
        TFormxzjyjl d(nullptr);
        d.setText(5, price);
        d.setText(6, amount);
        // Without a price nothing computes the litres, so they are typed directly.
        if (price.isEmpty()) d.setText(7, litres);
        QCOMPARE(d.text(7), litres);
        // The previous reading is fixed at 10000 and the current one is set to 10000 plus the
        // distance, so field 11 shows the distance.
        if (!distance.isEmpty()) {
            d.setText(10, "10000");
            d.setText(9, QString::number(10000 + distance.toInt()));
        }
        QCOMPARE(d.text(11), distance);
        QCOMPARE(d.text(12), perKm);
        QCOMPARE(d.text(16), per100);
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Leaving the reading takes the previous one from the last record entered with an
    // earlier date; without one the vehicle's reading stays.
    void previousReading_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("previous");
        // The records are dated 03-15 with reading 10400 and 03-10 with 10100. From 03-20 the
        // latest earlier one is 03-15.
        QTest::newRow("after both") << "2024-03-20"
                                    << "10400";
        QTest::newRow("between: the latest earlier") << "2024-03-12"
                                                     << "10100";
        QTest::newRow("same date is not earlier") << "2024-03-15"
                                                  << "10100";
        // No record is earlier than 03-01, so the vehicle's own reading of 10000 stays.
        QTest::newRow("before all: the vehicle's") << "2024-03-01"
                                                   << "10000";
        QTest::newRow("no date") << ""
                                 << "10000";
    }
    void previousReading() {
        QFETCH(QString, date);
        QFETCH(QString, previous);
        Fixture f;
        seed();
        addRecord("京A1", "2024-03-15", "", 10, 1, 10400, 10100);
        addRecord("京A1", "2024-03-10", "", 10, 1, 10100, 10000);
        TFormxzjyjl d(nullptr);
        // Leaving the plate loads the vehicle's reading into the previous-reading field, before
        // any date is known.
        d.setText(1, "京A1");
        leave(d.field(1));
        QCOMPARE(d.text(10), QStringLiteral("10000"));
        d.setText(3, date);
        // Entering and then leaving the current-reading field runs the look-up by date.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(d.field(9), &in);
        leave(d.field(9));
        QCOMPARE(d.text(10), previous);
        // An empty date keeps the vehicle's reading and shows its one message; every other row
        // shows none.
        QCOMPARE(f.msgs.texts(),
                 date.isEmpty() ? QStringList{"加油日期不能为空！"} : QStringList{});
    }

    // Each failed check shows its message and writes nothing.
    void checks_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("plate") << ""
                               << "2024-03-20"
                               << "现金"
                               << ""
                               << "1"
                               << "车牌号码不能为空！";
        QTest::newRow("date") << "京A1"
                              << ""
                              << "现金"
                              << ""
                              << "1"
                              << "加油日期不能为空！";
        QTest::newRow("kind") << "京A1"
                              << "2024-03-20"
                              << ""
                              << ""
                              << "1"
                              << "付款方式不能为空！";
        QTest::newRow("card missing") << "京A1"
                                      << "2024-03-20"
                                      << "油卡"
                                      << ""
                                      << "1"
                                      << "油卡编号不能为空！";
        QTest::newRow("card with cash") << "京A1"
                                        << "2024-03-20"
                                        << "现金"
                                        << "K1"
                                        << "1"
                                        << "付款方式为现金时，油卡编号应为空！";
        // The card holds 300, so 300.01 is one cent short.
        QTest::newRow("one cent over") << "京A1"
                                       << "2024-03-20"
                                       << "油卡"
                                       << "K1"
                                       << "300.01"
                                       << "油卡余额不够本次付款，请先充值";
        QTest::newRow("unknown card") << "京A1"
                                      << "2024-03-20"
                                      << "油卡"
                                      << "K9"
                                      << "1"
                                      << "没有查询到您需要的记录!";
        QTest::newRow("date format") << "京A1"
                                     << "2024-13-45"
                                     << "现金"
                                     << ""
                                     << "1"
                                     << "加油日期格式不对！";
        // A malformed amount fails with the conversion's own message text.
        QTest::newRow("amount") << "京A1"
                                << "2024-03-20"
                                << "现金"
                                << ""
                                << "1.2.3"
                                << "'1.2.3' is not a valid floating point value";
    }
    void checks() {
        QFETCH(QString, plate);
        QFETCH(QString, date);
        QFETCH(QString, kind);
        QFETCH(QString, card);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        Fixture f;
        f.loginAs("admin");
        seed();
        TFormxzjyjl d(nullptr);
        d.setText(1, plate);
        d.setText(3, date);
        setKind(&d, kind);
        d.setText(4, card);
        // The balance shown is for the eye only.
        d.setText(15, "1000");
        d.setText(6, amount);
        d.saveButton()->click();
        // Exactly one message: the first failing check stops the save.
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(Fixture::count("cl_jyjlb"), 0);
        QCOMPARE(Fixture::count("cl_xhmxb"), 0);
        QCOMPARE(balance(), 300.0);
        QCOMPARE(odometer("京A1"), 10000.0);
    }

    // A statement failing part-way takes the earlier ones back.
    void failingSaveWritesNothing() {
        Fixture f;
        f.loginAs("admin");
        seed();
        // The trigger makes any update of the vehicle table fail with "boom", which the save shows
        // as its message. The empty tables afterwards show that the statements before it were
        // undone.
        Fixture::exec(
            "create trigger fail before update on cl_cldab begin "
            "select raise(abort,'boom'); end");
        TFormxzjyjl d(nullptr);
        d.setText(1, "京A1");
        d.setText(3, "2024-03-20");
        setKind(&d, "油卡");
        d.setText(4, "K1");
        d.setText(6, "100");
        d.setText(9, "10100");
        d.saveButton()->click();
        QCOMPARE(f.msgs.texts(), QStringList{"boom"});
        QCOMPARE(Fixture::count("cl_jyjlb"), 0);
        QCOMPARE(Fixture::count("cl_xhmxb"), 0);
        QCOMPARE(balance(), 300.0);
    }

    // The odometer follows the newest fuelling only.
    void odometerOnAdd_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("odometer");
        // A reading of 10555.555 is stored rounded to cents.
        QTest::newRow("newest") << "2024-03-16" << 10555.56;
        // A record on the same date as the newest, entered later, counts as the newest.
        QTest::newRow("same day as the newest, entered later") << "2024-03-15" << 10555.56;
        // A back-dated record leaves the odometer at the 03-15 reading of 10400.
        QTest::newRow("back-dated") << "2024-03-01" << 10400.0;
    }
    void odometerOnAdd() {
        QFETCH(QString, date);
        QFETCH(double, odometer);
        Fixture f;
        f.loginAs("admin");
        seed();
        addRecord("京A1", "2024-03-15", "", 10, 1, 10400, 10100);
        Fixture::exec("update cl_cldab set sclc=10400 where cphm='京A1'");
        TFormxzjyjl d(nullptr);
        d.setText(1, "京A1");
        d.setText(3, date);
        setKind(&d, "现金");
        d.setText(9, "10555.555");
        d.saveButton()->click();
        QVERIFY(f.msgs.events.isEmpty());
        // With the price, amount and litres left empty, the record stores price 1, litres 1,
        // amount 0 and, for cash, a balance before of 0.
        QCOMPARE(fuel("Dj").toDouble(), 1.0);
        QCOMPARE(fuel("Jyl").toDouble(), 1.0);
        QCOMPARE(fuel("Je").toDouble(), 0.0);
        QCOMPARE(fuel("jyqkye").toInt(), 0);
        // The leading :: reaches the helper function, which the fetched odometer variable hides.
        QCOMPARE(::odometer("京A1"), odometer);
    }

    void listWindowFiltersAndSums_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("byPlate");
        QTest::addColumn<QStringList>("rows");  // djh
        // The opening range covers 02-19 to 03-20, so the record of 02-18 is left out.
        QTest::newRow("opening: last 30 days") << ""
                                               << ""
                                               << ""
                                               << "所有"
                                               << "所有"
                                               << "所有" << false << QStringList{"a", "b", "c"};
        QTest::newRow("plate prefix") << "京A"
                                      << ""
                                      << ""
                                      << "所有"
                                      << "所有"
                                      << "所有" << false << QStringList{"a", "c"};
        QTest::newRow("card contains") << ""
                                       << "2"
                                       << ""
                                       << "所有"
                                       << "所有"
                                       << "所有" << false << QStringList{"c"};
        // "张" finds nothing although 张三 exists: the person filter matches whole names only.
        QTest::newRow("person exact") << ""
                                      << ""
                                      << "张"
                                      << "所有"
                                      << "所有"
                                      << "所有" << false << QStringList{};
        QTest::newRow("person") << ""
                                << ""
                                << "李四"
                                << "所有"
                                << "所有"
                                << "所有" << false << QStringList{"b"};
        QTest::newRow("fleet") << ""
                               << ""
                               << ""
                               << "二队"
                               << "所有"
                               << "所有" << false << QStringList{"b"};
        QTest::newRow("cash") << ""
                              << ""
                              << ""
                              << "所有"
                              << "现金"
                              << "所有" << false << QStringList{"b"};
        QTest::newRow("card type") << ""
                                   << ""
                                   << ""
                                   << "所有"
                                   << "所有"
                                   << "副卡" << false << QStringList{"c"};
        // Ordered by plate, both 京A1 records come before 京B2.
        QTest::newRow("by plate") << ""
                                  << ""
                                  << ""
                                  << "所有"
                                  << "所有"
                                  << "所有" << true << QStringList{"a", "c", "b"};
    }
    void listWindowFiltersAndSums() {
        QFETCH(QString, plate);
        QFETCH(QString, card);
        QFETCH(QString, person);
        QFETCH(QString, fleet);
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(bool, byPlate);
        QFETCH(QStringList, rows);
        Fixture f;
        Env::setNow(kNow);
        seed();
        addRecord("京A1", "2024-02-18", "", 99, 99, 1, 0);  // a day before the window
        addRecord("京A1", "2024-02-20", "K1", 10.5, 2.25, 1, 0, "张三", "一队", "单卡");
        addRecord("京B2", "2024-03-01", "", 20, 3, 1, 0, "李四", "二队");
        addRecord("京A1", "2024-03-20", "K12", 30, 4, 1, 0, "张三", "一队", "副卡");
        // Renames the records by insertion order so the three inside the window read a, b and c.
        Fixture::exec("update cl_jyjlb set djh=char(96+iid-1)");
        Screen sc;
        TFormjyjlcx& s = sc.s;
        QCOMPARE(s.windowTitle(), QStringLiteral("加油信息查询"));
        QCOMPARE(s.edit(2)->text(), QStringLiteral("2024-02-19"));
        QCOMPARE(s.edit(3)->text(), QStringLiteral("2024-03-20"));
        // Three fleet entries: 所有 plus the two seeded fleets.
        QCOMPARE(s.ComboBox1->count(), 3);
        // The edit button and sb1 start hidden.
        QVERIFY(!child<QPushButton>(&s, "spSkinButton4")->isVisibleTo(&s));
        QVERIFY(!child<QWidget>(&s, "sb1")->isVisibleTo(&s));
        s.edit(1)->setText(plate);
        s.Edit4->setText(card);
        s.Edit5->setText(person);
        s.ComboBox1->setCurrentText(fleet);
        s.ComboBox2->setCurrentText(kind);
        s.ComboBox3->setCurrentText(type);
        (byPlate ? s.rb2 : s.rb1)->setChecked(true);
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(column(s.query(), "djh"), rows);
        if (QTest::currentDataTag() == QByteArray("opening: last 30 days")) {
            QCOMPARE(s.grid()->footerText(0), QStringLiteral("合计："));
            // Footer sums over the rows shown: litres 2.25 + 3 + 4 = 9.25 and amount 10.5 + 20 +
            // 30 = 60.50.
            QCOMPARE(s.grid()->footerText(8), QStringLiteral("9.25"));
            QCOMPARE(s.grid()->footerText(10), QStringLiteral("60.50"));
        }
    }

    // The delete is the administrator's; it takes back everything the record did. A card
    // deleted since reads as 0: the record still goes.
    void deleteRecord_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("row");  // 0 the older, 1 the newest
        QTest::addColumn<bool>("cardGone");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<double>("odometer");
        QTest::addColumn<double>("card");
        QTest::newRow("newest card fuelling")
            << "admin" << true << 1 << false << true << 10200.0 << 350.12;
        QTest::newRow("older cash fuelling")
            << "admin" << true << 0 << false << true << 10300.0 << 300.0;
        QTest::newRow("answer no") << "admin" << false << 1 << false << false << 10300.0 << 300.0;
        QTest::newRow("other operator")
            << "zhang" << true << 1 << false << false << 10300.0 << 300.0;
        // With the card row gone, balance() reads 0, yet the record and its ledger row are still
        // deleted.
        QTest::newRow("card deleted since")
            << "admin" << true << 1 << true << true << 10200.0 << 0.0;
    }
    void deleteRecord() {
        QFETCH(QString, login);
        QFETCH(bool, yes);
        QFETCH(int, row);
        QFETCH(bool, cardGone);
        QFETCH(bool, deleted);
        QFETCH(double, odometer);
        QFETCH(double, card);
        Fixture f;
        Env::setNow(kNow);
        addOperator({.code = "zhang", .name = "张", .id = "002"});
        f.loginAs(login);
        seed();
        const qint64 older = addRecord("京A1", "2024-03-10", "", 10, 1, 10200, 10000);
        const qint64 newest = addRecord("京A1", "2024-03-15", "K1", 50.125, 1, 10300, 10200);
        Fixture::exec("update cl_cldab set sclc=10300 where cphm='京A1'");
        const qint64 id = row ? newest : older;
        // A row of another category with the same key stays.
        Fixture::exec("insert into cl_xhmxb(riid,Fylb,Je) values(?,'规费费用',1)", {id});
        // A file row keyed by the record's number; a delete must remove it with the record.
        Fixture::exec("insert into dd_ckwjbjy(xsdh,wjmc) values(?,'票')",
                      {Fixture::scalar("select djh from cl_jyjlb where iid=?", {id})});
        Screen sc;
        sc.s.grid()->setCurrentRow(row);
        // The card is removed only after the screen has loaded its rows.
        if (cardGone) Fixture::exec("delete from cl_ykxxb");
        // Answer for the confirmation prompt, queued before the click that asks it.
        f.msgs.answers.push_back(yes);
        child<QPushButton>(&sc.s, "spSkinButton5")->click();
        // Admin sees only the question. Any other login sees only the refusal, and no question is
        // asked.
        if (login == "admin") {
            QCOMPARE(f.msgs.events.size(), 1);
            QCOMPARE(f.msgs.events[0].text, QStringLiteral("您确定要删除京A1记录吗？"));
            QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        } else {
            QCOMPARE(f.msgs.texts(), QStringList{"您不是admin操作员，没有此功能！"});
        }
        QCOMPARE(Fixture::count("cl_jyjlb", "iid=?", {id}), deleted ? 0 : 1);
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=? and Fylb='加油费'", {id}), deleted ? 0 : 1);
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=? and Fylb='规费费用'", {id}), 1);
        QCOMPARE(Fixture::count("dd_ckwjbjy"), deleted ? 0 : 1);
        QCOMPARE(::odometer("京A1"), odometer);
        QCOMPARE(balance(), card);
        // The list reloads after a delete, so one of the two rows remains.
        QCOMPARE(sc.s.query()->recordCount(), deleted ? 1 : 2);
    }

    // The hidden "修改": the dialog opens with the stored values; the save rewrites the record,
    // its ledger row, the card by the difference and the odometer.
    void edit() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        const qint64 id = addRecord("京A1", "2024-03-15", "K1", 50, 20, 10300, 10200);
        // A stored price of 2.6 makes the new litres 80 / 2.6 = 30.769…, shown as 30.77.
        Fixture::exec("update cl_jyjlb set Dj=2.6");
        // A ledger row of another category for the same key must survive the rewrite unchanged.
        Fixture::exec("insert into cl_xhmxb(riid,Fylb,Je) values(?,'违章罚款',1)", {id});
        Screen sc;
        onModal<TFormxgjyjl>([&](TFormxgjyjl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改加油记录"));
            QCOMPARE(d->text(6), QStringLiteral("50"));
            QCOMPARE(d->text(7), QStringLiteral("20"));
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("油卡"));
            d->setText(6, "80");
            QCOMPARE(d->text(7), QStringLiteral("30.77"));
            QCOMPARE(d->text(6), QStringLiteral("80"));
            d->setText(3, "2024-03-16");
            d->setText(9, "10500");
            d->setText(13, "李四");
            d->saveButton()->click();
        });
        // Clicked in code although the button is hidden. The list's only record is the one edited.
        sc.s.spSkinButton4->click();
        QCOMPARE(f.msgs.texts(), QStringList{"修改成功！"});
        QCOMPARE(fuel("Je").toDouble(), 80.0);
        QCOMPARE(fuel("Jyl").toDouble(), 30.77);
        QCOMPARE(fuel("jyJsr").toString(), QStringLiteral("李四"));
        QCOMPARE(Fixture::count("cl_xhmxb",
                                "riid=? and Fylb='加油费' and Je=80 and Jsrxm='李四' "
                                "and Fsrq='2024-03-16 00:00:00' and sscd='一队'",
                                {id}),
                 1);
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=? and Fylb='违章罚款' and Je=1", {id}), 1);
        QCOMPARE(odometer("京A1"), 10500.0);
        // Same card: only the difference is taken, 300 − (80 − 50) = 270.
        QCOMPARE(balance(), 270.0);
    }

    // An edit saved after another copy deleted the record (and gave its money back to the
    // card) writes nothing: no record, no ledger row, no money taken, and it says so.
    void editOfADeletedRecord() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        const qint64 id = addRecord("京A1", "2024-03-15", "K1", 50, 20, 10300, 10200);
        Screen sc;
        onModal<TFormxgjyjl>([&](TFormxgjyjl* d) {
            d->setText(6, "80");
            // Another copy deletes the record and its ledger row and refunds the card while this
            // dialog is still open.
            Fixture::exec("delete from cl_jyjlb where iid=?", {id});
            Fixture::exec("delete from cl_xhmxb where riid=?", {id});
            Fixture::exec("update cl_ykxxb set dqye=350 where ykbh='K1'");
            d->saveButton()->click();
            // A failed save leaves the dialog open.
            QVERIFY(d->isVisible());
        });
        sc.s.spSkinButton4->click();
        QCOMPARE(f.msgs.texts(), QStringList{"该记录已被其他用户删除，保存失败！"});
        QCOMPARE(Fixture::count("cl_jyjlb"), 0);
        QCOMPARE(Fixture::count("cl_xhmxb"), 0);
        // The balance the other copy set stays, so no money was taken.
        QCOMPARE(balance(), 350.0);
    }

    // Typed money is rounded to cents before it is checked or written: the record, its ledger
    // row and the card move by that one amount, and a delete gives the same amount back.
    void addAmounts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<double>("stored");    // the record's and the ledger row's amount
        QTest::addColumn<double>("card");      // from 300.01
        const QString tooLarge = "加油金额不能大于9999999999.99！";
        // 0.005 rounds half to even to 0.00, so nothing leaves the card.
        QTest::newRow("half a cent, to even") << "油卡"
                                              << "0.005"
                                              << "" << 0.0 << 300.01;
        QTest::newRow("under half a cent") << "油卡"
                                           << "0.004"
                                           << "" << 0.0 << 300.01;
        // 12.345 typed is exactly a tie and rounds to even, 12.34, so the card goes 300.01 − 12.34
        // = 287.67.
        QTest::newRow("tie on the typed decimal") << "油卡"
                                                  << "12.345"
                                                  << "" << 12.34 << 287.67;
        QTest::newRow("negative") << "油卡"
                                  << "-1"
                                  << "加油金额不能为负数！" << 0.0 << 300.01;
        QTest::newRow("zero") << "现金"
                              << "0"
                              << "" << 0.0 << 300.01;
        QTest::newRow("huge") << "现金"
                              << "1e308" << tooLarge << 0.0 << 300.01;
        QTest::newRow("lone sign") << "现金"
                                   << "-"
                                   << "'-' is not a valid floating point value" << 0.0 << 300.01;
        QTest::newRow("lone point") << "现金"
                                    << "."
                                    << "'.' is not a valid floating point value" << 0.0 << 300.01;
        // The largest accepted amount is stored exactly.
        QTest::newRow("largest amount") << "现金"
                                        << "9999999999.99"
                                        << "" << 9999999999.99 << 300.01;
        // 10000000000 is the first amount refused as too large.
        QTest::newRow("the limit") << "现金"
                                   << "10000000000" << tooLarge << 0.0 << 300.01;
        QTest::newRow("1e21") << "现金"
                              << "1e21" << tooLarge << 0.0 << 300.01;
    }
    void addAmounts() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, stored);
        QFETCH(double, card);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        // A balance with cents shows that exactly the rounded amount is taken and given back.
        Fixture::exec("update cl_ykxxb set dqye=300.01");
        {
            // The dialog lives in its own scope, so it is gone before the list screen opens below.
            TFormxzjyjl d(nullptr);
            d.setText(1, "京A1");
            d.setText(3, "2024-03-20");
            setKind(&d, kind);
            if (kind == "油卡") d.setText(4, "K1");
            d.setText(6, typed);
            d.setText(9, "10100");
            d.saveButton()->click();
        }
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(balance(), card);
        if (!message.isEmpty()) {
            QCOMPARE(Fixture::count("cl_jyjlb"), 0);
            QCOMPARE(Fixture::count("cl_xhmxb"), 0);
            return;
        }
        QCOMPARE(fuel("Je").toDouble(), stored);
        // The ledger row carries the same rounded amount as the record.
        QCOMPARE(Fixture::count("cl_xhmxb", "Je=?", {stored}), 1);
        if (kind == "油卡") QCOMPARE(fuel("jyhkye").toDouble(), card);

        Screen sc;
        sc.s.grid()->setCurrentRow(0);
        f.msgs.answers.push_back(true);
        child<QPushButton>(&sc.s, "spSkinButton5")->click();
        QCOMPARE(Fixture::count("cl_jyjlb"), 0);
        QCOMPARE(Fixture::count("cl_xhmxb"), 0);
        // The delete refunds exactly what was taken, restoring 300.01.
        QCOMPARE(Fixture::count("cl_ykxxb", "dqye=300.01"), 1);
    }

    // The edit checks and moves card money as the add does: the card named now pays, what the
    // record paid goes back, the card columns are the new card's, cash touches no card.
    void editMoney_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("k1");
        QTest::addColumn<double>("k2");
        QTest::addColumn<QString>("record");  // Fkfs|Ykbh|yklx|Yqzmc|jyqkye|jyhkye|Je
        // addRecord leaves Yqzmc and both balance columns unset, so a refused edit keeps them
        // empty and zero.
        const QString unchanged = "油卡|K1|单卡||0.00|0.00|50.00";
        const QString shortOf = "油卡余额不够本次付款，请先充值";
        QTest::newRow("more than the card holds")
            << "油卡"
            << "K1"
            << "5000" << shortOf << 250.0 << 100.0 << unchanged;
        // The record's old 50 counts toward K1: 250 + 50 = 300 covers 300, leaving 0, and the
        // balance before reads 300.
        QTest::newRow("same card: its old amount counts")
            << "油卡"
            << "K1"
            << "300"
            << "修改成功！" << 0.0 << 100.0 << "油卡|K1|单卡|石化|300.00|0.00|300.00";
        // 12.345 rounds to 12.34, so K1 goes from 300 (250 + the returned 50) to 287.66.
        QTest::newRow("cents") << "油卡"
                               << "K1"
                               << "12.345"
                               << "修改成功！" << 287.66 << 100.0
                               << "油卡|K1|单卡|石化|300.00|287.66|12.34";
        // K1 gets its 50 back to reach 300, K2 pays 40 from 100 to reach 60, and the card columns
        // become K2's.
        QTest::newRow("another card")
            << "油卡"
            << "K2"
            << "40"
            << "修改成功！" << 300.0 << 60.0 << "油卡|K2|副卡|中石油|100.00|60.00|40.00";
        QTest::newRow("another card a cent short")
            << "油卡"
            << "K2"
            << "100.01" << shortOf << 250.0 << 100.0 << unchanged;
        // Cash with a card number still in the field refunds K1 and clears all card columns.
        QTest::newRow("cash with a card number left")
            << "现金"
            << "K1"
            << "50"
            << "修改成功！" << 300.0 << 100.0 << "现金||||0.00|0.00|50.00";
        QTest::newRow("negative") << "油卡"
                                  << "K1"
                                  << "-100"
                                  << "加油金额不能为负数！" << 250.0 << 100.0 << unchanged;
    }
    void editMoney() {
        QFETCH(QString, kind);
        QFETCH(QString, card);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(double, k1);
        QFETCH(double, k2);
        QFETCH(QString, record);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        addFuelCard({.number = "K2", .unit = "中石油", .type = "副卡", .balance = 100});
        const qint64 id =
            addRecord("京A1", "2024-03-15", "K1", 50, 20, 10300, 10200, "张三", "一队", "单卡");
        Fixture::exec("update cl_ykxxb set dqye=250 where ykbh='K1'");
        Screen sc;
        onModal<TFormxgjyjl>([&](TFormxgjyjl* d) {
            d->ComboBox1->setCurrentText(kind);
            // A number left in the field after choosing cash.
            d->setText(4, card);
            d->setText(6, amount);
            d->saveButton()->click();
        });
        // Opens the edit dialog for the list's only record; the handler above saves inside this
        // click.
        sc.s.spSkinButton4->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(cardBalance("K1"), k1);
        QCOMPARE(cardBalance("K2"), k2);
        QCOMPARE(moneyOf(id), record);
        // The ledger row's amount must equal the record's amount, the last field of the rendered
        // record.
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=? and Fylb='加油费' and Je=?",
                                {id, record.section('|', -1).toDouble()}),
                 1);
    }

    // The odometer is the reading of the vehicle's newest fuelling, whatever changed the
    // records; with none left it is the vehicle's own starting reading.
    void odometerFollowsTheNewest_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("a1");
        QTest::addColumn<double>("b2");
        // The cash record of 03-05 becomes the newest, so the odometer reads its 10300.
        QTest::newRow("delete the newest") << QStringList{"delete newest"} << 10300.0 << 500.0;
        QTest::newRow("delete the back-dated one")
            << QStringList{"delete older"} << 10500.0 << 500.0;
        // With no records left the odometer falls back to the starting reading 10000 copied into
        // Cslc.
        QTest::newRow("delete both")
            << QStringList{"delete newest", "delete older"} << 10000.0 << 500.0;
        QTest::newRow("date moved before the other")
            << QStringList{"date 2024-03-01"} << 10300.0 << 500.0;
        // Moving the newest record to 京B2 gives A1 the reading 10300 and B2 the reading 10500.
        QTest::newRow("plate changed") << QStringList{"plate 京B2"} << 10300.0 << 10500.0;
        // Once card K1 is deleted from the card list, the odometer reads the cash record's 10300.
        QTest::newRow("card deleted") << QStringList{"card"} << 10300.0 << 500.0;
        QTest::newRow("back-dated add") << QStringList{"add 2024-03-01 10100"} << 10500.0 << 500.0;
        // Same date as the newest but entered later, so it becomes the newest and its 10600 wins.
        QTest::newRow("add on the newest date")
            << QStringList{"add 2024-03-10 10600"} << 10600.0 << 500.0;
    }
    void odometerFollowsTheNewest() {
        QFETCH(QStringList, steps);
        QFETCH(double, a1);
        QFETCH(double, b2);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        // Copies each vehicle's current reading into its starting reading: 10000 for 京A1 and 500
        // for 京B2.
        Fixture::exec("update cl_cldab set Cslc=sclc");
        // Dated 03-10 by card, then a receipt of 03-05 entered later.
        const qint64 newest =
            addRecord("京A1", "2024-03-10", "K1", 10, 1, 10500, 10000, "张三", "一队", "单卡");
        const qint64 older = addRecord("京A1", "2024-03-05", "", 10, 1, 10300, 10000);
        Fixture::exec("update cl_cldab set sclc=10500 where cphm='京A1'");
        // 290 matches the 300 seeded minus the 10 the card record paid.
        Fixture::exec("update cl_ykxxb set dqye=290");
        for (const QString& step : steps) {
            const QStringList w = step.split(' ');
            if (w[0] == "delete") {
                // A fresh screen per step so it lists what the earlier steps left.
                Screen sc;
                select(sc.s, w[1] == "newest" ? newest : older);
                f.msgs.answers.push_back(true);
                child<QPushButton>(&sc.s, "spSkinButton5")->click();
            } else if (w[0] == "date" || w[0] == "plate") {
                Screen sc;
                select(sc.s, newest);
                onModal<TFormxgjyjl>([&](TFormxgjyjl* d) {
                    // Field 3 is the date and field 1 the plate.
                    d->setText(w[0] == "date" ? 3 : 1, w[1]);
                    d->saveButton()->click();
                });
                sc.s.spSkinButton4->click();
            } else if (w[0] == "card") {
                // The card list screen is opened by name; row 0 is the only card, K1.
                const auto cards = openScreen<ListScreen>("TFormykxx");
                cards->grid()->setCurrentRow(0);
                f.msgs.answers.push_back(true);
                child<QPushButton>(cards.get(), "spSkinButton5")->click();
            } else if (w[0] == "add") {
                TFormxzjyjl d(nullptr);
                d.setText(1, "京A1");
                d.setText(3, w[1]);
                setKind(&d, "现金");
                d.setText(9, w[2]);
                d.saveButton()->click();
            }
        }
        // No step may fail to find its record.
        QVERIFY(!f.msgs.texts().contains(QStringLiteral("没有查询到您需要的记录!")));
        QCOMPARE(::odometer("京A1"), a1);
        QCOMPARE(::odometer("京B2"), b2);
    }

    // The previous reading is the one of the date the record carries when it is saved; one
    // entered meanwhile is shown first, and saved by the next click.
    void previousReadingFollowsTheDate_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("corrected");
        QTest::addColumn<bool>("enteredMeanwhile");  // a record of 03-18 at 10450
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("saved");
        // Moving the date from 03-20 to 03-12 changes the previous reading from 03-15's 10400 to
        // 03-10's 10100 without leaving the reading field again.
        QTest::newRow("to an earlier date") << "2024-03-20"
                                            << "2024-03-12" << false << "10100" << 10100.0;
        QTest::newRow("to before every record") << "2024-03-20"
                                                << "2024-03-01" << false << "10000" << 10000.0;
        QTest::newRow("to a later date") << "2024-03-12"
                                         << "2024-03-20" << false << "10400" << 10400.0;
        // The 03-18 record is added after 10400 was shown. The first save shows 10450 and a
        // distance of 50 without saving, and the second click saves them.
        QTest::newRow("a record entered meanwhile") << "2024-03-20"
                                                    << "2024-03-20" << true << "10400" << 10450.0;
    }
    void previousReadingFollowsTheDate() {
        QFETCH(QString, first);
        QFETCH(QString, corrected);
        QFETCH(bool, enteredMeanwhile);
        QFETCH(QString, shown);
        QFETCH(double, saved);
        Fixture f;
        f.loginAs("admin");
        seed();
        addRecord("京A1", "2024-03-15", "", 10, 1, 10400, 10100);
        addRecord("京A1", "2024-03-10", "", 10, 1, 10100, 10000);
        TFormxzjyjl d(nullptr);
        d.setText(1, "京A1");
        leave(d.field(1));
        d.setText(3, first);
        d.setText(9, "10500");
        leave(d.field(9));
        // Changing the date alone must redo the look-up.
        d.setText(3, corrected);
        QCOMPARE(d.text(10), shown);
        if (enteredMeanwhile) addRecord("京A1", "2024-03-18", "", 10, 1, 10450, 10400);
        setKind(&d, "现金");
        d.saveButton()->click();
        if (enteredMeanwhile) {
            QCOMPARE(f.msgs.texts(), QStringList{kPreviousChanged});
            QCOMPARE(Fixture::count("cl_jyjlb", "Bclc=10500"), 0);
            QCOMPARE(d.text(10), QStringLiteral("10450"));
            QCOMPARE(d.text(11), QStringLiteral("50"));
            f.msgs.clear();
            d.saveButton()->click();
        }
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(fuel("Sclc").toDouble(), saved);
        // The stored distance is the current reading minus the saved previous one.
        QCOMPARE(fuel("scxc").toDouble(), 10500 - saved);
    }

    // A previous reading typed over the looked-up one is saved as typed, with the distance and
    // consumption the dialog showed. A looked-up one that no longer belongs to the plate shown
    // is looked up again and shown with what follows from it, and nothing is saved.
    void previousReadingAtSave_data() {
        QTest::addColumn<QString>("typedPrevious");  // empty: as looked up
        QTest::addColumn<QString>("plateAtSave");    // typed without leaving the field
        QTest::addColumn<QString>("previous");       // shown after the save
        QTest::addColumn<QString>("distance");
        QTest::addColumn<QString>("per100");
        QTest::addColumn<bool>("saved");
        // A typed previous reading of 10200 gives a distance of 300 and, with 10 litres, 10 × 100
        // / 300 = 3.33 per 100 km.
        QTest::newRow("typed") << "10200"
                               << "京A1"
                               << "10200"
                               << "300"
                               << "3.33" << true;
        QTest::newRow("looked up") << ""
                                   << "京A1"
                                   << "10000"
                                   << "500"
                                   << "2" << true;
        // The 10000 was looked up for 京A1. At save, 京B2 has no records, so its own 500 is used
        // instead, giving a distance of 10000 and 10 × 100 / 10000 = 0.1, and nothing is saved.
        QTest::newRow("plate changed since the look-up") << ""
                                                         << "京B2"
                                                         << "500"
                                                         << "10000"
                                                         << "0.1" << false;
    }
    void previousReadingAtSave() {
        QFETCH(QString, typedPrevious);
        QFETCH(QString, plateAtSave);
        QFETCH(QString, previous);
        QFETCH(QString, distance);
        QFETCH(QString, per100);
        QFETCH(bool, saved);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs("admin");
        seed();
        TFormxzjyjl d(nullptr);
        d.setText(1, "京A1");
        leave(d.field(1));
        setKind(&d, "现金");
        // Price 1 and amount 10 make the litres 10.
        d.setText(5, "1");
        d.setText(6, "10");
        d.setText(9, "10500");
        leave(d.field(9));
        QCOMPARE(d.text(10), QStringLiteral("10000"));
        if (!typedPrevious.isEmpty()) d.setText(10, typedPrevious);
        // The plate is typed without leaving the field, so no look-up runs before the save.
        d.setText(1, plateAtSave);
        d.saveButton()->click();
        QCOMPARE(f.msgs.texts(), saved ? QStringList{} : QStringList{kPreviousChanged});
        QCOMPARE(Fixture::count("cl_jyjlb"), saved ? 1 : 0);
        if (saved) {
            // %g drops trailing zeros so the values compare with the plain strings above.
            QCOMPARE(Fixture::scalar("select printf('%g|%g|%g',Sclc,scxc,scbglyh) from cl_jyjlb"),
                     QVariant(previous + '|' + distance + '|' + per100));
        } else {
            QCOMPARE(d.text(10), previous);
            QCOMPARE(d.text(11), distance);
            QCOMPARE(d.text(16), per100);
        }
    }

    // The file grid shows the files of the current row, however it became current; adding
    // and deleting act on what it shows.
    void filesFollowTheKeyboard() {
        Fixture f;
        Env::setNow(kNow);
        seed();
        addRecord("京A1", "2024-03-10", "", 10, 1, 1, 0);
        addRecord("京B2", "2024-03-11", "", 10, 1, 1, 0);
        // The files are keyed by the record number that addRecord builds from the date, one file
        // per record.
        Fixture::exec(
            "insert into dd_ckwjbjy(xsdh,wjmc) values('JY2024-03-10','a'),"
            "('JY2024-03-11','b')");
        Screen sc;
        // DBGrid3 is the file grid, whose data set is read after each move.
        DataSet* files = sc.s.DBGrid3->dataSet();
        clickRow(sc.s.grid(), 0);
        QCOMPARE(column(files, "wjmc"), QStringList{"a"});
        // The arrow key moves the current row without a click, and the file grid must still
        // follow.
        QTest::keyClick(sc.s.grid(), Qt::Key_Down);
        QCOMPARE(sc.s.query()->asString("cphm"), QStringLiteral("京B2"));
        QCOMPARE(column(files, "wjmc"), QStringList{"b"});
        QTest::keyClick(sc.s.grid(), Qt::Key_Up);
        QCOMPARE(column(files, "wjmc"), QStringList{"a"});
    }

    // Enter walks every field that can be typed in, in the order of the form.
    void enterReachesEveryField_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("order");
        // The fields after the payment kind, the same for both kinds.
        const QStringList rest{"Edit3",  "Edit8",  "Edit5",  "Edit6",  "Edit7", "Edit9",
                               "Edit10", "Edit11", "Edit13", "Edit16", "Edit14"};
        QTest::newRow("card") << "油卡" << QStringList{"Edit1", "Edit4", "ComboBox1"} + rest;
        QTest::newRow("cash: the card number is passed over")
            << "现金" << QStringList{"Edit1", "ComboBox1"} + rest;
    }
    void enterReachesEveryField() {
        QFETCH(QString, kind);
        QFETCH(QStringList, order);
        Fixture f;
        TFormxzjyjl d(nullptr);
        d.show();
        d.activateWindow();
        // Focus moves only inside an active window, so the walk waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        setKind(&d, kind);
        d.field(1)->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // The bound stops a walk that runs past the expected fields, so the extra field shows as a
        // mismatch instead of looping.
        while (visited.size() < order.size() + 1) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            const QString now = QApplication::focusWidget()->objectName();
            if (now == visited.last()) break;  // Enter ends here
            visited << now;
        }
        QCOMPARE(visited, order);
        QVERIFY(f.msgs.events.isEmpty());
        // The hint and the two computing buttons are red.
        d.ensurePolished();
        QCOMPARE(child<QLabel>(&d, "Label22")->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
        for (const char* name : {"BitBtn8", "BitBtn9"})
            QCOMPARE(child<QPushButton>(&d, name)->palette().color(QPalette::ButtonText),
                     QColor(Qt::red));
    }

    // The screen opens from the menu; the plate and card ">>>" show from the start and pick
    // into their filters.
    void openedFromTheMenuWithItsPicks() {
        Fixture f;
        seed();
        // The screen must be registered under its name before it can be opened from the menu.
        QVERIFY(Screens::known("TFormjyjlcx"));
        const auto w = openScreen<TFormjyjlcx>("TFormjyjlcx");
        TFormjyjlcx* s = w.get();
        QVERIFY(child<QPushButton>(s, "BitBtn3")->isVisibleTo(s));
        QVERIFY(child<QPushButton>(s, "BitBtn5")->isVisibleTo(s));
        // BitBtn4 stays hidden while the two pickers show.
        QVERIFY(!child<QPushButton>(s, "BitBtn4")->isVisibleTo(s));
        QVERIFY(child<QLabel>(s, "Label9")->text() ==
                QStringLiteral("提示：只有admin操作员具有删除权限！"));
        // Handler for the vehicle picker that BitBtn3 opens; it picks 京B2 into the plate filter.
        onModal<TFormdcclxx>([](TFormdcclxx* p) {
            QVERIFY(p->buffer()->locate("cphm", "京B2"));
            p->grid()->setCurrentRow(p->buffer()->current());
            p->BitBtn1->click();
        });
        child<QPushButton>(s, "BitBtn3")->click();
        QCOMPARE(s->edit(1)->text(), QStringLiteral("京B2"));
        // The card picker confirms its current row, the only card, K1.
        onModal<TFormdcykxx>([](TFormdcykxx* p) { p->BitBtn1->click(); });
        child<QPushButton>(s, "BitBtn5")->click();
        QCOMPARE(s->Edit4->text(), QStringLiteral("K1"));
    }
};

QTEST_MAIN(FuelRecordsTest)
#include "tst_fuelrecords.moc"
