#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/attachments.h"
#include "fuel/xgye.h"
#include "fuel/xgykxx.h"
#include "fuel/ykxx.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"

using namespace tarvo;
using namespace tarvo::test;

// A list on one desk still shows a record that another desk has deleted; that desk may even
// have stored a new record under the freed number since. Whatever this desk then does to the
// record it shows moves no money, stores and deletes no file, and says the record is gone.

namespace {

const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 0));
const QString kFuelNo = QStringLiteral("JY2403200010001");
const QString kTopUpNo = QStringLiteral("CZ2403200010001");

double balance(const QString& card) {
    return Fixture::scalar(QStringLiteral("select dqye from cl_ykxxb where ykbh=?"), {card})
        .toDouble();
}

// One kind of record with the screen that lists it, as the tests below set it up: a card
// fuelling of 100 (card K1 at 900 after it), a top-up of 200 (card M1 at 1200 after it), an
// allocation of 300 (main card M1 from 1300 to 1000, sub-card F1 at 300).
struct Kind {
    QString name;

    bool fuel() const { return name == QLatin1String("fuel record"); }
    bool topUp() const { return name == QLatin1String("top-up"); }
    QString table() const {
        return fuel()    ? QStringLiteral("cl_jyjlb")
               : topUp() ? QStringLiteral("cl_ykczb")
                         : QStringLiteral("cl_zktofkb");
    }
    QString filesTable() const {
        return fuel() ? QStringLiteral("dd_ckwjbjy") : QStringLiteral("dd_ckwjb");
    }
    QString number() const { return fuel() ? kFuelNo : kTopUpNo; }
    QString screen() const {
        return fuel()    ? QStringLiteral("TFormjyjlcx")
               : topUp() ? QStringLiteral("TFormykczcx")
                         : QStringLiteral("TFormztocgl");
    }
    const char* deleteButton() const { return fuel() ? "spSkinButton5" : "spSkinButton4"; }
    QString deleteQuestion() const {
        return fuel() ? QStringLiteral("您确定要删除京A1记录吗？")
                      : QStringLiteral("您确定要删除你选择的这条记录吗？");
    }

    void seed() const {
        if (fuel()) {
            addFuelCard({.number = "K1", .unit = "中石化", .type = "单卡", .balance = 900});
            addVehicle({.plate = "京A1", .status = "可用", .reading = 10100, .card = "K1"});
        } else {
            addFuelCard({.number = "M1",
                         .unit = "中石化",
                         .type = "主卡",
                         .balance = topUp() ? 1200 : 1000});
            addFuelCard({.number = "F1", .unit = "中石化", .type = "副卡", .balance = 300});
        }
    }

    // Stores the record as its dialog would, with a file; returns its key.
    qint64 store() const {
        if (fuel()) {
            Fixture::exec(QStringLiteral("insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,Bclc,Sclc,"
                                         "yklx,djh) values('京A1','2024-03-15 00:00:00','油卡',"
                                         "'K1',100,10100,10000,'单卡',?)"),
                          {number()});
            Fixture::exec(
                QStringLiteral("insert into cl_xhmxb(riid,Cphm,Fylb,Je,rsqdh) "
                               "select max(iid),'京A1','加油费',100,'' from cl_jyjlb"));
        } else if (topUp()) {
            Fixture::exec(QStringLiteral("insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,drq,fkfs,"
                                         "yklx,djh) values('M1','中石化',1000,200,1200,"
                                         "'2024-03-15 00:00:00','充值金额','主卡',?)"),
                          {number()});
        } else {
            Fixture::exec(
                QStringLiteral("insert into cl_zktofkb(zkbh,zkdw,czqjez,czjez,czhjez,"
                               "fkbh,fkdw,czqjef,czjef,czhjef,drq,jsr) values('M1',"
                               "'中石化',1300,300,1000,'F1','中石化',0,300,300,"
                               "'2024-03-15 00:00:00','admin')"));
        }
        if (fuel() || topUp())
            Fixture::exec(
                QStringLiteral("insert into %1(xsdh,wjmc) values(?,'票')").arg(filesTable()),
                {number()});
        return Fixture::scalar(QStringLiteral("select max(iid) from %1").arg(table())).toLongLong();
    }

    // What the other desk's delete of the record did: the row, its ledger row and files, and
    // its money back.
    void deleteOn(OtherCopy& other, qint64 iid) const {
        other.exec(QStringLiteral("delete from %1 where iid=?").arg(table()), {iid});
        if (fuel()) {
            other.exec(QStringLiteral("delete from cl_xhmxb where riid=?"), {iid});
            other.exec(QStringLiteral("update cl_ykxxb set dqye=dqye+100 where ykbh='K1'"));
        } else if (topUp()) {
            other.exec(QStringLiteral("update cl_ykxxb set dqye=dqye-200 where ykbh='M1'"));
        } else {
            other.exec(QStringLiteral("update cl_ykxxb set dqye=dqye+300 where ykbh='M1'"));
            other.exec(QStringLiteral("update cl_ykxxb set dqye=dqye-300 where ykbh='F1'"));
        }
        if (fuel() || topUp())
            other.exec(QStringLiteral("delete from %1 where xsdh=?").arg(filesTable()), {number()});
    }

    // The other desk's next record of the day, under the freed number, with a file of its own
    // (its money is left out: only this desk's moves are looked at).
    void renumberOn(OtherCopy& other) const {
        if (fuel())
            other.exec(QStringLiteral("insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,djh) "
                                      "values('京A1','2024-03-20 00:00:00','现金','',40,?)"),
                       {number()});
        else
            other.exec(QStringLiteral("insert into cl_ykczb(Ykbh,czje,drq,fkfs,yklx,djh) "
                                      "values('M1',40,'2024-03-20 00:00:00','充值金额','主卡',?)"),
                       {number()});
        other.exec(
            QStringLiteral("insert into %1(xsdh,wjmc) values(?,'新单据的文件')").arg(filesTable()),
            {number()});
    }

    // The balances as the other desk left them: the money moved once.
    QString balances() const {
        if (fuel()) return QString::number(balance(QStringLiteral("K1")));
        return QString::number(balance(QStringLiteral("M1"))) + '|' +
               QString::number(balance(QStringLiteral("F1")));
    }
};

QStringList files(const Kind& k) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select xsdh||':'||wjmc from %1 order by iid").arg(k.filesTable()));
    while (q.next()) out << q.value(0).toString();
    return out;
}

int listed(ListScreen* s) {
    return s->query()->isOpen() ? s->query()->recordCount() : 0;
}

}  // namespace

class GoneRecordsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { Modal::clear(); }

    // Two desks press 删除 on one record: the second one moves no money, touches no file of a
    // newer record under the same number, is told, and sees the list as it is.
    void deleteTwice_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("renumbered");
        for (const char* kind : {"fuel record", "top-up"}) {
            QTest::newRow(kind) << kind << false;
            QTest::newRow(QByteArray(kind) + ", its number taken since") << kind << true;
        }
        QTest::newRow("allocation") << "allocation" << false;
    }
    void deleteTwice() {
        QFETCH(QString, kind);
        QFETCH(bool, renumbered);
        const Kind k{kind};
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        k.seed();
        const qint64 iid = k.store();
        auto s = openScreen<ListScreen>(k.screen());
        button(s.get(), "spSkinButton1")->click();
        QCOMPARE(listed(s.get()), 1);
        {
            OtherCopy other(f.dbPath());
            k.deleteOn(other, iid);
            if (renumbered) k.renumberOn(other);
        }
        const QString moved = k.balances();
        QCOMPARE(moved, k.fuel()    ? QStringLiteral("1000")
                        : k.topUp() ? QStringLiteral("1000|300")
                                    : QStringLiteral("1300|0"));

        button(s.get(), k.deleteButton())->click();
        // No question about a balance the delete would leave below zero: there is no delete.
        QCOMPARE(f.msgs.texts(), (QStringList{k.deleteQuestion(), kDeleteGone}));
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Message);
        QCOMPARE(k.balances(), moved);
        QCOMPARE(Fixture::count(k.table()), renumbered ? 1 : 0);
        if (k.fuel()) {
            QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
            QCOMPARE(Fixture::scalar("select sclc from cl_cldab").toDouble(), 10100.0);
        }
        if (k.fuel() || k.topUp())
            QCOMPARE(files(k), renumbered
                                   ? QStringList{k.number() + QStringLiteral(":新单据的文件")}
                                   : QStringList{});
        QCOMPARE(listed(s.get()), renumbered ? 1 : 0);
    }

    // "添加文件" and "删除文件" on a record that is gone write nothing: no file is stored
    // under its number, which may be another record's by now, and none is taken away.
    void fileOfAGoneRecord_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("renumbered");
        for (const char* kind : {"fuel record", "top-up"})
            for (bool add : {true, false}) {
                const QByteArray name = QByteArray(kind) + (add ? ": add" : ": delete");
                QTest::newRow(name + ", record deleted") << kind << add << false;
                QTest::newRow(name + ", its number taken since") << kind << add << true;
            }
    }
    void fileOfAGoneRecord() {
        QFETCH(QString, kind);
        QFETCH(bool, add);
        QFETCH(bool, renumbered);
        const Kind k{kind};
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        k.seed();
        const qint64 iid = k.store();
        auto s = openScreen<ListScreen>(k.screen());
        button(s.get(), "spSkinButton1")->click();
        DataSet* shown = child<DBGridEh>(s.get(), QStringLiteral("DBGrid3"))->dataSet();
        QCOMPARE(shown->recordCount(), 1);
        const QString chosen = f.dir() + QStringLiteral("in/收据.pdf");
        QDir().mkpath(f.dir() + QStringLiteral("in"));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
        file.close();
        {
            OtherCopy other(f.dbPath());
            k.deleteOn(other, iid);
            if (renumbered) k.renumberOn(other);
        }

        if (add) {
            onModal<TFormxzddwj>([&](TFormxzddwj* d) {
                d->epath->setText(chosen);
                d->Edit2->setText(QStringLiteral("收据"));
                d->BitBtn2->click();
            });
            button(s.get(), "spSkinButton10")->click();
            QCOMPARE(f.msgs.texts(),
                     QStringList{QStringLiteral("该记录已被其他用户删除，上传文件失败！")});
        } else {
            button(s.get(), "spSkinButton11")->click();
            QCOMPARE(
                f.msgs.texts(),
                (QStringList{QStringLiteral("您确定要删除你选择的这条记录吗？"), kDeleteGone}));
        }
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Message);
        QCOMPARE(files(k), renumbered ? QStringList{k.number() + QStringLiteral(":新单据的文件")}
                                      : QStringList{});
        // The list and its files are read again: the new record, if any, with its own file.
        QCOMPARE(listed(s.get()), renumbered ? 1 : 0);
        if (renumbered) {
            QVERIFY(shown->isOpen());
            QCOMPARE(shown->recordCount(), 1);
            QCOMPARE(shown->asString(QStringLiteral("wjmc")), QStringLiteral("新单据的文件"));
        } else {
            QVERIFY(!shown->isOpen() || shown->recordCount() == 0);
        }
    }

    // The card edit, the balance correction and the card delete of a card that another desk
    // deleted (and maybe added again under its number: another card, with a fuel record of its
    // own) write nothing and say so.
    void actionOnAGoneCard_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("addedAgain");
        QTest::addColumn<QStringList>("messages");
        const QString saveGone = QStringLiteral("该记录已被其他用户删除，保存失败！");
        for (bool again : {false, true}) {
            const QByteArray how = again ? ", card added again" : ", card deleted";
            QTest::newRow("edit" + how) << "edit" << again << QStringList{saveGone};
            QTest::newRow("balance correction" + how)
                << "correction" << again << QStringList{saveGone};
            QTest::newRow("delete" + how)
                << "delete" << again
                << QStringList{QStringLiteral("您确定要删除A100记录吗？"), kDeleteGone};
        }
    }
    void actionOnAGoneCard() {
        QFETCH(QString, action);
        QFETCH(bool, addedAgain);
        QFETCH(QStringList, messages);
        Fixture f;
        Env::setNow(kNow);
        f.loginAs(QStringLiteral("admin"));
        addFuelCard({.number = "A100",
                     .unit = "中石化",
                     .type = "主卡",
                     .balance = 100,
                     .more = {{"Fkrq", "2024-01-02 00:00:00"}}});
        auto s = openScreen<TFormykxx>(QStringLiteral("TFormykxx"));
        s->grid()->setCurrentRow(0);
        const auto otherDesk = [&] {
            OtherCopy other(f.dbPath());
            other.exec(QStringLiteral("delete from cl_ykxxb"));
            if (!addedAgain) return;
            other.exec(
                QStringLiteral("insert into cl_ykxxb(ykbh,Fkrq,Ykdw,Dqye,sfty,yklx) "
                               "values('A100','2024-03-20 00:00:00','中石油',7,'否',"
                               "'单卡')"));
            other.exec(
                QStringLiteral("insert into cl_jyjlb(Cphm,Ykbh,Je,djh) "
                               "values('京A1','A100',3,'JY2403200010001')"));
        };
        if (action == QLatin1String("correction")) {
            onModal<TFormxgye>([&](TFormxgye* d) {
                d->Edit1->setText(QStringLiteral("55"));
                otherDesk();
                d->BitBtn1->click();
            });
            s->N1->trigger();
        } else if (action == QLatin1String("edit")) {
            bool open = false;
            onModal<TFormxgykxx>([&](TFormxgykxx* d) {
                d->setText(4, QStringLiteral("新单位"));
                otherDesk();
                button(d, "spSkinButton2")->click();
                open = d->isVisible();
            });
            button(s.get(), "spSkinButton4")->click();
            QVERIFY(open);
        } else {
            otherDesk();
            button(s.get(), "spSkinButton5")->click();
        }
        QCOMPARE(f.msgs.texts(), messages);
        QCOMPARE(Fixture::scalar(QStringLiteral("select group_concat(Ykdw||'|'||Dqye||'|'||yklx) "
                                                "from cl_ykxxb"))
                     .toString(),
                 addedAgain ? QStringLiteral("中石油|7.0|单卡") : QString());
        QCOMPARE(Fixture::count(QStringLiteral("cl_jyjlb")), addedAgain ? 1 : 0);
        QCOMPARE(listed(s.get()), addedAgain ? 1 : 0);
    }
};

QTEST_MAIN(GoneRecordsTest)
#include "tst_gonerecords.moc"
