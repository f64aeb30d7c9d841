/*
 * Tests the spare-part list TFormspxxcx, its add dialog Tformxzspxx and edit dialog TFormxgspxx,
 * and the pick dialog TFormdcpjxx, all working on table jf_spmcb. Each test builds a Fixture and
 * seeds articles with addArticle or addThree. It then clicks the screen buttons and checks the
 * table through stored(), the shown data set through listed(), and the fixture's recorded
 * messages. A dialog is driven from the callback given to onModal, which runs during the click
 * that opens it. Its results are stored in captured variables and compared after that click
 * returns.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "masterdata/dcpjxx.h"
#include "masterdata/spxxcx.h"
#include "masterdata/xgspxx.h"
#include "masterdata/xzspxx.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The mnemonic defaults to "py" for rows where its value is not checked.
void addArticle(const QString& name, const QString& model, const QString& unit, double price,
                const QString& pinyin = QStringLiteral("py")) {
    Fixture::exec(
        QStringLiteral("insert into jf_spmcb(spmc, xhgg, pyzjh, dw, dj) values(?,?,?,?,?)"),
        {name, model, pinyin, unit, price});
}

// Entered out of name order.
void addThree() {
    addArticle(QStringLiteral("Spark plug"), QStringLiteral("BKR6E-11"), QStringLiteral("只"), 25);
    addArticle(QStringLiteral("Air filter"), QStringLiteral("AF-200"), QStringLiteral("个"), 48.5);
    addArticle(QStringLiteral("Oil filter"), QStringLiteral("W712"), QStringLiteral("个"), 30);
}

// Reads one field of every record in a data set; the default spmc gives the article names.
QStringList listed(DataSet* q, const QString& field = QStringLiteral("spmc")) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r) out << q->valueAt(r, field).toString();
    return out;
}

// Every stored article as "name|model|pinyin|unit|price", in entry order.
QStringList stored() {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select spmc, xhgg, pyzjh, dw, dj from jf_spmcb order by iid"));
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                           q.value(3).toString(), QString::number(q.value(4).toDouble())}
                   .join('|');
    return out;
}

}  // namespace

class GoodsTest : public QObject {
    Q_OBJECT
  private slots:

    // 配件信息设置 opens the list by name, counted; 按输入顺序 then orders by entry.
    void openedFromTheMenu() {
        Fixture f;
        addThree();
        TFormmain m;
        m.show();
        // The login timer is stopped and the menu item is enabled by hand, as in the fleet tests.
        m.Timer1->stop();
        m.menuItem(QStringLiteral("N7"))->setEnabled(true);
        m.menuItem(QStringLiteral("N7"))->trigger();
        auto* s = Screens::instance<TFormspxxcx>(QStringLiteral("TFormspxxcx"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("商品配件信息管理"));
        QStringList titles;
        for (int c = 0; c < s->grid()->model()->columnCount(); ++c)
            titles << s->grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"配件名称", "型号规格", "单位", "单价"}));
        QStringList captions;
        // The button names are listed in the same order as the expected captions below.
        for (const char* b : {"spSkinButton4", "spSkinButton1", "spSkinButton2", "spSkinButton3",
                              "spSkinButton7", "spSkinButton6"})
            captions << button(s, b)->text();
        QCOMPARE(captions, (QStringList{"查询", "新增", "修改", "删除", "导出Excel", "返回"}));
        QCOMPARE(child<QLabel>(s, QStringLiteral("sb1_panel0"))->text(),
                 QStringLiteral("总记录数："));
        // The counter shows the three seeded rows.
        QCOMPARE(s->countText(), QStringLiteral("3"));
        auto* rb2 = child<QRadioButton>(s, QStringLiteral("rb2"));
        auto* rb3 = child<QRadioButton>(s, QStringLiteral("rb3"));
        QCOMPARE(rb2->text() + rb3->text(), QStringLiteral("按配件名称按输入顺序"));
        // By default the list is ordered by name, so Air filter comes first although Spark plug
        // was entered first.
        QVERIFY(rb2->isChecked());
        QCOMPARE(listed(s->query()), (QStringList{"Air filter", "Oil filter", "Spark plug"}));
        // Column 3 holds the price, shown without trailing zeros.
        QCOMPARE(s->grid()->dataModel()->cellText(0, 3), QStringLiteral("48.5"));
        // The entry-order option takes effect only when the search button is clicked again.
        rb3->click();
        button(s, "spSkinButton4")->click();
        QCOMPARE(listed(s->query()), (QStringList{"Spark plug", "Air filter", "Oil filter"}));
        button(s, "spSkinButton6")->click();
        // Delivers the deferred deletion so the screen and its qspxxcx query can be checked as
        // gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormspxxcx")));
        QVERIFY(!dbhouse->query(QStringLiteral("qspxxcx"))->isOpen());
    }

    // Name or model anywhere in the text, in any letter case; the count follows.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // "712" matches in the middle of the model W712.
        QTest::newRow("middle of a model") << "712" << QStringList{"Oil filter"};
        // Upper-case "FILTER" matches the two names containing "filter"; Spark plug has no match
        // in its name or its model.
        QTest::newRow("name, other case") << "FILTER" << QStringList{"Air filter", "Oil filter"};
        QTest::newRow("none") << "zz" << QStringList{};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Fixture f;
        addThree();
        TFormspxxcx s;
        s.show();
        // Edit 1 is the search text field.
        s.edit(1)->setText(text);
        button(&s, "spSkinButton4")->click();
        QCOMPARE(listed(s.query()), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The add: name and model together must be new (any letter case), the pinyin of the name is
    // stored, an empty price is 0; a refusal of the price writes nothing.
    void add_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("emptied");
        // The expected row carries a mnemonic derived from the name, not the "sp" given to the
        // seeded row.
        QTest::newRow("new, pinyin of the name") << "火花塞A"
                                                 << "K7"
                                                 << "12.5" << QStringList{"火花塞A|K7|hhsA|只|12.5"}
                                                 << QStringList{"数据保存成功！"} << true;
        // Same name with a new model is accepted; the empty price is stored as 0 and the mnemonic
        // is the ASCII name without its space.
        QTest::newRow("same name, other model")
            << "Spark plug"
            << "BKR7E"
            << "" << QStringList{"Spark plug|BKR7E|Sparkplug|只|0"} << QStringList{"数据保存成功！"}
            << true;
        // Name and model both equal the seeded row apart from case, so the article is refused; the
        // fields are still emptied.
        QTest::newRow("same name and model, other case")
            << "SPARK PLUG"
            << "bkr6e-11"
            << "1" << QStringList{} << QStringList{"存在相同记录！"} << true;
        // An empty name is refused and the typed fields are kept.
        QTest::newRow("empty name")
            << ""
            << "K7"
            << "1" << QStringList{} << QStringList{"商品名称不能为空！"} << false;
        // A lone "-" passes the key filter but fails the number conversion, so nothing is written
        // and the fields stay.
        QTest::newRow("lone minus")
            << "Wiper"
            << ""
            << "-" << QStringList{} << QStringList{"'-' is not a valid floating point value"}
            << false;
    }
    void add() {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, price);
        QFETCH(QStringList, added);
        QFETCH(QStringList, messages);
        QFETCH(bool, emptied);
        Fixture f;
        // Seeded with mnemonic "sp", so a saved mnemonic can be told apart from the seeded one.
        addArticle(QStringLiteral("Spark plug"), QStringLiteral("BKR6E-11"), QStringLiteral("只"),
                   25, QStringLiteral("sp"));
        const QStringList before = stored();
        TFormspxxcx s;
        s.show();
        QStringList fields;
        bool open = false;
        onModal<Tformxzspxx>([&](Tformxzspxx* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增商品"));
            QCOMPARE(button(d, "BitBtn3")->text(), QStringLiteral("重填"));
            d->Edit2->setText(name);
            d->Edit6->setText(model);
            d->Edit3->setText(QStringLiteral("只"));
            d->Edit5->setText(price);
            button(d, "BitBtn1")->click();
            // Recorded after the save to show the dialog stays open whatever the outcome.
            open = d->isVisible();
            for (const char* e : {"Edit2", "Edit6", "Edit3", "Edit5"})
                fields << child<QLineEdit>(d, QLatin1String(e))->text();
        });
        button(&s, "spSkinButton1")->click();
        QVERIFY(open);
        QCOMPARE(stored(), before + added);
        QCOMPARE(f.msgs.texts(), messages);
        // When emptied is set, all four fields must be blank; otherwise only the name is checked
        // as kept.
        if (emptied)
            QCOMPARE(fields, (QStringList{"", "", "", ""}));
        else
            QCOMPARE(fields.first(), name);
        // The list grows by exactly the rows written.
        QCOMPARE(listed(s.query()).size(), before.size() + added.size());
        QCOMPARE(s.countText(), QStringLiteral("1"));  // the count of the last search stays
    }

    // The price fields take only '-', '.', digits and Backspace.
    void priceKeys_data() {
        QTest::addColumn<bool>("addDialog");
        QTest::newRow("add, Edit5") << true;
        QTest::newRow("edit, Edit2") << false;
    }
    void priceKeys() {
        QFETCH(bool, addDialog);
        Fixture f;
        Tformxzspxx add(nullptr);
        TFormxgspxx change(nullptr);
        // Both dialogs are built, but only the one this data row names is shown and typed into.
        QDialog* d = addDialog ? static_cast<QDialog*>(&add) : &change;
        QLineEdit* price = addDialog ? add.Edit5 : change.Edit2;
        d->show();
        price->setFocus();
        // Letters, '+' and the space are dropped as keys; the filter judges single keys, not the
        // whole text, so "1-.59" is accepted.
        QTest::keyClicks(price, QStringLiteral("a1-x.5e+ 9"));
        QCOMPARE(price->text(), QStringLiteral("1-.59"));
        // Backspace gets past the filter and removes the last character.
        QTest::keyClick(price, Qt::Key_Backspace);
        QCOMPARE(price->text(), QStringLiteral("1-.5"));
    }

    // 重填 empties every field.
    void refill() {
        Fixture f;
        Tformxzspxx d(nullptr);
        // Every field is filled first so the check can show that 重填 empties all of them.
        for (QLineEdit* e : {d.Edit2, d.Edit6, d.Edit3, d.Edit5}) e->setText(QStringLiteral("1"));
        d.BitBtn3->click();
        for (QLineEdit* e : {d.Edit2, d.Edit6, d.Edit3, d.Edit5}) QCOMPARE(e->text(), QString());
    }

    // The edit shows the row, writes it by its key without checks on name and model, keeps the
    // old mnemonic, says so and returns to the row clicked last. A price that is not a number,
    // or none, writes nothing.
    void edit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("messages");
        // The name changes but the mnemonic stays "af"; the unit becomes 盒.
        QTest::newRow("renamed") << "Cabin filter"
                                 << "50.25" << true << "Cabin filter|AF-200|af|盒|50.25"
                                 << QStringList{"修改成功！"};
        // Renaming to the name of another article is accepted without a duplicate check.
        QTest::newRow("to another article")
            << "Spark plug"
            << "1" << true << "Spark plug|AF-200|af|盒|1" << QStringList{"修改成功！"};
        // Cancelling writes nothing and shows no message.
        QTest::newRow("cancelled")
            << "Cabin filter"
            << "1" << false << "Air filter|AF-200|af|个|48.5" << QStringList{};
        // An empty price is refused with the conversion message, and the row keeps its old values.
        QTest::newRow("empty price") << "Cabin filter"
                                     << "" << true << "Air filter|AF-200|af|个|48.5"
                                     << QStringList{"'' is not a valid floating point value"};
        QTest::newRow("price 1-2") << "Cabin filter"
                                   << "1-2" << true << "Air filter|AF-200|af|个|48.5"
                                   << QStringList{"'1-2' is not a valid floating point value"};
    }
    void edit() {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(bool, confirm);
        QFETCH(QString, row);
        QFETCH(QStringList, messages);
        Fixture f;
        addArticle(QStringLiteral("Spark plug"), QStringLiteral("BKR6E-11"), QStringLiteral("只"),
                   25, QStringLiteral("sp"));
        addArticle(QStringLiteral("Air filter"), QStringLiteral("AF-200"), QStringLiteral("个"),
                   48.5, QStringLiteral("af"));
        addArticle(QStringLiteral("Oil filter"), QStringLiteral("W712"), QStringLiteral("个"), 30,
                   QStringLiteral("of"));
        TFormspxxcx s;
        s.show();
        clickRow(s.grid(), 0);  // Air filter
        // The id of the clicked row is kept, to check that the list returns to it after a
        // successful edit.
        const qint64 clicked = SelectedRecordId;
        QStringList filled;
        onModal<TFormxgspxx>([&](TFormxgspxx* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改商品"));
            QCOMPARE(button(d, "BitBtn1")->text() + button(d, "BitBtn2")->text(),
                     QStringLiteral("确定取消"));
            // Read in the order name, model, unit, price, which is the order of the expected list
            // below.
            for (const char* e : {"Edit4", "Edit6", "Edit5", "Edit2"})
                filled << child<QLineEdit>(d, QLatin1String(e))->text();
            d->Edit4->setText(name);
            d->Edit5->setText(QStringLiteral("盒"));
            d->Edit2->setText(price);
            button(d, confirm ? "BitBtn1" : "BitBtn2")->click();
        });
        button(&s, "spSkinButton2")->click();
        QCOMPARE(filled, (QStringList{"Air filter", "AF-200", "个", "48.5"}));
        // Air filter is the second row in entry order, so at(1) is the edited row.
        QCOMPARE(stored().at(1), row);
        QCOMPARE(f.msgs.texts(), messages);
        // The position checks apply only after a successful save.
        if (!messages.isEmpty() && messages.first() == QStringLiteral("修改成功！")) {
            QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), clicked);
            // The grid's current row must follow the data set's current record.
            QCOMPARE(s.grid()->currentRow(), s.query()->current());
        }
    }

    // The question warns of stock rows; Yes deletes only the article and searches again.
    void deletes_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << false << QStringList{"Air filter", "Oil filter", "Spark plug"};
        QTest::newRow("yes") << true << QStringList{"Air filter", "Spark plug"};
    }
    void deletes() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        addThree();
        TFormspxxcx s;
        s.show();
        // In name order row 1 is Oil filter, so answering yes leaves Air filter and Spark plug.
        s.grid()->setCurrentRow(1);
        f.msgs.answers.push_back(yes);
        button(&s, "spSkinButton3")->click();
        // Only the question is recorded; no further message follows the delete.
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].text,
                 QStringLiteral("您确定要删除选择的这条记录吗,如果删除则库存记录也会删除？"));
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(listed(s.query()), left);
        QCOMPARE(s.countText(), QString::number(left.size()));
        // The table itself shrinks, not just the shown list.
        QCOMPARE(Fixture::count(QStringLiteral("jf_spmcb")), left.size());
    }

    void emptyListIsSilent() {
        Fixture f;
        TFormspxxcx s;
        s.show();
        int exported = 0;
        // The export hook is replaced so any export call is counted here, and it is reset
        // afterwards so later tests see no hook.
        ListScreen::exportHook = [&](DBGridEh*, bool) { ++exported; };
        // Edit, delete and export are each clicked on the empty list.
        for (const char* b : {"spSkinButton2", "spSkinButton3", "spSkinButton7"})
            button(&s, b)->click();
        ListScreen::exportHook = nullptr;
        QCOMPARE(exported, 0);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The repair line's part text searches first; nothing found is said without a dialog.
    // A double click chooses, Enter does not; the caller copies name, model, unit and price.
    void pick_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");  // double, enter, select, back
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QStringList>("messages");
        // The names in name order, the order the pick dialog shows.
        const QStringList all{"Air filter", "Oil filter", "Spark plug"};
        QTest::newRow("double click")
            << ""
            << "double" << all << "Oil filter|W712|个|30" << QStringList{};
        // Return is pressed on the grid, yet the line keeps its "-" placeholders because nothing
        // is chosen.
        QTest::newRow("enter does not choose") << ""
                                               << "enter" << all << "-|-|-|-" << QStringList{};
        // "af-" matches the model AF-200 in spite of the letter case, so only Air filter is shown.
        QTest::newRow("by model") << "af-"
                                  << "select" << QStringList{"Air filter"}
                                  << "Air filter|AF-200|个|48.5" << QStringList{};
        QTest::newRow("returned") << ""
                                  << "back" << all << "-|-|-|-" << QStringList{};
        // With "zz" nothing is found, so the dialog never opens and only the message is recorded.
        QTest::newRow("nothing found")
            << "zz"
            << "double" << QStringList{} << "-|-|-|-" << QStringList{"没有查询到您需要的记录！"};
    }
    void pick() {
        QFETCH(QString, text);
        QFETCH(QString, how);
        QFETCH(QStringList, shown);
        QFETCH(QString, copied);
        QFETCH(QStringList, messages);
        Fixture f;
        addThree();
        // The placeholders show whether the choose callback ran and copied anything.
        QStringList line{"-", "-", "-", "-"};
        QStringList seen;
        bool opened = false;
        onModal<TFormdcpjxx>([&](TFormdcpjxx* d) {
            opened = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("配件信息"));
            QVERIFY(d->grid()->hasFocus());
            seen = listed(d->buffer());
            // Takes the second row when there is more than one; with all three shown that is Oil
            // filter, the row the double-click case expects to copy.
            const int row = seen.size() > 1 ? 1 : 0;
            d->grid()->setCurrentRow(row);
            if (how == QStringLiteral("double"))
                QTest::mouseDClick(
                    d->grid()->viewport(), Qt::LeftButton, {},
                    d->grid()->visualRect(d->grid()->model()->index(row, 0)).center());
            else if (how == QStringLiteral("enter"))
                QTest::keyClick(d->grid(), Qt::Key_Return);
            else
                button(d, how == QStringLiteral("select") ? "BitBtn1" : "BitBtn2")->click();
        });
        // The search text and a callback are passed in; the callback receives the data set and
        // copies four of its fields into line.
        TFormdcpjxx::run(nullptr, text, [&](DataSet& q) {
            line =
                QStringList{q.asString(QStringLiteral("spmc")), q.asString(QStringLiteral("xhgg")),
                            q.asString(QStringLiteral("dw")), q.asString(QStringLiteral("dj"))};
        });
        // Runs after every case, including the one where no dialog opened.
        Modal::clear();
        QCOMPARE(opened, !shown.isEmpty());
        QCOMPARE(seen, shown);
        QCOMPARE(line.join('|'), copied);
        QCOMPARE(f.msgs.texts(), messages);
        // The qty query must be closed once the dialog is done.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // Double click on an emptied pick list does nothing; its search takes name or model.
    void pickSearch() {
        Fixture f;
        addThree();
        QStringList found;
        int result = -1;
        onModal<TFormdcpjxx>([&](TFormdcpjxx* d) {
            // Upper-case "PLUG" still finds Spark plug by name.
            d->Edit1->setText(QStringLiteral("PLUG"));
            d->spSkinButton1->click();
            found = listed(d->buffer());
            d->Edit1->setText(QStringLiteral("zz"));
            d->spSkinButton1->click();
            // The grid is empty after the "zz" search, so this double click lands on no record.
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            // Records 0 if the dialog is still open, otherwise its result code; both pass only if
            // the double click did not choose.
            result = d->isVisible() ? 0 : d->result();
        });
        // The callback does nothing, since the test checks only the dialog's own state.
        TFormdcpjxx::run(nullptr, QString(), [](DataSet&) {});
        QCOMPARE(found, QStringList{"Spark plug"});
        QCOMPARE(result, 0);
    }
};

QTEST_MAIN(GoodsTest)
#include "tst_goods.moc"
