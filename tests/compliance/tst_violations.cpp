#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "compliance/wzjlcx.h"
#include "compliance/xgwzjl.h"
#include "compliance/xzwzjl.h"
#include "core/env.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QDate kToday(2024, 6, 20);

qint64 addViolation(const QString& plate, const QString& date, double fine) {
    Fixture::exec(QStringLiteral("insert into cl_wzjlb(Cphm, Wzxm, Wzrq, Fkje, Kf, Jsrxm) "
                                 "values(?,'闯红灯',?,?,6,'张三')"),
                  {plate, date, fine});
    const qint64 id = Fixture::scalar(QStringLiteral("select max(iid) from cl_wzjlb")).toLongLong();
    Fixture::exec(
        QStringLiteral("insert into cl_xhmxb(riid, Cphm, Fylb, Je) values(?,?,'违章罚款',?)"),
        {id, plate, fine});
    return id;
}

QStringList row(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = Fixture::exec(sql, values);
    QStringList out;
    if (!q.next()) return out;
    for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
    return out;
}

void fill(ViolationDialog* d, const QString& plate, const QString& date) {
    d->setText(1, plate);
    d->setText(2, QStringLiteral("超速"));
    d->setText(3, date);
    d->setText(4, QStringLiteral("200.005"));
    d->setText(5, QStringLiteral("3"));
    d->setText(6, QStringLiteral("李四"));
    d->setText(7, QStringLiteral("长安街"));
    d->setText(8, QStringLiteral("备注"));
}

void selectRow(TFormwzjlcx& s, qint64 iid) {
    QVERIFY(s.query()->locate(QStringLiteral("iid"), iid));
    s.grid()->setCurrentRow(s.query()->current());
}

}  // namespace

class ViolationsTest : public QObject {
    Q_OBJECT
  private slots:

    void add_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("fleet");
        QTest::newRow("known plate") << "京A1"
                                     << "3"
                                     << "一队";
        QTest::newRow("unknown plate, no points") << "粤Z9"
                                                  << ""
                                                  << "";
    }
    void add() {
        QFETCH(QString, plate);
        QFETCH(QString, points);
        QFETCH(QString, fleet);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京A1", .status = "维修", .fleet = "一队"});
        addViolation(QStringLiteral("沪B1"), QStringLiteral("2024-01-05 00:00:00"), 50);
        TFormwzjlcx s;
        s.show();
        // Every violation at the opening while both date fields read today.
        QCOMPARE(s.edit(2)->text(), QStringLiteral("2024-06-20"));
        QCOMPARE(s.edit(3)->text(), QStringLiteral("2024-06-20"));
        QCOMPARE(s.countText(), QStringLiteral("1"));
        onModal<TFormxzwzjl>([&](TFormxzwzjl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增违章信息"));
            QCOMPARE(d->text(3), QString());  // no date proposed
            fill(d, plate, QStringLiteral("2024-06-20"));
            d->setText(5, points);
            button(d, "spSkinButton1")->click();
            for (int n = 1; n <= 8; ++n) QCOMPARE(d->text(n), QString());
        });
        s.spSkinButton3->click();
        QVERIFY(f.msgs.events.isEmpty());
        const QStringList stored =
            row(QStringLiteral(
                    "select iid, Cphm, Wzxm, Wzrq, Fkje, Kf, Jsrxm, Wzdd, bz, sscd from cl_wzjlb "
                    "where Cphm=?"),
                {plate});
        QCOMPARE(stored.mid(1),
                 (QStringList{plate, "超速", "2024-06-20 00:00:00", "200",
                              points.isEmpty() ? "0" : points, "李四", "长安街", "备注", fleet}));
        QCOMPARE(row(QStringLiteral("select riid, Cphm, Fsrq, Je, Jsrxm, Czy, sscd, rsqdh from "
                                    "cl_xhmxb where Cphm=?"),
                     {plate}),
                 (QStringList{stored[0], plate, "2024-06-20 00:00:00", "200", "李四", "admin",
                              fleet, ""}));
        // Nothing was searched: the refresh shows every violation again, as the opening did,
        // not only today's.
        QCOMPARE(s.query()->recordCount(), 2);
        QCOMPARE(s.query()->valueAt(1, QStringLiteral("cphm")).toString(), plate);
    }

    void checks_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");  // field focused afterwards, 0 unchanged
        QTest::newRow("add: no plate") << false << 1 << ""
                                       << "车牌号码不能为空！" << 1;
        QTest::newRow("add: no item") << false << 2 << ""
                                      << "违章项目不能为空！" << 2;
        QTest::newRow("add: no date") << false << 3 << ""
                                      << "违章日期不能为空！" << 3;
        QTest::newRow("add: no driver") << false << 6 << ""
                                        << "驾驶员不能为空！" << 6;
        QTest::newRow("add: no fine") << false << 4 << ""
                                      << "罚款金额不能为空！" << 4;
        QTest::newRow("add: date that is none") << false << 3 << "2024-6-40"
                                                << "日期格式不对！" << 0;
        QTest::newRow("add: points that are none")
            << false << 5 << "-"
            << "'-' is not a valid floating point value" << 0;
        QTest::newRow("edit: no driver") << true << 6 << ""
                                         << "驾驶员不能为空！" << 6;
        QTest::newRow("edit: fine that is none") << true << 4 << "1-"
                                                 << "'1-' is not a valid floating point value" << 0;
    }
    void checks() {
        QFETCH(bool, edit);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, focus);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 id =
            addViolation(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50);
        TFormwzjlcx s;
        s.show();
        auto drive = [&](ViolationDialog* d) {
            d->show();
            fill(d, QStringLiteral("京B2"), QStringLiteral("2024-06-02"));
            d->setText(field, text);
            d->field(7)->setFocus();
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(QApplication::focusWidget(), d->field(focus ? focus : 7));
        };
        if (edit) {
            selectRow(s, id);
            onModal<TFormxgwzjl>([&](TFormxgwzjl* d) { drive(d); });
            s.spSkinButton4->click();
        } else {
            onModal<TFormxzwzjl>([&](TFormxzwzjl* d) { drive(d); });
            s.spSkinButton3->click();
        }
        QCOMPARE(row(QStringLiteral("select count(*), max(Cphm), max(Fkje) from cl_wzjlb")),
                 (QStringList{"1", "京A1", "50"}));
        QCOMPARE(row(QStringLiteral("select count(*), max(Je) from cl_xhmxb")),
                 (QStringList{"1", "50"}));
    }

    void edit() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京C3", .fleet = "二队"});
        const qint64 id =
            addViolation(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50);
        Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?,'规费费用',7)"),
                      {id});
        TFormwzjlcx s;
        s.show();
        selectRow(s, id);
        SelectedRecordId = id;
        onModal<TFormxgwzjl>([&](TFormxgwzjl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改违章记录"));
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
            QCOMPARE(d->text(3), QStringLiteral("2024-06-01"));
            QCOMPARE(d->text(4), QStringLiteral("50"));
            QCOMPARE(d->text(5), QStringLiteral("6"));
            d->setText(1, QStringLiteral("京C3"));
            d->setText(3, QStringLiteral("2024-06-20 14:30"));
            d->setText(4, QStringLiteral("80.5"));
            d->setText(5, QString());
            button(d, "spSkinButton1")->click();
        });
        s.spSkinButton4->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(
            row(QStringLiteral("select iid, Cphm, Wzrq, Fkje, Kf, sscd from cl_wzjlb")),
            (QStringList{QString::number(id), "京C3", "2024-06-20 14:30:00", "80.5", "0", "二队"}));
        QCOMPARE(row(QStringLiteral("select Cphm, Fsrq, Je, Czy, sscd from cl_xhmxb where riid=? "
                                    "and Fylb='违章罚款'"),
                     {id}),
                 (QStringList{"京C3", "2024-06-20 14:30:00", "80.5", "admin", "二队"}));
        QCOMPARE(row(QStringLiteral("select Je from cl_xhmxb where Fylb='规费费用'")),
                 QStringList{"7"});
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 2);
    }

    void remove() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 a =
            addViolation(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50);
        addViolation(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"), 60);
        Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?,'规费费用',7)"),
                      {a});
        TFormwzjlcx s;
        s.show();
        selectRow(s, a);
        f.msgs.answers.push_back(true);
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.first().text, QStringLiteral("您确定要删除京A1记录吗？"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_wzjlb")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='违章罚款'")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='规费费用'")), 1);
    }

    void search() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        addViolation(QStringLiteral("京A1"), QStringLiteral("2024-06-20 00:00:00"), 10.5);
        addViolation(QStringLiteral("京A2"), QStringLiteral("2024-06-20 18:00:00"), 20);
        addViolation(QStringLiteral("沪A1"), QStringLiteral("2024-06-20 00:00:00"), 40);
        addViolation(QStringLiteral("京A3"), QStringLiteral("2024-06-19 00:00:00"), 80);
        TFormwzjlcx s;
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("违章信息管理"));
        QCOMPARE(s.grid()->footerText(3), QStringLiteral("150.50"));
        s.edit(1)->setText(QStringLiteral("京"));
        s.spSkinButton1->click();
        QCOMPARE(s.query()->recordCount(), 2);
        QCOMPARE(s.grid()->footerText(3), QStringLiteral("30.50"));
        QCOMPARE(s.countText(), QStringLiteral("4"));  // written only at the opening
    }

    void failedSaveWritesNothing() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        Fixture::exec(
            QStringLiteral("create trigger no_ledger before insert on cl_xhmxb "
                           "begin select raise(abort, 'disk full'); end"));
        TFormwzjlcx s;
        s.show();
        onModal<TFormxzwzjl>([&](TFormxzwzjl* d) {
            fill(d, QStringLiteral("京A1"), QStringLiteral("2024-06-02"));
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_wzjlb")), 0);
    }
};

QTEST_MAIN(ViolationsTest)
#include "tst_violations.moc"
