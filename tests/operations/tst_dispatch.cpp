/*
 * Qt Test cases for the dispatch workflow: the list TFormpcgl, its entry dialog TFormxzpc with the
 * pickers it opens, the return list TFormjcgl and the print preview. Each case builds a Fixture,
 * fixes the clock and logs in through start, seeds x_pcdjb, drives the widgets by clicks and reads
 * stored rows back with row and column. A modal dialog is handled by an onModal callback
 * registered before the click that opens it, and nested pickers follow the same order inside that
 * callback. f.msgs records message boxes and hands out queued answers.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "operations/jcgl.h"
#include "operations/pcgl.h"
#include "operations/xzpc.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-03-05, 09:30:15 in every case; admin's numbers are PC240305001nnnn.
const QDate kToday(2024, 3, 5);
// Also the default time of the dialog's dtp1, which the start-time checks depend on.
const QDateTime kNow(kToday, QTime(9, 30, 15));

// Every case calls this right after building its Fixture, so dates, list windows and dispatch
// numbers all derive from kNow.
void start(Fixture& f) {
    Env::setNow(kNow);
    f.loginAs(QStringLiteral("admin"));
}

// Stores only number, application date, applicant and plate; the plate defaults to an empty
// QString.
void addDispatch(const QString& djh, const QString& sqdrq, const QString& sqr,
                 const QString& cphm = {}) {
    Fixture::exec(QStringLiteral("insert into x_pcdjb(djh, sqdrq, sqr, cphm) values(?,?,?,?)"),
                  {djh, sqdrq, sqr, cphm});
}

// Values of one field across all records, in the dataset's record order.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Returns the named columns of the dispatch numbered djh, or an empty list if there is none. The
// count of values is the number of commas plus one, so "sqr,ksdrq" gives two. SQL nulls become an
// invalid QVariant so they compare equal to QVariant(). The column text is pasted into the SQL,
// and only fixed column lists are passed.
QVariantList row(const QString& columns, const QString& djh) {
    QSqlQuery q =
        Fixture::exec(QStringLiteral("select %1 from x_pcdjb where djh=?").arg(columns), {djh});
    QVariantList out;
    if (!q.next()) return out;
    for (int i = 0; i < columns.count(',') + 1; ++i)
        out << (q.value(i).isNull() ? QVariant() : q.value(i));
    return out;
}

// Moves the dataset onto the row and then the grid onto the dataset's current row, so buttons that
// act on the selection target it.
void selectRow(TFormpcgl& list, const QString& djh) {
    QVERIFY(list.query()->locate(QStringLiteral("djh"), djh));
    list.grid()->setCurrentRow(list.query()->current());
}

}  // namespace

// Each slot builds its own Fixture, so no case sees another case's rows.
class DispatchTest : public QObject {
    Q_OBJECT
  private slots:

    // A new dispatch through the list, with every pick; the dialog then starts the next one.
    void newDispatchIsStoredAndTheNextOneBegins() {
        Fixture f;
        start(f);
        Fixture::exec("insert into cl_bmb(bmmc) values('办公室'),('车队')");
        Fixture::exec("insert into cl_ygb(Ygxm) values('张三'),('李四')");
        Fixture::exec("insert into cl_xtbmb(bmmc) values('公务')");
        // Only 京A2 is 可用, so it is the only plate the vehicle picker offers.
        addVehicle({.plate = "京A1", .status = "维修"});
        addVehicle({.plate = "京A2", .status = "可用"});
        TFormpcgl list;
        list.show();
        QString first, next;
        QStringList departments, offered;
        // The dialog opened by spSkinButton3 is driven entirely inside this callback; each
        // picker's callback is registered before the button that opens it.
        onModal<TFormxzpc>([&](TFormxzpc* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("派车登记管理"));
            QCOMPARE(d->Edit1->text(), QStringLiteral("2024-03-05"));
            QVERIFY(d->Edit2->isReadOnly());
            first = d->Edit2->text();
            for (int i = 0; i < d->ComboBox1->count(); ++i)
                departments << d->ComboBox1->itemText(i);
            QCOMPARE(d->dtp1->time(), kNow.time());
            // Free text is kept: the stored ycbm is 外单位.
            d->ComboBox1->setEditText(QStringLiteral("外单位"));  // not in the list
            // Picking grid row 1 through BitBtn7 yields the stored sqr 李四.
            onModal<TFormdcycr>([](TFormdcycr* p) {
                p->grid()->setCurrentRow(1);
                p->BitBtn1->click();
            });
            d->BitBtn7->click();
            d->Edit9->setText(QStringLiteral("赵六"));
            onModal<TFormdcycr>([](TFormdcycr* p) { p->BitBtn2->click(); });  // 返回: unchanged
            d->BitBtn9->click();
            // The only cl_xtbmb row, 公务, becomes yclx.
            onModal<TFormdcpub>([](TFormdcpub* p) { p->BitBtn1->click(); });
            d->BitBtn8->click();
            // The picker's buffer is read before picking, to capture the offered plates.
            onModal<TFormdcclxx>([&](TFormdcclxx* p) {
                offered = column(p->buffer(), QStringLiteral("cphm"));
                p->BitBtn1->click();
            });
            d->BitBtn10->click();
            d->Edit4->setText(QStringLiteral("王五"));
            d->Edit5->setText(QStringLiteral("三人"));
            d->Edit6->setText(QStringLiteral("开会"));
            d->Edit7->setText(QStringLiteral("上午"));
            d->Edit8->setText(QStringLiteral("120"));
            d->Edit11->setText(QStringLiteral("北京"));
            d->Edit12->setText(QStringLiteral("天津"));
            d->Edit13->setText(QStringLiteral("2024-03-06"));
            // The saved kssj joins the start date with this time: 2024-03-06 08:05:07.
            d->dtp1->setTime(QTime(8, 5, 7));
            d->Edit14->setText(QStringLiteral("12000.5"));
            d->Edit15->setText(QStringLiteral("备注"));
            // Saving stores the row, takes the next number, clears the fields checked below and
            // keeps the dialog open.
            d->BitBtn3->click();
            next = d->Edit2->text();
            for (QLineEdit* e : {d->Edit3, d->Edit9, d->Edit10, d->Edit13, d->Edit14, d->Edit15})
                QVERIFY(e->text().isEmpty());
            QCOMPARE(d->ComboBox1->currentText(), QString());
            QVERIFY(d->isVisible());  // stays open for the next dispatch
        });
        list.spSkinButton3->click();
        QVERIFY(f.msgs.events.isEmpty());
        // The second number follows the first by one.
        QCOMPARE(first, QStringLiteral("PC2403050010001"));
        QCOMPARE(next, QStringLiteral("PC2403050010002"));
        QCOMPARE(departments, (QStringList{"办公室", "车队"}));
        QCOMPARE(offered, QStringList{"京A2"});

        // gls comes back as the typed text "120" and qsbds as the number 12000.5, and a new
        // dispatch gets sfjc 否.
        QCOMPARE(
            row("sqdrq,ycbm,sqr,ycr,rs,yclx,ycsy,ycsj,gls,sjxm,cphm,cfaddr,mdaddr,qsbds,"
                "pcbzsm,ksdrq,ksdsj,kssj,sfjc",
                first),
            (QVariantList{"2024-03-05 00:00:00", "外单位", "李四", "王五", "三人", "公务", "开会",
                          "上午", "120", "赵六", "京A2", "北京", "天津", 12000.5, "备注",
                          "2024-03-06 00:00:00", "08:05:07", "2024-03-06 08:05:07", "否"}));
        // Exactly one row, so starting the next dispatch stored nothing.
        QCOMPARE(Fixture::count("x_pcdjb"), 1);
        // The list shows the new row; the vehicle keeps its status.
        QCOMPARE(column(list.query(), "djh"), QStringList{first});
        QCOMPARE(Fixture::scalar("select Dqzt from cl_cldab where cphm='京A2'").toString(),
                 QStringLiteral("可用"));
    }

    // Only the two required fields: empty texts, 0 and no start.
    void minimalDispatchAndRepeatedVehicle() {
        Fixture f;
        start(f);
        // The dialog can be used without the list; BitBtn1 starts a new dispatch and assigns its
        // number.
        TFormxzpc d(nullptr);
        d.BitBtn1->click();
        for (int i = 0; i < 2; ++i) {
            d.Edit3->setText(QStringLiteral("张三"));
            d.Edit10->setText(QStringLiteral("京X9"));  // typed, and on an unreturned dispatch
            d.BitBtn3->click();
        }
        QVERIFY(f.msgs.events.isEmpty());
        // Both saves succeed, although the first already holds 京X9 with sfjc 否.
        QCOMPARE(Fixture::count("x_pcdjb", "cphm='京X9' and sfjc='否'"), 2);
        QCOMPARE(row("ycbm,ycr,rs,pcbzsm,qsbds,ksdrq,ksdsj,kssj", "PC2403050010001"),
                 (QVariantList{"", "", "", "", 0.0, QVariant(), QVariant(), QVariant()}));
    }

    void checksStopTheSave_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<QString>("startDate");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no date") << ""
                                 << "张三"
                                 << ""
                                 << ""
                                 << "申请时间，不能为空！"
                                 << "Edit1";
        // The date is checked before the applicant, so a row missing both shows only the date
        // message.
        QTest::newRow("no applicant, no date") << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "申请时间，不能为空！"
                                               << "Edit1";
        QTest::newRow("no applicant") << "2024-03-05"
                                      << ""
                                      << ""
                                      << ""
                                      << "申请人，不能为空！"
                                      << "Edit3";
        // The applicant is checked after trimming blanks.
        QTest::newRow("applicant of blanks") << "2024-03-05"
                                             << "  "
                                             << ""
                                             << ""
                                             << "申请人，不能为空！"
                                             << "Edit3";
        QTest::newRow("date not a date") << "2024-02-30"
                                         << "张三"
                                         << ""
                                         << ""
                                         << "'2024-02-30' is not a valid date and time"
                                         << "";
        QTest::newRow("reading a lone sign") << "2024-03-05"
                                             << "张三"
                                             << ""
                                             << "-"
                                             << "'-' is not a valid floating point value"
                                             << "";
        // A start date is always joined with dtp1's time, 09:30:15 by default, so a typed time
        // makes the combined text invalid.
        QTest::newRow("start with its own time")
            << "2024-03-05"
            << "张三"
            << "2024-03-06 10:00"
            << ""
            << "'2024-03-06 10:00 09:30:15' is not a valid date and time"
            << "";
    }
    void checksStopTheSave() {
        QFETCH(QString, date);
        QFETCH(QString, applicant);
        QFETCH(QString, startDate);
        QFETCH(QString, reading);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Fixture f;
        start(f);
        // Opened without the list; BitBtn1 below assigns the number that must survive the failed
        // save.
        TFormxzpc d(nullptr);
        d.show();
        d.BitBtn1->click();
        const QString number = d.Edit2->text();
        d.Edit1->setText(date);
        d.Edit3->setText(applicant);
        d.Edit13->setText(startDate);
        d.Edit14->setText(reading);
        // Focus is moved away first, so the focus check proves that the save set it.
        d.Edit4->setFocus();
        d.BitBtn3->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        // Conversion errors name no focus widget, so focus is checked only for the empty-field
        // cases.
        if (!focus.isEmpty()) QCOMPARE(d.focusWidget()->objectName(), focus);
        QCOMPARE(Fixture::count("x_pcdjb"), 0);
        QCOMPARE(d.Edit2->text(), number);  // the fields stay
        QCOMPARE(d.Edit3->text(), applicant);
    }

    // 修改/重打印 copies the row; the save updates it in place and closes.
    void editUpdatesTheDispatchOnly() {
        QFETCH(QString, ksdrq);
        QFETCH(QString, ksdsj);
        QFETCH(QString, shownDate);
        QFETCH(QTime, shownTime);
        Fixture f;
        start(f);
        // The row carries return data (jsbds, xsgls, hjje, hcbzsm, sfjc) that the edit must leave
        // alone. ksdrq and ksdsj are null when the data row leaves them empty, and kssj is always
        // null.
        Fixture::exec(
            "insert into x_pcdjb(djh,sqdrq,ycbm,sqr,cphm,qsbds,pcbzsm,ksdrq,ksdsj,kssj,jsbds,"
            "xsgls,hjje,hcbzsm,sfjc) values('PC1','2024-03-01 00:00:00','车队','张三','京A1',"
            "100.25,'旧',?,?,?,300,199.75,50.5,'已交','是')",
            {ksdrq.isEmpty() ? QVariant() : QVariant(ksdrq),
             ksdsj.isEmpty() ? QVariant() : QVariant(ksdsj), QVariant()});
        TFormpcgl list;
        list.show();
        selectRow(list, "PC1");
        int result = -1;
        onModal<TFormxzpc>([&](TFormxzpc* d) {
            QCOMPARE(d->Edit1->text(), QStringLiteral("2024-03-01"));
            QCOMPARE(d->Edit2->text(), QStringLiteral("PC1"));
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("车队"));
            QCOMPARE(d->Edit3->text(), QStringLiteral("张三"));
            QCOMPARE(d->Edit13->text(), shownDate);
            // Without a stored start time, dtp1 falls back to the clock's 09:30:15.
            QCOMPARE(d->dtp1->time(), shownTime);
            QCOMPARE(d->Edit14->text(), QStringLiteral("100.25"));
            QCOMPARE(d->Edit15->text(), QStringLiteral("旧"));
            d->Edit3->setText(QStringLiteral("李四"));
            d->Edit13->setText(QStringLiteral("2024-03-02"));
            d->BitBtn3->click();
            result = d->result();
        });
        // spSkinButton4 opens the dialog on the selected row.
        list.spSkinButton4->click();
        QCOMPARE(f.msgs.texts(), QStringList{"修改成功！"});
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(Fixture::count("x_pcdjb"), 1);
        const QString time = shownTime.toString("HH:mm:ss");
        // kssj is rebuilt from the new date and the shown time, for example "2024-03-02 07:45:30"
        // for the first data row; the return columns keep their values.
        QCOMPARE(row("sqr,ksdrq,ksdsj,kssj,jsbds,xsgls,hjje,hcbzsm,sfjc", "PC1"),
                 (QVariantList{"李四", "2024-03-02 00:00:00", time, "2024-03-02 " + time, 300.0,
                               199.75, 50.5, "已交", "是"}));
        // The list requeries after the edit and shows the new applicant.
        QCOMPARE(column(list.query(), "sqr"), QStringList{"李四"});
    }
    // Runs with and without a stored start, to check both what the dialog shows and how kssj is
    // rebuilt.
    void editUpdatesTheDispatchOnly_data() {
        QTest::addColumn<QString>("ksdrq");
        QTest::addColumn<QString>("ksdsj");
        QTest::addColumn<QString>("shownDate");
        QTest::addColumn<QTime>("shownTime");
        QTest::newRow("with a start") << "2024-03-01 00:00:00"
                                      << "07:45:30"
                                      << "2024-03-01" << QTime(7, 45, 30);
        QTest::newRow("without a start") << ""
                                         << ""
                                         << "" << kNow.time();
    }

    // A dispatch that is not saved leaves its number for the next one.
    void unsavedDispatchUsesNoNumber() {
        Fixture f;
        start(f);
        // With 0007 already stored for today, the next number is 0008.
        addDispatch("PC2403050010007", "2024-03-05 00:00:00", "张三");
        TFormpcgl list;
        list.show();
        QStringList numbers;
        for (int i = 0; i < 2; ++i) {
            onModal<TFormxzpc>([&](TFormxzpc* d) {
                numbers << d->Edit2->text();
                // BitBtn4 closes without saving, so the second dialog offers 0008 again.
                d->BitBtn4->click();
            });
            list.spSkinButton3->click();
        }
        QCOMPARE(numbers, (QStringList{"PC2403050010008", "PC2403050010008"}));
        QCOMPARE(Fixture::count("x_pcdjb"), 1);
    }

    void listWindowAndFilters_data() {
        QTest::addColumn<QString>("applicant");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("numbers");
        // Empty from and to dates lift the date limit, as the "all dates" row shows.
        QTest::newRow("opening window") << ""
                                        << ""
                                        << "2024-02-04"
                                        << "2024-03-05" << QStringList{"P2", "P3", "P4", "P5"};
        QTest::newRow("all dates") << ""
                                   << ""
                                   << ""
                                   << "" << QStringList{"P1", "P2", "P3", "P4", "P5"};
        QTest::newRow("applicant anywhere in the name") << "三"
                                                        << ""
                                                        << ""
                                                        << "" << QStringList{"P1", "P3", "P5"};
        // Plate matching ignores case: a7 finds 京A7 and 京a77.
        QTest::newRow("plate anywhere") << ""
                                        << "a7"
                                        << ""
                                        << "" << QStringList{"P3", "P4"};
        QTest::newRow("both") << "张"
                              << "A7"
                              << ""
                              << "" << QStringList{"P3"};
        // A whole-day upper bound: P5 at 10:00 still falls inside.
        QTest::newRow("one day") << ""
                                 << ""
                                 << "2024-03-05"
                                 << "2024-03-05" << QStringList{"P4", "P5"};
        // A typed time is used as given, so 9:59:59 leaves out P5 at 10:00.
        QTest::newRow("upper bound with a time") << ""
                                                 << ""
                                                 << "2024-03-05"
                                                 << "2024-03-05 9:59:59" << QStringList{"P4"};
    }
    void listWindowAndFilters() {
        QFETCH(QString, applicant);
        QFETCH(QString, plate);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, numbers);
        Fixture f;
        start(f);
        addDispatch("P5", "2024-03-05 10:00:00", "张三三", "京B1");  // today after midnight
        addDispatch("P1", "2024-02-03 00:00:00", "张三", "京B1");    // 31 days ago
        addDispatch("P3", "2024-03-01 00:00:00", "张三丰", "京A7");
        addDispatch("P2", "2024-02-04 00:00:00", "李四", "京B2");  // 30 days ago
        addDispatch("P4", "2024-03-05 00:00:00", "王五", "京a77");
        // P6 has no applicant or plate and appears in no expected list, even with every filter
        // empty.
        Fixture::exec("insert into x_pcdjb(djh, sqdrq) values('P6','2024-03-01 00:00:00')");
        TFormpcgl list;
        list.show();
        QCOMPARE(list.edit(3)->text(), QStringLiteral("2024-02-04"));
        QCOMPARE(list.edit(4)->text(), QStringLiteral("2024-03-05"));
        // Rows were inserted shuffled but come back as P2..P5, which is number and date order
        // alike. The opening window runs from 30 days ago through the whole of today.
        QCOMPARE(column(list.query(), "djh"), (QStringList{"P2", "P3", "P4", "P5"}));
        list.edit(1)->setText(applicant);
        list.edit(2)->setText(plate);
        list.edit(3)->setText(from);
        list.edit(4)->setText(to);
        list.spSkinButton1->click();
        QCOMPARE(column(list.query(), "djh"), numbers);
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Both lists over the dispatches open on a window that ends with the whole of today.
    void todayAfterMidnightInBothLists() {
        Fixture f;
        start(f);
        addDispatch("P1", "2024-03-05 08:00:00", "张三");
        addDispatch("P2", "2024-03-06 00:00:00", "李四");  // tomorrow
        {
            // Inside its own scope, so this list is destroyed before the return list opens.
            TFormpcgl list;
            list.show();
            QCOMPARE(column(list.query(), "djh"), QStringList{"P1"});
        }
        TFormjcgl returns;
        returns.show();
        QCOMPARE(column(returns.query(), "djh"), QStringList{"P1"});
        QVERIFY(f.msgs.events.isEmpty());
    }

    void listBadDateShowsTheConversionError() {
        Fixture f;
        start(f);
        TFormpcgl list;
        list.show();
        list.edit(3)->setText(QStringLiteral("昨天"));
        list.spSkinButton1->click();
        // The bad from date yields the conversion error message and nothing else.
        QCOMPARE(f.msgs.texts(), QStringList{"'昨天' is not a valid date and time"});
    }

    void deleteAsksOnce_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << false << QStringList{"P1", "P2"};
        QTest::newRow("yes") << true << QStringList{"P2"};
    }
    void deleteAsksOnce() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        start(f);
        addDispatch("P1", "2024-03-01 00:00:00", "张三");
        addDispatch("P2", "2024-03-02 00:00:00", "李四");
        // The whole row goes, its return data included.
        Fixture::exec("update x_pcdjb set jsbds=5, sfjc='是' where djh='P1'");
        TFormpcgl list;
        list.show();
        selectRow(list, "P1");
        // The queued answer replies to the confirmation; false keeps both rows.
        f.msgs.answers.push_back(yes);
        list.spSkinButton5->click();
        // Exactly one message, the confirmation with caption 询问, is shown either way.
        QCOMPARE(f.msgs.texts(), QStringList{"您确定要删除你选择的这条记录吗？"});
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("询问"));
        QCOMPARE(column(list.query(), "djh"), left);
        QSqlQuery q = Fixture::exec("select djh from x_pcdjb order by djh");
        QStringList stored;
        while (q.next()) stored << q.value(0).toString();
        // The table and the requeried list agree on what is left.
        QCOMPARE(stored, left);
    }

    // After 导出Excel the highlighted row is still the list's current row: 删除 deletes the
    // dispatch the operator sees highlighted.
    void exportThenDeleteTheHighlightedRow() {
        Fixture f;
        start(f);
        // Numbers are zero-padded to five digits, so i = 10 gives PC00010.
        for (int i = 0; i < 20; ++i)
            addDispatch(QStringLiteral("PC%1").arg(i, 5, 10, QLatin1Char('0')),
                        "2024-03-01 00:00:00", "张三");
        TFormpcgl list;
        list.show();
        selectRow(list, "PC00010");
        // Answers are consumed in order: the file path for the export, then true for the next
        // question.
        f.msgs.answers = {QVariant(f.dir() + "list.xls"), QVariant(true)};
        list.spSkinButton6->click();
        QVERIFY(QFile::exists(f.dir() + "list.xls"));
        // The export must not move the dataset away from the highlighted grid row.
        QCOMPARE(list.grid()->currentRow(), list.query()->current());
        QCOMPARE(list.query()->asString("djh"), QStringLiteral("PC00010"));
        list.spSkinButton5->click();
        QCOMPARE(Fixture::count("x_pcdjb", "djh='PC00010'"), 0);
        // Only the highlighted row is gone: 20 - 1 = 19.
        QCOMPARE(Fixture::count("x_pcdjb"), 19);
    }

    // 打印 shows the sheet of what the dialog shows and saves nothing; its checks are the save's.
    void printShowsTheScreenAndSavesNothing() {
        Fixture f;
        start(f);
        TFormxzpc d(nullptr);
        d.BitBtn1->click();
        bool previewed = false;
        // Printing runs the save's checks first, so the empty applicant stops it with the same
        // message.
        d.BitBtn2->click();
        QCOMPARE(f.msgs.texts(), QStringList{"申请人，不能为空！"});
        d.Edit3->setText(QStringLiteral("张三"));
        d.Edit15->setText(QStringLiteral("屏幕上的备注"));
        // The callback only records that the preview opened.
        onModal<ReportPreview>([&](ReportPreview*) { previewed = true; });
        d.BitBtn2->click();
        QVERIFY(previewed);
        QCOMPARE(Fixture::count("x_pcdjb"), 0);
        // x_pcdjbdy holds exactly one row built from the dialog's fields, including the unsaved
        // number and a reading of 0.
        QSqlQuery q = Fixture::exec("select djh, sqr, pcbzsm, qsbds from x_pcdjbdy");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("PC2403050010001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("张三"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("屏幕上的备注"));
        QCOMPARE(q.value(3).toDouble(), 0.0);
        QVERIFY(!q.next());
    }

    // On an empty list 修改, 删除 and 导出Excel do nothing.
    void emptyListIgnoresRowButtons() {
        Fixture f;
        start(f);
        TFormpcgl list;
        list.show();
        bool exported = false;
        // The hook only records whether an export was attempted.
        ListScreen::exportHook = [&](DBGridEh*, bool) { exported = true; };
        for (QPushButton* b : {list.spSkinButton4, list.spSkinButton5, list.spSkinButton6})
            b->click();
        // Cleared before the check, so a failure cannot leave the hook pointing at this frame's
        // flag.
        ListScreen::exportHook = nullptr;
        QVERIFY(!exported);
        // No confirmation is asked either, since the message log stays empty.
        QVERIFY(f.msgs.events.isEmpty());
    }
};

QTEST_MAIN(DispatchTest)
#include "tst_dispatch.moc"
