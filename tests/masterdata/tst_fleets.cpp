/*
 * Tests the fleet list screen TFormsscdcx and its add dialog TFormxzsscd against the cl_sscdb
 * table. Each test first builds a Fixture, seeds rows with addFleet, then drives the screens by
 * clicking their buttons. It compares the table as read by stored(), the screen's data set as read
 * by listed(), and the messages the fixture recorded. The callback given to onModal runs inside
 * the click that opens the dialog, so it is set up before that click and its captured results are
 * checked afterwards.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/sscdcx.h"
#include "masterdata/xzsscd.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Sets only the sscd column; the tests expect rows to read back by iid in the order they were
// added.
void addFleet(const QString& name) {
    Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values(?)"), {name});
}

// Reads the table itself rather than the screen, so a test can tell what was written apart from
// what is shown.
QStringList stored() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral("select sscd from cl_sscdb order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Collects the sscd value of every record in the screen's data set so it can be compared with
// stored().
QStringList listed(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("sscd")).toString();
    return out;
}

}  // namespace

class FleetsTest : public QObject {
    Q_OBJECT
  private slots:

    // The menu opens the list of every fleet: add, delete and return, nothing else.
    void openedFromTheMenu() {
        Fixture f;
        addFleet(QStringLiteral("一队"));
        addFleet(QStringLiteral("二队"));
        TFormmain m;
        m.show();
        m.Timer1->stop();  // no login: the operator's menu is set by hand
        m.menuItem(QStringLiteral("s_sscdgl"))->setEnabled(true);
        m.menuItem(QStringLiteral("s_sscdgl"))->trigger();
        auto* s = Screens::instance<TFormsscdcx>(QStringLiteral("TFormsscdcx"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("所属车队信息管理"));
        QCOMPARE(s->grid()->model()->columnCount(), 1);
        QCOMPARE(s->grid()->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("所属车队"));
        // Both seeded fleets are listed in the order they were entered.
        QCOMPARE(listed(s->query()), (QStringList{"一队", "二队"}));
        QStringList visible;
        // Only buttons visible to the screen are counted, so buttons hidden on it drop out;
        // sorting makes the check independent of child order.
        for (QPushButton* b : s->findChildren<QPushButton*>())
            if (b->isVisibleTo(s)) visible << b->objectName() + '=' + b->text();
        visible.sort();
        QCOMPARE(visible,
                 (QStringList{"spSkinButton2=返回", "spSkinButton3=新增", "spSkinButton5=删除"}));
        QVERIFY(!s->findChild<QWidget*>(QStringLiteral("sb1"))->isVisibleTo(s));
        s->spSkinButton2->click();
        // Closing the screen only schedules its deletion; delivering DeferredDelete events now
        // lets the next checks see it gone from Screens and its qsscd query closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormsscdcx")));
        QVERIFY(!dbhouse->query(QStringLiteral("qsscd"))->isOpen());
    }

    // The add dialog stays open for the next fleet; names may repeat, in any letter case.
    void add() {
        Fixture f;
        addFleet(QStringLiteral("Alpha"));
        TFormsscdcx s;
        s.show();
        QStringList afterFirst;
        bool stillOpen = false, cleared = false, focused = false;
        onModal<TFormxzsscd>([&](TFormxzsscd* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("所属车队设置"));
            QCOMPARE(child<QPushButton>(d, QStringLiteral("spSkinButton3"))->text(),
                     QStringLiteral("保存"));
            QCOMPARE(child<QPushButton>(d, QStringLiteral("spSkinButton4"))->text(),
                     QStringLiteral("返回"));
            // The name differs from the seeded Alpha only in letter case, and it must still be
            // saved.
            d->setText(1, QStringLiteral("ALPHA"));
            child<QPushButton>(d, QStringLiteral("spSkinButton3"))->click();
            // Captured while the dialog is still open, to show the list refreshes after each save.
            afterFirst = listed(s.query());
            stillOpen = d->isVisible();
            cleared = d->text(1).isEmpty();
            focused = d->field(1)->hasFocus();
            d->setText(1, QStringLiteral("Alpha"));
            child<QPushButton>(d, QStringLiteral("spSkinButton3"))->click();
            child<QPushButton>(d, QStringLiteral("spSkinButton4"))->click();
        });
        s.spSkinButton3->click();
        QCOMPARE(afterFirst, (QStringList{"Alpha", "ALPHA"}));
        QVERIFY(stillOpen);
        QVERIFY(cleared);
        QVERIFY(focused);
        // All three saves reach the table, including the exact repeat of Alpha.
        QCOMPARE(stored(), (QStringList{"Alpha", "ALPHA", "Alpha"}));
        QCOMPARE(listed(s.query()), stored());
        // No message is shown, not even for repeated names.
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    void emptyNameRefused() {
        Fixture f;
        // The dialog is built on its own, without the list screen, to test only its empty-name
        // check.
        TFormxzsscd d(nullptr);
        d.show();
        child<QPushButton>(&d, QStringLiteral("spSkinButton3"))->click();
        QCOMPARE(f.msgs.texts(), QStringList{"所属车队不能为空"});
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 0);
        QVERIFY(d.isVisible());
    }

    // A fleet is deleted by its row: of two fleets of one name only the chosen one goes. The
    // default fleet of the run stays until the next start.
    void deletes_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        // Row 2 is the second 一队; with no as the answer, all three rows stay.
        QTest::newRow("no") << 2 << false << QStringList{"一队", "二队", "一队"};
        QTest::newRow("second of the same name") << 2 << true << QStringList{"一队", "二队"};
        QTest::newRow("first, the default") << 0 << true << QStringList{"二队", "一队"};
    }
    void deletes() {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        addFleet(QStringLiteral("一队"));
        addFleet(QStringLiteral("二队"));
        addFleet(QStringLiteral("一队"));
        // CurrentFleet is set to the name being deleted so the last check can show that deleting
        // does not change it.
        CurrentFleet = QStringLiteral("一队");
        TFormsscdcx s;
        s.show();
        s.grid()->setCurrentRow(row);
        // Queues the answer the confirmation question will get.
        f.msgs.answers.push_back(yes);
        s.spSkinButton5->click();
        // In every data row the chosen row holds 一队, so the question names 一队.
        QCOMPARE(f.msgs.texts(), QStringList{"您确定要删除一队记录吗？"});
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(stored(), left);
        QCOMPARE(listed(s.query()), left);
        QCOMPARE(CurrentFleet, QStringLiteral("一队"));
    }

    void deleteOnEmptyListIsSilent() {
        Fixture f;
        TFormsscdcx s;
        s.show();
        // With no rows there is no current record, so the delete asks nothing.
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.texts(), QStringList());
    }
};

QTEST_MAIN(FleetsTest)
#include "tst_fleets.moc"
