/*
 * Qt Test cases for the debt statistics screen TFormqktj, opened either from a button on the main
 * window or through openScreen. Each case fixes the clock at 2024-03-05 09:30, seeds debts into
 * x_khqkmxb and repayments into x_hkb through addRows, then checks the screen's dataset, its count
 * and total panels, and the rows left in x_khqkb. f.msgs collects every message box, so most cases
 * require it to stay empty.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "operations/qktj.h"
#include "support/fixture.h"
#include "support/records.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// With this as today, the default period starts 180 days earlier, at 2023-09-07.
const QDate kToday(2024, 3, 5);

// "debt|customer|phone|amount|day" or "paid|customer|phone|amount|day".
void addRows(const QStringList& rows) {
    for (const QString& r : rows) {
        const QStringList p = r.split('|');
        const QString sql =
            p[0] == QLatin1String("debt")
                ? QStringLiteral(
                      "insert into x_khqkmxb(khmc,lxdh,qkje,whkje,djrq) values(?,?,?,?,?)")
                : QStringLiteral("insert into x_hkb(khmc,lxdh,hkje,djrq) values(?,?,?,?)");
        // Values follow the chosen insert's columns, and a debt binds its amount twice, for qkje
        // and whkje. So "debt|甲|138|1000|d" binds 甲, 138, 1000.0, 1000.0, d, and any kind other
        // than "debt" goes to x_hkb.
        QVariantList values{p[1], p[2], p[3].toDouble()};
        if (p[0] == QLatin1String("debt")) values << p[3].toDouble();
        values << p[4];
        Fixture::exec(sql, values);
    }
}

// Lists each record as customer|phone|yqkje in record order, so the expected lists also fix the
// order; a value of 1200.0 prints as "1200".
QStringList shown(TFormqktj* s) {
    QStringList out;
    DataSet* q = s->query();
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("khmc")).toString() + '|' +
                   q->valueAt(r, QStringLiteral("lxdh")).toString() + '|' +
                   q->valueAt(r, QStringLiteral("yqkje")).toString();
    return out;
}

QString panel(QWidget* s, int n) {
    return child<QLabel>(s, QStringLiteral("sb1_panel%1").arg(n))->text();
}

}  // namespace

class DebtStatsTest : public QObject {
    Q_OBJECT
  private slots:

    void reachedByTheHiddenButton() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        // The debt at 10:00 is after the 09:30 clock but is still listed; the one on 2023-09-06
        // lies one day before the period.
        addRows({"debt|甲|138|1000|2024-03-05 10:00:00", "debt|乙|139|200|2023-09-06 00:00:00"});
        TFormmain main;
        main.show();
        child<QPushButton>(&main, QStringLiteral("BitBtn2"))->click();
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        auto* s = qobject_cast<TFormqktj*>(main.mdiArea()->subWindowList().first()->widget());
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("欠款统计"));
        QCOMPARE(s->edit(2)->text(), QStringLiteral("2023-09-07"));
        QCOMPARE(s->edit(3)->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(shown(s), QStringList{"甲|138|1000"});
        QCOMPARE(panel(s, 0), QStringLiteral("总记录数："));
        QCOMPARE(panel(s, 2), QStringLiteral("总欠金额："));
        QCOMPARE(s->pg1->value(), 0);
        // Typed dates only.
        s->edit(2)->setFocus();
        QVERIFY(!child<QPushButton>(s, QStringLiteral("BitBtn1"))->isVisible());
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Per customer and phone, the amount is debts minus repayments, both inside the period. A
    // customer with no debt inside it, such as 丙, is left out, while one repaid to zero, such as
    // 乙, stays listed.
    void owed_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("total");
        QTest::newRow("two debts less a repayment")
            << QStringList{"debt|甲|138|1000|2024-01-01 00:00:00",
                           "debt|甲|138|500|2024-02-01 00:00:00",
                           "paid|甲|138|300|2024-02-02 00:00:00"}
            << "" << QStringList{"甲|138|1200"} << "1"
            << "1200";
        QTest::newRow("debt before the period, repaid inside")
            << QStringList{"debt|甲|138|1000|2023-09-06 00:00:00",
                           "paid|甲|138|300|2024-02-02 00:00:00"}
            << "" << QStringList{} << "0"
            << "0";
        QTest::newRow("repayment before the period not subtracted")
            << QStringList{"debt|甲|138|1000|2024-01-01 00:00:00",
                           "paid|甲|138|300|2023-09-06 23:00:00"}
            << "" << QStringList{"甲|138|1000"} << "1"
            << "1000";
        // Both rows fall after the clock's time on the last day and still count: 1000 - 0.1 =
        // 999.9.
        QTest::newRow("last day counts whole")
            << QStringList{"debt|甲|138|1000|2024-03-05 18:00:00",
                           "paid|甲|138|0.1|2024-03-05 19:00:00"}
            << "" << QStringList{"甲|138|999.9"} << "1"
            << "999.9";
        QTest::newRow("paid off listed, ordered by customer")
            << QStringList{"debt|乙|139|100|2024-01-01 00:00:00",
                           "debt|甲|138|100.2|2024-01-01 00:00:00",
                           "paid|乙|139|100|2024-01-02 00:00:00",
                           "paid|丙|137|50|2024-01-02 00:00:00"}
            << "" << QStringList{"甲|138|100.2", "乙|139|0"} << "2"  // pinyin: jia, yi
            << "100.2";
        QTest::newRow("customer prefix") << QStringList{"debt|甲一|138|100|2024-01-01 00:00:00",
                                                        "debt|乙|139|100|2024-01-01 00:00:00"}
                                         << "甲" << QStringList{"甲一|138|100"} << "1"
                                         << "100";
        // Customer and phone together form the key: 200 - 50 = 150 for 139, and the total is 100 +
        // 150 = 250.
        QTest::newRow("one customer, two phones")
            << QStringList{"debt|甲|138|100|2024-01-01 00:00:00",
                           "debt|甲|139|200|2024-01-01 00:00:00",
                           "paid|甲|139|50|2024-01-02 00:00:00"}
            << "" << QStringList{"甲|138|100", "甲|139|150"} << "2"
            << "250";
    }
    void owed() {
        QFETCH(QStringList, rows);
        QFETCH(QString, customer);
        QFETCH(QStringList, listed);
        QFETCH(QString, count);
        QFETCH(QString, total);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        // The result of an earlier query never survives a new one.
        Fixture::exec(QStringLiteral("insert into x_khqkb(khmc,lxdh,yqkje) values('旧','1',5)"));
        addRows(rows);
        auto s = openScreen<TFormqktj>("TFormqktj");
        s->edit(1)->setText(customer);
        // spSkinButton1 reruns the query with the typed customer and the default dates.
        child<QPushButton>(s.get(), QStringLiteral("spSkinButton1"))->click();
        QCOMPARE(shown(s.get()), listed);
        QCOMPARE(panel(s.get(), 1), count);
        QCOMPARE(panel(s.get(), 3), total);
        // x_khqkb holds exactly the listed rows, so the seeded 旧 row is gone.
        QCOMPARE(Fixture::count(QStringLiteral("x_khqkb")), listed.size());
        QVERIFY(f.msgs.events.isEmpty());
    }

    void wrongDateKeepsTheResult() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addRows({"debt|甲|138|1000|2024-01-01 00:00:00"});
        auto s = openScreen<TFormqktj>("TFormqktj");
        s->edit(3)->setText(QStringLiteral("2024-02-30"));
        child<QPushButton>(s.get(), QStringLiteral("spSkinButton1"))->click();
        QCOMPARE(f.msgs.texts(), QStringList{"'2024-02-30' is not a valid date and time"});
        // The invalid end date is reported, and x_khqkb keeps the single row from the query run on
        // opening.
        QCOMPARE(Fixture::count(QStringLiteral("x_khqkb")), 1);
    }

    void exports() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        int exported = 0;
        ListScreen::exportHook = [&](DBGridEh*, bool excel) {
            QVERIFY(excel);
            ++exported;
        };
        auto s = openScreen<TFormqktj>("TFormqktj");
        child<QPushButton>(s.get(), QStringLiteral("spSkinButton6"))->click();
        // The rows are seeded after opening, so the result is empty and no export happens.
        QCOMPARE(exported, 0);
        addRows({"debt|甲|138|1000|2024-01-01 00:00:00"});
        child<QPushButton>(s.get(), QStringLiteral("spSkinButton1"))->click();
        child<QPushButton>(s.get(), QStringLiteral("spSkinButton6"))->click();
        // Cleared before the check because a failing QCOMPARE returns at once and would leave the
        // hook holding a reference to this frame's counter.
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported, 1);
    }
};

QTEST_MAIN(DebtStatsTest)
#include "tst_debtstats.moc"
