/*
 * Qt Test cases for the return list screen TFormjcgl and its return dialog TFormxzjc, run against
 * dispatch rows in x_pcdjb. Each case builds a Fixture, pins the clock and logs in through start,
 * seeds rows with addDispatch, then drives widgets and checks stored columns through row and
 * column and the messages recorded in f.msgs. Opened bundles the usual path: list shown, PC1
 * located and selected, SelectedRecordId set, the dialog callback handed to onModal, then the edit
 * button clicked. Canned answers are pushed onto f.msgs.answers before the click that asks, and
 * each answer is used in order.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "operations/jcgl.h"
#include "operations/xzjc.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-03-05, 09:30:15 in every case.
const QDate kToday(2024, 3, 5);
// Defaults that come from the clock are fixed: dtp2 starts at 09:30:15, and the list's date filter
// starts at 2024-02-04, which is 30 days before kToday because 2024 has a 29-day February.
const QDateTime kNow(kToday, QTime(9, 30, 15));

// The clock is set before login and before any screen is built, so defaults read at construction
// see kNow.
void start(Fixture& f) {
    Env::setNow(kNow);
    f.loginAs(QStringLiteral("admin"));
}

// A dispatch with its start; flag null keeps the column default.
void addDispatch(const QString& djh, const QString& sqdrq, const QVariant& sfjc = {},
                 double glf = 0) {
    // Every dispatch shares applicant 张三, plate 京A1, start reading 12000 and start 2024-03-01
    // 08:00; only djh, sqdrq and glf vary.
    Fixture::exec(
        QStringLiteral("insert into x_pcdjb(djh,sqdrq,sqr,cphm,qsbds,ksdrq,ksdsj,kssj,glf) "
                       "values(?,?,'张三','京A1',12000,'2024-03-01 00:00:00','08:00:00',"
                       "'2024-03-01 08:00:00',?)"),
        {djh, sqdrq, glf});
    // An empty string is not null, so it is written as the flag; P5 below stores '' this way.
    if (!sfjc.isNull())
        Fixture::exec(QStringLiteral("update x_pcdjb set sfjc=? where djh=?"), {sfjc, djh});
}

// Reads one field from every record in dataset order as text; an empty dataset gives an empty
// list.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// The value count comes from the commas in columns, so "jsbds,xsgls" gives two. A missing row
// gives an empty list, and every SQL null becomes an invalid QVariant so it compares equal to
// QVariant().
QVariantList row(const QString& columns, const QString& djh) {
    QSqlQuery q =
        Fixture::exec(QStringLiteral("select %1 from x_pcdjb where djh=?").arg(columns), {djh});
    QVariantList out;
    if (!q.next()) return out;
    for (int i = 0; i < columns.count(',') + 1; ++i)
        out << (q.value(i).isNull() ? QVariant() : q.value(i));
    return out;
}

// The order of these twelve names is the order of the expected QVariantList literals below.
const QString kReturnColumns =
    QStringLiteral("jsdrq,jsdsj,jssj,jsbds,sc,xsgls,glf,tcf,qtf,hjje,hcbzsm,sfjc");

// The return dialog over one stored dispatch, as 编辑交车 fills it.
struct Opened {
    // Declared before list, so it is built first and the list reads its database.
    Fixture f;
    std::unique_ptr<TFormjcgl> list;
    // Clearing edit(3) and choosing 所有 before querying means PC1 is found whatever its flag; fn
    // goes to onModal before spSkinButton3 is clicked, so it runs on the dialog that click opens.
    void open(const std::function<void(TFormxzjc*)>& fn) {
        list->edit(3)->clear();
        list->ComboBox1->setCurrentText(QStringLiteral("所有"));
        list->spSkinButton1->click();
        // QVERIFY returns from open on failure, so the dialog is never opened for a missing row.
        QVERIFY(list->query()->locate(QStringLiteral("djh"), QStringLiteral("PC1")));
        list->grid()->setCurrentRow(list->query()->current());
        SelectedRecordId = list->query()->asInteger(QStringLiteral("iid"));
        onModal<TFormxzjc>(fn);
        list->spSkinButton3->click();
    }
    // PC1 is stored before the list is built, so the list's first query already includes it.
    Opened() {
        start(f);
        addDispatch(QStringLiteral("PC1"), QStringLiteral("2024-03-01 00:00:00"));
        list = std::make_unique<TFormjcgl>();
        list->show();
    }
};

}  // namespace

class ReturnTest : public QObject {
    Q_OBJECT
  private slots:

    // The red column holds one letter per listed row. P1 is 31 days old and outside the date
    // filter, so it never shows.
    void flagFilterAndColours_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("red");  // 'r' red, 'b' black, per row
        // An empty flag skips the re-query and checks the list as it opens: only rows flagged 否 or
        // left at the default.
        QTest::newRow("opening: not returned") << "" << QStringList{"P2", "P4"} << "bb";
        QTest::newRow("所有") << "所有" << QStringList{"P2", "P3", "P4", "P5"} << "brbr";
        QTest::newRow("是") << "是" << QStringList{"P3"} << "r";
        // The trailing space is kept, and the filter matches no row.
        QTest::newRow("typed text filters literally") << "否 " << QStringList{} << "";
    }
    // In these rows 否 and default-flag rows are black, while 是 and empty-flag rows are red.
    void flagFilterAndColours() {
        QFETCH(QString, flag);
        QFETCH(QStringList, numbers);
        QFETCH(QString, red);
        Fixture f;
        start(f);
        addDispatch("P1", "2024-02-03 00:00:00", {}, 1);  // 31 days ago
        addDispatch("P2", "2024-02-04 00:00:00", {}, 2);
        addDispatch("P3", "2024-03-01 00:00:00", "是", 4);
        addDispatch("P4", "2024-03-05 00:00:00", "否", 8);
        addDispatch("P5", "2024-03-04 00:00:00", "", 16);
        TFormjcgl list;
        list.show();
        QCOMPARE(list.ComboBox1->currentText(), QStringLiteral("否"));
        QCOMPARE(list.edit(3)->text(), QStringLiteral("2024-02-04"));
        QCOMPARE(column(list.query(), "djh"), (QStringList{"P2", "P4"}));
        // Footer 21 sums glf over the listed rows: P2 2 + P4 8 = 10.00, leaving out P1's 1, P3's 4
        // and P5's 16.
        QCOMPARE(list.grid()->footerText(21), QStringLiteral("10.00"));
        if (!flag.isEmpty()) {
            // setEditText types into the editable combo, so the text need not be one of its items.
            list.ComboBox1->setEditText(flag);
            list.spSkinButton1->click();
        }
        QCOMPARE(column(list.query(), "djh"), numbers);
        QString seen;
        for (int r = 0; r < numbers.size(); ++r) {
            QStyleOptionViewItem o;
            auto* d = static_cast<ReturnedRowDelegate*>(list.grid()->itemDelegate());
            // The colour is read from the grid's delegate for column 3 of each row, the same style
            // the view paints with.
            d->initStyleOption(&o, list.grid()->model()->index(r, 3));
            seen += o.palette.color(QPalette::Text) == QColor(Qt::red) ? 'r' : 'b';
        }
        QCOMPARE(seen, red);
    }

    // The dialog shows the dispatch, computes as the fields change, and stores what it shows.
    void returnIsStoredAndTheRowLeavesTheDefaultView() {
        Fixture f;
        start(f);
        addDispatch("PC1", "2024-03-01 00:00:00");
        Fixture::exec("update x_pcdjb set ycbm='车队', pcbzsm='派' where djh='PC1'");
        // The vehicle carries status 可用 and reading 5, so the check at the end can show that
        // saving left it unchanged.
        addVehicle({.plate = "京A1", .status = "可用", .reading = 5});
        TFormjcgl list;
        list.show();
        onModal<TFormxzjc>([&](TFormxzjc* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("编辑交车信息"));
            QCOMPARE(d->Edit1->text(), QStringLiteral("2024-03-01"));
            QCOMPARE(d->Edit2->text(), QStringLiteral("PC1"));
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("车队"));
            // Fields that describe the dispatch are locked; only return fields are editable.
            QVERIFY(!d->ComboBox1->isEnabled() && d->Edit3->isReadOnly());
            QCOMPARE(d->Edit13->text(), QStringLiteral("2024-03-01"));
            QCOMPARE(d->dtp1->time(), QTime(8, 0));
            QCOMPARE(d->Edit14->text(), QStringLiteral("12000"));
            QCOMPARE(d->Edit15->text(), QString());
            // The end time defaults to the pinned clock time, not to the start time.
            QCOMPARE(d->dtp2->time(), kNow.time());
            for (QLineEdit* e : {d->Edit17, d->Edit18, d->Edit19, d->Edit23})
                QCOMPARE(e->text(), QStringLiteral("0"));
            QCOMPARE(d->ComboBox2->currentText(), QStringLiteral("否"));
            d->Edit15->setText(QStringLiteral("2024-03-01"));
            d->dtp2->setTime(QTime(17, 30));
            d->Edit17->setText(QStringLiteral("12345"));
            // The distance follows the end reading at once: 12345 - 12000 = 345.
            QCOMPARE(d->Edit19->text(), QStringLiteral("345"));
            d->BitBtn6->click();
            // BitBtn6 fills the hours: 08:00 to 17:30 on the same day is 9.5.
            QCOMPARE(d->Edit18->text(), QStringLiteral("9.5"));
            d->Edit20->setText(QStringLiteral("10"));
            d->Edit21->setText(QStringLiteral("5"));
            d->Edit22->setText(QStringLiteral("2.5"));
            // The total recomputes from the three fees: 10 + 5 + 2.5 = 17.5.
            QCOMPARE(d->Edit23->text(), QStringLiteral("17.5"));
            d->Edit23->setText(QStringLiteral("18"));  // typed over: stored as typed
            d->Edit24->setText(QStringLiteral("顺利"));
            d->ComboBox2->setCurrentText(QStringLiteral("是"));
            d->BitBtn3->click();
        });
        list.spSkinButton3->click();
        // A save gives exactly one message and no questions.
        QCOMPARE(f.msgs.texts(), QStringList{"保存成功！"});
        QCOMPARE(row(kReturnColumns, "PC1"),
                 (QVariantList{"2024-03-01 00:00:00", "17:30:00", "2024-03-01 17:30:00", 12345.0,
                               9.5, 345.0, 10.0, 5.0, 2.5, 18.0, "顺利", "是"}));
        // Dispatch-side columns keep their values after the return is saved.
        QCOMPARE(row("pcbzsm,ksdsj", "PC1"), (QVariantList{"派", "08:00:00"}));
        // PC1 is now 是, so the default view no longer lists it.
        QVERIFY(column(list.query(), "djh").isEmpty());
        QCOMPARE(Fixture::scalar("select Dqzt||sclc from cl_cldab").toString(),
                 QStringLiteral("可用5.0"));
    }

    void hours_data() {
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QTime>("endTime");
        // Expected Edit18 text; it holds 7 beforehand, so a case that leaves it alone expects "7".
        QTest::addColumn<QString>("hours");
        const QString day = QStringLiteral("2024-03-01");
        QTest::newRow("working day") << day << QTime(8, 0) << day << QTime(17, 30) << "9.5";
        QTest::newRow("20 minutes") << day << QTime(8, 0) << day << QTime(8, 20) << "0.33";
        // 7.5 minutes is 0.125 hours and rounds half to even, giving 0.12; 22.5 minutes is 0.375,
        // giving 0.38.
        QTest::newRow("tie down to even") << day << QTime(8, 0) << day << QTime(8, 7, 30) << "0.12";
        QTest::newRow("tie up to even") << day << QTime(8, 0) << day << QTime(8, 22, 30) << "0.38";
        // The end date moves the end past midnight: 22:00 to 01:00 the next day is 3 hours.
        QTest::newRow("over midnight") << day << QTime(22, 0) << "2024-03-02" << QTime(1, 0) << "3";
        QTest::newRow("end before start") << day << QTime(9, 30) << day << QTime(8, 0) << "-1.5";
        // Without a parseable end date the hours stay as they were and no message appears.
        QTest::newRow("no end date") << day << QTime(8, 0) << "" << QTime(9, 0) << "7";
        QTest::newRow("end not a date") << day << QTime(8, 0) << "下周" << QTime(9, 0) << "7";
    }
    void hours() {
        QFETCH(QString, startDate);
        QFETCH(QTime, startTime);
        QFETCH(QString, endDate);
        QFETCH(QTime, endTime);
        QFETCH(QString, hours);
        Fixture f;
        start(f);
        // A bare dialog with no stored dispatch is enough for the hours calculation.
        TFormxzjc d(nullptr);
        d.Edit13->setText(startDate);
        d.dtp1->setTime(startTime);
        d.Edit15->setText(endDate);
        d.dtp2->setTime(endTime);
        d.Edit18->setText(QStringLiteral("7"));
        d.BitBtn6->click();
        QCOMPARE(d.Edit18->text(), hours);
        QVERIFY(f.msgs.events.isEmpty());
    }

    void distanceAndTotalFollowTheFields_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        // Expected values are text; "old" means the target kept its preset text because the typed
        // value did not parse.
        QTest::addColumn<QString>("result");  // Edit19 for Edit17, else Edit23
        QTest::newRow("end reading") << "Edit17"
                                     << "12345"
                                     << "345";
        QTest::newRow("end below start") << "Edit17"
                                         << "11000"
                                         << "-1000";
        QTest::newRow("lone minus") << "Edit17"
                                    << "-"
                                    << "old";
        // The difference is the raw double, 12000.3 - 12000, shown with no rounding.
        QTest::newRow("no rounding") << "Edit17"
                                     << "12000.3"
                                     << "0.299999999999272";
        QTest::newRow("fee") << "Edit20"
                             << "10"
                             << "10";
        // With Edit20 at 0.1, the total shows 0.3 rather than the long binary remainder of 0.1 +
        // 0.2.
        QTest::newRow("fees without noise") << "Edit21"
                                            << "0.2"
                                            << "0.3";
        QTest::newRow("fee not a number") << "Edit22"
                                          << "1.2.3"
                                          << "old";
    }
    void distanceAndTotalFollowTheFields() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        Fixture f;
        start(f);
        TFormxzjc d(nullptr);
        d.Edit14->setText(QStringLiteral("12000"));
        // Only the parking case seeds tolls, so the sum has two terms.
        if (field == "Edit21") d.Edit20->setText(QStringLiteral("0.1"));
        d.Edit19->setText(QStringLiteral("old"));
        d.Edit23->setText(QStringLiteral("old"));
        // The edit named by field is set, and its change signal triggers the recompute checked
        // next.
        child<QLineEdit>(&d, field)->setText(typed);
        QCOMPARE((field == "Edit17" ? d.Edit19 : d.Edit23)->text(), result);
        QVERIFY(f.msgs.events.isEmpty());
    }

    void saveChecks_data() {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("message");
        // A flag index of -1 means nothing chosen in ComboBox2.
        QTest::newRow("no flag") << -1 << ""
                                 << ""
                                 << "是否交车不能为空！";
        QTest::newRow("end not a date") << 0 << "2024-02-30"
                                        << ""
                                        << "'2024-02-30' is not a valid date and time";
        QTest::newRow("fee a lone sign") << 0 << ""
                                         << "-"
                                         << "'-' is not a valid floating point value";
    }
    void saveChecks() {
        QFETCH(int, flag);
        QFETCH(QString, endDate);
        QFETCH(QString, fee);
        QFETCH(QString, message);
        Opened o;
        o.open([&](TFormxzjc* d) {
            d->ComboBox2->setCurrentIndex(flag);
            d->Edit15->setText(endDate);
            {
                const QSignalBlocker quiet(d->Edit20);
                d->Edit20->setText(fee);
            }
            d->BitBtn3->click();
            // A refused save keeps the dialog open.
            QVERIFY(d->isVisible());
        });
        QCOMPARE(o.f.msgs.texts(), QStringList{message});
        // Nothing was written: glf keeps the 0 from the insert and the flag keeps its default, 否.
        QCOMPARE(
            row(kReturnColumns, "PC1"),
            (QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                          0.0, QVariant(), QVariant(), QVariant(), QVariant(), "否"}));
    }

    // Each fee is rounded to cents once and checked; the total is the sum of what is stored.
    void feeAmounts_data() {
        QTest::addColumn<QString>("tolls");
        QTest::addColumn<QString>("parking");
        QTest::addColumn<QString>("other");
        // A filled stored value names the four stored columns; an empty one means the save is
        // refused with message.
        QTest::addColumn<QString>("stored");  // glf|tcf|qtf|hjje; empty: refused
        QTest::addColumn<QString>("message");
        // Each fee is rounded to cents, half to even: 2.675 gives 2.68. The total is the sum of
        // the rounded values, 2.68 + 66.83 = 69.51.
        QTest::newRow("total of the rounded fees") << "2.675"
                                                   << ""
                                                   << "66.83"
                                                   << "2.68|0|66.83|69.51"
                                                   << "";
        // 0.005 goes down to 0 and 0.015 goes up to 0.02, the even cent in each case.
        QTest::newRow("half a cent, to even") << "0.005"
                                              << "0.015"
                                              << ""
                                              << "0|0.02|0|0.02"
                                              << "";
        QTest::newRow("rounded once") << "12.345"
                                      << ""
                                      << ""
                                      << "12.34|0|0|12.34"
                                      << "";
        QTest::newRow("largest") << "9999999999.99"
                                 << ""
                                 << ""
                                 << "9999999999.99|0|0|9999999999.99"
                                 << "";
        QTest::newRow("negative") << "-1"
                                  << ""
                                  << ""
                                  << ""
                                  << "过路桥费不能为负数！";
        QTest::newRow("huge") << ""
                              << "1e308"
                              << ""
                              << ""
                              << "停车费不能大于9999999999.99！";
        QTest::newRow("too large") << ""
                                   << ""
                                   << "10000000000"
                                   << ""
                                   << "其他费用不能大于9999999999.99！";
        // Each fee is within bounds, but together they reach 10000000000, which is refused.
        QTest::newRow("total too large") << "9999999999.99"
                                         << "0.01"
                                         << ""
                                         << ""
                                         << "费用合计不能大于9999999999.99！";
        QTest::newRow("lone sign") << "-"
                                   << ""
                                   << ""
                                   << ""
                                   << "'-' is not a valid floating point value";
        QTest::newRow("lone point") << ""
                                    << "."
                                    << ""
                                    << ""
                                    << "'.' is not a valid floating point value";
    }
    void feeAmounts() {
        QFETCH(QString, tolls);
        QFETCH(QString, parking);
        QFETCH(QString, other);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Opened o;
        o.open([&](TFormxzjc* d) {
            d->Edit20->setText(tolls);
            d->Edit21->setText(parking);
            d->Edit22->setText(other);
            d->ComboBox2->setCurrentText(QStringLiteral("是"));
            // Before the save, the on-screen total already equals the hjje that will be stored.
            if (!stored.isEmpty()) QCOMPARE(d->Edit23->text(), stored.section('|', 3));
            d->BitBtn3->click();
        });
        if (stored.isEmpty()) {
            QCOMPARE(o.f.msgs.texts(), QStringList{message});
            // A refused save leaves glf at 0, hjje null and the flag 否.
            QCOMPARE(row("glf,hjje,sfjc", "PC1"), (QVariantList{0.0, QVariant(), "否"}));
            return;
        }
        QCOMPARE(o.f.msgs.texts(), QStringList{"保存成功！"});
        // The concatenated REAL values come back as, for example, "0.0|0.02|0.0|0.02". Dropping
        // ".0" before each bar and at the end turns this into "0|0.02|0|0.02".
        QCOMPARE(Fixture::scalar("select glf||'|'||tcf||'|'||qtf||'|'||hjje from x_pcdjb")
                     .toString()
                     .replace(".0|", "|")
                     .remove(QRegularExpression("\\.0$")),
                 stored);
    }

    // An end before the start is asked about, No by default; Yes stores it as typed.
    void endBeforeStart_data() {
        QTest::addColumn<QString>("endDate");
        QTest::addColumn<QTime>("endTime");
        QTest::addColumn<QString>("endReading");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("saved");
        const QString earlier = QStringLiteral("结束时间早于开始时间，是否继续保存？");
        const QString lower = QStringLiteral("结束表读数小于起始表读数，是否继续保存？");
        // 07:59 is one minute before the 08:00 start on the same day, so the time question is
        // asked.
        QTest::newRow("time: no") << "2024-03-01" << QTime(7, 59) << "" << QVariantList{false}
                                  << QStringList{earlier} << false;
        QTest::newRow("time: yes") << "2024-02-29" << QTime(9, 0) << "" << QVariantList{true}
                                   << QStringList{earlier} << true;
        // With no end date, only the reading is compared: 100 is below 12000.
        QTest::newRow("reading: no")
            << "" << QTime(9, 0) << "100" << QVariantList{false} << QStringList{lower} << false;
        QTest::newRow("reading: yes")
            << "" << QTime(9, 0) << "100" << QVariantList{true} << QStringList{lower} << true;
        // The time question comes before the reading question, and a No to either one stops the
        // save.
        QTest::newRow("both: yes, then no")
            << "2024-02-29" << QTime(9, 0) << "11999.9" << QVariantList{true, false}
            << QStringList{earlier, lower} << false;
        QTest::newRow("both: yes")
            << "2024-02-29" << QTime(9, 0) << "11999.9" << QVariantList{true, true}
            << QStringList{earlier, lower} << true;
        // An equal end is not "before", so nothing is asked.
        QTest::newRow("same moment and reading")
            << "2024-03-01" << QTime(8, 0) << "12000" << QVariantList{} << QStringList{} << true;
        // An end reading of 0 raises no question, even though it is below 12000.
        QTest::newRow("no reading yet")
            << "2024-03-02" << QTime(8, 0) << "0" << QVariantList{} << QStringList{} << true;
    }
    void endBeforeStart() {
        QFETCH(QString, endDate);
        QFETCH(QTime, endTime);
        QFETCH(QString, endReading);
        QFETCH(QVariantList, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, saved);
        Opened o;
        // Answers are queued before the dialog opens, in the order the questions are expected.
        for (const QVariant& a : answers) o.f.msgs.answers.push_back(a);
        bool open = false;
        o.open([&](TFormxzjc* d) {
            d->Edit15->setText(endDate);
            d->dtp2->setTime(endTime);
            d->Edit17->setText(endReading);
            d->ComboBox2->setCurrentText(QStringLiteral("是"));
            d->BitBtn3->click();
            open = d->isVisible();
        });
        QStringList asked;
        for (const MsgEvent& e : o.f.msgs.events)
            if (e.kind == MsgEvent::Question) {
                asked << e.text;
                // Every question uses the caption 询问.
                QCOMPARE(e.caption, QStringLiteral("询问"));
            }
        QCOMPARE(asked, questions);
        QCOMPARE(open, !saved);
        QCOMPARE(o.f.msgs.saw(QStringLiteral("保存成功！")), saved);
        QCOMPARE(row("sfjc", "PC1"), QVariantList{saved ? "是" : "否"});
        // An empty reading parses to 0 and skips this check. Otherwise xsgls must equal the
        // difference after a showFloat/parseFloat round trip, for example 11999.9 - 12000.
        if (saved && endReading.toDouble() != 0)
            QCOMPARE(
                row("jsbds,xsgls", "PC1"),
                (QVariantList{endReading.toDouble(),
                              Fmt::parseFloat(Fmt::showFloat(endReading.toDouble() - 12000))}));
    }

    // 否 stores the data and keeps the row unreturned; no end date means no end columns.
    void saveWithoutEndDateOrReturn() {
        // The row is saved with flag 否, an end time but no end date, and tolls 1.005.
        Opened o;
        o.open([&](TFormxzjc* d) {
            d->dtp2->setTime(QTime(18, 0));
            d->Edit20->setText(QStringLiteral("1.005"));
            d->ComboBox2->setCurrentText(QStringLiteral("否"));
            d->BitBtn3->click();
        });
        // The end columns stay null without an end date, even though dtp2 was set. Tolls of 1.005
        // round half to even to 1, and the empty fields are stored as 0 with an empty note.
        QCOMPARE(row(kReturnColumns, "PC1"),
                 (QVariantList{QVariant(), QVariant(), QVariant(), 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                               1.0, "", "否"}));
        // The row stays listed and selected, because its iid still matches SelectedRecordId.
        QCOMPARE(column(o.list->query(), "djh"), QStringList{"PC1"});
        QCOMPARE(o.list->query()->asInteger("iid"), SelectedRecordId);
    }

    // 重填 empties the return only; a save afterwards still reaches the dispatch.
    void refillKeepsTheDispatch() {
        Opened o;
        Fixture::exec("update x_pcdjb set jsbds=13000, hjje=9, sfjc='是' where djh='PC1'");
        o.open([&](TFormxzjc* d) {
            // BitBtn1 empties the return fields and the flag, but keeps the dispatch fields
            // checked below.
            d->BitBtn1->click();
            QCOMPARE(d->Edit2->text(), QStringLiteral("PC1"));
            QCOMPARE(d->Edit3->text(), QStringLiteral("张三"));
            QCOMPARE(d->Edit14->text(), QStringLiteral("12000"));
            for (QLineEdit* e : {d->Edit15, d->Edit17, d->Edit19, d->Edit20, d->Edit23})
                QVERIFY(e->text().isEmpty());
            QCOMPARE(d->ComboBox2->currentIndex(), -1);
            d->ComboBox2->setCurrentText(QStringLiteral("否"));
            d->BitBtn3->click();
        });
        QCOMPARE(o.f.msgs.texts(), QStringList{"保存成功！"});
        // The emptied fields save as 0, overwriting the seeded 13000 and 9.
        QCOMPARE(row("jsbds,hjje,sfjc", "PC1"), (QVariantList{0.0, 0.0, "否"}));
    }

    void clearingReturnsTheRowToANewDispatch_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void clearingReturnsTheRowToANewDispatch() {
        QFETCH(bool, yes);
        Opened o;
        addDispatch("PC2", "2024-03-02 00:00:00", "是");
        const QString returned =
            "jsdrq='2024-03-02 00:00:00', jsdsj='10:00:00', jssj='2024-03-02 10:00:00', "
            "jsbds=12100, sc=2, xsgls=100, glf=1, tcf=2, qtf=3, hjje=6, hcbzsm='好', sfjc='是'";
        // There is no where clause, so PC1 and PC2 get the same return; this lets before serve as
        // PC2's expected row too.
        Fixture::exec("update x_pcdjb set " + returned);
        const QVariantList before = row(kReturnColumns, "PC1");
        o.list->ComboBox1->setCurrentText(QStringLiteral("所有"));
        o.list->spSkinButton1->click();
        QVERIFY(o.list->query()->locate("djh", "PC1"));
        o.list->grid()->setCurrentRow(o.list->query()->current());
        SelectedRecordId = o.list->query()->asInteger("iid");
        // The answer is queued before spSkinButton5 asks to confirm the clear.
        o.f.msgs.answers.push_back(yes);
        o.list->spSkinButton5->click();
        QCOMPARE(o.f.msgs.events.first().text,
                 QStringLiteral("您确定要清除此条记录的交车信息吗？"));
        QCOMPARE(o.f.msgs.events.first().caption, QStringLiteral("询问"));
        if (!yes) {
            // A No gives only the question, and no row changes.
            QCOMPARE(o.f.msgs.events.size(), 1);
            QCOMPARE(row(kReturnColumns, "PC1"), before);
            return;
        }
        QCOMPARE(o.f.msgs.last(), QStringLiteral("清除交车数据完成！"));
        // A clear sets the end columns to null, the numbers to 0 and the note to empty, with flag
        // 否.
        QCOMPARE(row(kReturnColumns, "PC1"),
                 (QVariantList{QVariant(), QVariant(), QVariant(), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                               0.0, "", "否"}));
        QCOMPARE(row("sqr,ksdsj", "PC1"), (QVariantList{"张三", "08:00:00"}));
        // Only the selected row is cleared.
        QCOMPARE(row(kReturnColumns, "PC2"), before);  // the other row keeps its return
        // After the clear, the list stays on PC1.
        QCOMPARE(o.list->query()->asString("djh"), QStringLiteral("PC1"));
    }

    // The return sheet takes the fees, note and end shown; the stored row stays as it was.
    void printShowsTheFeesOnScreen() {
        Opened o;
        Fixture::exec("update x_pcdjb set glf=1, hcbzsm='旧' where djh='PC1'");
        bool previewed = false;
        o.open([&](TFormxzjc* d) {
            d->Edit15->setText(QStringLiteral("2024-03-02"));
            d->dtp2->setTime(QTime(17, 45));
            d->Edit20->setText(QStringLiteral("7.5"));
            d->Edit24->setText(QStringLiteral("新"));
            // Reading, distance and hours as typed, before any save.
            d->Edit17->setText(QStringLiteral("12150"));
            // Hours from 2024-03-01 08:00 to 2024-03-02 17:45 are 24 + 9.75 = 33.75, the sc value
            // checked below.
            d->BitBtn6->click();
            // The preview callback is registered before BitBtn2 is clicked, so the report opened
            // by that click reaches it.
            onModal<ReportPreview>([&](ReportPreview*) { previewed = true; });
            d->BitBtn2->click();
        });
        QVERIFY(previewed);
        QVERIFY(o.f.msgs.events.isEmpty());
        // x_pcdjbdy holds what was printed: the values on screen, including the recomputed total
        // of 7.5.
        QSqlQuery q = Fixture::exec("select djh, glf, hjje, hcbzsm, jsdrq from x_pcdjbdy");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("PC1"));
        QCOMPARE(q.value(1).toDouble(), 7.5);
        QCOMPARE(q.value(2).toDouble(), 7.5);
        QCOMPARE(q.value(3).toString(), QStringLiteral("新"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("2024-03-02 17:45:00"));
        QCOMPARE(Fixture::scalar("select jsbds||'|'||xsgls||'|'||sc from x_pcdjbdy").toString(),
                 QStringLiteral("12150.0|150.0|33.75"));
        // Printing does not save: PC1 keeps glf 1, note 旧 and no end date.
        QCOMPARE(row("glf,hcbzsm,jsdrq", "PC1"), (QVariantList{1.0, "旧", QVariant()}));
        QCOMPARE(row("jsbds,xsgls,sc", "PC1"), (QVariantList{QVariant(), QVariant(), QVariant()}));
    }

    void emptyListIgnoresRowButtons() {
        Fixture f;
        start(f);
        TFormjcgl list;
        list.show();
        bool exported = false;
        // exportHook is static, so it is reset right after the clicks to keep it from reaching
        // other cases.
        ListScreen::exportHook = [&](DBGridEh*, bool) { exported = true; };
        // With no rows listed, none of the three buttons exports, asks or reports anything.
        for (QPushButton* b : {list.spSkinButton3, list.spSkinButton5, list.spSkinButton6})
            b->click();
        ListScreen::exportHook = nullptr;
        QVERIFY(!exported);
        QVERIFY(f.msgs.events.isEmpty());
    }
};

// Q_OBJECT is declared in this .cpp, so the moc output is included at the end.
QTEST_MAIN(ReturnTest)
#include "tst_return.moc"
