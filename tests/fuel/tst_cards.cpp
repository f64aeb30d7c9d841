/*
 * Tests the fuel card screen TFormykxx with its dialogs. Covered are list and search, adding a
 * card through TFormxzyk with its input checks, editing through TFormxgykxx, and the admin-only
 * delete and balance correction through TFormxgye. Also covered are what a delete removes from
 * other tables and picking a card into the vehicle dialog through TFormdcykxx. Each test seeds the
 * same three cards with addCards, scripts dialogs with onModal and message answers, then reads the
 * database through Fixture. The amount tests show the shared rules: round to cents, refuse
 * negatives and refuse anything above 9999999999.99.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/xgye.h"
#include "fuel/xgykxx.h"
#include "fuel/xzyk.h"
#include "fuel/ykxx.h"
#include "masterdata/xzcl.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The day Env::setNow fixes. An opening top-up row's drq is this day at midnight, not the typed
// issue date.
const QDate kToday(2024, 3, 5);

// Three cards, one of each type, in the order A100, B200, C300, with balances 100, 20 and 5.5.
// Grid rows 0 to 2 in the tests refer to them in this order.
void addCards() {
    const QVariantMap issued{{"Fkrq", "2024-01-02 00:00:00"}, {"Jsr", "张三"}, {"Bz", "旧卡"}};
    addFuelCard(
        {.number = "A100", .unit = "中石化", .type = "主卡", .balance = 100.0, .more = issued});
    addFuelCard(
        {.number = "B200", .unit = "中石油", .type = "副卡", .balance = 20.0, .more = issued});
    addFuelCard(
        {.number = "C300", .unit = "壳牌A站", .type = "单卡", .balance = 5.5, .more = issued});
}

QStringList numbers(DataSet* q) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("ykbh")).toString();
    return out;
}

// Returns dqye of the card. When no row matches, the null scalar converts to 0.
double balance(const QString& number) {
    return Fixture::scalar(QStringLiteral("select dqye from cl_ykxxb where ykbh=?"), {number})
        .toDouble();
}

}  // namespace

class CardsTest : public QObject {
    Q_OBJECT
  private slots:

    // Search matches inside the number or the unit, ignoring case. "a" finds A100 by its number
    // and C300 by its unit 壳牌A站, and empty text lists all cards.
    void listShowsEveryCardAndSearches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("number inside") << "30" << QStringList{"C300"};
        QTest::newRow("unit inside, any case") << "a站" << QStringList{"C300"};
        QTest::newRow("number or unit") << "a" << QStringList{"A100", "C300"};
        QTest::newRow("empty: all") << "" << QStringList{"A100", "B200", "C300"};
    }
    void listShowsEveryCardAndSearches() {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Fixture f;
        addCards();
        auto s = openScreen<TFormykxx>("TFormykxx");
        QCOMPARE(s->windowTitle(), QStringLiteral("油卡信息管理"));
        QCOMPARE(numbers(s->query()), (QStringList{"A100", "B200", "C300"}));
        // Seven columns, with column 4 as the balance and a total label in the footer.
        QCOMPARE(s->grid()->model()->columnCount(), 7);
        QCOMPARE(s->grid()->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("当前余额"));
        QCOMPARE(s->grid()->footerText(0), QStringLiteral("合计："));
        // edit(1) is the search text, and spSkinButton1 runs the search.
        s->edit(1)->setText(text);
        button(s.get(), "spSkinButton1")->click();
        QCOMPARE(numbers(s->query()), found);
        // The hidden refresh drops the filter.
        button(s.get(), "BitBtn1")->click();
        QCOMPARE(numbers(s->query()).size(), 3);
    }

    // A new card, with its opening balance as a top-up row where the type can be topped up.
    void addCard_data() {
        // opening is the typed balance, stored the rounded value kept in dqye, and openingRow
        // whether a top-up row is written. A row appears only for 主卡 or 单卡 with a rounded amount
        // above zero, so 副卡, zero and 0.004, which rounds to 0, get none.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("openingRow");
        QTest::newRow("main card") << "主卡"
                                   << "100" << 100.0 << true;
        QTest::newRow("single card") << "单卡"
                                     << "100.5" << 100.5 << true;
        QTest::newRow("sub-card: no row") << "副卡"
                                          << "100" << 100.0 << false;
        QTest::newRow("zero: no row") << "主卡"
                                      << "0" << 0.0 << false;
        QTest::newRow("empty is 0") << "单卡"
                                    << "" << 0.0 << false;
        // "12.345" is stored as 12.34: the tie at the cent goes to the even digit.
        QTest::newRow("cents, tie to even") << "主卡"
                                            << "12.345" << 12.34 << true;
        QTest::newRow("under a cent is 0: no row") << "主卡"
                                                   << "0.004" << 0.0 << false;
        // The upper limit itself is accepted; one more, 10000000000, is refused in addChecks.
        QTest::newRow("largest amount") << "单卡"
                                        << "9999999999.99" << 9999999999.99 << true;
    }
    void addCard() {
        QFETCH(QString, type);
        QFETCH(QString, opening);
        QFETCH(double, stored);
        QFETCH(bool, openingRow);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        addCards();
        auto s = openScreen<TFormykxx>("TFormykxx");
        // Fields by index: 1 the number, 2 the issue date, 3 the handler, 4 the unit and 5 the
        // opening balance. The type comes from cbyk.
        onModal<TFormxzyk>([&](TFormxzyk* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增油卡"));
            d->setText(1, QStringLiteral("N1"));
            d->setText(2, QStringLiteral("2024-02-01"));
            d->setText(3, QStringLiteral("李四"));
            d->setText(4, QStringLiteral("中石化"));
            d->setText(5, opening);
            d->setText(6, QStringLiteral("新卡"));
            d->cbyk->setCurrentText(type);
            button(d, "spSkinButton2")->click();
            // The dialog stays open, empty, for the next card.
            QCOMPARE(d->text(1), QString());
            QCOMPARE(d->cbyk->currentIndex(), -1);
            QVERIFY(d->isVisible());
        });
        button(s.get(), "spSkinButton3")->click();
        // A good save raises no message, and the list is reloaded with N1 at the end.
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(numbers(s->query()), (QStringList{"A100", "B200", "C300", "N1"}));
        QCOMPARE(balance(QStringLiteral("N1")), stored);
        // The date is stored with a midnight time, and a new card is saved with sfty 否.
        QCOMPARE(Fixture::scalar(QStringLiteral("select Fkrq||'|'||Jsr||'|'||sfty||'|'||yklx "
                                                "from cl_ykxxb where ykbh='N1'"))
                     .toString(),
                 QStringLiteral("2024-02-01 00:00:00|李四|否|") + type);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), openingRow ? 1 : 0);
        if (openingRow) {
            QCOMPARE(
                Fixture::scalar(
                    QStringLiteral("select Ykbh||'|'||ykdw||'|'||Czqje||'|'||czje||'|'||czhje||"
                                   "'|'||drq||'|'||jsr||'|'||fkfs||'|'||yklx||'|'||"
                                   "coalesce(djh,'') from cl_ykczb"))
                    .toString(),
                QStringLiteral("N1|中石化|0.0|%1|%1|2024-03-05 00:00:00|admin|新卡金额|%2|")
                    .arg(Fixture::scalar(QStringLiteral("select cast(czje as text) from cl_ykczb"))
                             .toString(),
                         type));
            QCOMPARE(Fixture::scalar(QStringLiteral("select czje from cl_ykczb")).toDouble(),
                     stored);
        }
    }

    // Each row breaks one rule, and message is the last text shown. The duplicate check ignores
    // case, so a100 clashes with A100. 1e21 parses but fails the limit, while "1-" and "." fail
    // parsing with the conversion error text.
    void addChecks_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("message");
        QTest::newRow("no number") << ""
                                   << "2024-02-01"
                                   << "主卡"
                                   << "1"
                                   << "油卡编号不能为空！";
        QTest::newRow("no date") << "N1"
                                 << ""
                                 << "主卡"
                                 << "1"
                                 << "发卡日期不能为空！";
        QTest::newRow("no type") << "N1"
                                 << "2024-02-01"
                                 << ""
                                 << "1"
                                 << "油卡类型不能为空！";
        QTest::newRow("bad date") << "N1"
                                  << "2024-13-01"
                                  << "主卡"
                                  << "1"
                                  << "发卡日期格式不对！";
        QTest::newRow("same number, other case") << "a100"
                                                 << "2024-02-01"
                                                 << "主卡"
                                                 << "1"
                                                 << "存在相同的油卡编号，不能保存！";
        QTest::newRow("opening not a number") << "N1"
                                              << "2024-02-01"
                                              << "主卡"
                                              << "1-"
                                              << "'1-' is not a valid floating point value";
        QTest::newRow("negative opening") << "N1"
                                          << "2024-02-01"
                                          << "主卡"
                                          << "-5"
                                          << "当前余额不能为负数！";
        QTest::newRow("opening at the limit") << "N1"
                                              << "2024-02-01"
                                              << "单卡"
                                              << "10000000000"
                                              << "当前余额不能大于9999999999.99！";
        QTest::newRow("opening 1e21") << "N1"
                                      << "2024-02-01"
                                      << "单卡"
                                      << "1e21"
                                      << "当前余额不能大于9999999999.99！";
        QTest::newRow("lone point") << "N1"
                                    << "2024-02-01"
                                    << "单卡"
                                    << "."
                                    << "'.' is not a valid floating point value";
    }
    void addChecks() {
        QFETCH(QString, number);
        QFETCH(QString, date);
        QFETCH(QString, type);
        QFETCH(QString, opening);
        QFETCH(QString, message);
        Fixture f;
        addCards();
        // The dialog is used on its own, without the list screen.
        TFormxzyk d(nullptr);
        d.show();
        d.setText(1, number);
        d.setText(2, date);
        d.setText(5, opening);
        // When findText finds no item it returns -1, which clears the selection, as the no-type
        // row needs.
        d.cbyk->setCurrentIndex(d.cbyk->findText(type));
        button(&d, "spSkinButton2")->click();
        QCOMPARE(f.msgs.last(), message);
        // After any refusal, the three seeded cards stay and no top-up row exists.
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykxxb")), 3);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), 0);
    }

    // The edit keeps the stored balance even when the one shown has gone stale.
    void editKeepsTheStoredBalance() {
        Fixture f;
        addCards();
        auto s = openScreen<TFormykxx>("TFormykxx");
        // Row 2 is C300, with balance 5.5.
        s->grid()->setCurrentRow(2);
        onModal<TFormxgykxx>([&](TFormxgykxx* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改油卡信息"));
            QCOMPARE(d->text(1), QStringLiteral("C300"));
            QCOMPARE(d->text(2), QStringLiteral("2024-01-02"));
            QCOMPARE(d->text(5), QStringLiteral("5.5"));
            QCOMPARE(d->cbyk->currentText(), QStringLiteral("单卡"));
            // The number and the balance cannot be edited in this dialog.
            QVERIFY(d->field(1)->isReadOnly());
            QVERIFY(d->field(5)->isReadOnly());
            // The balance changes in the database while the dialog still shows 5.5. After the save
            // it is still 80, so the edit does not write back the balance it loaded.
            Fixture::exec(QStringLiteral("update cl_ykxxb set dqye=80 where ykbh='C300'"));
            d->setText(4, QStringLiteral("新单位"));
            d->cbyk->setCurrentText(QStringLiteral("主卡"));
            button(d, "spSkinButton2")->click();
        });
        button(s.get(), "spSkinButton4")->click();
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("修改成功！")});
        QCOMPARE(balance(QStringLiteral("C300")), 80.0);
        // iid 3 is C300's row, the third card inserted.
        QCOMPARE(Fixture::scalar(
                     QStringLiteral("select Ykdw||'|'||yklx||'|'||sfty from cl_ykxxb where iid=3"))
                     .toString(),
                 QStringLiteral("新单位|主卡|否"));
    }

    // Delete and balance correction are the administrator's, asked nothing before the refusal.
    void adminOnly_data() {
        // The user check ignores case, so "Admin" is allowed.
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("Admin") << "Admin" << true;
        QTest::newRow("another operator") << "zhang" << false;
    }
    void adminOnly() {
        QFETCH(QString, user);
        QFETCH(bool, allowed);
        Fixture f;
        addCards();
        // Sets the current user directly instead of through loginAs.
        CurrentUserCode = user;
        auto s = openScreen<TFormykxx>("TFormykxx");
        s->grid()->setCurrentRow(0);
        // The admin answers no to the delete question, so nothing is removed. A refused user gets
        // the refusal before any question is asked.
        f.msgs.answers = {false};
        button(s.get(), "spSkinButton5")->click();
        // If the correction dialog opens, it is closed with BitBtn2, so the balance stays 100. A
        // refused user never reaches it and gets a second refusal instead.
        onModal<TFormxgye>([](TFormxgye* d) { d->BitBtn2->click(); });
        s->N1->trigger();
        Modal::clear();
        const QString refusal = QStringLiteral("您不是admin操作员，没有此功能！");
        const QStringList expected = allowed
                                         ? QStringList{QStringLiteral("您确定要删除A100记录吗？")}
                                         : QStringList{refusal, refusal};
        QCOMPARE(f.msgs.texts(), expected);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykxxb")), 3);
        QCOMPARE(balance(QStringLiteral("A100")), 100.0);
    }

    void deleteTakesTheCardsRecords() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        addCards();
        // The card is matched ignoring case, so records under "a100" go with A100, while C300's
        // fuel record and top-up stay.
        for (const char* card : {"A100", "a100", "C300"}) {
            Fixture::exec(QStringLiteral("insert into cl_jyjlb(Ykbh,Je) values(?,10)"),
                          {QString::fromUtf8(card)});
            Fixture::exec(QStringLiteral("insert into cl_ykczb(Ykbh,czje) values(?,10)"),
                          {QString::fromUtf8(card)});
        }
        auto s = openScreen<TFormykxx>("TFormykxx");
        s->grid()->setCurrentRow(0);
        // No answer is scripted here, yet the question shown still ends with the card deleted.
        button(s.get(), "spSkinButton5")->click();
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("询问"));
        QCOMPARE(numbers(s->query()), (QStringList{"B200", "C300"}));
        QCOMPARE(Fixture::count(QStringLiteral("cl_jyjlb")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb"), QStringLiteral("ykbh='C300'")), 1);
    }

    // A card goes with its fuel records and top-ups and with what they left elsewhere: their
    // ledger rows and files; the vehicles' odometers follow the records that remain.
    void deleteLeavesNothingBehind() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        addCards();
        addVehicle({.plate = "京A1", .startReading = 900, .reading = 1200});
        // Inserts a fuel record with its odometer reading, a 加油费 ledger row keyed by the record's
        // iid and a file row keyed by its number. It returns that iid.
        const auto record = [](const char* card, const char* no, const char* day, double reading) {
            Fixture::exec(
                QStringLiteral("insert into cl_jyjlb(Cphm,Ykbh,Je,Jydrq,Bclc,djh) "
                               "values('京A1',?,10,?,?,?)"),
                {QString::fromUtf8(card), QString::fromUtf8(day), reading, QString::fromUtf8(no)});
            const qint64 id =
                Fixture::scalar(QStringLiteral("select max(iid) from cl_jyjlb")).toLongLong();
            Fixture::exec(
                QStringLiteral("insert into cl_xhmxb(riid,Fylb,Je) values(?,'加油费',10)"), {id});
            Fixture::exec(QStringLiteral("insert into dd_ckwjbjy(xsdh,wjmc) values(?,'票')"),
                          {QString::fromUtf8(no)});
            return id;
        };
        // Inserts a numbered top-up for the card and a file row under the same number.
        const auto topUp = [](const char* card, const char* no) {
            Fixture::exec(QStringLiteral("insert into cl_ykczb(Ykbh,czje,djh) values(?,10,?)"),
                          {QString::fromUtf8(card), QString::fromUtf8(no)});
            Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc) values(?,'票')"),
                          {QString::fromUtf8(no)});
        };
        record("C300", "JY1", "2024-03-01 00:00:00", 1100);
        const qint64 gone = record("A100", "JY2", "2024-03-02 00:00:00", 1200);
        topUp("A100", "CZ1");
        topUp("C300", "CZ2");
        // An opening row has no number; the files without one are not its.
        Fixture::exec(
            QStringLiteral("insert into cl_ykczb(Ykbh,czje,fkfs) values('A100',5,"
                           "'新卡金额')"));
        Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc) values('','无主')"));
        // A fee's ledger row with the same key stays.
        Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid,Fylb,Je) values(?,'规费费用',1)"),
                      {gone});
        auto s = openScreen<TFormykxx>("TFormykxx");
        s->grid()->setCurrentRow(0);
        f.msgs.answers = {true};
        button(s.get(), "spSkinButton5")->click();
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("您确定要删除A100记录吗？")});
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(djh) from cl_jyjlb")).toString(),
            QStringLiteral("JY1"));
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(djh) from cl_ykczb")).toString(),
            QStringLiteral("CZ2"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='加油费'")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("riid=?"), {gone}), 1);
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(xsdh) from dd_ckwjbjy")).toString(),
            QStringLiteral("JY1"));
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(xsdh,',') from "
                                                "(select xsdh from dd_ckwjb order by iid)"))
                     .toString(),
                 QStringLiteral("CZ2,"));
        // sclc now holds 1100, the reading of JY1, the only fuel record left.
        QCOMPARE(Fixture::scalar(QStringLiteral("select sclc from cl_cldab")).toDouble(), 1100.0);
        QCOMPARE(numbers(s->query()), (QStringList{"B200", "C300"}));

        // The last card with records: the vehicle is back at its starting reading.
        s->grid()->setCurrentRow(1);
        // Row 1 is now C300, since A100 left the list.
        f.msgs.answers = {true};
        button(s.get(), "spSkinButton5")->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_jyjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='加油费'")), 0);
        QCOMPARE(Fixture::scalar(QStringLiteral("select sclc from cl_cldab")).toDouble(), 900.0);
    }

    // confirm picks BitBtn1 or BitBtn2, typed is the new balance, stored the expected dqye and
    // message the last text shown. A refused value leaves C300 at 5.5.
    void correction_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("确定") << true << "55.25" << 55.25 << "";
        QTest::newRow("返回") << false << "55.25" << 5.5 << "";
        QTest::newRow("not a number")
            << true << "x" << 5.5 << "'x' is not a valid floating point value";
        QTest::newRow("cents, tie to even") << true << "12.345" << 12.34 << "";
        QTest::newRow("negative") << true << "-1" << 5.5 << "当前余额不能为负数！";
        QTest::newRow("the limit")
            << true << "10000000000" << 5.5 << "当前余额不能大于9999999999.99！";
        QTest::newRow("lone sign")
            << true << "-" << 5.5 << "'-' is not a valid floating point value";
    }
    void correction() {
        QFETCH(bool, confirm);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, message);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        addCards();
        auto s = openScreen<TFormykxx>("TFormykxx");
        s->grid()->setCurrentRow(2);
        onModal<TFormxgye>([&](TFormxgye* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改当前油卡余额"));
            QCOMPARE(d->Edit1->text(), QStringLiteral("5.5"));
            d->Edit1->setText(typed);
            (confirm ? d->BitBtn1 : d->BitBtn2)->click();
        });
        // The N1 action opens the correction dialog for the current card, C300.
        s->N1->trigger();
        QCOMPARE(f.msgs.last(), message);
        QCOMPARE(balance(QStringLiteral("C300")), stored);
        // A correction never writes a top-up row.
        QCOMPARE(Fixture::count(QStringLiteral("cl_ykczb")), 0);
        // The screen's query is reloaded, so it shows the same dqye as the table.
        s->query()->locate(QStringLiteral("ykbh"), QStringLiteral("C300"));
        QCOMPARE(s->query()->asFloat(QStringLiteral("dqye")), stored);
    }

    // The card pick: its search lists every type; the vehicle dialog takes the number.
    void pickIntoVehicleDialog() {
        Fixture f;
        addCards();
        TFormxzcl vehicle(nullptr);
        vehicle.show();
        onModal<TFormdcykxx>([](TFormdcykxx* p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("油卡信息"));
            // The pick lists every card type, not only those of one kind.
            QCOMPARE(numbers(p->buffer()), (QStringList{"A100", "B200", "C300"}));
            // "中石" matches the units of A100 and B200.
            p->Edit1->setText(QStringLiteral("中石"));
            p->spSkinButton1->click();
            QCOMPARE(numbers(p->buffer()), (QStringList{"A100", "B200"}));
            // Enter does not choose; a double click does.
            p->grid()->setCurrentRow(1);
            QTest::keyClick(p->grid(), Qt::Key_Return);
            QVERIFY(p->isVisible());
            // Double-clicking row 1 chooses B200 and closes the pick.
            QTest::mouseDClick(p->grid()->viewport(), Qt::LeftButton, {},
                               p->grid()->visualRect(p->grid()->model()->index(1, 0)).center());
        });
        // BitBtn9 opens the card pick, and the chosen number lands in field 21.
        button(&vehicle, "BitBtn9")->click();
        QCOMPARE(vehicle.text(21), QStringLiteral("B200"));
        // The pick's query on dbhouse is closed once the choice is made.
        QVERIFY(!dbhouse->qty->isOpen());
    }
};

// Generates main, which runs each private slot with its _data table.
QTEST_MAIN(CardsTest)
#include "tst_cards.moc"
