#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

#include "core/env.h"
#include "db/dbware.h"
#include "operations/qkdj.h"
#include "operations/xzhk.h"
#include "operations/xzpc.h"
#include "operations/xzrk.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "widgets/helpers.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-03-05; admin's numbers are <prefix>240305001<serial>.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 30));

// One kind of document as an operator enters it: its dialog, opened as its list opens it, and
// what the other desk stores when it saves the same kind first.
class Desk {
  public:
    virtual ~Desk() = default;
    virtual QString shown() const = 0;
    // Types the document; `mark` tells it apart from the other desk's.
    virtual void fill(const QString& mark) = 0;
    virtual void save() = 0;
    virtual void otherSaves(OtherCopy& other, const QString& number) = 0;
    // The marks of the stored documents under `number`, in storing order.
    virtual QStringList marks(const QString& number) const = 0;
};

QStringList strings(const QString& sql, const QVariantList& values) {
    QStringList out;
    QSqlQuery q = Fixture::exec(sql, values);
    while (q.next()) out << q.value(0).toString();
    return out;
}

class DispatchDesk : public Desk {
  public:
    DispatchDesk() { d.BitBtn1->click(); }
    QString shown() const override { return d.Edit2->text(); }
    void fill(const QString& mark) override { d.Edit3->setText(mark); }
    void save() override { d.BitBtn3->click(); }
    void otherSaves(OtherCopy& other, const QString& number) override {
        other.exec(
            "insert into x_pcdjb(djh,sqdrq,sqr,jsbds,sfjc) "
            "values(?,'2024-03-05 00:00:00','ALPHA',300,'是')",
            {number});
    }
    QStringList marks(const QString& number) const override {
        return strings("select sqr from x_pcdjb where djh=? order by iid", {number});
    }
    TFormxzpc d{nullptr};
};

class RepairOrderDesk : public Desk {
  public:
    RepairOrderDesk() { d.ini->click(); }
    QString shown() const override { return d.Edit2->text(); }
    void fill(const QString& mark) override {
        d.Edit21->setText(mark);
        d.DBGrid1->setCurrentCell(0, 0);
        d.DBGrid1->item(0, RepairLinesGrid::Item)->setText(mark);
        d.DBGrid1->item(0, RepairLinesGrid::Labour)->setText(QStringLiteral("10"));
    }
    void save() override { d.BitBtn6->click(); }
    void otherSaves(OtherCopy& other, const QString& number) override {
        other.exec(
            "insert into s_yprkhzb(djh,drq,cphm,gsje,pjje,hjje,sl) "
            "values(?,'2024-03-05 00:00:00','ALPHA',10,0,10,0)",
            {number});
        other.exec(
            "insert into s_yprkmxb(djh,drq,wxxm,gsje,hjje) "
            "values(?,'2024-03-05 00:00:00','ALPHA',10,10)",
            {number});
    }
    // A header's mark and its lines' marks, so that lines lost or mixed show.
    QStringList marks(const QString& number) const override {
        QStringList out = strings("select cphm from s_yprkhzb where djh=? order by iid", {number});
        for (const QString& line :
             strings("select wxxm from s_yprkmxb where djh=? order by iid", {number}))
            out << QStringLiteral("line ") + line;
        return out;
    }
    TFormxzrk d{nullptr};
};

class DebtDesk : public Desk {
  public:
    DebtDesk() {
        // As the list's 新增 opens it.
        d.setText(1, NextDebtNo());
        d.setText(5, QStringLiteral("100"));
        d.setText(6, QStringLiteral("2024-04-01"));
        d.setText(7, QStringLiteral("2024-03-05"));
    }
    QString shown() const override { return d.text(1); }
    void fill(const QString& mark) override {
        d.setText(3, mark);
        d.setText(5, QStringLiteral("100"));
        d.setText(6, QStringLiteral("2024-04-01"));
    }
    void save() override { d.spSkinButton3->click(); }
    void otherSaves(OtherCopy& other, const QString& number) override {
        other.exec(
            "insert into x_khqkmxb(zddh,khmc,qkje,whkje,djrq,yghrq,czy) "
            "values(?,'ALPHA',50,50,'2024-03-05 00:00:00','2024-04-01 00:00:00','admin')",
            {number});
    }
    QStringList marks(const QString& number) const override {
        return strings("select khmc from x_khqkmxb where zddh=? order by iid", {number});
    }
    TFormqkdj d{nullptr};
};

class RepaymentDesk : public Desk {
  public:
    RepaymentDesk() {
        Fixture::exec(
            "insert into x_khqkmxb(zddh,khmc,qkje,whkje,djrq,yghrq) "
            "values('QK1','甲',1000,1000,'2024-03-01 00:00:00','2024-04-01 00:00:00')");
        // As the list's 新增还款 opens it on debt QK1.
        d.setText(1, QStringLiteral("QK1"));
        d.setText(2, QStringLiteral("甲"));
        d.setText(4, QStringLiteral("1000"));
        d.setText(6, NextRepaymentNo());
        d.setText(10, QStringLiteral("2024-03-05"));
    }
    QString shown() const override { return d.text(6); }
    void fill(const QString& mark) override {
        d.setText(7, mark);
        d.setText(9, QStringLiteral("200"));
    }
    void save() override { d.spSkinButton1->click(); }
    void otherSaves(OtherCopy& other, const QString& number) override {
        other.exec(
            "insert into x_hkb(zddh,sddh,qkdh,hkje,djrq,khmc) "
            "values(?,'ALPHA','QK1',100,'2024-03-05 00:00:00','甲')",
            {number});
        other.exec("update x_khqkmxb set yhkje=100,whkje=900 where zddh='QK1'");
    }
    QStringList marks(const QString& number) const override {
        return strings("select sddh from x_hkb where zddh=? order by iid", {number});
    }
    TFormxzhk d{nullptr};
};

enum Kind { Dispatch, RepairOrder, Debt, Repayment };

std::unique_ptr<Desk> openDesk(Kind kind) {
    switch (kind) {
        case Dispatch:
            return std::make_unique<DispatchDesk>();
        case RepairOrder:
            return std::make_unique<RepairOrderDesk>();
        case Debt:
            return std::make_unique<DebtDesk>();
        case Repayment:
            return std::make_unique<RepaymentDesk>();
    }
    return nullptr;
}

// Every message with the number the dialog showed while it was on the screen.
struct Told {
    QString text, shown;
    bool operator==(const Told&) const = default;
};

}  // namespace

Q_DECLARE_METATYPE(Kind)

namespace QTest {
template <>
char* toString(const Told& t) {
    return qstrdup(qPrintable(t.text + QStringLiteral(" / shown ") + t.shown));
}
}  // namespace QTest

class DocNumbersTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Modal::clear(); }

    // Two desks under one login opened the same kind of document and were shown the same
    // number; the other desk saved first. This desk's save keeps the other's document, goes
    // under the next number, tells the operator so while showing it, and a further save from
    // the dialog still on that document updates it.
    void numberTakenByAnotherDesk_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("number");  // shown on both desks
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("staysOnIt");  // the dialog stays on the document it saved
        QTest::newRow("dispatch") << Dispatch << "PC2403050010001"
                                  << "PC2403050010002"
                                  << "单号已被占用，本单已保存为：PC2403050010002" << true;
        QTest::newRow("repair order") << RepairOrder << "WB2403050010001"
                                      << "WB2403050010002"
                                      << "单号已被占用，本单已保存为：WB2403050010002" << true;
        QTest::newRow("debt") << Debt << "QK24030500100001"
                              << "QK24030500100002"
                              << "自动单号已被占用，本单已保存为：QK24030500100002" << false;
        QTest::newRow("repayment") << Repayment << "HK24030500100001"
                                   << "HK24030500100002"
                                   << "自动单号已被占用，本单已保存为：HK24030500100002" << false;
    }
    void numberTakenByAnotherDesk() {
        QFETCH(Kind, kind);
        QFETCH(QString, number);
        QFETCH(QString, next);
        QFETCH(QString, told);
        QFETCH(bool, staysOnIt);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        OtherCopy other(f.dbPath(), QStringLiteral("other desk"));
        std::unique_ptr<Desk> desk = openDesk(kind);
        QList<Told> messages;
        Msg::setHook([&](const MsgEvent& e) {
            messages << Told{e.text, desk->shown()};
            return QVariant();
        });
        QCOMPARE(desk->shown(), number);

        desk->otherSaves(other, number);
        const QStringList others = desk->marks(number);
        desk->fill(QStringLiteral("BRAVO"));
        desk->save();

        QCOMPARE(messages, (QList<Told>{{told, next}}));
        QCOMPARE(desk->marks(number), others);
        QCOMPARE(desk->marks(next), QStringList(others).replaceInStrings("ALPHA", "BRAVO"));
        if (kind == Repayment)  // both repayments count on the debt, each once
            QCOMPARE(Fixture::scalar("select yhkje||'|'||whkje from x_khqkmxb where zddh='QK1'")
                         .toString(),
                     QStringLiteral("300.0|700.0"));
        if (!staysOnIt) return;

        QCOMPARE(desk->shown(), next);
        messages.clear();
        desk->fill(QStringLiteral("CHARLIE"));
        desk->save();
        QCOMPARE(desk->marks(next), QStringList(others).replaceInStrings("ALPHA", "CHARLIE"));
        QCOMPARE(desk->marks(number), others);
        QCOMPARE(messages.size(), kind == Dispatch ? 1 : 0);
        if (kind == Dispatch) QCOMPARE(messages.first().text, QStringLiteral("修改成功！"));
    }

    // The dispatch sheet of a dialog whose number another desk took shows the number the
    // dispatch went under and none of the other dispatch's return data.
    void dispatchSheetAfterRenumbering() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        OtherCopy other(f.dbPath(), QStringLiteral("other desk"));
        DispatchDesk desk;
        desk.otherSaves(other, desk.shown());
        desk.fill(QStringLiteral("BRAVO"));
        desk.d.Edit15->setText(QStringLiteral("本单"));
        onModal<ReportPreview>([](ReportPreview*) {});
        desk.d.BitBtn2->click();  // printed before the save: the return data is not its own
        QCOMPARE(Fixture::scalar("select coalesce(jsbds,'none') from x_pcdjbdy").toString(),
                 QStringLiteral("none"));
        desk.save();
        onModal<ReportPreview>([](ReportPreview*) {});
        desk.d.BitBtn2->click();
        QCOMPARE(Fixture::scalar("select djh||'|'||coalesce(jsbds,'none')||'|'||pcbzsm from "
                                 "x_pcdjbdy")
                     .toString(),
                 QStringLiteral("PC2403050010002|none|本单"));
    }
};

QTEST_MAIN(DocNumbersTest)
#include "tst_docnumbers.moc"
