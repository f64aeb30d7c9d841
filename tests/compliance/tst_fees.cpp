#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "compliance/gfglcx.h"
#include "compliance/xggf.h"
#include "compliance/xzgf.h"
#include "core/env.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QDate kToday(2024, 6, 20);

// A fee as the screens write it, with its ledger row and (when periodic) its due row.
qint64 addFee(const QString& plate, const QString& date, double amount,
              const QString& kind = QStringLiteral("周期付"), double period = 3) {
    Fixture::exec(QStringLiteral("insert into cl_gfglb(Cphm, Fymc, Jfrq, Jfje, Jffs, Zqsl, Jsr) "
                                 "values(?,'养路费',?,?,?,?,'张三')"),
                  {plate, date, amount, kind, period});
    const qint64 id = Fixture::scalar(QStringLiteral("select max(iid) from cl_gfglb")).toLongLong();
    Fixture::exec(
        QStringLiteral("insert into cl_xhmxb(riid, Cphm, Fylb, Je) values(?,?,'规费费用',?)"),
        {id, plate, amount});
    if (kind == QStringLiteral("周期付"))
        Fixture::exec(
            QStringLiteral("insert into cl_gfdqb(riid, cphm, Sfcl, Xcjfrq, cxXcjfrq) "
                           "values(?,?,'是','2024-01-01 00:00:00','2023-12-20 00:00:00')"),
            {id, plate});
    return id;
}

QStringList row(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = Fixture::exec(sql, values);
    QStringList out;
    if (!q.next()) return out;
    for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
    return out;
}

void fill(FeeDialog* d, const QString& plate, const QString& date, const QString& amount,
          const QString& kind, const QString& period) {
    d->setText(1, plate);
    d->setText(2, QStringLiteral("养路费"));
    d->setText(3, date);
    d->setText(4, amount);
    d->setText(5, QStringLiteral("交通局"));
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(kind));
    d->setText(6, period);
    d->setText(7, QStringLiteral("李四"));
    d->setText(8, QStringLiteral("备注"));
}

void selectRow(TFormgfglcx& s, qint64 iid) {
    QVERIFY(s.query()->locate(QStringLiteral("iid"), iid));
    s.grid()->setCurrentRow(s.query()->current());
}

}  // namespace

class FeesTest : public QObject {
    Q_OBJECT
  private slots:

    void add_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("fee");  // Jfrq, Jfje, Jffs, Zqsl, sscd
        QTest::addColumn<QString>("due");      // Xcjfrq; empty: no due row
        QTest::newRow("periodic, three months")
            << "京A1"
            << "2024-01-15"
            << "周期付"
            << "3" << QStringList{"2024-01-15 00:00:00", "120.46", "周期付", "3", "一队"}
            << "2024-04-14 00:00:00";
        QTest::newRow("periodic, period 0, time kept")
            << "京A1"
            << "2024-01-15 8:05:00"
            << "周期付"
            << "0" << QStringList{"2024-01-15 08:05:00", "120.46", "周期付", "0", "一队"}
            << "2024-01-15 08:05:00";
        QTest::newRow("periodic, empty period reads 0")
            << "京A1"
            << "2024-01-15"
            << "周期付"
            << "" << QStringList{"2024-01-15 00:00:00", "120.46", "周期付", "0", "一队"}
            << "2024-01-15 00:00:00";
        QTest::newRow("once: no due row, period kept")
            << "京A1"
            << "2024-01-15"
            << "一次付"
            << "1.5" << QStringList{"2024-01-15 00:00:00", "120.46", "一次付", "1.5", "一队"} << "";
        QTest::newRow("unknown plate: no fleet")
            << "粤Z9"
            << "2024-01-15"
            << "周期付"
            << "12" << QStringList{"2024-01-15 00:00:00", "120.46", "周期付", "12", ""}
            << "2025-01-09 00:00:00";
    }
    void add() {
        QFETCH(QString, plate);
        QFETCH(QString, date);
        QFETCH(QString, kind);
        QFETCH(QString, period);
        QFETCH(QStringList, fee);
        QFETCH(QString, due);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京A1", .status = "维修", .fleet = "一队"});
        TFormgfglcx s;
        s.show();
        onModal<TFormxzgf>([&](TFormxzgf* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增规费"));
            QCOMPARE(d->text(3), QStringLiteral("2024-06-20"));
            QCOMPARE(d->ComboBox1->currentIndex(), -1);
            fill(d, plate, date, QStringLiteral("120.456"), kind, period);
            button(d, "spSkinButton2")->click();
            // Ready for the next payment.
            QCOMPARE(d->text(1), QString());
            QCOMPARE(d->text(8), QString());
            QCOMPARE(d->ComboBox1->currentIndex(), -1);
            QCOMPARE(d->text(3), QStringLiteral("2024-06-20"));
        });
        s.spSkinButton3->click();
        QVERIFY(f.msgs.events.isEmpty());
        const QStringList stored = row(QStringLiteral(
            "select Jfrq, Jfje, Jffs, Zqsl, sscd, iid, Cphm, Fymc, Sfdw, Jsr, Bz from cl_gfglb"));
        QCOMPARE(stored.mid(0, 5), fee);
        QCOMPARE(stored.mid(6), (QStringList{plate, "养路费", "交通局", "李四", "备注"}));
        const QString id = stored[5];
        QCOMPARE(row(QStringLiteral("select riid, Cphm, Fsrq, Je, Jsrxm, Czy, sscd, rsqdh "
                                    "from cl_xhmxb where Fylb='规费费用'")),
                 (QStringList{id, plate, fee[0], "120.46", "李四", "admin", fee[4], ""}));
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfdqb")), due.isEmpty() ? 0 : 1);
        if (!due.isEmpty())
            QCOMPARE(
                row(QStringLiteral("select riid, cphm, jfrq, Fymc, Fyje, Sfdw, Jffs, Jfzq, Bz, "
                                   "Sfcl, Jsr, Xcjfrq, cxXcjfrq, sscd from cl_gfdqb")),
                (QStringList{id, plate, fee[0], "养路费", "120.46", "交通局", "周期付", fee[3],
                             "备注", "否", "admin", due, due, fee[4]}));
        // The list shows every fee after the add.
        QCOMPARE(s.query()->recordCount(), 1);
    }

    void checks_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("field");  // emptied or changed; 0 the kind
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("add: no kind") << false << 0 << ""
                                      << "交费方式不能为空！";
        QTest::newRow("add: no plate") << false << 1 << ""
                                       << "车牌号码不能为空！";
        QTest::newRow("add: no fee name") << false << 2 << ""
                                          << "费用名称不能为空！";
        QTest::newRow("add: no date") << false << 3 << ""
                                      << "交费日期不能为空！";
        QTest::newRow("add: no amount") << false << 4 << ""
                                        << "交费金额不能为空！";
        QTest::newRow("add: date that is none") << false << 3 << "2024-02-30"
                                                << "交费日期格式不对！";
        QTest::newRow("add: amount that is none") << false << 4 << "-"
                                                  << "'-' is not a valid floating point value";
        QTest::newRow("add: fractional period of a periodic fee")
            << false << 6 << "1.5"
            << "'1.5' is not a valid integer value";
        QTest::newRow("add: period past the year 9999")
            << false << 6 << "100000"
            << "'10238-02-21' is not a valid date and time";
        QTest::newRow("edit: period past the year 9999")
            << true << 6 << "100000"
            << "'10238-02-21' is not a valid date and time";
        QTest::newRow("edit: no plate") << true << 1 << ""
                                        << "车牌号码不能为空！";
        QTest::newRow("edit: date that is none") << true << 3 << "x"
                                                 << "交款日期格式不对！";
        QTest::newRow("edit: empty period") << true << 6 << ""
                                            << "'' is not a valid floating point value";
    }
    void checks() {
        QFETCH(bool, edit);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 id = addFee(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50);
        TFormgfglcx s;
        s.show();
        auto drive = [&](FeeDialog* d) {
            fill(d, QStringLiteral("京B2"), QStringLiteral("2024-06-02"), QStringLiteral("80"),
                 QStringLiteral("周期付"), QStringLiteral("2"));
            if (field == 0)
                d->ComboBox1->setCurrentIndex(-1);
            else
                d->setText(field, text);
            button(d, "spSkinButton2")->click();
            QCOMPARE(f.msgs.last(), message);
            QVERIFY(d->isVisible());
        };
        if (edit) {
            selectRow(s, id);
            onModal<TFormxggf>([&](TFormxggf* d) { drive(d); });
            s.spSkinButton4->click();
        } else {
            onModal<TFormxzgf>([&](TFormxzgf* d) { drive(d); });
            s.spSkinButton3->click();
        }
        QCOMPARE(row(QStringLiteral("select count(*), max(Cphm), max(Jfje) from cl_gfglb")),
                 (QStringList{"1", "京A1", "50"}));
        QCOMPARE(row(QStringLiteral("select count(*), max(Je) from cl_xhmxb")),
                 (QStringList{"1", "50"}));
        QCOMPARE(row(QStringLiteral("select count(*), max(Sfcl) from cl_gfdqb")),
                 (QStringList{"1", "是"}));
    }

    void edit_data() {
        QTest::addColumn<QString>("before");   // the stored kind
        QTest::addColumn<QString>("after");    // the kind chosen in the dialog
        QTest::addColumn<QStringList>("due");  // Sfcl, Xcjfrq, cxXcjfrq, Jsr, Fyje; empty: none
        QTest::newRow("periodic again: reminder reset")
            << "周期付"
            << "周期付"
            << QStringList{"否", "2024-08-31 00:00:00", "2024-08-31 00:00:00", "admin", "99.5"};
        QTest::newRow("periodic to once: due row goes") << "周期付"
                                                        << "一次付" << QStringList{};
        QTest::newRow("once to periodic: due row made")
            << "一次付"
            << "周期付"
            << QStringList{"否", "2024-08-31 00:00:00", "2024-08-31 00:00:00", "admin", "99.5"};
        QTest::newRow("once again: still none") << "一次付"
                                                << "一次付" << QStringList{};
    }
    void edit() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, due);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京C3", .status = "维修", .fleet = "二队"});
        const qint64 id =
            addFee(QStringLiteral("京A1"), QStringLiteral("2024-06-02 00:00:00"), 50, before, 3);
        // Another category's ledger row under the same key stays untouched.
        Fixture::exec(
            QStringLiteral(
                "insert into cl_xhmxb(riid, Cphm, Fylb, Je) values(?,'京A1','违章罚款',7)"),
            {id});
        TFormgfglcx s;
        s.show();
        selectRow(s, id);
        SelectedRecordId = id;
        onModal<TFormxggf>([&](TFormxggf* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改规费"));
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
            QCOMPARE(d->text(3), QStringLiteral("2024-06-02"));
            QCOMPARE(d->ComboBox1->currentText(), before);
            QCOMPARE(d->text(6), QStringLiteral("3"));
            d->setText(1, QStringLiteral("京C3"));
            d->setText(4, QStringLiteral("99.5"));
            d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(after));
            button(d, "spSkinButton2")->click();
        });
        s.spSkinButton4->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(row(QStringLiteral("select iid, Cphm, Jfje, Jffs, sscd from cl_gfglb")),
                 (QStringList{QString::number(id), "京C3", "99.5", after, "二队"}));
        QCOMPARE(
            row(QStringLiteral(
                    "select Cphm, Je, Czy, sscd from cl_xhmxb where Fylb='规费费用' and riid=?"),
                {id}),
            (QStringList{"京C3", "99.5", "admin", "二队"}));
        QCOMPARE(row(QStringLiteral("select Je from cl_xhmxb where Fylb='违章罚款'")),
                 QStringList{"7"});
        QCOMPARE(row(QStringLiteral("select Sfcl, Xcjfrq, cxXcjfrq, ifnull(Jsr,''), ifnull(Fyje,0) "
                                    "from cl_gfdqb")),
                 due);
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfdqb"), QStringLiteral("riid=?"), {id}),
                 due.isEmpty() ? 0 : 1);
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), id);
    }

    void remove_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void remove() {
        QFETCH(bool, yes);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 a = addFee(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50);
        const qint64 b = addFee(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"), 60);
        Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?,'年检费用',7)"),
                      {a});
        TFormgfglcx s;
        s.show();
        selectRow(s, a);
        f.msgs.answers.push_back(yes);
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.first().text, QStringLiteral("您确定要删除京A1记录吗？"));
        QCOMPARE(f.msgs.events.first().caption, QStringLiteral("询问"));
        const int left = yes ? 1 : 2;
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfglb")), left);
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfdqb")), left);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='规费费用'")),
                 left);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='年检费用'")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfdqb"), QStringLiteral("riid=?"), {b}), 1);
        QCOMPARE(s.query()->recordCount(), left);
    }

    // A failure in any statement of the delete takes the whole delete back; a one-off fee
    // has no due row, and finding none is no failure.
    void removeAllOrNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dueFails");
        QTest::addColumn<int>("left");
        QTest::newRow("due row cannot go") << "周期付" << true << 1;
        QTest::newRow("one-off, no due row") << "一次付" << false << 0;
    }
    void removeAllOrNothing() {
        QFETCH(QString, kind);
        QFETCH(bool, dueFails);
        QFETCH(int, left);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 a =
            addFee(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"), 50, kind);
        if (dueFails)
            Fixture::exec(
                QStringLiteral("create trigger keep_due before delete on cl_gfdqb "
                               "begin select raise(abort, 'disk I/O error'); end"));
        const int dues = Fixture::count(QStringLiteral("cl_gfdqb"));
        TFormgfglcx s;
        s.show();
        selectRow(s, a);
        f.msgs.answers.push_back(true);
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.last().kind, dueFails ? MsgEvent::Error : MsgEvent::Question);
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfglb")), left);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), left);
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfdqb")), left ? dues : 0);
    }

    void list() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        addFee(QStringLiteral("京A1"), QStringLiteral("2023-06-25 00:00:00"), 10);  // 361 days ago
        addFee(QStringLiteral("京A1"), QStringLiteral("2023-06-26 00:00:00"), 20.25);
        addFee(QStringLiteral("沪A1"), QStringLiteral("2024-06-20 10:00:00"), 30.5);
        addFee(QStringLiteral("京A2"), QStringLiteral("2024-06-21 00:00:00"), 40);
        TFormgfglcx s;
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("规费管理"));
        QCOMPARE(s.edit(2)->text(), QString());  // the date fields stay empty
        QCOMPARE(s.edit(3)->text(), QString());
        QCOMPARE(s.countText(), QStringLiteral("2"));
        QCOMPARE(s.grid()->footerText(0), QStringLiteral("合计："));
        QCOMPARE(s.grid()->footerText(3), QStringLiteral("50.75"));
        s.edit(1)->setText(QStringLiteral("京"));
        s.edit(3)->setText(QStringLiteral("2024-06-20"));
        s.spSkinButton1->click();
        QCOMPARE(s.countText(), QStringLiteral("2"));
        QCOMPARE(s.grid()->footerText(3), QStringLiteral("30.25"));
        s.edit(1)->clear();
        s.edit(3)->clear();
        s.spSkinButton1->click();
        QCOMPARE(s.countText(), QStringLiteral("4"));
    }

    void failedSaveWritesNothing() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        Fixture::exec(
            QStringLiteral("create trigger no_due before insert on cl_gfdqb "
                           "begin select raise(abort, 'disk full'); end"));
        TFormgfglcx s;
        s.show();
        onModal<TFormxzgf>([&](TFormxzgf* d) {
            fill(d, QStringLiteral("京A1"), QStringLiteral("2024-06-02"), QStringLiteral("80"),
                 QStringLiteral("周期付"), QStringLiteral("2"));
            button(d, "spSkinButton2")->click();
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(d->text(1), QStringLiteral("京A1"));
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_gfglb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
    }

    void kindAndPeriod() {
        Fixture f;
        TFormgfglcx s;
        s.show();
        onModal<TFormxzgf>([&](TFormxzgf* d) {
            d->show();
            // Enter runs from the payee over the kind to the period.
            d->field(5)->setFocus();
            QTest::keyClick(d->field(5), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d->ComboBox1);
            QTest::keyClick(d->ComboBox1, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), d->field(6));
            // The period is typed only for a periodic fee.
            d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(QStringLiteral("一次付")));
            QVERIFY(d->field(6)->isReadOnly());
            d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(QStringLiteral("周期付")));
            QVERIFY(!d->field(6)->isReadOnly());
        });
        s.spSkinButton3->click();
    }
};

QTEST_MAIN(FeesTest)
#include "tst_fees.moc"
