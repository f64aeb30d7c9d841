/*
 * Drives the policy list screen and its add and edit dialogs against a fixture database with the
 * clock fixed, then reads the tables back with SQL to check what a save, a refusal or a delete
 * leaves behind. Each test makes its own Fixture, sets the time and logs in before any screen
 * exists, since the dialogs use today's date and the operator when they save. Modal dialogs are
 * driven by onModal handlers registered before the click that opens them. The helpers fill fields
 * by number, build a default policy and read plates back from the list's query.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "compliance/bxcx.h"
#include "compliance/xgbx.h"
#include "compliance/xzbx.h"
#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-03-05 in every case.
const QDate kToday(2024, 3, 5);

// Fields: plate, number, date, kind, insurer, premium, handler, expiry, remark.
void fill(RecordDialog* d, const QStringList& texts) {
    // Field numbers start at 1, so texts[0] goes to field 1, the plate, and a shorter list leaves
    // the later fields as they were.
    for (int n = 1; n <= texts.size(); ++n) d->setText(n, texts[n - 1]);
}

// Only the plate, date and premium vary; the stored-row checks below rely on the fixed number BD1,
// handler and expiry 2025-03-01.
QStringList policy(const QString& plate, const QString& date = QStringLiteral("2024-03-01"),
                   const QString& premium = QStringLiteral("800")) {
    return {plate, "BD1", date, "交强险", "人保", premium, "张三", "2025-03-01", "备"};
}

// The handler must be registered before the click, because the click opens the add dialog the
// handler works on; each call saves one policy.
void addThroughDialog(TFormbxcx& list, const QStringList& texts) {
    onModal<TFormxzbx>([&](TFormxzbx* d) {
        fill(d, texts);
        d->saveButton()->click();
    });
    list.spSkinButton3->click();
}

// Reads cphm of every row in row order, so a comparison also checks the order the list shows.
QStringList plates(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("cphm")).toString();
    return out;
}

// True when a cell of the column shows the text whole, not cut short with "…".
bool showsWhole(DBGridEh* g, int column, const QString& text) {
    // The text must fit the column less a margin on each side, the style's focus-frame margin plus
    // one pixel; with a 2 px metric and a 100 px column, up to 94 px of text fits.
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    return g->fontMetrics().horizontalAdvance(text) <= g->columnWidth(column) - 2 * margin;
}

// Used with queries that join many columns with '/' into one string, so a whole row is compared at
// once.
QVariant value(const QString& sql) {
    return Fixture::scalar(sql);
}

}  // namespace

class InsuranceTest : public QObject {
    Q_OBJECT
  private slots:

    // A registered plate with a fleet, and an unregistered plate whose rows are expected to carry
    // an empty fleet.
    void addWritesPolicyLedgerAndDueRows_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("fleet");
        QTest::newRow("known vehicle") << "京A0001"
                                       << "一队";
        QTest::newRow("plate typed by hand") << "京Z9999"
                                             << "";
    }
    void addWritesPolicyLedgerAndDueRows() {
        QFETCH(QString, plate);
        QFETCH(QString, fleet);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        // Only 京A0001 is registered, so the fleet copied into the rows comes from this vehicle
        // when the typed plate matches and is empty otherwise.
        addVehicle({.plate = "京A0001", .fleet = "一队"});
        TFormbxcx list;
        list.show();
        QString dateAfter;
        onModal<TFormxzbx>([&](TFormxzbx* d) {
            QCOMPARE(d->text(3), QStringLiteral("2024-03-05"));
            // 1234.565 is stored as 1234.56: rounding half to even keeps the even last digit 6.
            fill(d, policy(plate, QStringLiteral("2024-03-01"), QStringLiteral("1234.565")));
            d->saveButton()->click();
            // After a save the dialog stays open for the next entry: the date goes back to today
            // rather than the 2024-03-01 typed, and plate and premium are cleared, which is why
            // the fields are filled again.
            QVERIFY(d->isVisible());
            dateAfter = d->text(3);
            QVERIFY(d->text(1).isEmpty() && d->text(6).isEmpty());
            fill(d, policy(plate, QStringLiteral("2024-03-01"), QStringLiteral("1234.565")));
            d->saveButton()->click();  // the same policy twice is saved twice
        });
        list.spSkinButton3->click();
        QCOMPARE(dateAfter, QStringLiteral("2024-03-05"));
        // Two rows, because saving identical data twice is not refused.
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxjlb")), 2);
        // Dates are stored with a 00:00:00 time, the premium rounded, and the logged-in operator
        // comes last.
        const QString row = QStringLiteral(
                                "%1/BD1/2024-03-01 00:00:00/交强险/人保/1234.56/张三/2025-03-01 "
                                "00:00:00/%2/备/admin")
                                .arg(plate, fleet);
        QCOMPARE(value(QStringLiteral(
                     "select Cphm||'/'||Bsdh||'/'||Tbrq||'/'||Bszl||'/'||Bsgsmc||'/'||Tbje||'/'||"
                     "Jsr||'/'||Dqrq||'/'||sscd||'/'||bz||'/'||czy from cl_bxjlb order by iid")),
                 QVariant(row));
        // Each policy gets one ledger row linked by riid, with the handler as Jsrxm and the policy
        // date as Fsrq; the fleet is bound as a parameter so the empty case matches too.
        QCOMPARE(
            Fixture::count(QStringLiteral("cl_xhmxb"),
                           QStringLiteral("riid in (select iid from cl_bxjlb) and Fylb=? and "
                                          "Je=1234.56 and Jsrxm='张三' and Czy='admin' and "
                                          "sscd=? and rsqdh='' and Fsrq='2024-03-01 00:00:00'"),
                           {QStringLiteral("投保费用"), fleet}),
            2);
        // Each policy also gets one unhandled due row whose cxdqrq equals the expiry and whose Jsr
        // is the operator, not the handler.
        QCOMPARE(Fixture::count(
                     QStringLiteral("cl_bxdqb"),
                     QStringLiteral("riid in (select iid from cl_bxjlb) and Sfcl='否' and "
                                    "Dqrq='2025-03-01 00:00:00' and cxdqrq=Dqrq and Jsr='admin' "
                                    "and Tbdh='BD1' and Bxzl='交强险' and Bxgs='人保' and "
                                    "bxje=1234.56 and sscd=?"),
                     {fleet}),
                 2);
    }

    // Each row breaks one field of an otherwise valid policy: six fields must not be empty, both
    // dates must parse (month 13 does not), and the premium must parse as a number.
    void checksStopTheSave_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("plate") << 1 << ""
                               << "车牌号码不能为空！";
        QTest::newRow("date") << 3 << ""
                              << "投保日期不能为空！";
        QTest::newRow("kind") << 4 << ""
                              << "保险种类不能为空！";
        QTest::newRow("insurer") << 5 << ""
                                 << "保险公司不能为空！";
        QTest::newRow("premium") << 6 << ""
                                 << "投保金额不能为空！";
        QTest::newRow("expiry") << 8 << ""
                                << "到期日期不能为空！";
        QTest::newRow("date not a date") << 3 << "2024-13-01"
                                         << "投保日期格式不对！";
        QTest::newRow("expiry not a date") << 8 << "x"
                                           << "到期日期格式不对！";
        QTest::newRow("premium two points") << 6 << "1.2.3"
                                            << "'1.2.3' is not a valid floating point value";
    }
    void checksStopTheSave() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        // The same checks run on the add and the edit dialog, both used through PolicyDialog.
        for (bool edit : {false, true}) {
            // Cleared at the start of each pass so each dialog's refusal is compared on its own.
            f.msgs.clear();
            std::unique_ptr<PolicyDialog> d;
            if (edit)
                d = std::make_unique<TFormxgbx>(nullptr);
            else
                d = std::make_unique<TFormxzbx>(nullptr);
            d->show();
            fill(d.get(), policy(QStringLiteral("京A1")));
            d->setText(field, text);
            // Focus is put on field 9 first; the comparison below shows a refusal leaves focus
            // where it was.
            d->field(9)->setFocus();
            QWidget* focus = d->focusWidget();
            d->saveButton()->click();
            QCOMPARE(f.msgs.texts(), QStringList{message});
            QCOMPARE(d->focusWidget(), focus);
        }
        // Neither pass writes to any of the three tables.
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxdqb")), 0);
    }

    void failingSaveWritesNothing() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        // Without the due table that part of the save fails; the checks below show the policy and
        // ledger rows do not remain either, and one message reports it.
        Fixture::exec(QStringLiteral("drop table cl_bxdqb"));
        TFormxzbx d(nullptr);
        d.show();
        fill(&d, policy(QStringLiteral("京A1")));
        d.saveButton()->click();
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
    }

    // The edit keeps the operator who added the policy, makes its reminder unhandled again,
    // and leaves the last 390 days in the list behind its message.
    void editKeepsTheAddingOperator() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormbxcx list;
        list.show();
        addThroughDialog(list, policy(QStringLiteral("京A1")));
        // 380 days before 2024-03-05 is 2023-02-19, inside the 390 days the list shows, so this
        // bare row appears behind the edit's message.
        Fixture::exec(QStringLiteral("insert into cl_bxjlb(cphm, tbrq) values('旧', ?)"),
                      {Fmt::dbDate(kToday.addDays(-380))});
        // The reminder is marked handled and its cxdqrq moved, so the edit can be seen resetting
        // Sfcl to '否' and cxdqrq to the expiry.
        Fixture::exec(
            QStringLiteral("update cl_bxdqb set Sfcl='是', cxdqrq='2025-01-01 00:00:00'"));
        // From here the operator is clerk: the policy keeps admin, while the rewritten ledger and
        // due rows take clerk.
        OperatorCode = QStringLiteral("clerk");
        list.spSkinButton1->click();
        QStringList behind;
        QString premium;
        onModal<TFormxgbx>([&](TFormxgbx* d) {
            // The edit dialog is loaded with the stored premium, 800.
            premium = d->text(6);
            d->setText(6, QStringLiteral("900"));
            d->saveButton()->click();
            // Read while the dialog is still up after its save, this is the list as it stands
            // behind the success message.
            behind = plates(list.query());
        });
        list.spSkinButton4->click();
        QCOMPARE(premium, QStringLiteral("800"));
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(behind, (QStringList{"京A1", "旧"}));
        // Once the dialog closes the list holds only 京A1.
        QCOMPARE(plates(list.query()), QStringList{"京A1"});
        // Premiums read back as reals, so 900 shows as 900.0.
        QCOMPARE(value(QStringLiteral("select czy||'/'||Tbje from cl_bxjlb where cphm='京A1'")),
                 QVariant(QStringLiteral("admin/900.0")));
        QCOMPARE(value(QStringLiteral("select Czy||'/'||Je from cl_xhmxb")),
                 QVariant(QStringLiteral("clerk/900.0")));
        QCOMPARE(
            value(QStringLiteral("select Sfcl||'/'||cxdqrq||'/'||Jsr||'/'||bxje from cl_bxdqb")),
            QVariant(QStringLiteral("否/2025-03-01 00:00:00/clerk/900.0")));
    }

    void deleteTakesOnlyItsOwnRowsAndCounts() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormbxcx list;
        list.show();
        // Premiums 10 and 20.5 give a footer total of 30.50, shown with two decimals.
        addThroughDialog(list, policy(QStringLiteral("京A1"), QStringLiteral("2024-03-01"), "10"));
        addThroughDialog(list,
                         policy(QStringLiteral("京A2"), QStringLiteral("2024-03-02"), "20.5"));
        const qint64 first = value(QStringLiteral("select min(iid) from cl_bxjlb")).toLongLong();
        // A ledger row of another category under 京A1's iid, which the delete must leave in place.
        Fixture::exec(
            QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?, '年检费用', 9)"),
            {first});
        list.spSkinButton1->click();
        QCOMPARE(list.grid()->footerText(5), QStringLiteral("30.50"));
        list.grid()->setCurrentRow(0);
        list.spSkinButton5->click();
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除京A1记录吗？"));
        QCOMPARE(plates(list.query()), QStringList{"京A2"});
        QCOMPARE(list.countText(), QStringLiteral("1"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxdqb")), 1);
        // The delete removes only 京A1's own premium ledger row, so its other row and 京A2's premium
        // row remain.
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("riid=?"), {first}), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='投保费用'")), 1);
    }

    // Policy numbers read whole in the list, however long the insurer makes them.
    void policyNumbersReadWhole() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormbxcx list;
        list.show();
        // A 22-character number must be stored whole and fit column 1 of the grid.
        const QString number = QStringLiteral("PDAA202511000123456789");
        QStringList texts = policy(QStringLiteral("京A1"));
        texts[1] = number;
        addThroughDialog(list, texts);
        QCOMPARE(list.query()->asString(QStringLiteral("bsdh")), number);
        QVERIFY(showsWhole(list.grid(), 1, number));
    }
};

QTEST_MAIN(InsuranceTest)
#include "tst_insurance.moc"
