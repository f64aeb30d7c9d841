#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "compliance/njcx.h"
#include "compliance/xgnj.h"
#include "compliance/xznj.h"
#include "core/env.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-03-05 in every case.
const QDate kToday(2024, 3, 5);

QVariant value(const QString& sql, const QVariantList& values = {}) {
    return Fixture::scalar(sql, values);
}

// Fields of the inspection dialogs: plate, number, date, fee, office, handler, due, remark.
void fill(RecordDialog* d, const QStringList& texts) {
    for (int n = 1; n <= texts.size(); ++n) d->setText(n, texts[n - 1]);
}

// Adds one inspection through the list's add dialog.
void addThroughDialog(TFormnjcx& list, const QStringList& texts) {
    onModal<TFormxznj>([&](TFormxznj* d) {
        fill(d, texts);
        d->saveButton()->click();
    });
    list.spSkinButton3->click();
}

QStringList plates(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("cphm")).toString();
    return out;
}

}  // namespace

class InspectionsTest : public QObject {
    Q_OBJECT
  private slots:

    void addWritesInspectionLedgerAndDueRows_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("fee");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("fleet");
        QTest::newRow("known vehicle") << "京A0001"
                                       << "300.5" << 300.5 << "一队";
        QTest::newRow("plate typed by hand") << "京Z9999"
                                             << "12.345" << 12.34 << "";
        QTest::newRow("empty fee") << "京A0001"
                                   << "" << 0.0 << "一队";
    }
    void addWritesInspectionLedgerAndDueRows() {
        QFETCH(QString, plate);
        QFETCH(QString, fee);
        QFETCH(double, stored);
        QFETCH(QString, fleet);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京A0001", .fleet = "一队"});
        TFormnjcx list;
        list.show();
        QString proposed, next, dateAfter;
        onModal<TFormxznj>([&](TFormxznj* d) {
            proposed = d->text(2);
            QCOMPARE(d->text(3), QStringLiteral("2024-03-05"));
            fill(d, {plate, proposed, QStringLiteral("2024-03-01"), fee, QStringLiteral("车管所"),
                     QStringLiteral("张三"), QStringLiteral("2025-03-01"), QStringLiteral("备")});
            d->saveButton()->click();
            next = d->text(2);
            dateAfter = d->text(3);
            QVERIFY(d->text(1).isEmpty() && d->text(4).isEmpty());
        });
        list.spSkinButton3->click();
        QCOMPARE(proposed, QStringLiteral("NJ24030500100001"));
        QCOMPARE(next, QStringLiteral("NJ24030500100002"));
        QCOMPARE(dateAfter, QStringLiteral("2024-03-05"));

        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 1);
        const qint64 iid = value(QStringLiteral("select iid from cl_yjjlb")).toLongLong();
        QSqlQuery r = Fixture::exec(QStringLiteral(
            "select Cphm, Njh, Njrq, Njfy, Cgsmc, Jsr, Dqrq, Bz, sscd, czy from cl_yjjlb"));
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toString(), plate);
        QCOMPARE(r.value(1).toString(), proposed);
        QCOMPARE(r.value(2).toString(), QStringLiteral("2024-03-01 00:00:00"));
        QCOMPARE(r.value(3).toDouble(), stored);
        QCOMPARE(r.value(6).toString(), QStringLiteral("2025-03-01 00:00:00"));
        QCOMPARE(r.value(8).toString(), fleet);
        QCOMPARE(r.value(9).toString(), QStringLiteral("admin"));

        QSqlQuery l = Fixture::exec(
            QStringLiteral(
                "select riid, Cphm, Fsrq, Je, Jsrxm, Czy, sscd, rsqdh from cl_xhmxb where Fylb=?"),
            {QStringLiteral("年检费用")});
        QVERIFY(l.next());
        QCOMPARE(l.value(0).toLongLong(), iid);
        QCOMPARE(l.value(2).toString(), QStringLiteral("2024-03-01 00:00:00"));
        QCOMPARE(l.value(3).toDouble(), stored);
        QCOMPARE(l.value(4).toString(), QStringLiteral("张三"));
        QCOMPARE(l.value(5).toString(), QStringLiteral("admin"));
        QCOMPARE(l.value(6).toString(), fleet);
        QVERIFY(!l.value(7).isNull() && l.value(7).toString().isEmpty());
        QVERIFY(!l.next());

        QSqlQuery due = Fixture::exec(QStringLiteral(
            "select riid, Xcnjrq, cxXcnjrq, Sfcl, Jsr, njje, Njh, sscd from cl_njdqb"));
        QVERIFY(due.next());
        QCOMPARE(due.value(0).toLongLong(), iid);
        QCOMPARE(due.value(1).toString(), QStringLiteral("2025-03-01 00:00:00"));
        QCOMPARE(due.value(2).toString(), QStringLiteral("2025-03-01 00:00:00"));
        QCOMPARE(due.value(3).toString(), QStringLiteral("否"));
        QCOMPARE(due.value(4).toString(), QStringLiteral("admin"));  // the operator, not 张三
        QCOMPARE(due.value(5).toDouble(), stored);
        QCOMPARE(due.value(6).toString(), proposed);
        QCOMPARE(due.value(7).toString(), fleet);
        QVERIFY(!due.next());
    }

    // A number typed over the proposal may repeat; plate and date together may not.
    void duplicatesAreRecognisedByPlateAndDate() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormnjcx list;
        list.show();
        const QString day = QStringLiteral("2024-03-01");
        addThroughDialog(list, {"京A1", "N1", day, "1", "", "", "2025-03-01"});
        addThroughDialog(list, {"京A2", "N1", day, "1", "", "", "2025-03-01"});
        addThroughDialog(list, {"京A3", "", day, "1", "", "", "2025-03-01"});
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 3);
        QVERIFY(f.msgs.events.isEmpty());
        addThroughDialog(list, {"京a1", "N9", day, "2", "", "", "2025-04-01"});
        QCOMPARE(f.msgs.last(), QStringLiteral("存在年检号相同记录，不能保存！"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 3);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 3);
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb")), 3);
    }

    // The refusal waits for the operator without holding the write lock: another copy saves
    // while the box is open, without waiting for it.
    void duplicateRefusalHoldsNoLock() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormnjcx list;
        list.show();
        addThroughDialog(list, {"京A1", "N1", "2024-03-01", "1", "", "", "2025-03-01"});
        OtherCopy other(f.dbPath());
        other.exec(QStringLiteral("pragma busy_timeout=200"));
        QStringList shown, otherErrors;
        QList<MsgEvent::Kind> kinds;
        Msg::setHook([&](const MsgEvent& e) -> QVariant {
            shown << e.text;
            kinds << e.kind;
            for (const char* sql :
                 {"begin immediate", "insert into cl_wzjlb(Cphm) values('京Q9')", "commit"}) {
                const QString error = other.error(QString::fromUtf8(sql));
                if (!error.isEmpty()) otherErrors << error;
            }
            return {};
        });
        addThroughDialog(list, {"京A1", "N2", "2024-03-01", "2", "", "", "2025-03-01"});
        QCOMPARE(shown, QStringList{"存在年检号相同记录，不能保存！"});
        QCOMPARE(kinds, QList<MsgEvent::Kind>{MsgEvent::Message});
        QCOMPARE(otherErrors, QStringList{});
        QCOMPARE(Fixture::count(QStringLiteral("cl_wzjlb"), QStringLiteral("Cphm='京Q9'")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 1);
    }

    void checksStopTheSave_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        const QString d = QStringLiteral("2024-03-01"), due = QStringLiteral("2025-03-01");
        QTest::newRow("plate empty")
            << QStringList{"", "N", d, "1", "", "", due} << "车牌号不能为空！";
        QTest::newRow("date empty")
            << QStringList{"京A1", "N", "", "1", "", "", due} << "年检日期不能为空！";
        QTest::newRow("due date empty")
            << QStringList{"京A1", "N", d, "1", "", "", ""} << "到期日期不能为空！";
        QTest::newRow("date not a date")
            << QStringList{"京A1", "N", "2024-02-30", "1", "", "", due} << "年检日期格式不对！";
        QTest::newRow("due date not a date")
            << QStringList{"京A1", "N", d, "1", "", "", "明年"} << "到期日期格式不对！";
        QTest::newRow("fee a lone sign") << QStringList{"京A1", "N", d, "-", "", "", due}
                                         << "'-' is not a valid floating point value";
        QTest::newRow("fee with two points") << QStringList{"京A1", "N", d, "1.2.3", "", "", due}
                                             << "'1.2.3' is not a valid floating point value";
    }
    void checksStopTheSave() {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        for (bool edit : {false, true}) {
            f.msgs.clear();
            std::unique_ptr<InspectionDialog> d;
            if (edit)
                d = std::make_unique<TFormxgnj>(nullptr);
            else
                d = std::make_unique<TFormxznj>(nullptr);
            d->show();
            fill(d.get(), texts);
            d->field(5)->setFocus();
            QWidget* focus = d->focusWidget();
            d->saveButton()->click();
            QCOMPARE(f.msgs.texts(), QStringList{message});
            QCOMPARE(d->focusWidget(), focus);  // the focus stays where it was
        }
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb")), 0);
    }

    // A statement that fails late takes the earlier ones of the save with it.
    void failingSaveWritesNothing() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        Fixture::exec(QStringLiteral("drop table cl_njdqb"));
        TFormxznj d(nullptr);
        d.show();
        fill(&d, {"京A1", "N1", "2024-03-01", "5", "", "", "2025-03-01"});
        d.saveButton()->click();
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
    }

    void editRewritesAllRowsAndMakesTheReminderUnhandled() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京B2", .fleet = "二队"});
        TFormnjcx list;
        list.show();
        addThroughDialog(list, {"京A1", "N1", "2024-03-01", "5", "所", "张三", "2025-03-01"});
        const qint64 iid = value(QStringLiteral("select iid from cl_yjjlb")).toLongLong();
        // Handled in the reminder window, with its reminder date moved.
        Fixture::exec(
            QStringLiteral("update cl_njdqb set Sfcl='是', cxXcnjrq='2025-02-01 00:00:00'"));
        Fixture::exec(
            QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?, '投保费用', 9)"), {iid});
        OperatorCode = QStringLiteral("clerk");
        list.spSkinButton1->click();
        QVERIFY(list.query()->hasRow(0));
        QString filled;
        onModal<TFormxgnj>([&](TFormxgnj* d) {
            for (int n = 1; n <= 8; ++n) filled += d->text(n) + '|';
            d->setText(1, QStringLiteral("京B2"));
            d->setText(4, QString());
            d->setText(7, QStringLiteral("2025-04-01"));
            d->saveButton()->click();
            QVERIFY(!d->isVisible());
        });
        list.spSkinButton4->click();
        QCOMPARE(filled, QStringLiteral("京A1|N1|2024-03-01|5|所|张三|2025-03-01||"));
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(value(QStringLiteral("select Cphm||'/'||Njfy||'/'||sscd||'/'||czy from cl_yjjlb")),
                 QVariant(QStringLiteral("京B2/0.0/二队/clerk")));
        QCOMPARE(value(QStringLiteral("select Cphm||'/'||Je||'/'||sscd||'/'||Czy from cl_xhmxb "
                                      "where Fylb='年检费用'")),
                 QVariant(QStringLiteral("京B2/0.0/二队/clerk")));
        QCOMPARE(value(QStringLiteral("select Je from cl_xhmxb where Fylb='投保费用'")),
                 QVariant(9.0));
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb")), 1);
        QCOMPARE(value(QStringLiteral("select Sfcl||'/'||Xcnjrq||'/'||cxXcnjrq||'/'||Jsr||'/'||"
                                      "cphm from cl_njdqb")),
                 QVariant(QStringLiteral("否/2025-04-01 00:00:00/2025-04-01 00:00:00/clerk/京B2")));
    }

    void deleteTakesOnlyItsOwnRows() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        TFormnjcx list;
        list.show();
        addThroughDialog(list, {"京A1", "N1", "2024-03-01", "5", "", "", "2025-03-01"});
        addThroughDialog(list, {"京A2", "N2", "2024-03-02", "6", "", "", "2025-03-02"});
        const qint64 first = value(QStringLiteral("select min(iid) from cl_yjjlb")).toLongLong();
        Fixture::exec(
            QStringLiteral("insert into cl_xhmxb(riid, Fylb, Je) values(?, '投保费用', 9)"),
            {first});
        list.spSkinButton1->click();
        list.grid()->setCurrentRow(0);
        f.msgs.answers.push_back(false);
        list.spSkinButton5->click();
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除京A1记录吗？"));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 2);
        list.spSkinButton5->click();
        QCOMPARE(plates(list.query()), QStringList{"京A2"});
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb"), QStringLiteral("riid=?"), {first}), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_njdqb")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("riid=?"), {first}), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb"), QStringLiteral("Fylb='年检费用'")), 1);
    }

    // The list opens on the last 360 days with the fee summed; the add dialog's re-run keeps
    // to that window whatever the date saved.
    void windowAndFooter() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        const auto add = [](const QString& plate, int days, double fee) {
            Fixture::exec(QStringLiteral("insert into cl_yjjlb(cphm, njrq, njfy) values(?,?,?)"),
                          {plate, Fmt::dbDate(kToday.addDays(days)), fee});
        };
        add(QStringLiteral("在"), -360, 10.25);
        add(QStringLiteral("旧"), -361, 100);
        add(QStringLiteral("今"), 0, 5.5);
        add(QStringLiteral("后"), 1, 1000);
        TFormnjcx list;
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("年检查询"));
        QCOMPARE(list.edit(2)->text(), QStringLiteral("2023-03-11"));
        QCOMPARE(list.edit(3)->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(plates(list.query()), (QStringList{"在", "今"}));
        QCOMPARE(list.countText(), QStringLiteral("2"));
        QCOMPARE(list.grid()->footerText(0), QStringLiteral("合计："));
        QCOMPARE(list.grid()->footerText(3), QStringLiteral("15.75"));
        QStringList seen;
        onModal<TFormxznj>([&](TFormxznj* d) {
            fill(d, {"老", "N", "2023-01-01", "1", "", "", "2024-01-01"});
            d->saveButton()->click();
            seen = plates(list.query());
        });
        list.spSkinButton3->click();
        QCOMPARE(seen, (QStringList{"在", "今"}));
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb"), QStringLiteral("cphm='老'")), 1);
    }
};

QTEST_MAIN(InspectionsTest)
#include "tst_inspections.moc"
