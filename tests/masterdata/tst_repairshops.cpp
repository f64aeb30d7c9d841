/*
 * Drives the repair-shop screens end to end against a fixture database: the list TFormkhcx opened
 * from the main window's menu, its search, add, edit, delete and export buttons, the dialog
 * TFormxzkh, and the picker TFormdcwxcxx used by a repair order. Each test builds a Fixture first
 * and seeds wx_khmcb through addShop or addThree. It then clicks named buttons and compares the
 * grid's DataSet, the rows read back by stored() and the messages the Fixture recorded. A dialog
 * handler is registered with onModal before the click that opens the dialog. Data-driven slots
 * take their rows from the matching _data slot.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "masterdata/dcwxcxx.h"
#include "masterdata/khcx.h"
#include "masterdata/xzkh.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Inserts one wx_khmcb row with the four values bound as parameters. The address defaults so tests
// that ignore it all store the same text, which stored() shows as the fourth field.
void addShop(const QString& name, const QString& pinyin, const QString& phone,
             const QString& address = QStringLiteral("地址")) {
    Fixture::exec(QStringLiteral("insert into wx_khmcb(khmc, pyzjh, khdh, khdz) values(?,?,?,?)"),
                  {name, pinyin, phone, address});
}

// Three shops, entered in this order.
void addThree() {
    // Entry order matters because lists are compared in that order. The third phone 1111 begins
    // with the first phone 111, so search rows can tell a whole-phone match from a partial one.
    addShop(QStringLiteral("顺达汽修"), QStringLiteral("sdqx"), QStringLiteral("111"));
    addShop(QStringLiteral("安通修理厂"), QStringLiteral("atxlc"), QStringLiteral("222"));
    addShop(QStringLiteral("宏达汽修"), QStringLiteral("hdqx"), QStringLiteral("1111"));
}

// Reads one field of every record by row index, so comparisons check order as well as membership;
// an empty DataSet gives an empty list.
QStringList column(DataSet* q, const QString& field) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Every stored shop as "name|mnemonic|phone|address", in entry order.
QStringList stored() {
    QStringList out;
    QSqlQuery q =
        Fixture::exec(QStringLiteral("select khmc, pyzjh, khdh, khdz from wx_khmcb order by iid"));
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString()}
                   .join('|');
    return out;
}

}  // namespace

class RepairShopsTest : public QObject {
    Q_OBJECT
  private slots:

    // 维修单位设置 opens the list on every shop in entry order, counted.
    void openedFromTheMenu() {
        // Declared before the screens so it outlives them, since locals are destroyed in reverse
        // order of declaration.
        Fixture f;
        addThree();
        TFormmain m;
        m.show();
        // Stops the main window's Timer1 so nothing it triggers interleaves with the checks below.
        m.Timer1->stop();
        // Enabled explicitly because a disabled QAction ignores trigger().
        m.menuItem(QStringLiteral("N5"))->setEnabled(true);
        m.menuItem(QStringLiteral("N5"))->trigger();
        // Looks the open screen up by its class name; a null result fails the QVERIFY below.
        auto* s = Screens::instance<TFormkhcx>(QStringLiteral("TFormkhcx"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("修理厂管理"));
        QStringList titles;
        for (int c = 0; c < s->grid()->model()->columnCount(); ++c)
            titles << s->grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"修理厂名称", "电话", "地址", "拼音助记符"}));
        QCOMPARE(s->grid()->objectName(), QStringLiteral("DBGrid1"));
        QStringList captions;
        for (const char* b : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6"})
            captions << button(s, b)->text();
        QCOMPARE(captions, (QStringList{"查询", "新增", "修改", "删除", "导出Excel", "返回"}));
        QCOMPARE(child<QLabel>(s, QStringLiteral("sb1_panel0"))->text(),
                 QStringLiteral("总记录数"));
        // The count label matches the three seeded rows.
        QCOMPARE(s->countText(), QStringLiteral("3"));
        QCOMPARE(column(s->query(), QStringLiteral("khmc")),
                 (QStringList{"顺达汽修", "安通修理厂", "宏达汽修"}));
        // BitBtn6 closes the screen. Flushing deferred deletes makes it actually gone before
        // checking that Screens no longer holds it and that its qkhcx query on dbhouse is closed.
        button(s, "BitBtn6")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormkhcx")));
        QVERIFY(!dbhouse->query(QStringLiteral("qkhcx"))->isOpen());
    }

    // Name or mnemonic anywhere in the text, in any letter case; the phone only as a whole.
    void search_data() {
        QTest::addColumn<QString>("nameOrPinyin");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << ""
                             << "" << QStringList{"顺达汽修", "安通修理厂", "宏达汽修"};
        // 达汽 sits in the middle of the first and third names, showing a contains match rather than
        // a prefix.
        QTest::newRow("middle of the name") << "达汽"
                                            << "" << QStringList{"顺达汽修", "宏达汽修"};
        // Upper-case DQ matches the lower-case mnemonics sdqx and hdqx.
        QTest::newRow("mnemonic, other case") << "DQ"
                                              << "" << QStringList{"顺达汽修", "宏达汽修"};
        QTest::newRow("phone exact") << ""
                                     << "111" << QStringList{"顺达汽修"};
        // 11 is a prefix of both 111 and 1111 yet finds nothing, because the phone is compared
        // whole.
        QTest::newRow("phone part finds nothing") << ""
                                                  << "11" << QStringList{};
        // Both conditions must hold: hd selects 宏达汽修 by mnemonic, and 1111 is its phone.
        QTest::newRow("both") << "hd"
                              << "1111" << QStringList{"宏达汽修"};
    }
    void search() {
        QFETCH(QString, nameOrPinyin);
        QFETCH(QString, phone);
        QFETCH(QStringList, expected);
        Fixture f;
        addThree();
        TFormkhcx s;
        s.show();
        // edit(1) and edit(2) are the screen's search fields addressed by index.
        s.edit(1)->setText(nameOrPinyin);
        s.edit(2)->setText(phone);
        button(&s, "BitBtn1")->click();
        QCOMPARE(column(s.query(), QStringLiteral("khmc")), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
        // No message box appears for any row, including the empty result.
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The mnemonic follows every change of the name; an emptied name empties it.
    void mnemonicFollowsTheName() {
        Fixture f;
        // Built without a parent and shown modelessly, so the test can type into it directly.
        TFormxzkh d(nullptr);
        d.show();
        QStringList seen;
        for (const QString& ch :
             {QStringLiteral("顺"), QStringLiteral("达"), QStringLiteral("A")}) {
            // Each insert changes the name and so rebuilds Edit2: 顺 gives s, 达 adds d, and the
            // Latin A is kept as typed, giving s, sd, sdA.
            d.Edit1->insert(ch);
            seen << d.Edit2->text();
        }
        QCOMPARE(seen, (QStringList{"s", "sd", "sdA"}));
        d.Edit1->setFocus();
        // Moves the cursor to the end without selecting, so Backspace removes the trailing A and
        // Edit2 drops back to sd.
        d.Edit1->end(false);
        QTest::keyClick(d.Edit1, Qt::Key_Backspace);
        QCOMPARE(d.Edit2->text(), QStringLiteral("sd"));
        d.Edit1->selectAll();
        QTest::keyClick(d.Edit1, Qt::Key_Backspace);
        QCOMPARE(d.Edit2->text(), QString());
    }

    // 新增 with a new name adds the shop and stays ready for the next one, keeping the address;
    // the list runs its statement again, its count stays.
    void addThroughTheList() {
        Fixture f;
        addShop(QStringLiteral("顺达汽修"), QStringLiteral("sdqx"), QStringLiteral("111"));
        TFormkhcx s;
        s.show();
        QStringList before, after;
        bool open = false;
        // Runs while the dialog is open and records the fields before typing and after the save,
        // before the dialog goes away.
        onModal<TFormxzkh>([&](TFormxzkh* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修理厂信息编辑"));
            QCOMPARE(button(d, "BitBtn1")->text(), QStringLiteral("保存"));
            QCOMPARE(button(d, "BitBtn2")->text(), QStringLiteral("取消"));
            for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit5"})
                before << child<QLineEdit>(d, QLatin1String(e))->text();
            d->Edit1->setText(QStringLiteral("安通修理厂"));
            d->Edit3->setText(QStringLiteral("222"));
            d->Edit5->setText(QStringLiteral("北路1号"));
            button(d, "BitBtn1")->click();
            // A new name leaves the dialog visible after saving, so several shops can be entered
            // in one session.
            open = d->isVisible();
            for (QLineEdit* e : {d->Edit1, d->Edit2, d->Edit3, d->Edit5}) after << e->text();
        });
        button(&s, "BitBtn2")->click();
        QCOMPARE(before, (QStringList{"", "", "", ""}));
        QVERIFY(open);
        QCOMPARE(after, (QStringList{"", "", "", "北路1号"}));
        // The mnemonic atxlc was derived from the typed name; the address is stored as typed.
        QCOMPARE(stored(), (QStringList{"顺达汽修|sdqx|111|地址", "安通修理厂|atxlc|222|北路1号"}));
        QCOMPARE(column(s.query(), QStringLiteral("khmc")),
                 (QStringList{"顺达汽修", "安通修理厂"}));
        // The count label still shows 1 from when the list opened, although the rerun statement
        // now returns two rows.
        QCOMPARE(s.countText(), QStringLiteral("1"));
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // A name that exists (in any letter case) changes that shop's phone and address only.
    void addWithAKnownName_data() {
        QTest::addColumn<QString>("name");
        // The second row differs only in letter case; it must still find the stored shop and
        // report a change rather than add one.
        QTest::newRow("same") << "Auto顺达";
        QTest::newRow("other case") << "AUTO顺达";
    }
    void addWithAKnownName() {
        QFETCH(QString, name);
        Fixture f;
        addShop(QStringLiteral("Auto顺达"), QStringLiteral("old"), QStringLiteral("111"));
        TFormxzkh d(nullptr);
        d.show();
        d.Edit1->setText(name);
        d.Edit3->setText(QStringLiteral("999"));
        d.Edit5->setText(QStringLiteral("新址"));
        button(&d, "BitBtn1")->click();
        // Saving under a known name reports 修改成功！ and closes the dialog, unlike a new name.
        QCOMPARE(f.msgs.texts(), QStringList{"修改成功！"});
        QVERIFY(!d.isVisible());
        // The name keeps its stored case and the mnemonic stays old; only the phone and address
        // are replaced.
        QCOMPARE(stored(), QStringList{"Auto顺达|old|999|新址"});
    }

    // An empty name is refused with a message, the dialog stays open, focus stays on Edit3 with
    // its text intact, and nothing is stored.
    void emptyNameRefused() {
        Fixture f;
        TFormxzkh d(nullptr);
        d.show();
        d.Edit3->setText(QStringLiteral("222"));
        d.activateWindow();
        // Waits for the window to become active, because hasFocus() only reports true inside the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.Edit3->setFocus();
        button(&d, "BitBtn1")->click();
        QCOMPARE(f.msgs.texts(), QStringList{"修理厂不能为空！"});
        QVERIFY(d.isVisible());
        QVERIFY(d.Edit3->hasFocus());
        QCOMPARE(d.Edit3->text(), QStringLiteral("222"));
        QCOMPARE(stored(), QStringList());
    }

    // The edit shows the row with its stored mnemonic, locks name and mnemonic, changes phone and
    // address, and the list returns to the row clicked last.
    void edit() {
        Fixture f;
        addThree();
        // Gives the third shop a mnemonic that cannot be derived from its name, proving the dialog
        // shows the stored value instead of recomputing it.
        Fixture::exec(QStringLiteral("update wx_khmcb set pyzjh = 'own' where khmc = '宏达汽修'"));
        TFormkhcx s;
        s.show();
        clickRow(s.grid(), 1);
        // Holds the id stored by the click on row 1. The edit then opens on the current row 2,
        // while afterwards the list is positioned back on this id.
        const qint64 clicked = SelectedRecordId;
        s.grid()->setCurrentRow(2);  // the keyboard moved on since the click
        QStringList filled;
        bool locked = false;
        onModal<TFormxzkh>([&](TFormxzkh* d) {
            for (QLineEdit* e : {d->Edit1, d->Edit2, d->Edit3, d->Edit5}) filled << e->text();
            // True only when name and mnemonic are read-only and the phone stays editable.
            locked = d->Edit1->isReadOnly() && d->Edit2->isReadOnly() && !d->Edit3->isReadOnly();
            d->Edit3->setText(QStringLiteral("333"));
            button(d, "BitBtn1")->click();
        });
        button(&s, "BitBtn3")->click();
        QCOMPARE(filled, (QStringList{"宏达汽修", "own", "1111", "地址"}));
        QVERIFY(locked);
        QCOMPARE(f.msgs.texts(), QStringList{"修改成功！"});
        QCOMPARE(stored(), (QStringList{"顺达汽修|sdqx|111|地址", "安通修理厂|atxlc|222|地址",
                                        "宏达汽修|own|333|地址"}));
        // After the save, the list stands on the clicked record, row 1, not on row 2 that was
        // edited.
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), clicked);
        QCOMPARE(s.grid()->currentRow(), 1);
    }

    // The question names the shop; Yes deletes it and searches again.
    void deletes_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << false << QStringList{"顺达汽修", "安通修理厂", "宏达汽修"};
        QTest::newRow("yes") << true << QStringList{"顺达汽修", "宏达汽修"};
    }
    void deletes() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        addThree();
        TFormkhcx s;
        s.show();
        // Row 1 is 安通修理厂, the name the question must carry.
        s.grid()->setCurrentRow(1);
        // Supplies the reply to the question box that BitBtn4 raises.
        f.msgs.answers.push_back(yes);
        button(&s, "BitBtn4")->click();
        // Exactly one message, the question itself; no confirmation follows the delete.
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].text, QStringLiteral("您确定要删除名称为：安通修理厂记录吗？"));
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(column(s.query(), QStringLiteral("khmc")), left);
        QCOMPARE(s.countText(), QString::number(left.size()));
        // The table count matches the list, so answering no deletes nothing.
        QCOMPARE(Fixture::count(QStringLiteral("wx_khmcb")), left.size());
    }

    // Edit, delete and export need rows; the export takes the grid.
    void emptyListIsSilent_data() {
        QTest::addColumn<bool>("rows");
        QTest::newRow("empty") << false;
        QTest::newRow("with rows") << true;
    }
    void emptyListIsSilent() {
        QFETCH(bool, rows);
        Fixture f;
        if (rows) addThree();
        TFormkhcx s;
        s.show();
        // Without seeded rows, the text none makes the search return an empty list; with rows, the
        // empty text lists all three.
        s.edit(1)->setText(rows ? QString() : QStringLiteral("none"));
        button(&s, "BitBtn1")->click();
        int exported = 0;
        // Replaces the export and counts only calls that pass this screen's grid. It is reset
        // right after because it captures locals by reference.
        ListScreen::exportHook = [&](DBGridEh* g, bool) { exported += g == s.grid(); };
        button(&s, "BitBtn5")->click();
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported, rows ? 1 : 0);
        if (!rows) {
            // On the empty list, edit and delete do nothing and show no message.
            button(&s, "BitBtn3")->click();
            button(&s, "BitBtn4")->click();
            QCOMPARE(f.msgs.texts(), QStringList());
        }
    }

    // The repair order's shop field: its text searches first; nothing found is said and no
    // dialog opens; otherwise the dialog shows (also for one shop) and 选择 copies name and
    // phone.
    void pick_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");  // typed into the dialog; null: none
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("message");
        // The picker lists shops in a different order from their entry order, as given in listed.
        QTest::newRow("all, by name")
            << "" << QString() << true << QStringList{"安通修理厂", "宏达汽修", "顺达汽修"}
            << "安通修理厂|222"
            << "";
        // HD matches the mnemonic hdqx regardless of case; even a single hit opens the dialog
        // instead of being taken directly.
        QTest::newRow("one shop still shows the dialog")
            << "HD" << QString() << true << QStringList{"宏达汽修"} << "宏达汽修|1111"
            << "";
        QTest::newRow("searched in the dialog")
            << ""
            << "达" << true << QStringList{"宏达汽修", "顺达汽修"} << "宏达汽修|1111"
            << "";
        // BitBtn2 closes without choosing, so the callback never runs and both values stay old.
        QTest::newRow("returned") << "" << QString() << false
                                  << QStringList{"安通修理厂", "宏达汽修", "顺达汽修"} << "old|old"
                                  << "";
        // zz matches nothing, so the message is shown, no dialog opens and the callback never
        // runs.
        QTest::newRow("nothing found") << "zz" << QString() << true << QStringList{} << "old|old"
                                       << "没有查询到您需要的记录！";
    }
    void pick() {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(bool, choose);
        QFETCH(QStringList, listed);
        QFETCH(QString, copied);
        QFETCH(QString, message);
        Fixture f;
        addThree();
        QString name = QStringLiteral("old"), phone = QStringLiteral("old");
        bool shown = false;
        QStringList seen;
        onModal<TFormdcwxcxx>([&](TFormdcwxcxx* d) {
            shown = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("维修厂名称查询"));
            // The grid has focus on opening, so Return chooses the current row without first
            // clicking it.
            QVERIFY(d->grid()->hasFocus());
            if (!search.isNull()) {
                d->Edit1->setText(search);
                // Reruns the dialog's search with Edit1's text, replacing the list in the buffer.
                d->spSkinButton1->click();
            }
            seen = column(d->buffer(), QStringLiteral("khmc"));
            if (choose)
                QTest::keyClick(d->grid(), Qt::Key_Return);
            else
                button(d, "BitBtn2")->click();
        });
        // run blocks while the dialog is open. On a choice it passes the chosen record to this
        // callback, which copies khmc and khdh.
        TFormdcwxcxx::run(nullptr, text, [&](DataSet& q) {
            name = q.asString(QStringLiteral("khmc"));
            phone = q.asString(QStringLiteral("khdh"));
        });
        // Drops the handler left unused when no dialog opened, so it cannot answer a dialog in a
        // later test.
        Modal::clear();
        QCOMPARE(shown, !listed.isEmpty());
        QCOMPARE(seen, listed);
        QCOMPARE(name + '|' + phone, copied);
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The picker's qsty query is closed again once run returns.
        QVERIFY(!dbhouse->qsty->isOpen());
    }
};

QTEST_MAIN(RepairShopsTest)
#include "tst_repairshops.moc"
