#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

#include "core/env.h"
#include "db/dbware.h"
#include "operations/khqkcx.h"
#include "operations/pcgl.h"
#include "operations/qkdj.h"
#include "operations/rkgl.h"
#include "operations/xzhk.h"
#include "operations/xzpc.h"
#include "operations/xzrk.h"
#include "print/preview.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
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
    // The mark field as the dialog shows it.
    virtual QString typed() const = 0;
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
    QString typed() const override { return d.Edit3->text(); }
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
    QString typed() const override { return d.Edit21->text(); }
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
    QString typed() const override { return d.text(3); }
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
        d.setDebt(Fixture::scalar("select iid from x_khqkmxb where zddh='QK1'").toLongLong());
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
    QString typed() const override { return d.text(7); }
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

// A stored document opened for correction from its list, as an operator does it.
class Correction {
  public:
    virtual ~Correction() = default;
    // Stores a document with the key `iid` on the connection `via` (the other desk's, or this
    // one's when null); `mark` tells it apart.
    virtual void store(OtherCopy* via, qint64 iid, const QString& number, const QString& mark) = 0;
    // The other desk deletes the document under key `iid` as its list does.
    virtual void remove(OtherCopy& via, qint64 iid, const QString& number) = 0;
    // Opens the only listed document for correction; `meanwhile` runs while the dialog is
    // open, then the document is typed with `mark` and saved. Returns whether the dialog is
    // done with it after the save: closed, or gone on to a new document.
    virtual bool correct(const std::function<void()>& meanwhile, const QString& mark) = 0;
    virtual QStringList marks(const QString& number) const = 0;

  protected:
    static void exec(OtherCopy* via, const QString& sql, const QVariantList& values) {
        if (via)
            via->exec(sql, values);
        else
            Fixture::exec(sql, values);
    }
};

class DispatchCorrection : public Correction {
  public:
    void store(OtherCopy* via, qint64 iid, const QString& number, const QString& mark) override {
        exec(via, "insert into x_pcdjb(iid,djh,sqdrq,sqr) values(?,?,'2024-03-05 00:00:00',?)",
             {iid, number, mark});
    }
    void remove(OtherCopy& via, qint64 iid, const QString&) override {
        via.exec("delete from x_pcdjb where iid=?", {iid});
    }
    bool correct(const std::function<void()>& meanwhile, const QString& mark) override {
        TFormpcgl list;
        list.show();
        bool closed = false;
        onModal<TFormxzpc>([&](TFormxzpc* d) {
            meanwhile();
            d->Edit3->setText(mark);
            d->BitBtn3->click();
            closed = d->result() == QDialog::Accepted;
        });
        list.spSkinButton4->click();
        return closed;
    }
    QStringList marks(const QString& number) const override {
        return strings("select sqr from x_pcdjb where djh=? order by iid", {number});
    }
};

class RepairOrderCorrection : public Correction {
  public:
    void store(OtherCopy* via, qint64 iid, const QString& number, const QString& mark) override {
        exec(via,
             "insert into s_yprkhzb(iid,djh,drq,cphm,gsje,pjje,hjje,sl) "
             "values(?,?,'2024-03-05 00:00:00',?,10,0,10,0)",
             {iid, number, mark});
        exec(via,
             "insert into s_yprkmxb(djh,drq,wxxm,gsje,hjje) "
             "values(?,'2024-03-05 00:00:00',?,10,10)",
             {number, mark});
    }
    void remove(OtherCopy& via, qint64 iid, const QString& number) override {
        via.exec("delete from s_yprkmxb where djh=?", {number});
        via.exec("delete from s_yprkhzb where iid=?", {iid});
    }
    bool correct(const std::function<void()>& meanwhile, const QString& mark) override {
        TFormrkgl list;
        list.show();
        const QString number = list.query()->asString(QStringLiteral("djh"));
        bool movedOn = false;
        onModal<TFormxzrk>([&](TFormxzrk* d) {
            meanwhile();
            d->Edit21->setText(mark);
            d->DBGrid1->setCurrentCell(0, 0);
            d->DBGrid1->item(0, RepairLinesGrid::Item)->setText(mark);
            d->DBGrid1->setCurrentCell(1, 0);
            d->BitBtn6->click();
            // The form goes on to a new order.
            movedOn = d->Edit21->text().isEmpty() && d->Edit2->text() != number;
        });
        child<QPushButton>(&list, "spSkinButton6")->click();
        return movedOn;
    }
    QStringList marks(const QString& number) const override {
        QStringList out = strings("select cphm from s_yprkhzb where djh=? order by iid", {number});
        for (const QString& line :
             strings("select wxxm from s_yprkmxb where djh=? order by iid", {number}))
            out << QStringLiteral("line ") + line;
        return out;
    }
};

class DebtCorrection : public Correction {
  public:
    void store(OtherCopy* via, qint64 iid, const QString& number, const QString& mark) override {
        exec(via,
             "insert into x_khqkmxb(iid,zddh,khmc,qkje,whkje,djrq,yghrq,czy) "
             "values(?,?,?,100,100,'2024-03-05 00:00:00','2024-04-01 00:00:00','admin')",
             {iid, number, mark});
    }
    void remove(OtherCopy& via, qint64 iid, const QString&) override {
        via.exec("delete from x_khqkmxb where iid=?", {iid});
    }
    bool correct(const std::function<void()>& meanwhile, const QString& mark) override {
        auto list = openScreen<TFormkhqkcx>("TFormkhqkcx");
        bool closed = false;
        onModal<TFormqkdj>([&](TFormqkdj* d) {
            meanwhile();
            d->setText(3, mark);
            button(d, "spSkinButton3")->click();
            closed = d->result() == QDialog::Accepted;
        });
        button(list.get(), "spSkinButton4")->click();
        return closed;
    }
    QStringList marks(const QString& number) const override {
        return strings("select khmc from x_khqkmxb where zddh=? order by iid", {number});
    }
};

enum Kind { Dispatch, RepairOrder, Debt, Repayment };

std::unique_ptr<Correction> correction(Kind kind) {
    switch (kind) {
        case Dispatch:
            return std::make_unique<DispatchCorrection>();
        case RepairOrder:
            return std::make_unique<RepairOrderCorrection>();
        case Debt:
            return std::make_unique<DebtCorrection>();
        case Repayment:
            break;
    }
    return nullptr;
}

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
    // under the next number and tells the operator so while showing it. An add dialog then
    // starts the next document, as after every save: the next entry is a new document too.
    void numberTakenByAnotherDesk_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("number");  // shown on both desks
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("after");  // the number the dialog starts; none: it closed
        QTest::newRow("dispatch") << Dispatch << "PC2403050010001"
                                  << "PC2403050010002"
                                  << "单号已被占用，本单已保存为：PC2403050010002"
                                  << "PC2403050010003";
        QTest::newRow("repair order") << RepairOrder << "WB2403050010001"
                                      << "WB2403050010002"
                                      << "单号已被占用，本单已保存为：WB2403050010002"
                                      << "WB2403050010003";
        QTest::newRow("debt") << Debt << "QK24030500100001"
                              << "QK24030500100002"
                              << "自动单号已被占用，本单已保存为：QK24030500100002"
                              << "QK24030500100003";
        QTest::newRow("repayment") << Repayment << "HK24030500100001"
                                   << "HK24030500100002"
                                   << "自动单号已被占用，本单已保存为：HK24030500100002"
                                   << "";
    }
    void numberTakenByAnotherDesk() {
        QFETCH(Kind, kind);
        QFETCH(QString, number);
        QFETCH(QString, next);
        QFETCH(QString, told);
        QFETCH(QString, after);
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
        const QStringList bravo = QStringList(others).replaceInStrings("ALPHA", "BRAVO");
        QCOMPARE(desk->marks(next), bravo);
        if (kind == Repayment)  // both repayments count on the debt, each once
            QCOMPARE(Fixture::scalar("select yhkje||'|'||whkje from x_khqkmxb where zddh='QK1'")
                         .toString(),
                     QStringLiteral("300.0|700.0"));
        if (after.isEmpty()) return;

        // A new document with empty fields; saving it touches neither stored one.
        QCOMPARE(desk->shown(), after);
        QCOMPARE(desk->typed(), QString());
        messages.clear();
        desk->fill(QStringLiteral("CHARLIE"));
        desk->save();
        QVERIFY(messages.isEmpty());
        QCOMPARE(desk->marks(number), others);
        QCOMPARE(desk->marks(next), bravo);
        QCOMPARE(desk->marks(after), QStringList(others).replaceInStrings("ALPHA", "CHARLIE"));
    }

    // A desk opened a stored document for correction; meanwhile another desk deleted it, and
    // its key may since hold another document (a key handed out again) and its number yet
    // another. The save keeps every other document, stores the corrected one again as new
    // (under the next free number when its own is taken) and says so; never "修改成功！".
    void correctionOfADocumentGone_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("number");  // of the document opened
        QTest::addColumn<QString>("other");   // a number of operator 002
        QTest::addColumn<bool>("keyReused");
        QTest::addColumn<bool>("numberTaken");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QString>("told");
        const struct {
            const char* name;
            Kind kind;
            const char* number;
            const char* other;
            const char* next;
            const char* label;
        } kinds[] = {
            {"dispatch", Dispatch, "PC2403050010001", "PC2403050020001", "PC2403050010002", "单号"},
            {"repair order", RepairOrder, "WB2403050010001", "WB2403050020001", "WB2403050010002",
             "单号"},
            {"debt", Debt, "QK24030500100001", "QK24030500200001", "QK24030500100002", "自动单号"},
        };
        for (const auto& k : kinds) {
            const QString number = QString::fromLatin1(k.number);
            const QString next = QString::fromLatin1(k.next);
            const QString again = QStringLiteral("原单据已被删除，本单已重新保存为：");
            QTest::addRow("%s deleted", k.name) << k.kind << number << QString::fromLatin1(k.other)
                                                << false << false << number << again + number;
            QTest::addRow("%s key reused", k.name)
                << k.kind << number << QString::fromLatin1(k.other) << true << false << number
                << again + number;
            QTest::addRow("%s key reused, number taken", k.name)
                << k.kind << number << QString::fromLatin1(k.other) << true << true << next
                << QString::fromUtf8(k.label) + QStringLiteral("已被占用，本单已保存为：") + next;
        }
    }
    void correctionOfADocumentGone() {
        QFETCH(Kind, kind);
        QFETCH(QString, number);
        QFETCH(QString, other);
        QFETCH(bool, keyReused);
        QFETCH(bool, numberTaken);
        QFETCH(QString, storedAs);
        QFETCH(QString, told);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        OtherCopy otherDesk(f.dbPath(), QStringLiteral("other desk"));
        std::unique_ptr<Correction> c = correction(kind);
        const qint64 key = 5;
        c->store(nullptr, key, number, QStringLiteral("ALPHA"));

        const bool done = c->correct(
            [&] {
                c->remove(otherDesk, key, number);
                // A key handed out again, as after a sequence that went back.
                if (keyReused) c->store(&otherDesk, key, other, QStringLiteral("OTHER"));
                if (numberTaken) c->store(&otherDesk, key + 1, number, QStringLiteral("THIRD"));
            },
            QStringLiteral("BRAVO"));

        QCOMPARE(f.msgs.texts(), QStringList{told});
        QCOMPARE(c->marks(storedAs),
                 (kind == RepairOrder ? QStringList{"BRAVO", "line BRAVO"} : QStringList{"BRAVO"}));
        if (keyReused)
            QCOMPARE(c->marks(other), (kind == RepairOrder ? QStringList{"OTHER", "line OTHER"}
                                                           : QStringList{"OTHER"}));
        if (numberTaken)
            QCOMPARE(c->marks(number), (kind == RepairOrder ? QStringList{"THIRD", "line THIRD"}
                                                            : QStringList{"THIRD"}));
        // A correction closes after its save; the repair order form goes on to a new order.
        QVERIFY(done);
    }

    // A dispatch opened for correction whose key another dispatch took since prints none of
    // that dispatch's return data.
    void dispatchSheetOfAReusedKey() {
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        OtherCopy other(f.dbPath(), QStringLiteral("other desk"));
        DispatchCorrection c;
        c.store(nullptr, 5, QStringLiteral("PC2403050010001"), QStringLiteral("ALPHA"));
        TFormpcgl list;
        list.show();
        onModal<TFormxzpc>([&](TFormxzpc* d) {
            other.exec("delete from x_pcdjb where iid=5");
            other.exec(
                "insert into x_pcdjb(iid,djh,sqdrq,sqr,jsbds,sfjc) "
                "values(5,'PC2403050020001','2024-03-05 00:00:00','OTHER',300,'是')");
            onModal<ReportPreview>([](ReportPreview*) {});
            d->BitBtn2->click();
        });
        list.spSkinButton4->click();
        QCOMPARE(
            Fixture::scalar("select djh||'|'||coalesce(jsbds,'none') from x_pcdjbdy").toString(),
            QStringLiteral("PC2403050010001|none"));
    }

    // The dispatch sheet of a dialog whose number another desk took shows none of the other
    // dispatch's return data; once saved, the dispatch is printed again from the list under
    // the number it went under.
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
        TFormpcgl list;
        list.show();
        QVERIFY(list.query()->locate(QStringLiteral("djh"), QStringLiteral("PC2403050010002")));
        list.grid()->setCurrentRow(list.query()->current());
        onModal<TFormxzpc>([](TFormxzpc* d) {
            onModal<ReportPreview>([](ReportPreview*) {});
            d->BitBtn2->click();
        });
        list.spSkinButton4->click();
        QCOMPARE(Fixture::scalar("select djh||'|'||coalesce(jsbds,'none')||'|'||pcbzsm from "
                                 "x_pcdjbdy")
                     .toString(),
                 QStringLiteral("PC2403050010002|none|本单"));
    }
};

QTEST_MAIN(DocNumbersTest)
#include "tst_docnumbers.moc"
