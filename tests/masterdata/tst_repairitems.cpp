/*
 * Drives the repair-item screens against table w_wxxmb, whose column wxxm holds an item's name and
 * gsje its charge. Each test makes its own Fixture, seeds rows through addItem, then opens the
 * list screen TFormwxxmgl directly or from the main menu, or runs the pick dialog TFormdcwxxm. A
 * modal dialog is driven by a handler registered with onModal before the click that opens it; the
 * handler runs while the dialog is up and records what it saw into locals that are checked
 * afterwards. Messages the screens show land in f.msgs, where a queued answer also decides any
 * question asked.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/dcwxxm.h"
#include "masterdata/wxxmgl.h"
#include "masterdata/xgwxxm.h"
#include "masterdata/xzwxxm.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

void addItem(const QString& name, double charge) {
    // Name and charge are bound as parameters in column order.
    Fixture::exec(QStringLiteral("insert into w_wxxmb(wxxm, gsje) values(?,?)"), {name, charge});
}

// Entered out of name order.
void addThree() {
    // Entered as Oil change, Brake pads, Tyre swap, so a list sorted by name (Brake pads, Oil
    // change, Tyre swap) differs from entry order; in that sorted list grid row 1 is Oil change
    // and row 2 Tyre swap.
    addItem(QStringLiteral("Oil change"), 50);
    addItem(QStringLiteral("Brake pads"), 120.5);
    addItem(QStringLiteral("Tyre swap"), 30);
}

QStringList listed(DataSet* q, const QString& field = QStringLiteral("wxxm")) {
    QStringList out;
    // Reads one field of every record as text, in the data set's current order; an empty set gives
    // an empty list, which is how a search that finds nothing compares.
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Every stored item as "name=charge", in entry order.
QStringList stored() {
    QStringList out;
    // Ordering by iid keeps entry order, so a replaced item shows up at the end as a new row
    // rather than at its old place.
    QSqlQuery q = Fixture::exec(QStringLiteral("select wxxm, gsje from w_wxxmb order by iid"));
    while (q.next()) out << q.value(0).toString() + '=' + QString::number(q.value(1).toDouble());
    return out;
}

}  // namespace

class RepairItemsTest : public QObject {
    Q_OBJECT
  private slots:

    // 维修项目设置 opens the list on every item by name, without a status bar.
    void openedFromTheMenu() {
        Fixture f;
        addThree();
        TFormmain m;
        m.show();
        // Stopping the main window's timer keeps its timeouts from firing during the test.
        m.Timer1->stop();
        // The entry is enabled by hand first, since triggering a disabled QAction does nothing.
        m.menuItem(QStringLiteral("N20"))->setEnabled(true);
        m.menuItem(QStringLiteral("N20"))->trigger();
        // The triggered entry must have opened the screen and registered it under its class name.
        auto* s = Screens::instance<TFormwxxmgl>(QStringLiteral("TFormwxxmgl"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("维修项目管理"));
        // The screen lists through the shared query dbhouse->qsty, which must be closed again once
        // the screen is gone.
        QCOMPARE(s->query(), dbhouse->qsty);
        QStringList titles;
        for (int c = 0; c < s->grid()->model()->columnCount(); ++c)
            titles << s->grid()->model()->headerData(c, Qt::Horizontal).toString();
        // Comparing the header of every model column also proves there are exactly two columns.
        QCOMPARE(titles, (QStringList{"维修项目", "工时费"}));
        QCOMPARE(s->grid()->objectName(), QStringLiteral("dbgrid1"));
        QStringList captions;
        for (const char* b : {"spSkinButton4", "spSkinButton1", "spSkinButton2", "spSkinButton3",
                              "spSkinButton7", "spSkinButton6"})
            captions << button(s, b)->text();
        // Captions were collected in a fixed button order, so this one comparison ties each
        // caption to its button.
        QCOMPARE(captions, (QStringList{"查询", "新增", "修改", "删除", "导出Excel", "返回"}));
        QVERIFY(button(s, "ini")->isHidden());
        QVERIFY(child<QWidget>(s, QStringLiteral("sb1"))->isHidden());
        bool hint = false;
        // The hint may sit on any label, so every label is searched.
        for (QLabel* l : s->findChildren<QLabel*>())
            hint |= l->text() == QStringLiteral("提示：添加记录，请点击“新增”按钮！");
        QVERIFY(hint);
        QCOMPARE(listed(s->query()), (QStringList{"Brake pads", "Oil change", "Tyre swap"}));
        // Charges follow the same name-sorted rows: Brake pads 120.5, Oil change 50, Tyre swap 30.
        QCOMPARE(listed(s->query(), QStringLiteral("gsje")), (QStringList{"120.5", "50", "30"}));
        button(s, "spSkinButton6")->click();
        // Dispatching pending DeferredDelete events runs the screen's deletion now; only after it
        // is the screen unregistered and its query closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormwxxmgl")));
        QVERIFY(!dbhouse->qsty->isOpen());
    }

    // The name anywhere in the item, in any letter case; both 查询 and the hidden ini search.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("by");
        QTest::addColumn<QStringList>("expected");
        // "AK" matches inside "Brake pads" only when letter case is ignored, since the name holds
        // "ak".
        QTest::newRow("middle, other case") << "AK"
                                            << "spSkinButton4" << QStringList{"Brake pads"};
        // Each seeded name contains an "a", so the hidden ini search must list all three.
        QTest::newRow("ini") << "a"
                             << "ini" << QStringList{"Brake pads", "Oil change", "Tyre swap"};
        QTest::newRow("none") << "zz"
                              << "spSkinButton4" << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QString, by);
        QFETCH(QStringList, expected);
        Fixture f;
        addThree();
        TFormwxxmgl s;
        s.show();
        // The search text goes into the screen's first edit; the button named by the row runs the
        // search.
        s.edit(1)->setText(text);
        button(&s, by.toLatin1().constData())->click();
        QCOMPARE(listed(s.query()), expected);
        // No search, including one that finds nothing, may show a message.
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The add replaces an item of the same name (any letter case), reads an empty charge as 0,
    // and refuses a charge that is not a number before anything is deleted. After a save the
    // list is on its last row and the dialog waits, empty, for the next item.
    void add_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("new") << "Wash"
                             << "15.5"
                             << QStringList{"Oil change=50", "Brake pads=120.5", "Wash=15.5"}
                             << QStringList{};
        // An empty charge is stored as 0 rather than refused.
        QTest::newRow("empty charge")
            << "Wash"
            << "" << QStringList{"Oil change=50", "Brake pads=120.5", "Wash=0"} << QStringList{};
        // "OIL CHANGE" differs from "Oil change" only in case, so the old row goes and the new
        // name and charge are stored at the end.
        QTest::newRow("same name replaced")
            << "OIL CHANGE"
            << "60" << QStringList{"Brake pads=120.5", "OIL CHANGE=60"} << QStringList{};
        // The rejected charge leaves both rows untouched, proving the check ran before any delete.
        QTest::newRow("charge not a number")
            << "Oil change"
            << "1-2" << QStringList{"Oil change=50", "Brake pads=120.5"}
            << QStringList{"'1-2' is not a valid floating point value"};
        QTest::newRow("empty name") << ""
                                    << "5" << QStringList{"Oil change=50", "Brake pads=120.5"}
                                    << QStringList{"维修项目不能为空！"};
    }
    void add() {
        QFETCH(QString, name);
        QFETCH(QString, charge);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        Fixture f;
        addItem(QStringLiteral("Oil change"), 50);
        addItem(QStringLiteral("Brake pads"), 120.5);
        // Key of the row that "OIL CHANGE" must replace, read before the dialog can change
        // anything.
        const qint64 oldIid =
            Fixture::scalar(QStringLiteral("select iid from w_wxxmb where wxxm = 'Oil change'"))
                .toLongLong();
        TFormwxxmgl s;
        s.show();
        bool open = false, focusOnName = false;
        QString leftName, leftCharge;
        // Registered before the add button is clicked; the checks of the dialog run after the save
        // button's click has returned, while the dialog is still open.
        onModal<TFormxzwxxm>([&](TFormxzwxxm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增维修项目"));
            QCOMPARE(button(d, "BitBtn2")->text(), QStringLiteral("返回"));
            d->activateWindow();
            // Focus can only be given and tested in an active window; without this wait hasFocus
            // would be false whatever the dialog did.
            QVERIFY(QTest::qWaitForWindowActive(d));
            d->setText(1, name);
            d->setText(2, charge);
            // Focus is put on the charge so that finding it on the name afterwards shows the
            // dialog moved it there.
            d->field(2)->setFocus();
            button(d, "BitBtn1")->click();
            open = d->isVisible();
            leftName = d->text(1);
            leftCharge = d->text(2);
            focusOnName = d->field(1)->hasFocus();
        });
        button(&s, "spSkinButton1")->click();
        // The dialog stays visible after every save, accepted or refused.
        QVERIFY(open);
        QCOMPARE(stored(), after);
        QCOMPARE(f.msgs.texts(), messages);
        if (messages.isEmpty()) {
            QCOMPARE(leftName + leftCharge, QString());
            QVERIFY(focusOnName);
            // After an accepted save both grid and query sit on the last row, e.g. row 2 when
            // three items are stored.
            QCOMPARE(s.grid()->currentRow(), after.size() - 1);
            QCOMPARE(s.query()->current(), after.size() - 1);
        } else {
            QCOMPARE(leftName, name);
            // On refusal the entered name stays; focus moves to the name only when it was an empty
            // name that was refused.
            QCOMPARE(focusOnName, name.isEmpty());
        }
        if (name == QStringLiteral("OIL CHANGE"))  // the replacement is a new row
            QCOMPARE(Fixture::count(QStringLiteral("w_wxxmb"), QStringLiteral("iid = ?"), {oldIid}),
                     0);
    }

    // The edit shows name and charge, writes the row by its key (also to a name in use) and the
    // list is back on its first row. A charge that is not a number, or none, writes nothing.
    void edit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("charge");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("changed") << "Tyres"
                                 << "35.25" << true
                                 << QStringList{"Oil change=50", "Brake pads=120.5", "Tyres=35.25"}
                                 << QStringList{};
        // A name used by another row is accepted on edit: both Oil change rows remain, the edited
        // one kept at its place by key.
        QTest::newRow("to a name in use")
            << "Oil change"
            << "30" << true << QStringList{"Oil change=50", "Brake pads=120.5", "Oil change=30"}
            << QStringList{};
        // Leaving with 返回 writes nothing although the fields were changed.
        QTest::newRow("returned") << "Tyres"
                                  << "1" << false
                                  << QStringList{"Oil change=50", "Brake pads=120.5",
                                                 "Tyre swap=30"}
                                  << QStringList{};
        // Unlike the add, the edit refuses an empty charge.
        QTest::newRow("empty charge")
            << "Tyres"
            << "" << true << QStringList{"Oil change=50", "Brake pads=120.5", "Tyre swap=30"}
            << QStringList{"'' is not a valid floating point value"};
        QTest::newRow("lone minus")
            << "Tyres"
            << "-" << true << QStringList{"Oil change=50", "Brake pads=120.5", "Tyre swap=30"}
            << QStringList{"'-' is not a valid floating point value"};
    }
    void edit() {
        QFETCH(QString, name);
        QFETCH(QString, charge);
        QFETCH(bool, confirm);
        QFETCH(QStringList, after);
        QFETCH(QStringList, messages);
        Fixture f;
        addThree();
        TFormwxxmgl s;
        s.show();
        // Row 2 of the name-sorted list is Tyre swap, whose fields the dialog must show on
        // opening.
        s.grid()->setCurrentRow(2);  // Tyre swap
        QStringList filled;
        onModal<TFormxgwxxm>([&](TFormxgwxxm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改维修项目"));
            QCOMPARE(button(d, "BitBtn1")->text(), QStringLiteral("确定"));
            filled << d->text(1) << d->text(2);
            d->setText(1, name);
            d->setText(2, charge);
            // BitBtn1 confirms the edit, BitBtn2 returns without saving.
            button(d, confirm ? "BitBtn1" : "BitBtn2")->click();
        });
        button(&s, "spSkinButton2")->click();
        QCOMPARE(filled, (QStringList{"Tyre swap", "30"}));
        QCOMPARE(stored(), after);
        QCOMPARE(f.msgs.texts(), messages);
        // Only a confirmed and accepted edit puts the list back on its first row.
        if (confirm && messages.isEmpty()) QCOMPARE(s.grid()->currentRow(), 0);
    }

    void deletes_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << false << QStringList{"Brake pads", "Oil change", "Tyre swap"};
        QTest::newRow("yes") << true << QStringList{"Brake pads", "Tyre swap"};
    }
    void deletes() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        addThree();
        TFormwxxmgl s;
        s.show();
        // Row 1 of the sorted list is Oil change, the row removed when the answer is yes.
        s.grid()->setCurrentRow(1);
        // Queued before the click so that the confirmation question takes this answer.
        f.msgs.answers.push_back(yes);
        button(&s, "spSkinButton3")->click();
        // Exactly one message, the question itself, whichever answer is given.
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].text, QStringLiteral("您确定要删除此条记录吗？"));
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(listed(s.query()), left);
        // The table itself, not only the list, must lose the row on yes.
        QCOMPARE(Fixture::count(QStringLiteral("w_wxxmb")), left.size());
    }

    void emptyListIsSilent() {
        Fixture f;
        TFormwxxmgl s;
        s.show();
        int exported = 0;
        // Exporting is replaced by a counter, so any export the click would start is seen.
        ListScreen::exportHook = [&](DBGridEh*, bool) { ++exported; };
        // Edit, delete and export are each clicked with no rows; none may export, ask or warn.
        for (const char* b : {"spSkinButton2", "spSkinButton3", "spSkinButton7"})
            button(&s, b)->click();
        // Reset before the checks, so a failing comparison cannot leave the hook set for later
        // tests.
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported, 0);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The repair line's item text searches first; without rows no dialog opens and nothing is
    // said; otherwise 选择 (also by Enter or double click) copies name and charge.
    void pick_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");  // enter, double, select, cancel
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("copied");
        QTest::newRow("enter") << ""
                               << "enter" << QStringList{"Brake pads", "Oil change", "Tyre swap"}
                               << "Oil change|50";
        QTest::newRow("double click")
            << "A"
            << "double" << QStringList{"Brake pads", "Oil change", "Tyre swap"} << "Oil change|50";
        QTest::newRow("one row still shows the dialog")
            << "brake"
            << "select" << QStringList{"Brake pads"} << "Brake pads|120.5";
        QTest::newRow("cancelled")
            << ""
            << "cancel" << QStringList{"Brake pads", "Oil change", "Tyre swap"} << "line|0";
        QTest::newRow("nothing found") << "zz"
                                       << "enter" << QStringList{} << "line|0";
    }
    void pick() {
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        QFETCH(QString, copied);
        Fixture f;
        addThree();
        // The repair line's own values; they change only when a row is copied, so "line|0" means
        // nothing was.
        QString item = QStringLiteral("line"), charge = QStringLiteral("0");
        QStringList seen;
        bool opened = false;
        onModal<TFormdcwxxm>([&](TFormdcwxxm* d) {
            opened = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("维修项目查询"));
            QCOMPARE(button(d, "BitBtn1")->text(), QStringLiteral("查询"));
            QCOMPARE(button(d, "BitBtn2")->text(), QStringLiteral("选择"));
            QCOMPARE(button(d, "BitBtn3")->text(), QStringLiteral("取消"));
            // Focus starts on the grid, so Enter picks at once.
            QVERIFY(d->grid()->hasFocus());
            seen = listed(d->buffer());
            // With several rows the second, Oil change, is made current, so the copied values show
            // that the choice follows the current row; a single row is row 0.
            const int row = seen.size() > 1 ? 1 : 0;
            d->grid()->setCurrentRow(row);
            if (how == QStringLiteral("enter"))
                QTest::keyClick(d->grid(), Qt::Key_Return);
            else if (how == QStringLiteral("double"))
                QTest::mouseDClick(
                    d->grid()->viewport(), Qt::LeftButton, {},
                    d->grid()->visualRect(d->grid()->model()->index(row, 0)).center());
            else
                button(d, how == QStringLiteral("select") ? "BitBtn2" : "BitBtn3")->click();
        });
        // The callback reads name and charge from the data set it is given and copies them into
        // the repair line.
        TFormdcwxxm::run(nullptr, text, [&](DataSet& q) {
            item = q.asString(QStringLiteral("wxxm"));
            charge = q.asString(QStringLiteral("gsje"));
        });
        Modal::clear();
        // The dialog opens exactly when the search finds a row, a single row included.
        QCOMPARE(opened, !shown.isEmpty());
        QCOMPARE(seen, shown);
        QCOMPARE(item + '|' + charge, copied);
        QCOMPARE(f.msgs.texts(), QStringList());
        // The pick dialog's query dbhouse->qty is closed again however the pick ends.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // The search inside the pick dialog.
    void pickSearch() {
        Fixture f;
        addThree();
        QStringList seen;
        onModal<TFormdcwxxm>([&](TFormdcwxxm* d) {
            // Opened with empty text the dialog lists every row; its own search then narrows them,
            // "SWAP" matching "Tyre swap" in another case.
            d->Edit1->setText(QStringLiteral("SWAP"));
            button(d, "BitBtn1")->click();
            seen = listed(d->buffer());
        });
        TFormdcwxxm::run(nullptr, QString(), [](DataSet&) {});
        QCOMPARE(seen, QStringList{"Tyre swap"});
    }
};

QTEST_MAIN(RepairItemsTest)
#include "tst_repairitems.moc"
