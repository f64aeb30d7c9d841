/*
 * Drives the fuel-card top-up dialog TFormykcz, its listing screen TFormykczcx and the card picker
 * TFormdcykxx against a fresh Fixture database, then checks the messages shown, the top-up rows in
 * cl_ykczb, the card balances in cl_ykxxb and the file rows in dd_ckwjb. Each slot seeds cards and
 * rows through helpers, then works the UI by setting field texts, pressing Enter or clicking
 * buttons by object name. A modal dialog is handled by a callback registered with onModal before
 * the click that opens it. Questions are answered from the queue in f.msgs.answers. Each `_data`
 * slot feeds the same-named test through QFETCH.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/ykcz.h"
#include "fuel/ykczcx.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Fixed day for Env::setNow: the dialog's date field, the stored drq and the document-number
// prefix CZ240305 all come from it.
const QDate kToday(2024, 3, 5);

// Inserts a top-up row directly with prior balance 0, so czje and czhje both equal the amount. An
// empty number stores a NULL djh, which is how the opening-row cases get a row that owns no file.
void addTopUp(const QString& card, const QString& type, double amount, const QString& day,
              const QString& number) {
    Fixture::exec(QStringLiteral("insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,drq,fkfs,yklx,"
                                 "djh) values(?,'中石化',0,?,?,?,'充值金额',?,?)"),
                  {card, amount, amount, day, type, number.isEmpty() ? QVariant() : number});
}

double balance(const QString& number) {
    return Fixture::scalar(QStringLiteral("select dqye from cl_ykxxb where ykbh=?"), {number})
        .toDouble();
}

// A closed data set gives an empty list, so a closed query compares equal to an expected empty
// list; otherwise values come row by row in record order.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Types a number into the dialog and presses Enter there.
void searchCard(TFormykcz* d, const QString& number) {
    // Focus goes to the number field before the Enter that starts the search.
    d->field(1)->setFocus();
    d->setText(1, number);
    // Enter here runs the search. One match fills the card, several open TFormdcykxx, and none
    // reports that no record was found.
    QTest::keyClick(d->field(1), Qt::Key_Return);
}

}  // namespace

// Every slot builds its own Fixture, so no test depends on rows left by another.
class TopUpsTest : public QObject {
    Q_OBJECT
  private slots:

    // The stored card decides: a balance changed since the search, or a number typed after it,
    // is taken as stored now.
    void topUp_data() {
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("typed");     // the number at save (empty: as searched)
        QTest::addColumn<double>("storedNow");  // the card's balance at save
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");  // Czqje|czje|czhje|yklx, empty: no row
        QTest::addColumn<double>("balanceAfter");
        // 100 stored plus 50 typed gives a stored and shown balance of 150. The row records prior
        // 100, amount 50 and after 150.
        QTest::newRow("main card") << "M1"
                                   << "" << 100.0 << "50"
                                   << "充值成功\r\n当前余额为：150"
                                   << "100.0|50.0|150.0|主卡" << 150.0;
        // The search shows 100, but the stored balance is set to 80 before saving. The row's Czqje
        // is therefore 80 and the result 80+50=130, not 150.
        QTest::newRow("single card, balance gone stale") << "S1"
                                                         << "" << 80.0 << "50"
                                                         << "充值成功\r\n当前余额为：130"
                                                         << "80.0|50.0|130.0|单卡" << 130.0;
        // In doubles 0.1+0.2 is 0.30000000000000004; 0.3 is expected in both message and balance,
        // so the sum is kept to cents.
        QTest::newRow("rounded to cents") << "M1"
                                          << "" << 0.1 << "0.2"
                                          << "充值成功\r\n当前余额为：0.3"
                                          << "0.1|0.2|0.3|主卡" << 0.3;
        QTest::newRow("0.00 moves no money") << "M1"
                                             << "" << 100.0 << "0.00"
                                             << "本次充值金额不能0！"
                                             << "" << 100.0;
        QTest::newRow("sub-card refused") << "F1"
                                          << "" << 100.0 << "50"
                                          << "副卡不能充值！"
                                          << "" << 100.0;
        // The search found M1, but F1 is in the number field at save. The save goes by the typed
        // number and refuses the sub-card.
        QTest::newRow("sub-card typed after a main card") << "M1"
                                                          << "F1" << 100.0 << "50"
                                                          << "副卡不能充值！"
                                                          << "" << 100.0;
        QTest::newRow("unknown card typed") << "M1"
                                            << "X9" << 100.0 << "50"
                                            << "没有查询到您需要的记录!"
                                            << "" << 100.0;
        QTest::newRow("amount 0") << "M1"
                                  << "" << 100.0 << "0"
                                  << "本次充值金额不能0！"
                                  << "" << 100.0;
        QTest::newRow("no amount") << "M1"
                                   << "" << 100.0 << ""
                                   << "本次充值金额不能为空！"
                                   << "" << 100.0;
        // The expected message is the text of the floating-point conversion error, shown
        // unchanged.
        QTest::newRow("amount not a number") << "M1"
                                             << "" << 100.0 << "5x"
                                             << "'5x' is not a valid floating point value"
                                             << "" << 100.0;
    }
    void topUp() {
        QFETCH(QString, searched);
        QFETCH(QString, typed);
        QFETCH(double, storedNow);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, row);
        QFETCH(double, balanceAfter);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = 100});
        addFuelCard({.number = "S1", .unit = "中石化", .type = "单卡", .balance = 100});
        addFuelCard({.number = "F1", .unit = "中石化", .type = "副卡", .balance = 100});
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        // The card in the number field at save time. The update below targets this card, so its
        // stored balance differs from what the search displayed.
        const QString card = typed.isEmpty() ? searched : typed;
        // Registered before the button click that opens the dialog; the callback runs while the
        // dialog is modal.
        onModal<TFormykcz>([&](TFormykcz* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("主卡和单卡的油卡充值"));
            QCOMPARE(d->text(7), QStringLiteral("2024-03-05"));
            searchCard(d, searched);
            // A found card shows its balance in field 3 and moves focus to the amount field 4.
            QCOMPARE(d->text(3), QStringLiteral("100"));
            QVERIFY(d->field(4)->hasFocus());
            Fixture::exec(QStringLiteral("update cl_ykxxb set dqye=? where ykbh=?"),
                          {storedNow, card});
            if (!typed.isEmpty()) d->setText(1, typed);
            d->setText(4, amount);
            d->setText(5, QStringLiteral("备注"));
            // Enter in the note field saves, as the save button does.
            QTest::keyClick(d->field(5), Qt::Key_Return);
            // After a successful save the number field is cleared for the next card and the date
            // stays.
            if (!row.isEmpty()) {
                QVERIFY(d->text(1).isEmpty());
                QCOMPARE(d->text(7), QStringLiteral("2024-03-05"));
            }
        });
        button(s.get(), "spSkinButton3")->click();
        // Exactly one message, whether the save worked or was refused.
        QCOMPARE(f.msgs.texts(), QStringList{message});
        // An unknown number leaves the searched card as it was.
        const bool known =
            Fixture::count(QStringLiteral("cl_ykxxb"), QStringLiteral("ykbh=?"), {card});
        QCOMPARE(balance(known ? card : searched), balanceAfter);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), row.isEmpty() ? 0 : 1);
        if (row.isEmpty()) return;
        // printf with one decimal lets stored doubles compare as text, e.g. "100.0|50.0|150.0|主卡".
        QCOMPARE(Fixture::scalar(QStringLiteral("select printf('%.1f|%.1f|%.1f|',Czqje,czje,czhje)"
                                                "||yklx from cl_ykczb"))
                     .toString(),
                 row);
        // drq keeps only the date at midnight, although now is 09:30; jsr is the logged-in user.
        QCOMPARE(Fixture::scalar(QStringLiteral("select Ykbh||'|'||drq||'|'||jsr||'|'||fkfs||'|'||"
                                                "Bz from cl_ykczb"))
                     .toString(),
                 card + QStringLiteral("|2024-03-05 00:00:00|admin|充值金额|备注"));
        // Once the dialog closes, the listing query holds just the newly saved row.
        QCOMPARE(column(s->query(), QStringLiteral("ykbh")), QStringList{card});
    }

    void documentNumbersFollowOn() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = 0});
        TFormykcz d(nullptr);
        d.show();
        // Two saves in one dialog. The number is set again each time because a save clears field
        // 1.
        for (int i = 0; i < 2; ++i) {
            d.setText(1, QStringLiteral("M1"));
            d.setText(4, QStringLiteral("10"));
            button(&d, "spSkinButton2")->click();
        }
        // djh is "CZ", the yymmdd date, CurrentUserId and a four-digit sequence; the second save
        // that day takes 0002.
        const QString base = QStringLiteral("CZ240305") + CurrentUserId;
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(djh) from cl_ykczb")).toString(),
            base + QStringLiteral("0001,") + base + QStringLiteral("0002"));
        // Balance 0 plus two top-ups of 10.
        QCOMPARE(balance(QStringLiteral("M1")), 20.0);
    }

    void search_data() {
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<bool>("pickOpens");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("message");
        // "12" matches both numbers, so the picker opens. The callback picks row 1, and 12002 is
        // filled.
        QTest::newRow("two cards: pick") << QStringList{"12001", "12002"} << true << "12002"
                                         << "";
        // 312 contains "12" but is not matched. Going by these rows, a number matches only when it
        // begins with the typed text.
        QTest::newRow("one card: filled") << QStringList{"12001", "312"} << false << "12001"
                                          << "";
        // Nothing matches, so the typed "12" stays in the number field and the type field stays
        // empty.
        QTest::newRow("none") << QStringList{"312"} << false << "12"
                              << "没有查询到您需要的记录!";
    }
    void search() {
        QFETCH(QStringList, cards);
        QFETCH(bool, pickOpens);
        QFETCH(QString, filled);
        QFETCH(QString, message);
        Fixture f;
        for (const QString& c : cards)
            addFuelCard({.number = c, .unit = "中石化", .type = "副卡", .balance = 7});
        TFormykcz d(nullptr);
        d.show();
        bool opened = false;
        // The picker handler is registered only when it should open; `opened` shows whether it
        // did.
        if (pickOpens) {
            onModal<TFormdcykxx>([&](TFormdcykxx* p) {
                opened = true;
                QCOMPARE(column(p->buffer(), QStringLiteral("ykbh")), cards);
                p->grid()->setCurrentRow(1);
                p->BitBtn1->click();
            });
        }
        searchCard(&d, QStringLiteral("12"));
        // Drops a handler that was never used, so it does not catch a later test's dialog.
        Modal::clear();
        QCOMPARE(opened, pickOpens);
        QCOMPARE(f.msgs.last(), message);
        QCOMPARE(d.text(1), filled);
        // Field 6 shows the matched card's type; it stays empty when nothing was found.
        QCOMPARE(d.text(6), message.isEmpty() ? QStringLiteral("副卡") : QString());
        // The shared query used by the search is closed afterwards.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // The delete takes the amount off the balance stored now, and the row's files with it. A
    // card deleted since reads as 0: the row still goes.
    void deleteTopUp_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("documentNo");
        QTest::addColumn<bool>("cardGone");
        QTest::addColumn<double>("balanceAfter");
        QTest::addColumn<int>("rowsLeft");
        QTest::addColumn<int>("filesLeft");
        // Card at 80 with rows of 50 (row 0) and 7. Deleting the 50 leaves 80-50=30, and the one
        // file owned by CZ1 goes with the row.
        QTest::newRow("top-up") << "admin" << true << "CZ1" << false << 30.0 << 1 << 2;
        // With a NULL djh the row owns no file, so all three files remain, including the one with
        // an empty xsdh. "Admin" passes the administrator check, so case does not matter there.
        QTest::newRow("opening row keeps other files")
            << "Admin" << true << "" << false << 30.0 << 1 << 3;
        QTest::newRow("answer No") << "admin" << false << "CZ1" << false << 80.0 << 2 << 3;
        // A non-administrator is refused before any question is asked, so nothing changes.
        QTest::newRow("not the administrator")
            << "zhang" << true << "CZ1" << false << 80.0 << 2 << 3;
        // The card row is gone before the delete, so balance() reads 0. The top-up row and its
        // file are still removed.
        QTest::newRow("card deleted since") << "admin" << true << "CZ1" << true << 0.0 << 1 << 2;
    }
    void deleteTopUp() {
        QFETCH(QString, user);
        QFETCH(bool, yes);
        QFETCH(QString, documentNo);
        QFETCH(bool, cardGone);
        QFETCH(double, balanceAfter);
        QFETCH(int, rowsLeft);
        QFETCH(int, filesLeft);
        Fixture f;
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = 80});
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 50,
                 QStringLiteral("2024-03-01 00:00:00"), documentNo);
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 7,
                 QStringLiteral("2024-03-02 00:00:00"), QStringLiteral("CZ2"));
        for (const char* owner : {"CZ1", "CZ2", ""})
            Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc) values(?,'f')"),
                          {QString::fromUtf8(owner)});
        // Sets the current user code directly rather than through loginAs, so the check sees
        // exactly this spelling.
        CurrentUserCode = user;
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        s->grid()->setCurrentRow(0);
        // The card is removed after the screen has loaded its list, so the delete meets a missing
        // card.
        if (cardGone) Fixture::exec(QStringLiteral("delete from cl_ykxxb"));
        // One answer for the single confirmation question.
        f.msgs.answers = {yes};
        button(s.get(), "spSkinButton4")->click();
        if (user == QLatin1String("zhang"))
            QCOMPARE(f.msgs.texts(),
                     QStringList{QStringLiteral("您不是admin操作员，没有此功能！")});
        else
            QCOMPARE(f.msgs.texts(),
                     QStringList{QStringLiteral("您确定要删除你选择的这条记录吗？")});
        QCOMPARE(balance(QStringLiteral("M1")), balanceAfter);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), rowsLeft);
        QCOMPARE(Fixture::count(QStringLiteral("dd_ckwjb")), filesLeft);
        // The listing is queried again after the delete and shows the rows still stored.
        QCOMPARE(column(s->query(), QStringLiteral("iid")).size(), rowsLeft);
    }

    void listFilters_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QString>("sum");
        // Seeds: M1 10 on 03-01, S1 20 on 03-02, M2 30 on 03-03 at 10:00; all three sum to 60.00.
        QTest::newRow("all") << ""
                             << ""
                             << ""
                             << "所有" << QStringList{"M1", "S1", "M2"} << "60.00";
        // Type 主卡 keeps M1 and M2: 10+30=40.00.
        QTest::newRow("main cards") << ""
                                    << ""
                                    << ""
                                    << "主卡" << QStringList{"M1", "M2"} << "40.00";
        // Lowercase "s" finds S1, so the card text is matched without regard to ASCII case.
        QTest::newRow("unit or number") << "s"
                                        << ""
                                        << ""
                                        << "所有" << QStringList{"S1"} << "20.00";
        // The M2 row at 10:00 on the end day is included, so the end date covers the whole day:
        // 20+30=50.00.
        QTest::newRow("dates, the last day whole") << ""
                                                   << "2024-03-02"
                                                   << "2024-03-03"
                                                   << "所有" << QStringList{"S1", "M2"} << "50.00";
        // The type is set as edit text, not picked from the list. The filter still uses it, finds
        // no rows and shows a sum of 0.00.
        QTest::newRow("typed type") << ""
                                    << ""
                                    << ""
                                    << "副卡" << QStringList{} << "0.00";
    }
    void listFilters() {
        QFETCH(QString, card);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, type);
        QFETCH(QStringList, found);
        QFETCH(QString, sum);
        Fixture f;
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 10,
                 QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("CZ1"));
        addTopUp(QStringLiteral("S1"), QStringLiteral("单卡"), 20,
                 QStringLiteral("2024-03-02 00:00:00"), QStringLiteral("CZ2"));
        addTopUp(QStringLiteral("M2"), QStringLiteral("主卡"), 30,
                 QStringLiteral("2024-03-03 10:00:00"), QStringLiteral("CZ3"));
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        QCOMPARE(s->windowTitle(), QStringLiteral("主卡和单卡的油卡充值查询"));
        // The type box starts at "所有", and the screen lists every row when it opens.
        QCOMPARE(s->cbyk->currentText(), QStringLiteral("所有"));
        QCOMPARE(column(s->query(), QStringLiteral("ykbh")).size(), 3);
        // Footer column 3 holds the amount total with two decimals.
        QCOMPARE(s->grid()->footerText(3), QStringLiteral("60.00"));
        s->edit(1)->setText(card);
        s->edit(2)->setText(from);
        s->edit(3)->setText(to);
        s->cbyk->setEditText(type);
        button(s.get(), "spSkinButton1")->click();
        QCOMPARE(column(s->query(), QStringLiteral("ykbh")), found);
        QCOMPARE(s->grid()->footerText(3), sum);
    }

    // Typed money in cents: the row and the card move by the rounded amount; what moves no
    // money, takes money away or leaves cents inexact is refused before anything is written.
    void topUpAmounts_data() {
        QTest::addColumn<double>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("after");
        const QString zero = "本次充值金额不能0！";
        const QString tooLarge = "本次充值金额不能大于9999999999.99！";
        // 0.005 rounds half to even to 0.00 and is refused as zero.
        QTest::newRow("half a cent, to even") << 300.01 << "0.005" << zero << 0.0 << 300.01;
        QTest::newRow("under half a cent") << 300.01 << "0.004" << zero << 0.0 << 300.01;
        // 12.345 is a tie on the typed decimal; half to even gives 12.34, and 300.01+12.34=312.35.
        QTest::newRow("tie on the typed decimal") << 300.01 << "12.345"
                                                  << "" << 12.34 << 312.35;
        QTest::newRow("negative") << 300.01 << "-1"
                                  << "本次充值金额不能为负数！" << 0.0 << 300.01;
        QTest::newRow("zero") << 300.01 << "0" << zero << 0.0 << 300.01;
        // A huge value is refused by the amount limit rather than by the parser.
        QTest::newRow("huge") << 300.01 << "1e308" << tooLarge << 0.0 << 300.01;
        QTest::newRow("lone sign") << 300.01 << "-"
                                   << "'-' is not a valid floating point value" << 0.0 << 300.01;
        QTest::newRow("lone point") << 300.01 << "."
                                    << "'.' is not a valid floating point value" << 0.0 << 300.01;
        // 9999999999.99 is the largest accepted amount; 10000000000 below is refused.
        QTest::newRow("largest amount") << 0.0 << "9999999999.99"
                                        << "" << 9999999999.99 << 9999999999.99;
        QTest::newRow("the limit") << 0.0 << "10000000000" << tooLarge << 0.0 << 0.0;
        QTest::newRow("1e21") << 300.01 << "1e21" << tooLarge << 0.0 << 300.01;
        // The amount alone is allowed, but 0.02+9999999999.99=10000000000.01 exceeds the limit for
        // the balance.
        QTest::newRow("the card would reach the limit")
            << 0.02 << "9999999999.99"
            << "充值后余额不能大于9999999999.99！" << 0.0 << 0.02;
    }
    void topUpAmounts() {
        QFETCH(double, before);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, amount);
        QFETCH(double, after);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = before});
        TFormykcz d(nullptr);
        d.show();
        d.setText(1, QStringLiteral("M1"));
        d.setText(4, typed);
        button(&d, "spSkinButton2")->click();
        // Exactly one message, whether the save worked or was refused.
        QCOMPARE(f.msgs.texts().size(), 1);
        if (message.isEmpty())
            QVERIFY(f.msgs.last().startsWith(QStringLiteral("充值成功")));
        else
            QCOMPARE(f.msgs.last(), message);
        // Exact equality on dqye: the stored balance must equal the rounded double, e.g. 312.35.
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykxxb"), QStringLiteral("dqye=?"), {after}), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), message.isEmpty() ? 1 : 0);
        if (message.isEmpty())
            QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb"),
                                    QStringLiteral("czqje=? and czje=? and czhje=?"),
                                    {before, amount, after}),
                     1);
    }

    // A delete that would leave the card below zero says what it would leave and asks first;
    // No keeps everything, Yes deletes as any delete. Card opened at 100, topped up 500, 550
    // spent by card.
    void deleteThatOverdrawsAsks_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<double>("after");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("top-up, yes")
            << "CZ1" << true << "删除后油卡余额将为负数（-450.00），是否继续删除？" << -450.0 << 1;
        QTest::newRow("top-up, no")
            << "CZ1" << false << "删除后油卡余额将为负数（-450.00），是否继续删除？" << 50.0 << 2;
        QTest::newRow("opening row, yes")
            << "" << true << "删除后油卡余额将为负数（-50.00），是否继续删除？" << -50.0 << 1;
        QTest::newRow("opening row, no")
            << "" << false << "删除后油卡余额将为负数（-50.00），是否继续删除？" << 50.0 << 2;
    }
    void deleteThatOverdrawsAsks() {
        QFETCH(QString, which);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(double, after);
        QFETCH(int, rowsLeft);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        // Balance 50 is what remains of 100 opening plus 500 topped up, less 550 spent. Deleting
        // the 500 leaves -450, and deleting the opening 100 leaves -50.
        addFuelCard({.number = "M1", .unit = "中石化", .type = "主卡", .balance = 50});
        // The opening row is inserted without a djh, so an empty `which` has to locate it.
        Fixture::exec(
            QStringLiteral("insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,drq,fkfs,"
                           "yklx) values('M1','中石化',0,100,100,'2024-03-01 00:00:00',"
                           "'新卡金额','主卡')"));
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 500,
                 QStringLiteral("2024-03-02 00:00:00"), QStringLiteral("CZ1"));
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        QVERIFY(s->query()->locate(QStringLiteral("djh"), which));
        // The grid row is moved to the located record so the delete acts on it.
        s->grid()->setCurrentRow(s->query()->current());
        // The first answer confirms the delete; the second answers the overdraw question.
        f.msgs.answers = {true, yes};
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.texts(),
                 (QStringList{QStringLiteral("您确定要删除你选择的这条记录吗？"), question}));
        QCOMPARE(balance(QStringLiteral("M1")), after);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), rowsLeft);
    }

    // The files grid follows the current row when the keyboard moves it.
    void filesFollowTheKeyboard() {
        Fixture f;
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 10,
                 QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("CZ1"));
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 10,
                 QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("CZ2"));
        // CZ1 owns one file and CZ2 owns two, so the grid contents show which row is current.
        for (const char* owner : {"CZ1", "CZ2", "CZ2"})
            Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc,ykbh) values(?,'f','M1')"),
                          {QString::fromUtf8(owner)});
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        DataSet* files = s->DBGrid3->dataSet();
        clickRow(s->grid(), 0);
        QCOMPARE(column(files, QStringLiteral("xsdh")), QStringList{"CZ1"});
        // The Down arrow moves to the CZ2 row, and the files grid reloads for it without any
        // click.
        QTest::keyClick(s->grid(), Qt::Key_Down);
        QCOMPARE(column(files, QStringLiteral("xsdh")), (QStringList{"CZ2", "CZ2"}));
    }

    // The files grid follows the clicked top-up; an opening row shows none.
    void filesOfTheClickedRow() {
        Fixture f;
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 10,
                 QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("CZ1"));
        // An opening row with no djh; a file with an empty xsdh belongs to the same card.
        addTopUp(QStringLiteral("M1"), QStringLiteral("主卡"), 10,
                 QStringLiteral("2024-03-01 00:00:00"), QString());
        for (const char* owner : {"CZ1", "CZ1", ""})
            Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc,ykbh) values(?,'f','M1')"),
                          {QString::fromUtf8(owner)});
        auto s = openScreen<TFormykczcx>("TFormykczcx");
        DataSet* files = s->DBGrid3->dataSet();
        button(s.get(), "spSkinButton1")->click();
        // After the query button, the first row is current and its two CZ1 files show.
        QCOMPARE(column(files, QStringLiteral("xsdh")).size(), 2);
        s->grid()->setCurrentRow(1);
        QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {},
                          s->grid()->visualRect(s->grid()->model()->index(1, 0)).center());
        // The opening row shows no files, not even the one with an empty xsdh.
        QCOMPARE(column(files, QStringLiteral("xsdh")).size(), 0);
        s->close();
        // Closing the screen also closes the files data set.
        QVERIFY(!files->isOpen());
    }
};

// QTEST_MAIN creates the application and runs the slots in declaration order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TopUpsTest)
#include "tst_topups.moc"
