/*
 * Drives the fuel-card allocation screens through Qt Test and checks what they store. Each test
 * slot creates its own Fixture, seeds cards and allocation rows in cl_ykxxb and cl_zktofkb, opens
 * a screen or the TFormxzztoc dialog, types into numbered fields and clicks buttons. It then
 * compares the messages the fixture collected and the rows left in the tables. Slots ending in
 * _data supply the rows QTest runs the same-named slot with. Modal dialogs are answered by
 * callbacks registered with onModal before the click that opens them, and Env::setNow pins the
 * clock so the default dates the screens fill in are predictable.
 */
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/fkcx.h"
#include "fuel/xzztoc.h"
#include "fuel/zkcx.h"
#include "fuel/ztocgl.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Clock date for the tests that call Env::setNow. The dialog's date field and the lists' end date
// are expected to show it, and the lists' start date a month earlier (2024-02-04).
const QDate kToday(2024, 3, 5);

// Inserts one allocation row directly, without the dialog. The same amount goes into czjez and
// czjef, the other four money columns are 0, and the operator is admin. day is stored exactly as
// passed, so callers give full timestamp text.
void addAllocation(const QString& main, const QString& mainUnit, const QString& sub,
                   const QString& subUnit, double amount, const QString& day) {
    // The bound values follow the placeholders in order: main number, main unit, amount, sub
    // number, sub unit, amount, day.
    Fixture::exec(
        QStringLiteral("insert into cl_zktofkb(zkbh,zkdw,czqjez,czjez,czhjez,fkbh,fkdw,"
                       "czqjef,czjef,czhjef,drq,jsr) values(?,?,0,?,0,?,?,0,?,0,?,'admin')"),
        {main, mainUnit, amount, sub, subUnit, amount, day});
}

double balance(const QString& number) {
    return Fixture::scalar(QStringLiteral("select dqye from cl_ykxxb where ykbh=?"), {number})
        .toDouble();
}

// Balances compared exactly: a rounded balance is the double of its two-decimal text.
bool stored(const QString& number, double value) {
    // The double is bound as a parameter, so the database does the comparison. A card with any
    // other balance, or no card at all, counts 0 and gives false.
    return Fixture::count(QStringLiteral("cl_ykxxb"), QStringLiteral("ykbh=? and dqye=?"),
                          {number, value}) == 1;
}

// Collects one field of every record as text, in record order. A dataset that is not open gives an
// empty list, which matches an expected empty result.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

}  // namespace

// Each private slot is one test; a slot with a _data twin runs once per row of that table.
class AllocationsTest : public QObject {
    Q_OBJECT
  private slots:

    // Main card M1 and sub-card F1 are searched (both show 500 and 20); what is typed or
    // stored afterwards decides.
    void allocate_data() {
        QTest::addColumn<QString>("mainNo");  // typed after the search; empty: as searched
        QTest::addColumn<QString>("subNo");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("day");
        QTest::addColumn<double>("mainNow");  // M1's balance stored at save
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");  // czqjez|czjez|czhjez|czqjef|czjef|czhjef
        QTest::addColumn<double>("mainAfter");
        QTest::addColumn<double>("subAfter");
        // Main 500 minus 200 leaves 300, and sub 20 plus 200 gives 220. The row's six values are
        // main before, amount and main after, then sub before, amount and sub after.
        QTest::newRow("allocated") << ""
                                   << ""
                                   << "200"
                                   << "2024-03-04" << 500.0 << "分配成功！"
                                   << "500.0|200.0|300.0|20.0|200.0|220.0" << 300.0 << 220.0;
        QTest::newRow("the whole balance") << ""
                                           << ""
                                           << "500"
                                           << "2024-03-04" << 500.0 << "分配成功！"
                                           << "500.0|500.0|0.0|20.0|500.0|520.0" << 0.0 << 520.0;
        // 500.01 exceeds the 500 stored, so the save is refused and neither balance moves.
        QTest::newRow("a cent too much")
            << ""
            << ""
            << "500.01"
            << "2024-03-04" << 500.0 << "主卡金额不足，不能分配金额到副卡！"
            << "" << 500.0 << 20.0;
        // The dialog still shows 500 from the search, but the stored balance is set to 150 just
        // before the save. 200 is refused, so the check must read the stored balance.
        QTest::newRow("balance stored now, not the one shown")
            << ""
            << ""
            << "200"
            << "2024-03-04" << 150.0 << "主卡金额不足，不能分配金额到副卡！"
            << "" << 150.0 << 20.0;
        // In doubles 0.3 − 0.1 is 0.19999999999999998, not 0.2. The exact match in stored only
        // passes if both new balances are rounded to two decimals before saving.
        QTest::newRow("rounded balances") << ""
                                          << ""
                                          << "0.1"
                                          << "2024-03-04" << 0.3 << "分配成功！"
                                          << "0.3|0.1|0.2|20.0|0.1|20.1" << 0.2 << 20.1;
        // S1 replaces the searched M1 in field 1 without a new search; the card type is judged
        // from the card typed at save.
        QTest::newRow("single card typed as main") << "S1"
                                                   << ""
                                                   << "10"
                                                   << "2024-03-04" << 500.0 << "主卡的类型不对！"
                                                   << "" << 500.0 << 20.0;
        QTest::newRow("main card typed as sub") << ""
                                                << "M1"
                                                << "10"
                                                << "2024-03-04" << 500.0 << "副卡的类型不对！"
                                                << "" << 500.0 << 20.0;
        // F9 has no card row, so the save reports the not-found message and stores nothing.
        QTest::newRow("unknown sub-card typed")
            << ""
            << "F9"
            << "10"
            << "2024-03-04" << 500.0 << "没有查询到您需要的记录!"
            << "" << 500.0 << 20.0;
        QTest::newRow("no amount") << ""
                                   << ""
                                   << ""
                                   << "2024-03-04" << 500.0 << "本次分配金额不能为空！"
                                   << "" << 500.0 << 20.0;
        QTest::newRow("no date") << ""
                                 << ""
                                 << "10"
                                 << "" << 500.0 << "日期不能为空！"
                                 << "" << 500.0 << 20.0;
        // Text that does not convert is refused with the conversion error as the only message,
        // before any range check.
        QTest::newRow("amount not a number")
            << ""
            << ""
            << "5x"
            << "2024-03-04" << 500.0 << "'5x' is not a valid floating point value"
            << "" << 500.0 << 20.0;
        QTest::newRow("negative") << ""
                                  << ""
                                  << "-500"
                                  << "2024-03-04" << 500.0 << "本次分配金额不能为负数！"
                                  << "" << 500.0 << 20.0;
        QTest::newRow("zero") << ""
                              << ""
                              << "0"
                              << "2024-03-04" << 500.0 << "本次分配金额不能为零！"
                              << "" << 500.0 << 20.0;
        // The amount is taken to two decimals before the zero check. 0.004 becomes 0.00, and 0.005
        // also becomes 0.00 because the half-cent tie goes to the even cent.
        QTest::newRow("under half a cent") << ""
                                           << ""
                                           << "0.004"
                                           << "2024-03-04" << 500.0 << "本次分配金额不能为零！"
                                           << "" << 500.0 << 20.0;
        QTest::newRow("half a cent, to even") << ""
                                              << ""
                                              << "0.005"
                                              << "2024-03-04" << 500.0 << "本次分配金额不能为零！"
                                              << "" << 500.0 << 20.0;
        // 12.345 ties and goes to the even 12.34. Main becomes 500 − 12.34 = 487.66 and sub 20 +
        // 12.34 = 32.34, while %.1f prints 12.3, 487.7 and 32.3.
        QTest::newRow("tie on the typed decimal")
            << ""
            << ""
            << "12.345"
            << "2024-03-04" << 500.0 << "分配成功！"
            << "500.0|12.3|487.7|20.0|12.3|32.3" << 487.66 << 32.34;
        // 1e308 also exceeds the 500 balance, yet the limit message appears. So the limit check on
        // the amount runs before the balance check.
        QTest::newRow("huge") << ""
                              << ""
                              << "1e308"
                              << "2024-03-04" << 500.0 << "本次分配金额不能大于9999999999.99！"
                              << "" << 500.0 << 20.0;
        QTest::newRow("1e21") << ""
                              << ""
                              << "1e21"
                              << "2024-03-04" << 500.0 << "本次分配金额不能大于9999999999.99！"
                              << "" << 500.0 << 20.0;
        // A bare sign or a bare point is a conversion error, not zero.
        QTest::newRow("lone sign")
            << ""
            << ""
            << "-"
            << "2024-03-04" << 500.0 << "'-' is not a valid floating point value"
            << "" << 500.0 << 20.0;
        QTest::newRow("lone point")
            << ""
            << ""
            << "."
            << "2024-03-04" << 500.0 << "'.' is not a valid floating point value"
            << "" << 500.0 << 20.0;
        // The main balance is raised so it covers the amount, but 20 + 9999999999.99 would pass
        // the limit on the sub-card. Nothing is saved and main keeps its raised balance.
        QTest::newRow("the sub-card would reach the limit")
            << ""
            << ""
            << "9999999999.99"
            << "2024-03-04" << 9999999999.99 << "副卡分配后余额不能大于9999999999.99！"
            << "" << 9999999999.99 << 20.0;
        // Month 13 does not parse, so the date is refused with the conversion message.
        QTest::newRow("date not a date")
            << ""
            << ""
            << "10"
            << "2024-13-40" << 500.0 << "'2024-13-40' is not a valid date and time"
            << "" << 500.0 << 20.0;
    }
    void allocate() {
        QFETCH(QString, mainNo);
        QFETCH(QString, subNo);
        QFETCH(QString, amount);
        QFETCH(QString, day);
        QFETCH(double, mainNow);
        QFETCH(QString, message);
        QFETCH(QString, row);
        QFETCH(double, mainAfter);
        QFETCH(double, subAfter);
        // A fresh Fixture per row, so each case starts from an empty database and an empty message
        // list.
        Fixture f;
        // Pins the clock at 2024-03-05 09:30, which the dialog shows in field 10 as its default
        // date.
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "M1", .unit = "一队", .type = "主卡", .balance = 500});
        addFuelCard({.number = "F1", .unit = "二队", .type = "副卡", .balance = 20});
        addFuelCard({.number = "S1", .unit = "中石化", .type = "单卡", .balance = 100});
        auto s = openScreen<TFormztocgl>("TFormztocgl");
        QCOMPARE(s->windowTitle(), QStringLiteral("主卡分配金额到副卡管理"));
        // Registered before spSkinButton3 opens the dialog; the whole dialog session runs inside
        // this callback while the dialog is modal.
        onModal<TFormxzztoc>([&](TFormxzztoc* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("主卡分配金额到副卡"));
            QCOMPARE(d->text(10), QStringLiteral("2024-03-05"));
            // Typing the prefix M and clicking BitBtn2 finds the only main card. Fields 1 to 4
            // take its number, unit, type and balance, and focus moves to field 5.
            d->setText(1, QStringLiteral("M"));
            d->BitBtn2->click();
            QCOMPARE(d->text(1) + d->text(2) + d->text(3) + d->text(4),
                     QStringLiteral("M1一队主卡500"));
            QVERIFY(d->field(5)->hasFocus());
            d->setText(5, QStringLiteral("F"));
            d->BitBtn3->click();
            QCOMPARE(d->text(5) + d->text(6) + d->text(7) + d->text(8),
                     QStringLiteral("F1二队副卡20"));
            QVERIFY(d->field(9)->hasFocus());
            // Changes M1's stored balance after the search, so a save that used the balance shown
            // in field 4 would be caught.
            Fixture::exec(QStringLiteral("update cl_ykxxb set dqye=? where ykbh='M1'"), {mainNow});
            // An empty column keeps the searched card. A value is typed over the number without
            // searching again, leaving the other fields of the search in place.
            if (!mainNo.isEmpty()) d->setText(1, mainNo);
            if (!subNo.isEmpty()) d->setText(5, subNo);
            d->setText(9, amount);
            d->setText(10, day);
            d->setText(11, QStringLiteral("备注"));
            // spSkinButton2 saves. Every outcome, success or refusal, leaves the dialog open.
            button(d, "spSkinButton2")->click();
            QVERIFY(d->isVisible());  // the dialog stays for the next allocation
            // After a success the dialog clears the two card numbers and the amount, keeps the
            // sub-card type and the remark, resets the date to today and puts focus back on field
            // 1.
            if (!row.isEmpty()) {
                QCOMPARE(d->text(1) + d->text(5) + d->text(9), QString());
                QCOMPARE(d->text(7) + d->text(11), QStringLiteral("副卡备注"));
                QCOMPARE(d->text(10), QStringLiteral("2024-03-05"));
                QVERIFY(d->field(1)->hasFocus());
            }
        });
        // This click opens the dialog and returns only after the callback above has run.
        button(s.get(), "spSkinButton3")->click();
        Modal::clear();
        // Exactly one message per case: the success text or the single refusal.
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QVERIFY(stored(QStringLiteral("M1"), mainAfter));
        QVERIFY(stored(QStringLiteral("F1"), subAfter));
        // S1 is never allocated, so its balance must stay 100 in every case.
        QVERIFY(stored(QStringLiteral("S1"), 100.0));
        QCOMPARE(Fixture::count(QStringLiteral("cl_zktofkb")), row.isEmpty() ? 0 : 1);
        if (row.isEmpty()) return;
        // printf with %.1f formats all six money columns into one string compared with the row
        // column.
        QCOMPARE(Fixture::scalar(QStringLiteral("select printf('%.1f|%.1f|%.1f|%.1f|%.1f|%.1f',"
                                                "czqjez,czjez,czhjez,czqjef,czjef,czhjef) "
                                                "from cl_zktofkb"))
                     .toString(),
                 row);
        // drq keeps the typed day with a midnight time, jsr is the logged-in user, and fkfs and
        // yklx stay null, shown as '-'.
        QCOMPARE(Fixture::scalar(QStringLiteral("select zkbh||zkdw||'|'||fkbh||fkdw||'|'||bz||'|'||"
                                                "drq||'|'||jsr||'|'||ifnull(fkfs,'-')||"
                                                "ifnull(yklx,'-') from cl_zktofkb"))
                     .toString(),
                 QStringLiteral("M1一队|F1二队|备注|2024-03-04 00:00:00|admin|--"));
        // The management list reloads after the dialog closes and shows only the newly saved row.
        QCOMPARE(column(s->query(), QStringLiteral("zkbh")), QStringList{"M1"});
    }

    // The searches offer only cards of their own type; several go to the card pick.
    void searchCard_data() {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("message");
        // M matches M1 and M2, so the pick dialog opens and choosing its second row fills M2.
        QTest::newRow("main: two cards, pick the second") << false << "M"
                                                          << "M2"
                                                          << "";
        // A sub-card's number is not searched by the main search. The typed text stays and the
        // not-found message is shown.
        QTest::newRow("main: a sub-card is not found") << false << "F"
                                                       << "F"
                                                       << "没有查询到您需要的记录!";
        // A single match fills the fields directly, with no pick dialog.
        QTest::newRow("sub: one card") << true << "F"
                                       << "F1"
                                       << "";
        QTest::newRow("sub: a main card is not found") << true << "M1"
                                                       << "M1"
                                                       << "没有查询到您需要的记录!";
    }
    void searchCard() {
        QFETCH(bool, sub);
        QFETCH(QString, typed);
        QFETCH(QString, filled);
        QFETCH(QString, message);
        Fixture f;
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = 1});
        addFuelCard({.number = "M2", .unit = "中石化", .type = "主卡", .balance = 2});
        addFuelCard({.number = "F1", .unit = "中石化", .type = "副卡", .balance = 3});
        // Shown without a modal loop, so the search buttons can be clicked straight away.
        TFormxzztoc d(nullptr);
        d.show();
        bool picked = false;
        // Runs only when a search finds several cards. The buffer must hold just the two main
        // cards, and grid row 1 is the second one, M2.
        onModal<TFormdcykxx>([&](TFormdcykxx* p) {
            picked = true;
            QCOMPARE(column(p->buffer(), QStringLiteral("ykbh")), (QStringList{"M1", "M2"}));
            p->grid()->setCurrentRow(1);
            p->BitBtn1->click();
        });
        // Field 1 starts the main card's group and field 5 the sub-card's; first + 2 is the type
        // field of the same group.
        const int first = sub ? 5 : 1;
        d.setText(first, typed);
        (sub ? d.BitBtn3 : d.BitBtn2)->click();
        Modal::clear();
        // Only the two-card main search opens the pick dialog.
        QCOMPARE(picked, filled == QLatin1String("M2"));
        QCOMPARE(f.msgs.last(), message);
        QCOMPARE(d.text(first), filled);
        // The type field is filled on a match and left empty when the search finds nothing.
        QCOMPARE(d.text(first + 2).isEmpty(), !message.isEmpty());
        // The search must leave the shared qty dataset closed.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // The delete gives the money back from the balances stored now. A card deleted since is
    // skipped and the row still goes; a sub-card whose money was spent is asked about first.
    void deleteAllocation_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<double>("mainStart");  // negative: the card is gone
        QTest::addColumn<double>("subStart");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<double>("mainAfter");
        QTest::addColumn<double>("subAfter");
        QTest::addColumn<int>("rowsLeft");
        // Both prompts are confirmations; the fixture answers them in order from the answers
        // column.
        const QString ask = QStringLiteral("您确定要删除你选择的这条记录吗？");
        const QString overdraw = QStringLiteral("删除后油卡余额将为负数（-80.00），是否继续删除？");
        // The allocation moved 200, so deleting it gives 250 + 200 = 450 back to main and leaves
        // 300 − 200 = 100 on the sub-card.
        QTest::newRow("admin") << "admin" << QVariantList{true} << 250.0 << 300.0
                               << QStringList{ask} << 450.0 << 100.0 << 0;
        // ADMIN in capitals passes the administrator check, so the user comparison ignores case.
        QTest::newRow("admin in capitals") << "ADMIN" << QVariantList{true} << 250.0 << 300.0
                                           << QStringList{ask} << 450.0 << 100.0 << 0;
        QTest::newRow("answered no") << "admin" << QVariantList{false} << 250.0 << 300.0
                                     << QStringList{ask} << 250.0 << 300.0 << 1;
        // A non-admin user gets the refusal before any confirmation, and nothing changes.
        QTest::newRow("not the administrator")
            << "zhang" << QVariantList{true} << 250.0 << 300.0
            << QStringList{QStringLiteral("您不是admin操作员，没有此功能！")} << 250.0 << 300.0
            << 1;
        // 120 − 200 = −80, the figure in the second prompt. Answering yes stores the negative
        // balance and deletes the row.
        QTest::newRow("spent money: yes") << "admin" << QVariantList{true, true} << 250.0 << 120.0
                                          << QStringList{ask, overdraw} << 450.0 << -80.0 << 0;
        QTest::newRow("spent money: no") << "admin" << QVariantList{true, false} << 250.0 << 120.0
                                         << QStringList{ask, overdraw} << 250.0 << 120.0 << 1;
        // The missing sub-card is skipped, main still gets its 200 back and the row goes. F1 reads
        // 0.0 because it has no row.
        QTest::newRow("sub-card gone") << "admin" << QVariantList{true} << 250.0 << -1.0
                                       << QStringList{ask} << 450.0 << 0.0 << 0;
        QTest::newRow("main card gone") << "admin" << QVariantList{true} << -1.0 << 300.0
                                        << QStringList{ask} << 0.0 << 100.0 << 0;
    }
    void deleteAllocation() {
        QFETCH(QString, user);
        QFETCH(QVariantList, answers);
        QFETCH(double, mainStart);
        QFETCH(double, subStart);
        QFETCH(QStringList, messages);
        QFETCH(double, mainAfter);
        QFETCH(double, subAfter);
        QFETCH(int, rowsLeft);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        if (mainStart >= 0)
            addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = mainStart});
        if (subStart >= 0)
            addFuelCard({.number = "F1", .unit = "中石化", .type = "副卡", .balance = subStart});
        // The units a and b differ from the cards' unit; the delete works from card numbers and
        // the amount.
        addAllocation(QStringLiteral("M1"), QStringLiteral("a"), QStringLiteral("F1"),
                      QStringLiteral("b"), 200, QStringLiteral("2024-03-01 00:00:00"));
        // Sets the current user directly, since the administrator check reads this code.
        CurrentUserCode = user;
        auto s = openScreen<TFormztocgl>("TFormztocgl");
        s->grid()->setCurrentRow(0);
        // Each confirmation consumes the next answer. An unused second answer in the yes and no
        // rows means the sub-card had money left.
        f.msgs.answers.assign(answers.begin(), answers.end());
        // spSkinButton4 deletes the grid's current row, which was selected just before.
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.texts(), messages);
        QCOMPARE(balance(QStringLiteral("M1")), mainAfter);
        QCOMPARE(balance(QStringLiteral("F1")), subAfter);
        QCOMPARE(Fixture::count(QStringLiteral("cl_zktofkb")), rowsLeft);
        // The list reloads after the delete, so its row count follows the table.
        QCOMPARE(column(s->query(), QStringLiteral("iid")).size(), rowsLeft);
    }

    // The row names the units of the cards as stored at the save, not of the last search.
    void unitsFromTheCardsAtSave() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "M1", .unit = "一队", .type = "主卡", .balance = 500});
        addFuelCard({.number = "N2", .unit = "三队", .type = "主卡", .balance = 500});
        addFuelCard({.number = "F1", .unit = "二队", .type = "副卡", .balance = 20});
        addFuelCard({.number = "G2", .unit = "四队", .type = "副卡", .balance = 20});
        TFormxzztoc d(nullptr);
        d.show();
        d.setText(1, QStringLiteral("M1"));
        d.BitBtn2->click();
        d.setText(5, QStringLiteral("F1"));
        d.BitBtn3->click();
        // The searches fill each card's unit: 一队 for M1 and 二队 for F1.
        QCOMPARE(d.text(2) + d.text(6), QStringLiteral("一队二队"));
        // N2 and G2 are typed over the searched numbers without a search, so fields 2 and 6 still
        // show the old units.
        d.setText(1, QStringLiteral("N2"));
        d.setText(5, QStringLiteral("G2"));
        d.setText(9, QStringLiteral("10"));
        d.setText(10, QStringLiteral("2024-03-04"));
        button(&d, "spSkinButton2")->click();
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("分配成功！")});
        // The saved units are those stored for N2 and G2, not the ones still shown in the dialog.
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select zkbh||zkdw||'|'||fkbh||fkdw from cl_zktofkb"))
                .toString(),
            QStringLiteral("N2三队|G2四队"));
        // 500 − 10 = 490 and 20 + 10 = 30, exact at two decimals.
        QVERIFY(stored(QStringLiteral("N2"), 490.0));
        QVERIFY(stored(QStringLiteral("G2"), 30.0));
    }

    // The dialog groups each card's fields; Enter goes through the fields that can be typed
    // in, in the order of the form.
    void dialogGroupsAndEnter() {
        Fixture f;
        TFormxzztoc d(nullptr);
        d.show();
        d.activateWindow();
        // Waits until the window is active so focus, and the Return key clicks sent to the focus
        // widget, reach the dialog.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        const std::pair<const char*, const char*> groups[] = {{"GroupBox1", "主卡信息"},
                                                              {"GroupBox2", "副卡信息"}};
        for (int g = 0; g < 2; ++g) {
            auto* box = child<QGroupBox>(&d, QLatin1String(groups[g].first));
            QCOMPARE(box->title(), QString::fromUtf8(groups[g].second));
            // Fields 1 to 4 sit in GroupBox1 and fields 5 to 8 in GroupBox2, as g * 4 + n runs
            // from 1 to 8.
            for (int n = 1; n <= 4; ++n) QVERIFY(box->isAncestorOf(d.field(g * 4 + n)));
            // The amount field 9 belongs to neither group.
            QVERIFY(!box->isAncestorOf(d.field(9)));
        }
        d.field(1)->setFocus();
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Four Return presses give five names, counting the starting field.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visited << QApplication::focusWidget()->objectName();
        }
        // Return skips the fields filled by the searches (2 to 4 and 6 to 8) and goes on through
        // amount, date and remark.
        QCOMPARE(visited, (QStringList{"Edit1", "Edit5", "Edit9", "Edit10", "Edit11"}));
    }

    // The management list finds either side, each query list only its own; all within the
    // dates, the last day whole. The query lists keep the total of their side.
    void lists_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("found");  // iids in list order
        QTest::addColumn<QString>("sum");
        // The expected iids treat the four allocations as 1 to 4 in insert order. With the default
        // filters, 2024-02-04 to 2024-03-05, iid 1 (January) is left out and iid 4 at 16:00 on the
        // last day is kept.
        QTest::newRow("management: opening window") << "TFormztocgl"
                                                    << ""
                                                    << "-"
                                                    << "-" << QStringList{"2", "3", "4"} << "";
        // Empty dates drop the date filter, and MA matches the main numbers MA1 and MA2.
        QTest::newRow("management: main number") << "TFormztocgl"
                                                 << "MA"
                                                 << ""
                                                 << "" << QStringList{"1", "2", "4"} << "";
        QTest::newRow("management: sub unit") << "TFormztocgl"
                                              << "北区"
                                              << ""
                                              << "" << QStringList{"3"} << "";
        // Ordered by main number: MA1 (1, 2), then MA2 (4), then MB1 (3). The total is 10 + 20 +
        // 30 + 40 = 100.
        QTest::newRow("main cards: by number, ordered")
            << "TFormzkcx"
            << ""
            << ""
            << "" << QStringList{"1", "2", "4", "3"} << "100";
        // The main-card list does not search sub-card units, so nothing is found and the total
        // shows 0.
        QTest::newRow("main cards: a sub unit finds nothing") << "TFormzkcx"
                                                              << "北区"
                                                              << ""
                                                              << "" << QStringList{} << "0";
        // 03-01 to 03-04 keeps iids 2 and 3; iid 4 on 03-05 is outside. The total is 20 + 30 = 50.
        QTest::newRow("main cards: dates") << "TFormzkcx"
                                           << ""
                                           << "2024-03-01"
                                           << "2024-03-04" << QStringList{"2", "3"} << "50";
        QTest::newRow("sub-cards: by unit") << "TFormfkcx"
                                            << "北区"
                                            << ""
                                            << "" << QStringList{"3"} << "30";
        // Ordered by sub number: FA1 (3), FB1 (1), FB2 (2), FB3 (4).
        QTest::newRow("sub-cards: ordered by number")
            << "TFormfkcx"
            << ""
            << ""
            << "" << QStringList{"3", "1", "2", "4"} << "100";
    }
    void lists() {
        QFETCH(QString, screen);
        QFETCH(QString, card);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, found);
        QFETCH(QString, sum);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addAllocation("MA1", "东区", "FB1", "南区", 10, "2024-01-01 00:00:00");
        addAllocation("MA1", "东区", "FB2", "南区", 20, "2024-03-01 00:00:00");
        addAllocation("MB1", "东区", "FA1", "北区", 30, "2024-03-04 00:00:00");
        addAllocation("MA2", "东区", "FB3", "南区", 40, "2024-03-05 16:00:00");
        // All three screens are opened as the same ListScreen type and are reached through
        // numbered edits.
        const auto s = openScreen<ListScreen>(screen);
        ListScreen* list = s.get();
        QCOMPARE(list->edit(2)->text(), QStringLiteral("2024-02-04"));
        QCOMPARE(list->edit(3)->text(), QStringLiteral("2024-03-05"));
        // A "-" in the from column leaves the opening filters and skips the search button.
        if (from != QLatin1String("-")) {
            list->edit(1)->setText(card);
            list->edit(2)->setText(from);
            list->edit(3)->setText(to);
            button(s.get(), "spSkinButton1")->click();
        }
        QCOMPARE(column(list->query(), QStringLiteral("iid")), found);
        // All three lists run their query under the same name, qztoccx.
        QCOMPARE(list->query()->name(), QStringLiteral("qztoccx"));
        auto* status = child<QWidget>(s.get(), QStringLiteral("sb1"));
        // The status bar stays hidden, yet its total label is still kept up to date.
        QVERIFY(!status->isVisibleTo(s.get()));
        if (!sum.isEmpty())
            QCOMPARE(child<QLabel>(s.get(), QStringLiteral("sb1_panel1"))->text(), sum);
        // None of the searches may raise a message, including those that find nothing.
        QVERIFY(f.msgs.texts().isEmpty());
    }

    void queryListButtons() {
        Fixture f;
        // Both query lists replace spSkinButton3's caption with the print text and have no
        // spSkinButton4 or spSkinButton5.
        for (const char* name : {"TFormzkcx", "TFormfkcx"}) {
            const auto s = createScreen(QLatin1String(name));
            QCOMPARE(button(s.get(), "spSkinButton3")->text(), QStringLiteral("打印列表"));
            QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("spSkinButton4")));
            QVERIFY(!s->findChild<QPushButton*>(QStringLiteral("spSkinButton5")));
        }
        // The total panel's caption sits in panel 0 of the status bar, and the value in panel 1.
        QCOMPARE(
            child<QLabel>(createScreen("TFormzkcx").get(), QStringLiteral("sb1_panel0"))->text(),
            QStringLiteral("分配金额合计"));
    }
};

// Provides main, which builds the application the widgets need and runs every slot. The moc
// include supplies the meta-object for the Q_OBJECT class defined in this .cpp.
QTEST_MAIN(AllocationsTest)
#include "tst_allocations.moc"
