/*
 * Checks how money amounts are rounded, limited and stored by five kinds of add dialog, and how
 * their edits behave, against a fixture database with a fixed date. A Screen describes one dialog
 * kind: how to create it, how to fill its other required fields, which field takes the amount, and
 * which statements read each stored copy of the amount. The tests create a dialog through a
 * Screen, type an amount and save, then compare every stored copy with the expected text and the
 * shown messages with the expected refusal. The last test edits a record that a second connection
 * deletes before the save.
 */
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "compliance/xgbx.h"
#include "compliance/xggf.h"
#include "compliance/xgnj.h"
#include "compliance/xgsg.h"
#include "compliance/xgwzjl.h"
#include "compliance/xzbx.h"
#include "compliance/xzgf.h"
#include "compliance/xznj.h"
#include "compliance/xzsg.h"
#include "compliance/xzwzjl.h"
#include "core/env.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The fills below type this date as the record date.
const QDate kToday(2024, 6, 20);

// One add dialog of each kind of record that carries money: how to fill it around the
// amount, which field holds the amount, and where the amount is stored.
struct Screen {
    QString caption;  // the amount's name in the refusals
    // Returns a new dialog; callers hold it in a unique_ptr and own it.
    std::function<RecordDialog*()> make;
    std::function<void(RecordDialog*)> fill;
    // Number of the dialog field that takes the amount; it is typed after fill has set the rest.
    int field;
    QStringList stored;  // statements reading every stored copy of the amount
};

Screen screen(const QString& kind) {
    // group_concat over no rows yields NULL, which reads as the empty text the tests use to mean
    // nothing was written.
    const QString ledger = QStringLiteral("select group_concat(Je) from cl_xhmxb");
    if (kind == "inspection")
        return {QStringLiteral("年检费用"),
                [] { return new TFormxznj(nullptr); },
                [](RecordDialog* d) {
                    d->setText(1, QStringLiteral("京A1"));
                    d->setText(3, QStringLiteral("2024-06-20"));
                    d->setText(7, QStringLiteral("2025-06-20"));
                },
                4,
                {QStringLiteral("select group_concat(Njfy) from cl_yjjlb"), ledger,
                 QStringLiteral("select group_concat(njje) from cl_njdqb")}};
    if (kind == "insurance")
        return {QStringLiteral("投保金额"),
                [] { return new TFormxzbx(nullptr); },
                [](RecordDialog* d) {
                    d->setText(1, QStringLiteral("京A1"));
                    d->setText(3, QStringLiteral("2024-06-20"));
                    d->setText(4, QStringLiteral("交强险"));
                    d->setText(5, QStringLiteral("平安"));
                    d->setText(8, QStringLiteral("2025-06-20"));
                },
                6,
                {QStringLiteral("select group_concat(Tbje) from cl_bxjlb"), ledger,
                 QStringLiteral("select group_concat(bxje) from cl_bxdqb")}};
    if (kind == "fee")
        return {QStringLiteral("交费金额"),
                [] { return new TFormxzgf(nullptr); },
                [](RecordDialog* d) {
                    d->setText(1, QStringLiteral("京A1"));
                    d->setText(2, QStringLiteral("养路费"));
                    d->setText(3, QStringLiteral("2024-06-20"));
                    // The cast reaches the fee dialog's combo box, set to FeeDialog::kPeriodic
                    // before saving.
                    static_cast<FeeDialog*>(d)->ComboBox1->setCurrentText(FeeDialog::kPeriodic);
                    d->setText(6, QStringLiteral("12"));
                },
                4,
                {QStringLiteral("select group_concat(Jfje) from cl_gfglb"), ledger,
                 QStringLiteral("select group_concat(Fyje) from cl_gfdqb")}};
    // A violation has no due row, so only the record and ledger are read.
    if (kind == "violation")
        return {QStringLiteral("罚款金额"),
                [] { return new TFormxzwzjl(nullptr); },
                [](RecordDialog* d) {
                    d->setText(1, QStringLiteral("京A1"));
                    d->setText(2, QStringLiteral("超速"));
                    d->setText(3, QStringLiteral("2024-06-20"));
                    d->setText(6, QStringLiteral("李四"));
                },
                4,
                {QStringLiteral("select group_concat(Fkje) from cl_wzjlb"), ledger}};
    // Any other kind falls through to the accident dialog: plate in field 2, amount in field 12,
    // stored only on its record.
    return {QStringLiteral("保险赔金额"),
            [] { return new TFormxzsg(nullptr); },
            [](RecordDialog* d) {
                d->setText(2, QStringLiteral("京A1"));
                d->setText(3, QStringLiteral("李四"));
                d->setText(4, QStringLiteral("2024-06-20"));
            },
            12,
            {QStringLiteral("select group_concat(bxpje) from cl_sgb")}};
}

}  // namespace

class MoneyTest : public QObject {
    Q_OBJECT
  private slots:

    // Every typed amount is rounded to cents once, then checked; the record, its ledger row
    // and its due row all hold the rounded amount, and a refused amount writes nothing.
    void amounts_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::addColumn<QString>("message");  // %1 is the amount's name
        // Cases are consistent with rounding half to even on the decimal digits: 12.345 keeps the
        // even 4, while 2.675 goes up to 8. 1e308 parses and is refused by the upper bound, while
        // a lone sign or point fails to parse.
        const struct {
            const char* name;
            const char* typed;
            const char* stored;
            const char* message;
        } cases[] = {
            {"half a cent, to even", "0.005", "0.0", ""},
            {"below half a cent", "0.004", "0.0", ""},
            {"rounded once", "12.345", "12.34", ""},
            {"up", "2.675", "2.68", ""},
            {"zero", "0", "0.0", ""},
            {"largest", "9999999999.99", "9999999999.99", ""},
            {"negative", "-1", "", "%1不能为负数！"},
            {"huge", "1e308", "", "%1不能大于9999999999.99！"},
            {"too large", "10000000000", "", "%1不能大于9999999999.99！"},
            {"lone sign", "-", "", "'-' is not a valid floating point value"},
            {"lone point", ".", "", "'.' is not a valid floating point value"},
        };
        // Five kinds crossed with eleven cases give 55 rows, named like "fee: zero".
        for (const char* kind : {"inspection", "insurance", "fee", "violation", "accident"})
            for (const auto& c : cases)
                QTest::addRow("%s: %s", kind, c.name)
                    << QString::fromLatin1(kind) << QString::fromUtf8(c.typed)
                    << QString::fromUtf8(c.stored) << QString::fromUtf8(c.message);
    }
    void amounts() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        // The plate every fill types is registered first.
        addVehicle({.plate = "京A1", .fleet = "一队"});
        const Screen s = screen(kind);
        std::unique_ptr<RecordDialog> d(s.make());
        d->show();
        s.fill(d.get());
        d->setText(s.field, typed);
        d->saveButton()->click();
        // Every stored copy must hold the same text; for a refusal each reads empty because no row
        // was written.
        for (const QString& sql : s.stored) QCOMPARE(Fixture::scalar(sql).toString(), stored);
        // A refusal shows exactly its one message, with %1 replaced by the amount's caption; an
        // accepted amount may show other messages, but not the negative refusal.
        if (stored.isEmpty())
            QCOMPARE(f.msgs.texts(),
                     QStringList{message.contains("%1") ? message.arg(s.caption) : message});
        else
            QVERIFY(!f.msgs.saw(s.caption + QStringLiteral("不能为负数！")));
    }

    // An edit rounds and checks as the add does, and keeps the record when it refuses.
    void editRefusesAsTheAddDoes() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京A1", .fleet = "一队"});
        // The inspection fill serves both the add and the edit dialog.
        const Screen s = screen(QStringLiteral("inspection"));
        {
            std::unique_ptr<RecordDialog> d(s.make());
            d->show();
            s.fill(d.get());
            // The add saves 100 first, and the block ends the add dialog before the edit begins.
            d->setText(4, QStringLiteral("100"));
            d->saveButton()->click();
        }
        TFormxgnj d(nullptr);
        // The edit dialog is pointed at the only inspection record by its iid.
        d.recordId = Fixture::scalar(QStringLiteral("select iid from cl_yjjlb")).toLongLong();
        d.show();
        s.fill(&d);
        d.setText(4, QStringLiteral("-0.01"));
        d.saveButton()->click();
        QCOMPARE(f.msgs.texts(), QStringList{"年检费用不能为负数！"});
        // 80.125 rounds to 80.12, keeping the even 2, and the edit rewrites the record, ledger and
        // due copies alike.
        d.setText(4, QStringLiteral("80.125"));
        d.saveButton()->click();
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        for (const QString& sql : s.stored) QCOMPARE(Fixture::scalar(sql).toString(), "80.12");
    }

    // An edit saved after another copy deleted its record writes nothing, neither the record
    // nor a ledger, due or photo row of its own, and says so; the dialog stays with what was
    // typed.
    void editOfADeletedRecordWritesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("tables");  // the record's and the rows it owns
        QTest::newRow("inspection")
            << "inspection" << QStringList{"cl_yjjlb", "cl_xhmxb", "cl_njdqb"};
        QTest::newRow("insurance")
            << "insurance" << QStringList{"cl_bxjlb", "cl_xhmxb", "cl_bxdqb"};
        QTest::newRow("periodic fee") << "fee" << QStringList{"cl_gfglb", "cl_xhmxb", "cl_gfdqb"};
        QTest::newRow("violation") << "violation" << QStringList{"cl_wzjlb", "cl_xhmxb"};
        // With a photo chosen again in the edit.
        QTest::newRow("accident") << "accident" << QStringList{"cl_sgb", "cl_sgzpb"};
    }
    void editOfADeletedRecordWritesNothing() {
        QFETCH(QString, kind);
        QFETCH(QStringList, tables);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        addVehicle({.plate = "京A1", .fleet = "一队"});
        const Screen s = screen(kind);
        // A small PNG in the fixture's directory gives the accident dialog a real file to choose
        // as its photo.
        const QString photo = f.dir() + QStringLiteral("photo.png");
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(photo, "png"));
        // Wraps the screen's fill so the accident kind also sets its photo path in field 14, in
        // the add and the edit.
        const auto fill = [&](RecordDialog* d) {
            s.fill(d);
            if (kind == "accident") d->setText(14, photo);
        };
        {
            std::unique_ptr<RecordDialog> d(s.make());
            d->show();
            fill(d.get());
            d->setText(s.field, QStringLiteral("100"));
            d->saveButton()->click();
        }
        const qint64 iid =
            Fixture::scalar(QStringLiteral("select iid from %1").arg(tables[0])).toLongLong();
        // The add leaves exactly one row in the record's table and in each table it owns.
        for (const QString& t : tables) QCOMPARE(Fixture::count(t), 1);
        // Cleared so the comparison below sees only the edit's messages.
        f.msgs.clear();

        std::unique_ptr<RecordDialog> d;
        // Creates the edit dialog of the given type pointed at the saved iid and hands it to d;
        // the templated lambda lets one body serve all five edit types.
        const auto edit = [&]<typename Edit>() {
            auto* e = new Edit(nullptr);
            e->recordId = iid;
            d.reset(e);
        };
        if (kind == "inspection")
            edit.operator()<TFormxgnj>();
        else if (kind == "insurance")
            edit.operator()<TFormxgbx>();
        else if (kind == "fee")
            edit.operator()<TFormxggf>();
        else if (kind == "violation")
            edit.operator()<TFormxgwzjl>();
        else
            edit.operator()<TFormxgsg>();
        d->show();
        fill(d.get());
        // The edit holds 80, typed before the record disappears.
        d->setText(s.field, QStringLiteral("80"));
        {
            // Deleted from the list of another copy, with everything it left elsewhere.
            OtherCopy other(f.dbPath());
            // The record goes by iid and each owned row by riid; the block ends the other
            // connection before the save.
            for (const QString& t : tables)
                other.exec(
                    QStringLiteral("delete from %1 where %2=?")
                        .arg(t, t == tables[0] ? QStringLiteral("iid") : QStringLiteral("riid")),
                    {iid});
        }
        d->saveButton()->click();
        // Exactly one message, shown as a plain message event.
        QCOMPARE(f.msgs.texts(), QStringList{"该记录已被其他用户删除，保存失败！"});
        QCOMPARE(f.msgs.events[0].kind, MsgEvent::Message);
        // Every table stays empty, so the save neither restored the record nor wrote owned rows of
        // its own.
        for (const QString& t : tables) QCOMPARE(Fixture::count(t), 0);
        // The dialog stays up with the typed 80 still in its amount field.
        QVERIFY(d->isVisible());
        QCOMPARE(d->text(s.field), QStringLiteral("80"));
    }
};

QTEST_MAIN(MoneyTest)
#include "tst_money.moc"
