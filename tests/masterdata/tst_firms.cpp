/*
 * Tests the trading-firm screens against a fixture database: the query screen, the add and edit
 * dialogs, the firm-type dialog and the firm picker. Firms go into cl_wldwb through addFirm or
 * seedFirms, and firm types go straight into cl_wldwlxb. Every dialog is scripted by a handler
 * that is queued before the click that opens it. Outcomes are read from the screen's data set, the
 * messages in f.msgs, and row(), which joins a stored firm's fourteen columns into one string. The
 * add dialog offers FirmDialog::kFixedTypes, while the picker's type box offers the contents of
 * cl_wldwlxb.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/wlcx.h"
#include "masterdata/wlgl.h"
#include "masterdata/xgwldw.h"
#include "masterdata/xzwldw.h"
#include "support/fixture.h"
#include "support/records.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Binds name, code, type, telephone, fax and the disabled flag. The remaining columns get fixed
// literals, which edit expects to see back in the dialog and in row().
qint64 addFirm(const QString& name, const QString& code, const QString& type = {},
               const QString& tell = {}, const QString& fax = {},
               const QString& disabled = QStringLiteral("否")) {
    Fixture::exec(QStringLiteral("insert into cl_wldwb(Gsmc,Pyzjh,Dwlx,Dwdz,Yzbm,Tell,Czhm,Lxr,"
                                 "Gszh,Gskhh,Gswz,Email,Bz,Sfty) values(?,?,?,'长街1号','100000',"
                                 "?,?,'老王','6222','工行','w.cn','a@b.c','老客户',?)"),
                  {name, code, type, tell, fax, disabled});
    // Takes max(iid) as the new firm's id, which holds only while ids grow with each insert.
    return Fixture::scalar(QStringLiteral("select max(iid) from cl_wldwb")).toLongLong();
}

// Seeds three firms in iid order. The search and pick rows depend on these values: codes shdz4Sd,
// zshjyz and sinopec; types 4S商家 and 油气站; and 139 appears only in 中石化加油站's fax and Sinopec's
// telephone. Sinopec has no fax.
void seedFirms() {
    addFirm(QStringLiteral("上海大众4S店"), QStringLiteral("shdz4Sd"), QStringLiteral("4S商家"),
            QStringLiteral("021-555"), QStringLiteral("021-556"));
    addFirm(QStringLiteral("中石化加油站"), QStringLiteral("zshjyz"), QStringLiteral("油气站"),
            QStringLiteral("010-777"), QStringLiteral("139001"));
    addFirm(QStringLiteral("Sinopec"), QStringLiteral("sinopec"), QStringLiteral("油气站"),
            QStringLiteral("139002"), {});
}

QStringList names(DataSet* q) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("gsmc")).toString();
    return out;
}

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The columns of a firm in table order, joined by "|" (null reads as empty).
QString row(qint64 iid) {
    // Sinopec's missing fax comes back as an empty field, giving "||" in the joined string. An
    // unknown iid returns an empty string.
    QSqlQuery q = Fixture::exec(QStringLiteral("select Gsmc,Pyzjh,Dwlx,Dwdz,Yzbm,Tell,Czhm,Lxr,"
                                               "Gszh,Gskhh,Gswz,Email,Bz,Sfty from cl_wldwb "
                                               "where iid=?"),
                                {iid});
    if (!q.next()) return {};
    QStringList out;
    for (int i = 0; i < 14; ++i) out << q.value(i).toString();
    return out.join('|');
}

// Moves the current row, then clicks the centre of its first cell, so the screen also sees a mouse
// click on that row.
void clickRow(DBGridEh* g, int r) {
    g->setCurrentRow(r);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(r, 0)).center());
}

// Dialog and screen fields are named Edit1, Edit2 and so on, so a field is found by its number.
QLineEdit* editOf(QWidget* d, int n) {
    return child<QLineEdit>(d, QStringLiteral("Edit%1").arg(n));
}

}  // namespace

class FirmsTest : public QObject {
    Q_OBJECT
  private slots:

    // Opens the query screen through the main window's s_wldwxx menu item, which is enabled before
    // it is triggered. Screens::instance then returns the open screen by name.
    void openedFromTheMenu() {
        Fixture f;
        seedFirms();
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.menuItem(QStringLiteral("s_wldwxx"))->setEnabled(true);
        m.menuItem(QStringLiteral("s_wldwxx"))->trigger();
        auto* s = Screens::instance<TFormwlcx>(QStringLiteral("TFormwlcx"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("往来单位信息查询"));
        QStringList titles;
        for (int c = 0; c < s->grid()->model()->columnCount(); ++c)
            titles << s->grid()->model()->headerData(c, Qt::Horizontal).toString();
        // The grid has 13 columns with the code first and the address second to last. The disabled
        // flag is not shown.
        QCOMPARE(titles,
                 (QStringList{"拼音助记符", "单位名称", "类型", "邮编", "电话", "传真号码",
                              "联系人", "公司帐号", "开户行", "公司网址", "邮箱", "地址", "备注"}));
        QCOMPARE(s->grid()->dataModel()->cellText(1, 11), QStringLiteral("长街1号"));
        QCOMPARE(names(s->query()), (QStringList{"上海大众4S店", "中石化加油站", "Sinopec"}));
        QCOMPARE(child<QLabel>(s, "sb1_panel0")->text(), QStringLiteral("记录数："));
        QCOMPARE(s->countText(), QStringLiteral("3"));
        QCOMPARE(child<QPushButton>(s, "spSkinButton2")->text(), QStringLiteral("退出"));
        QCOMPARE(child<QPushButton>(s, "spSkinButton6")->text(), QStringLiteral("导出Excel"));
        clickRow(s->grid(), 2);
        // Clicking a row sets the global SelectedRecordId to that row's iid.
        QCOMPARE(SelectedRecordId, s->query()->asInteger(QStringLiteral("iid")));
        s->close();
        // Closing the screen closes its query.
        QVERIFY(!s->query()->isOpen());
    }

    // Name or code matches as a case-insensitive prefix: "SH" finds shdz4Sd, "SINO" finds Sinopec,
    // and "加油" finds nothing because it sits mid-name. The phone text is a prefix of either
    // telephone or fax. "s" with "139" keeps only Sinopec, since 上海大众4S店 matches the code but none
    // of its numbers starts with 139.
    void search_data() {
        QTest::addColumn<QString>("nameOrCode");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no filter") << ""
                                   << "" << QStringList{"上海大众4S店", "中石化加油站", "Sinopec"};
        QTest::newRow("code prefix") << "zsh"
                                     << "" << QStringList{"中石化加油站"};
        QTest::newRow("code in capitals") << "SH"
                                          << "" << QStringList{"上海大众4S店"};
        QTest::newRow("name prefix") << "中石"
                                     << "" << QStringList{"中石化加油站"};
        QTest::newRow("name in other case") << "SINO"
                                            << "" << QStringList{"Sinopec"};
        QTest::newRow("middle of a name") << "加油"
                                          << "" << QStringList{};
        QTest::newRow("telephone prefix") << ""
                                          << "021" << QStringList{"上海大众4S店"};
        QTest::newRow("fax under the mobile label")
            << ""
            << "139" << QStringList{"中石化加油站", "Sinopec"};
        QTest::newRow("both fields") << "s"
                                     << "139" << QStringList{"Sinopec"};
    }
    // Edit1 takes the name or code, Edit2 the phone, and spSkinButton1 runs the search. The count
    // label is expected to equal the rows found.
    void search() {
        QFETCH(QString, nameOrCode);
        QFETCH(QString, phone);
        QFETCH(QStringList, expected);
        Fixture f;
        seedFirms();
        TFormwlcx s;
        s.show();
        QCOMPARE(child<QLabel>(&s, "Label1")->text(), QStringLiteral("输入助记\n符或姓名查询"));
        QCOMPARE(child<QLabel>(&s, "Label2")->text(), QStringLiteral("输入电话或手\n手机号码查询"));
        editOf(&s, 1)->setText(nameOrCode);
        editOf(&s, 2)->setText(phone);
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(names(s.query()), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
    }

    // The type is an index into the add dialog's type box; -1 clears the selection, and the firm
    // is then stored with an empty type.
    void add_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");  // index in the box, -1 none
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "" << 1 << "单位名称不能为空！";
        QTest::newRow("same name in other case")
            << "SINOPEC" << 1 << "存在相同单位名称，不能保存！";
        QTest::newRow("saved with a type") << "人保财险" << 3 << "";
        QTest::newRow("saved without a type") << "人保财险" << -1 << "";
    }
    // The list is narrowed to zsh first. A rejected save leaves it narrowed, while a successful
    // save reloads all firms but keeps the count label at 1.
    void add() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, message);
        Fixture f;
        seedFirms();
        TFormwlcx s;
        s.show();
        editOf(&s, 1)->setText(QStringLiteral("zsh"));
        child<QPushButton>(&s, "spSkinButton1")->click();
        bool stayedOpen = false;
        QStringList offered, after;
        onModal<TFormxzwldw>([&](TFormxzwldw* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增往来单位"));
            // The disabled checkbox is hidden when adding, and the test expects Sfty to be stored
            // as 否.
            QVERIFY(!d->cb1->isVisible());
            QCOMPARE(child<QPushButton>(d, "BitBtn2")->text(), QStringLiteral("类型管理"));
            offered = items(d->ComboBox1);
            QCOMPARE(d->ComboBox1->currentText(), QString());
            editOf(d, 1)->setText(name);
            editOf(d, 2)->setText(QStringLiteral("rbcx"));
            d->ComboBox1->setCurrentIndex(type);
            // Edit3 to Edit12 map in order onto the address, postcode, telephone, fax, contact,
            // account, bank, website, email and note columns, as the expected row shows.
            for (int n = 3; n <= 12; ++n) editOf(d, n)->setText(QStringLiteral("v%1").arg(n));
            child<QPushButton>(d, "spSkinButton2")->click();
            stayedOpen = d->isVisible();
            for (int n = 1; n <= 12; ++n) after << editOf(d, n)->text();
            after << d->ComboBox1->currentText();
        });
        child<QPushButton>(&s, "spSkinButton3")->click();
        // The add dialog offers exactly FirmDialog::kFixedTypes here, with nothing chosen at
        // first.
        QCOMPARE(offered, FirmDialog::kFixedTypes);
        QVERIFY(stayedOpen);
        if (!message.isEmpty()) {
            QCOMPARE(f.msgs.texts(), QStringList{message});
            QCOMPARE(Fixture::count(QStringLiteral("cl_wldwb")), 3);
            QCOMPARE(after.first(), name);  // kept for correction
            QCOMPARE(names(s.query()), QStringList{"中石化加油站"});
            return;
        }
        QVERIFY(f.msgs.events.isEmpty());
        const qint64 id =
            Fixture::scalar(QStringLiteral("select max(iid) from cl_wldwb")).toLongLong();
        const QString typeText = type < 0 ? QString() : FirmDialog::kFixedTypes[type];
        QCOMPARE(row(id), name + "|rbcx|" + typeText + "|v3|v4|v5|v6|v7|v8|v9|v10|v11|v12|否");
        // Cleared for the next firm; the list shows every firm, its count that of the search.
        QCOMPARE(after, QStringList(13, QString()));
        QCOMPARE(names(s.query()), (QStringList{"上海大众4S店", "中石化加油站", "Sinopec", name}));
        QCOMPARE(s.countText(), QStringLiteral("1"));
    }

    // Leaving the name fills the code from it. Unlike the employee dialog, an empty name also
    // empties the code.
    void codeOnLeavingTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chinese name") << "上海大众"
                                      << "shdz";
        QTest::newRow("empty name clears it") << ""
                                              << "";
    }
    // The mouse click on save takes focus from the name first. With a name the save succeeds and
    // the fields are cleared, so the code is checked in the stored row. With no name the save is
    // rejected and the cleared code field can be read.
    void codeOnLeavingTheName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Fixture f;
        QString code;
        onModal<TFormxzwldw>([&](TFormxzwldw* d) {
            d->activateWindow();
            QApplication::processEvents();
            editOf(d, 2)->setText(QStringLiteral("abc"));
            editOf(d, 1)->setFocus();
            editOf(d, 1)->setText(name);
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton2"), Qt::LeftButton);
            code = editOf(d, 2)->text();
        });
        TFormwlcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        if (name.isEmpty()) {
            QCOMPARE(code, expected);
        } else {
            // The save that followed the exit stored the code.
            QCOMPARE(Fixture::scalar(QStringLiteral("select pyzjh from cl_wldwb")).toString(),
                     expected);
        }
    }

    // Return moves from the name to the code, then to the type box, then through Edit3 to Edit12,
    // and stays on Edit12 after that. The box keeps its five items, and no firm is saved.
    void enterMovesAlongTheFields() {
        Fixture f;
        QStringList visited;
        onModal<TFormxzwldw>([&](TFormxzwldw* d) {
            d->activateWindow();
            QApplication::processEvents();
            editOf(d, 1)->setFocus();
            for (int i = 0; i < 14; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QWidget* w = QApplication::focusWidget();
                if (w && w->parentWidget() == d->ComboBox1) w = d->ComboBox1;
                visited << (w ? w->objectName() : QString());
            }
            QCOMPARE(d->ComboBox1->count(), 5);
        });
        TFormwlcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(visited,
                 (QStringList{"Edit2", "ComboBox1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7",
                              "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit12", "Edit12"}));
        QCOMPARE(Fixture::count(QStringLiteral("cl_wldwb")), 0);
    }

    // An empty type is rejected. 4s商家 clashes with 4S商家 because the check ignores case. A new type
    // is appended after the existing ones.
    void typeDialogSave_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty") << ""
                               << "单位类型不能为空！" << QStringList{"4S商家"};
        QTest::newRow("same in other case") << "4s商家"
                                            << "存在相同的记录！" << QStringList{"4S商家"};
        QTest::newRow("new") << "物流公司"
                             << "" << QStringList{"4S商家", "物流公司"};
    }
    // The add dialog's BitBtn2 opens the type dialog inside it. When that closes, the add dialog's
    // type box is read to check it offers what the table kept.
    void typeDialogSave() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, kept);
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_wldwlxb(wldwlx) values('4S商家')"));
        QStringList listed, offered;
        QString left;
        onModal<TFormxzwldw>([&](TFormxzwldw* d) {
            d->BitBtn2->click();
            offered = items(d->ComboBox1);
        });
        onModal<TFormwlgl>([&](TFormwlgl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("单位类型设置"));
            QCOMPARE(child<QLabel>(d, "Label1")->text(), QStringLiteral("往来单位类型"));
            QCOMPARE(d->DBGrid1->model()->headerData(0, Qt::Horizontal).toString(),
                     QStringLiteral("单位类型"));
            d->Edit1->setText(typed);
            // BitBtn1 saves the typed type and BitBtn3 closes the dialog. Edit1 is empty after a
            // successful save and keeps the typed text after a rejected one.
            d->BitBtn1->click();
            DataSet* q = d->DBGrid1->dataSet();
            for (int r = 0; r < q->recordCount(); ++r)
                listed << q->valueAt(r, QStringLiteral("wldwlx")).toString();
            left = d->Edit1->text();
            d->BitBtn3->click();
        });
        TFormwlcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QStringList stored;
        QSqlQuery q = Fixture::exec(QStringLiteral("select wldwlx from cl_wldwlxb order by iid"));
        while (q.next()) stored << q.value(0).toString();
        QCOMPARE(stored, kept);
        // The add dialog offers the kept types from now on.
        QCOMPARE(offered, kept);
        QCOMPARE(listed, kept);
        QCOMPARE(left, message.isEmpty() ? QString() : typed);
    }

    // Two identical 物流 rows show that deletion goes by the grid row's iid rather than by text.
    // After the false answer the grid still shows 3 rows, and the second delete, with no queued
    // answer, removes iid 2.
    void typeDialogDelete() {
        Fixture f;
        Fixture::exec(
            QStringLiteral("insert into cl_wldwlxb(wldwlx) values('物流'),('物流'),('租赁')"));
        addFirm(QStringLiteral("顺丰"), QStringLiteral("sf"), QStringLiteral("物流"));
        QStringList afterNo, afterYes;
        onModal<TFormwlgl>([&](TFormwlgl* d) {
            d->DBGrid1->setCurrentRow(1);
            f.msgs.answers.push_back(false);
            d->BitBtn2->click();
            afterNo << QString::number(d->DBGrid1->dataSet()->recordCount());
            d->DBGrid1->setCurrentRow(1);
            d->BitBtn2->click();
        });
        // The type dialog is opened directly through execModal rather than from a screen.
        TFormwlgl types(nullptr);
        execModal(&types);
        QCOMPARE(f.msgs.events.size(), 2);
        QCOMPARE(f.msgs.events[0].text, QStringLiteral("您确定要删除此条记录吗？"));
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(afterNo, QStringList{"3"});
        // Only the chosen row goes; the firm keeps its type.
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(iid) from cl_wldwlxb")).toString(),
            QStringLiteral("1,3"));
        QCOMPARE(Fixture::scalar(QStringLiteral("select dwlx from cl_wldwb")).toString(),
                 QStringLiteral("物流"));
        // An empty list asks nothing.
        Fixture::exec(QStringLiteral("delete from cl_wldwlxb"));
        f.msgs.clear();
        onModal<TFormwlgl>([&](TFormwlgl* d) { d->BitBtn2->click(); });
        TFormwlgl again(nullptr);
        execModal(&again);
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Renaming to a name in use is accepted. A stored 4s商家 is shown as the fixed 4S商家. A stored
    // type outside the fixed list is shown and added to the offered list. An empty name is
    // rejected.
    void edit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<QString>("shownType");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename to a name in use") << "Sinopec"
                                                 << "保险公司"
                                                 << "保险公司"
                                                 << "修改成功！";
        QTest::newRow("type in other case") << "太保"
                                            << "4s商家"
                                            << "4S商家"
                                            << "修改成功！";
        QTest::newRow("kept type outside the fixed ones") << "太保"
                                                          << "物流"
                                                          << "物流"
                                                          << "修改成功！";
        QTest::newRow("no type") << "太保"
                                 << ""
                                 << ""
                                 << "修改成功！";
        QTest::newRow("no name") << ""
                                 << "保险公司"
                                 << "保险公司"
                                 << "单位名称不能为空！";
    }
    // The firm under test is the fourth row and is seeded with the disabled flag 是. Two extra
    // types in cl_wldwlxb let the test show that the edit dialog's box ignores that table.
    void edit() {
        QFETCH(QString, name);
        QFETCH(QString, storedType);
        QFETCH(QString, shownType);
        QFETCH(QString, message);
        Fixture f;
        seedFirms();
        Fixture::exec(QStringLiteral("insert into cl_wldwlxb(wldwlx) values('物流'),('租赁')"));
        const qint64 id =
            addFirm(QStringLiteral("太平洋保险"), QStringLiteral("tpyb"), storedType,
                    QStringLiteral("0571"), QStringLiteral("0572"), QStringLiteral("是"));
        const QString before = row(id);
        TFormwlcx s;
        s.show();
        clickRow(s.grid(), 3);
        QStringList shown, offered;
        bool closed = false;
        onModal<TFormxgwldw>([&](TFormxgwldw* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("往来单位修改"));
            // The edit dialog has no type-management button.
            QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("BitBtn2")));
            for (int n = 1; n <= 12; ++n) shown << editOf(d, n)->text();
            shown << d->ComboBox1->currentText() << (d->cb1->isChecked() ? "checked" : "");
            offered = items(d->ComboBox1);
            // Focus passes through the name and ends on Edit12 before saving, so leaving the name
            // happens before the save.
            d->activateWindow();
            editOf(d, 1)->setFocus();
            editOf(d, 1)->setText(name);
            editOf(d, 12)->setText(QStringLiteral("改址"));
            editOf(d, 12)->setFocus();
            child<QPushButton>(d, "spSkinButton2")->click();
            closed = !d->isVisible();
        });
        child<QPushButton>(&s, "spSkinButton4")->click();
        QCOMPARE(shown,
                 (QStringList{"太平洋保险", "tpyb", "长街1号", "100000", "0571", "0572", "老王",
                              "6222", "工行", "w.cn", "a@b.c", "老客户", shownType, "checked"}));
        // Only the fixed types, and the firm's own where it is none of them.
        QStringList expectedOffer = FirmDialog::kFixedTypes;
        if (!shownType.isEmpty() && !expectedOffer.contains(shownType)) expectedOffer << shownType;
        QCOMPARE(offered, expectedOffer);
        QCOMPARE(f.msgs.texts(), QStringList{message});
        if (message != QStringLiteral("修改成功！")) {
            QVERIFY(!closed);
            QCOMPARE(row(id), before);
            return;
        }
        QVERIFY(closed);
        // The code stays as it was, the flag is written back, the namesake is untouched.
        QCOMPARE(row(id), name + "|tpyb|" + shownType +
                              "|长街1号|100000|0571|0572|老王|6222|工行|w.cn|a@b.c|改址|是");
        // Row 3 is the seeded Sinopec, which keeps all its values after another firm is renamed to
        // the same name.
        QCOMPARE(row(3), QStringLiteral("Sinopec|sinopec|油气站|长街1号|100000|139002||老王|6222|"
                                        "工行|w.cn|a@b.c|老客户|否"));
        QCOMPARE(names(s.query()).size(), 4);
        // After the save the list's current record is still the edited firm.
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), id);
    }

    // A second Sinopec with code sp2 is added as row 3, along with a vehicle whose supplier column
    // holds Sinopec, so deletion can be shown to go by the chosen row rather than by name.
    void deleteTakesOnlyTheChosenRow() {
        Fixture f;
        seedFirms();
        addFirm(QStringLiteral("Sinopec"), QStringLiteral("sp2"));
        addVehicle({.plate = "京A1", .more = {{"Gysmc", "Sinopec"}}});
        TFormwlcx s;
        s.show();
        clickRow(s.grid(), 3);
        // The false answer refuses the first confirmation, which must leave all four firms. The
        // second click has no queued answer and deletes row 3.
        f.msgs.answers.push_back(false);
        child<QPushButton>(&s, "spSkinButton5")->click();
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除Sinopec记录吗？"));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_wldwb")), 4);
        child<QPushButton>(&s, "spSkinButton5")->click();
        // The namesake on row 3 stays; the vehicle keeps the supplier's name.
        QCOMPARE(Fixture::count(QStringLiteral("cl_wldwb")), 3);
        QCOMPARE(Fixture::scalar(QStringLiteral("select pyzjh from cl_wldwb where gsmc='Sinopec'"))
                     .toString(),
                 QStringLiteral("sinopec"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab"), QStringLiteral("gysmc='Sinopec'")), 1);
        QCOMPARE(s.countText(), QStringLiteral("3"));
    }

    // With no rows, edit, delete and export all do nothing and record no message.
    void emptyListDoesNothing() {
        Fixture f;
        TFormwlcx s;
        s.show();
        for (const char* b : {"spSkinButton4", "spSkinButton5", "spSkinButton6"})
            child<QPushButton>(&s, b)->click();
        QVERIFY(f.msgs.events.isEmpty());
    }

    // The firms are seeded before the screen is shown, so they are listed and can be exported
    // without a search.
    void exportsTheGrid() {
        Fixture f;
        seedFirms();
        TFormwlcx s;
        s.show();
        f.msgs.answers.push_back(f.dir() + QStringLiteral("wl.xls"));
        child<QPushButton>(&s, "spSkinButton6")->click();
        QCOMPARE(f.msgs.events.first().kind, MsgEvent::SaveFile);
        QVERIFY(QFileInfo(f.dir() + QStringLiteral("wl.xls")).size() > 0);
    }

    // A null search leaves the picker as preloaded, and row -1 double-clicks where no row is. The
    // type must equal a firm's type exactly: 油气 lists nothing. The expected text joins the copied
    // name and telephone, and "old|" is what remains when nothing is taken.
    void pick_data() {
        QTest::addColumn<QString>("search");  // null: as preloaded
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("copied");
        QTest::newRow("preloaded")
            << QString() << "" << 1 << QStringList{"上海大众4S店", "中石化加油站", "Sinopec"}
            << "中石化加油站|010-777";
        QTest::newRow("by code in capitals")
            << "ZSH"
            << "" << 0 << QStringList{"中石化加油站"} << "中石化加油站|010-777";
        QTest::newRow("by name") << "Sin"
                                 << "" << 0 << QStringList{"Sinopec"} << "Sinopec|139002";
        QTest::newRow("type chosen")
            << ""
            << "油气站" << 1 << QStringList{"中石化加油站", "Sinopec"} << "Sinopec|139002";
        QTest::newRow("type typed by hand")
            << "s"
            << "油气站" << 0 << QStringList{"Sinopec"} << "Sinopec|139002";
        QTest::newRow("part of a type") << ""
                                        << "油气" << -1 << QStringList{} << "old|";
    }
    // The picker opens with focus on its grid and an empty type box that offers the types in
    // cl_wldwlxb. tarvo::pick returns true only when a row was taken.
    void pick() {
        QFETCH(QString, search);
        QFETCH(QString, type);
        QFETCH(int, row);
        QFETCH(QStringList, listed);
        QFETCH(QString, copied);
        Fixture f;
        seedFirms();
        Fixture::exec(QStringLiteral("insert into cl_wldwlxb(wldwlx) values('油气站'),('车管所')"));
        QStringList seen, offered;
        bool stayedOpen = false;
        onModal<TFormdcdwxx>([&](TFormdcdwxx* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("信息查询"));
            QCOMPARE(QApplication::focusWidget(), d->grid());
            offered = items(d->ComboBox1);
            QCOMPARE(d->ComboBox1->currentText(), QString());
            if (!search.isNull()) {
                d->Edit1->setText(search);
                // setEditText types the type by hand rather than choosing an item, and the filter
                // still applies.
                d->ComboBox1->setEditText(type);
                d->spSkinButton1->click();
            }
            seen = names(d->buffer());
            if (row < 0) {
                QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton);
                QTest::keyClick(d->grid(), Qt::Key_Return);
                stayedOpen = d->isVisible();
                d->BitBtn2->click();
                return;
            }
            d->grid()->setCurrentRow(row);
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {},
                               d->grid()->visualRect(d->grid()->model()->index(row, 1)).center());
        });
        QString name = QStringLiteral("old"), tell;
        const bool taken =
            tarvo::pick<TFormdcdwxx>(nullptr, TFormdcdwxx::preload(), [&](DataSet& q) {
                name = q.asString(QStringLiteral("Gsmc"));
                tell = q.asString(QStringLiteral("Tell"));
            });
        QCOMPARE(offered, (QStringList{"油气站", "车管所"}));
        QCOMPARE(seen, listed);
        QCOMPARE(name + "|" + tell, copied);
        QCOMPARE(taken, row >= 0);
        QCOMPARE(stayedOpen, row < 0);
        // The shared dbhouse query is expected to be closed once the picker returns.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // BitBtn3 opens the add dialog from inside the picker. After that save, the picker lists every
    // firm with the new one as current row 3, and BitBtn1 takes it.
    void pickAddsAFirm() {
        Fixture f;
        seedFirms();
        QStringList after;
        int current = -1;
        onModal<TFormdcdwxx>([&](TFormdcdwxx* d) {
            d->Edit1->setText(QStringLiteral("zsh"));
            d->spSkinButton1->click();
            d->BitBtn3->click();
            after = names(d->buffer());
            current = d->grid()->currentRow();
            d->BitBtn1->click();
        });
        onModal<TFormxzwldw>([&](TFormxzwldw* d) {
            editOf(d, 1)->setText(QStringLiteral("车管所一所"));
            // Index 2 of the add dialog's type box is stored as the firm's type and read back as
            // 车管所.
            d->ComboBox1->setCurrentIndex(2);
            child<QPushButton>(d, "spSkinButton2")->click();
        });
        QString target;
        tarvo::pick<TFormdcdwxx>(nullptr, TFormdcdwxx::preload(), [&](DataSet& q) {
            target = q.asString(QStringLiteral("Gsmc")) + "|" + q.asString(QStringLiteral("Dwlx"));
        });
        QCOMPARE(after, (QStringList{"上海大众4S店", "中石化加油站", "Sinopec", "车管所一所"}));
        QCOMPARE(current, 3);
        QCOMPARE(target, QStringLiteral("车管所一所|车管所"));
    }
};

// QTEST_MAIN supplies the QApplication that the screens and dialogs need.
QTEST_MAIN(FirmsTest)
#include "tst_firms.moc"
