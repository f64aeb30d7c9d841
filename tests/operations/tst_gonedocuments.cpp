#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

#include "core/env.h"
#include "db/dbware.h"
#include "operations/jcgl.h"
#include "operations/khqkcx.h"
#include "operations/pcgl.h"
#include "operations/rkgl.h"
#include "operations/xzhk.h"
#include "operations/xzjc.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

// Desk A's list still shows a document that desk B (another copy of the program on the same
// file) deleted; the document's number may since belong to a new document, as happens when the
// day's last document is deleted. Whatever desk A then does with the document it shows writes
// nothing, says so, and its list is queried again.

namespace {

// Today is 2024-03-05.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 30));
const QString kDay = QStringLiteral("2024-03-05 00:00:00");

QStringList strings(const QString& sql, const QVariantList& values = {}) {
    QStringList out;
    QSqlQuery q = Fixture::exec(sql, values);
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

void exec(OtherCopy* via, const QString& sql, const QVariantList& values) {
    if (via)
        via->exec(sql, values);
    else
        Fixture::exec(sql, values);
}

// One kind of document as its list shows it.
class Kind {
  public:
    virtual ~Kind() = default;
    // Stores a document with its dependent rows on `via` (this desk when null); `mark` tells
    // it and its rows apart.
    virtual void store(OtherCopy* via, const QString& number, const QString& mark) = 0;
    // Desk B deletes the document as its list does.
    virtual void remove(OtherCopy& via, const QString& number) = 0;
    // The marks of the document under `number` and of its dependent rows.
    virtual QStringList marks(const QString& number) const = 0;
    // Opens the list on this desk.
    virtual void open() = 0;
    // The marks the list shows.
    virtual QStringList listed() const = 0;

    std::unique_ptr<ListScreen> list;
};

class RepairOrders : public Kind {
  public:
    void store(OtherCopy* via, const QString& number, const QString& mark) override {
        exec(via, "insert into s_yprkhzb(djh,drq,cphm,gsje,pjje,hjje,sl) values(?,?,?,10,0,10,0)",
             {number, kDay, mark});
        exec(via, "insert into s_yprkmxb(djh,drq,wxxm,gsje,hjje) values(?,?,?,10,10)",
             {number, kDay, mark});
    }
    void remove(OtherCopy& via, const QString& number) override {
        via.exec("delete from s_yprkmxb where djh=?", {number});
        via.exec("delete from s_yprkhzb where djh=?", {number});
    }
    QStringList marks(const QString& number) const override {
        return strings("select cphm from s_yprkhzb where djh=?", {number}) +
               strings("select 'line '||wxxm from s_yprkmxb where djh=?", {number});
    }
    void open() override { list = openScreen<ListScreen>("TFormrkgl"); }
    QStringList listed() const override { return column(list->query(), "cphm"); }
};

class Debts : public Kind {
  public:
    // A debt of 100 with a repayment of 30.
    void store(OtherCopy* via, const QString& number, const QString& mark) override {
        exec(via,
             "insert into x_khqkmxb(zddh,khmc,qkje,yhkje,whkje,djrq,yghrq) "
             "values(?,?,100,30,70,?,'2024-04-01 00:00:00')",
             {number, mark, kDay});
        exec(via, "insert into x_hkb(zddh,sddh,qkdh,hkje,djrq,khmc) values(?,?,?,30,?,?)",
             {"HK" + mark, mark, number, kDay, mark});
    }
    void remove(OtherCopy& via, const QString& number) override {
        via.exec("delete from x_hkb where qkdh=?", {number});
        via.exec("delete from x_khqkmxb where zddh=?", {number});
    }
    QStringList marks(const QString& number) const override {
        return strings("select khmc||' '||yhkje||'|'||whkje from x_khqkmxb where zddh=?",
                       {number}) +
               strings("select 'repayment '||sddh from x_hkb where qkdh=?", {number});
    }
    void open() override { list = openScreen<ListScreen>("TFormkhqkcx"); }
    QStringList listed() const override { return column(list->query(), "khmc"); }
};

// A dispatch not yet returned but with a note and an end reading typed in.
class Dispatches : public Kind {
  public:
    void store(OtherCopy* via, const QString& number, const QString& mark) override {
        exec(via, "insert into x_pcdjb(djh,sqdrq,sqr,jsbds,hcbzsm,sfjc) values(?,?,?,300,?,'否')",
             {number, kDay, mark, mark});
    }
    void remove(OtherCopy& via, const QString& number) override {
        via.exec("delete from x_pcdjb where djh=?", {number});
    }
    QStringList marks(const QString& number) const override {
        return strings("select sqr||' '||jsbds||' '||hcbzsm||' '||sfjc from x_pcdjb where djh=?",
                       {number});
    }
    QStringList listed() const override { return column(list->query(), "sqr"); }
};

class DispatchList : public Dispatches {
  public:
    void open() override { list = openScreen<ListScreen>("TFormpcgl"); }
};

class ReturnList : public Dispatches {
  public:
    void open() override { list = openScreen<ListScreen>("TFormjcgl"); }
};

enum Which { RepairOrder, Debt, Dispatch, Return };

std::unique_ptr<Kind> kind(Which which) {
    switch (which) {
        case RepairOrder:
            return std::make_unique<RepairOrders>();
        case Debt:
            return std::make_unique<Debts>();
        case Dispatch:
            return std::make_unique<DispatchList>();
        case Return:
            return std::make_unique<ReturnList>();
    }
    return nullptr;
}

void start(Fixture& f) {
    Env::setNow(kNow);
    f.loginAs(QStringLiteral("admin"));
}

QString debtRow(const QString& number) {
    return Fixture::scalar(
               "select coalesce(printf('%.2f',yhkje),'null')||'|'||printf('%.2f',whkje) "
               "from x_khqkmxb where zddh=?",
               {number})
        .toString();
}

}  // namespace

Q_DECLARE_METATYPE(Which)

class GoneDocumentsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Modal::clear(); }

    // A delete (or the clearing of a return) from a list that still shows a document desk B
    // deleted: the document that took its number meanwhile keeps itself and its dependent rows.
    void actionOfAStaleList_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("numberTaken");
        const QString deleteGone = QStringLiteral("该记录已被其他用户删除，删除失败！");
        const struct {
            const char* name;
            Which which;
            const char* number;
            const char* button;
            QString asked;
            QString told;
        } kinds[] = {
            {"repair order", RepairOrder, "WB2403050010001", "spSkinButton1",
             QStringLiteral("您确定要删除你选择的这条记录吗？"), deleteGone},
            {"debt", Debt, "QK24030500100001", "spSkinButton5",
             QStringLiteral("您确定要删除自动单号为：QK24030500100001记录吗？"), deleteGone},
            {"dispatch", Dispatch, "PC2403050010001", "spSkinButton5",
             QStringLiteral("您确定要删除你选择的这条记录吗？"), deleteGone},
            {"return cleared", Return, "PC2403050010001", "spSkinButton5",
             QStringLiteral("您确定要清除此条记录的交车信息吗？"),
             QStringLiteral("该记录已被其他用户删除，清除交车数据失败！")},
        };
        for (const auto& k : kinds)
            for (bool taken : {false, true})
                QTest::addRow("%s %s", k.name, taken ? "number taken" : "gone")
                    << k.which << QString::fromLatin1(k.number) << QString::fromLatin1(k.button)
                    << k.asked << k.told << taken;
    }
    void actionOfAStaleList() {
        QFETCH(Which, which);
        QFETCH(QString, number);
        QFETCH(QString, button);
        QFETCH(QString, asked);
        QFETCH(QString, told);
        QFETCH(bool, numberTaken);
        Fixture f;
        start(f);
        OtherCopy deskB(f.dbPath(), QStringLiteral("desk B"));
        std::unique_ptr<Kind> k = kind(which);
        k->store(nullptr, number, QStringLiteral("ALPHA"));
        k->open();
        QCOMPARE(k->listed(), QStringList{"ALPHA"});

        k->remove(deskB, number);
        if (numberTaken) k->store(&deskB, number, QStringLiteral("OTHER"));
        const QStringList others = k->marks(number);
        k->list->findChild<QPushButton*>(button)->click();

        QCOMPARE(f.msgs.texts(), (QStringList{asked, told}));
        QCOMPARE(k->marks(number), others);
        QCOMPARE(k->listed(), numberTaken ? QStringList{"OTHER"} : QStringList{});
    }

    // 修改 of a repair order desk B deleted opens nothing, not even the order that took its
    // number, and the list is queried again.
    void editOfAStaleRepairOrder_data() {
        QTest::addColumn<bool>("numberTaken");
        QTest::newRow("gone") << false;
        QTest::newRow("number taken") << true;
    }
    void editOfAStaleRepairOrder() {
        QFETCH(bool, numberTaken);
        Fixture f;
        start(f);
        OtherCopy deskB(f.dbPath(), QStringLiteral("desk B"));
        RepairOrders k;
        const QString number = QStringLiteral("WB2403050010001");
        k.store(nullptr, number, QStringLiteral("ALPHA"));
        k.open();
        k.remove(deskB, number);
        if (numberTaken) k.store(&deskB, number, QStringLiteral("OTHER"));
        // No dialog may open: the fixture fails on any it is not told of.
        k.list->findChild<QPushButton*>(QStringLiteral("spSkinButton6"))->click();
        QCOMPARE(f.msgs.texts(), QStringList{"该记录已被其他用户删除，不能修改！"});
        QCOMPARE(k.listed(), numberTaken ? QStringList{"OTHER"} : QStringList{});
        QCOMPARE(Fixture::count("s_yprkmxb_ls"), 0);
    }

    // A return or a repayment entered in a dialog whose dispatch or debt desk B deleted while
    // the dialog was open: nothing is stored, neither for the document that took the number.
    void saveForADocumentGone_data() {
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("numberTaken");
        for (Which w : {Return, Debt})
            for (bool taken : {false, true})
                QTest::addRow("%s %s", w == Return ? "return" : "repayment",
                              taken ? "number taken" : "gone")
                    << w << taken;
    }
    void saveForADocumentGone() {
        QFETCH(Which, which);
        QFETCH(bool, numberTaken);
        Fixture f;
        start(f);
        OtherCopy deskB(f.dbPath(), QStringLiteral("desk B"));
        const QString number = which == Return ? QStringLiteral("PC2403050010001")
                                               : QStringLiteral("QK24030500100001");
        std::unique_ptr<Kind> k = kind(which);
        // The debt has no repayment yet.
        k->store(nullptr, number, QStringLiteral("ALPHA"));
        Fixture::exec("delete from x_hkb");
        k->open();
        QStringList others;
        auto meanwhile = [&] {
            k->remove(deskB, number);
            if (numberTaken) k->store(&deskB, number, QStringLiteral("OTHER"));
            others = k->marks(number);
        };
        bool stayedOpen = false;
        if (which == Return) {
            onModal<TFormxzjc>([&](TFormxzjc* d) {
                meanwhile();
                d->Edit24->setText(QStringLiteral("BRAVO"));
                d->ComboBox2->setCurrentText(QStringLiteral("是"));
                d->BitBtn3->click();
                stayedOpen = d->isVisible();
            });
            k->list->findChild<QPushButton*>("spSkinButton3")->click();
        } else {
            onModal<TFormxzhk>([&](TFormxzhk* d) {
                meanwhile();
                d->setText(9, QStringLiteral("20"));
                d->spSkinButton1->click();
                stayedOpen = d->isVisible();
            });
            k->list->findChild<QPushButton*>("spSkinButton7")->click();
        }

        QCOMPARE(f.msgs.texts(), QStringList{"该记录已被其他用户删除，保存失败！"});
        QVERIFY(stayedOpen);
        QCOMPARE(k->marks(number), others);
        QCOMPARE(Fixture::count("x_hkb", "sddh is null or sddh <> 'OTHER'"), 0);
        QCOMPARE(k->listed(), numberTaken ? QStringList{"OTHER"} : QStringList{});
    }

    // The return sheet of a dispatch that desk B deleted while its dialog was open, its number
    // taken by a new dispatch since, carries none of that dispatch's return data.
    void returnSheetOfADispatchGone() {
        Fixture f;
        start(f);
        OtherCopy deskB(f.dbPath(), QStringLiteral("desk B"));
        const QString number = QStringLiteral("PC2403050010001");
        ReturnList k;
        k.store(nullptr, number, QStringLiteral("ALPHA"));
        k.open();
        onModal<TFormxzjc>([&](TFormxzjc* d) {
            k.remove(deskB, number);
            deskB.exec(
                "insert into x_pcdjb(djh,sqdrq,sqr,pcbzsm,jssj,sfjc) "
                "values(?,?,'OTHER','OTHER','2024-03-05 10:00:00','是')",
                {number, kDay});
            onModal<ReportPreview>([](ReportPreview*) {});
            d->BitBtn2->click();
        });
        k.list->findChild<QPushButton*>("spSkinButton3")->click();
        QCOMPARE(Fixture::scalar("select djh||'|'||coalesce(pcbzsm,'')||'|'||"
                                 "coalesce(jssj,'none') from x_pcdjbdy")
                     .toString(),
                 number + "||none");
    }

    // Desk B took back a repayment of 30 while desk A's list still showed it; desk A's delete
    // moves no money a second time, nor deletes the repayment that took the number since.
    void repaymentDeletedTwice_data() {
        QTest::addColumn<bool>("numberTaken");
        QTest::addColumn<QString>("debt");  // yhkje|whkje after desk A's delete
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("gone") << false << "0.00|100.00" << QStringList{};
        QTest::newRow("number taken") << true << "20.00|80.00" << QStringList{"20"};
    }
    void repaymentDeletedTwice() {
        QFETCH(bool, numberTaken);
        QFETCH(QString, debt);
        QFETCH(QStringList, listed);
        Fixture f;
        start(f);
        OtherCopy deskB(f.dbPath(), QStringLiteral("desk B"));
        const QString debtNo = QStringLiteral("QK24030500100001");
        const QString number = QStringLiteral("HK24030500100001");
        Fixture::exec(
            "insert into x_khqkmxb(zddh,khmc,qkje,yhkje,whkje,djrq,yghrq) "
            "values(?,'甲',100,30,70,?,'2024-04-01 00:00:00')",
            {debtNo, kDay});
        Fixture::exec("insert into x_hkb(zddh,qkdh,hkje,djrq,khmc) values(?,?,30,?,'甲')",
                      {number, debtNo, kDay});
        auto list = openScreen<TFormkhqkcx>("TFormkhqkcx");
        DataSet* repayments = dbhouse->query(QStringLiteral("qhkmxcx"));
        QCOMPARE(column(repayments, "zddh"), QStringList{number});

        // Desk B takes the repayment back, as its list does, and may book another under the
        // number that became free.
        deskB.exec("update x_khqkmxb set yhkje=yhkje-30,whkje=whkje+30 where zddh=?", {debtNo});
        deskB.exec("delete from x_hkb where zddh=?", {number});
        if (numberTaken) {
            deskB.exec("insert into x_hkb(zddh,qkdh,hkje,djrq,khmc) values(?,?,20,?,'甲')",
                       {number, debtNo, kDay});
            deskB.exec("update x_khqkmxb set yhkje=yhkje+20,whkje=whkje-20 where zddh=?", {debtNo});
        }
        list->spSkinButton8->click();

        QCOMPARE(f.msgs.texts(), (QStringList{"您确定要删除自动单号为：" + number + "记录吗？",
                                              "该记录已被其他用户删除，删除失败！"}));
        QCOMPARE(debtRow(debtNo), debt);
        QCOMPARE(column(repayments, "hkje"), listed);
        QCOMPARE(list->query()->asString(QStringLiteral("whkje")),
                 QString::number(debt.section('|', 1).toDouble()));
    }
};

QTEST_MAIN(GoneDocumentsTest)
#include "tst_gonedocuments.moc"
