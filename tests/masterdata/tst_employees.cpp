/*
 * Tests the employee list screen, its add and edit dialogs, and the employee picker against a
 * fixture database. Each slot builds its own Fixture and seeds cl_ygb through addEmployee or
 * seedStaff. It opens the screen and scripts each modal dialog with a handler that is queued
 * before the button click that opens it. Results are then read from three places: the screen's
 * data set, the messages recorded in f.msgs, and direct SQL on cl_ygb. The helpers names, column
 * and clickRow give every test the same way to read rows and drive the grid.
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

#include "core/env.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/dcycr.h"
#include "masterdata/xgyg.h"
#include "masterdata/xzyg.h"
#include "masterdata/ygcx.h"
#include "support/fixture.h"
#include "support/records.h"
#include "widgets/pickdate.h"
#include "widgets/pickdialog.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Seed values for one cl_ygb row. In brace initialisation the first five are positional: name,
// mnemonic, department, tell, mobile. Birth, entry and sex default to empty, and disabled defaults
// to 否, the same value addChecks expects the add dialog to store.
struct Employee {
    QString name, mnemonic, department, tell, mobile;
    QString birth = {}, entry = {}, sex = {}, disabled = QStringLiteral("否");
};

// Binds mnemonic before name to match the column order of the insert. Every other column gets a
// fixed literal, which edit later reads back as the address (长街1号) and the note (老员工).
qint64 addEmployee(const Employee& e) {
    Fixture::exec(
        QStringLiteral("insert into cl_ygb(pyzjh,Ygxm,Bmmc,Tell,Sjhm,Csrq,Rzrq,Xb,Sfty,"
                       "zw,Mz,jg,Sfzh,Xl,Byxx,Email,Addr,bz) "
                       "values(?,?,?,?,?,?,?,?,?,'司机','汉','北京','110','大专',"
                       "'交大','a@b.c','长街1号','老员工')"),
        {e.mnemonic, e.name, e.department, e.tell, e.mobile, e.birth, e.entry, e.sex, e.disabled});
    // Takes max(iid) as the new row's id, which holds only while ids grow with each insert. edit
    // relies on this id to find its row again.
    return Fixture::scalar(QStringLiteral("select max(iid) from cl_ygb")).toLongLong();
}

// The column name is pasted into the SQL text, so pass only literal column names. Names can
// repeat, as deleteTakesOnlyTheChosenRow shows with two rows named 张三, so order by iid returns the
// earliest row. An unknown name gives an empty string.
QString column(const QString& name, const QString& col) {
    return Fixture::scalar(QStringLiteral("select ") + col +
                               QStringLiteral(" from cl_ygb where ygxm=? order by iid"),
                           {name})
        .toString();
}

// A data set that is not open yields an empty list, so screens with nothing loaded compare equal
// to QStringList{}.
QStringList names(DataSet* q) {
    QStringList out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("ygxm")).toString();
    return out;
}

// Moves the grid's current row, then clicks the centre of that row's first cell, so the screen
// also receives a real mouse click on the row it already points at.
void clickRow(DBGridEh* grid, int row) {
    grid->setCurrentRow(row);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row, 0)).center());
}

// Fills the add dialog's fields n → text.
void fill(RecordDialog* d, const QMap<int, QString>& fields) {
    // QMap iterates in ascending key order, so fields are filled from the lowest field number up.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) d->setText(it.key(), it.value());
}

// Seeds three employees in iid order: 张三, 李四, Zhaowu. The search rows depend on these values:
// mnemonics zs, ls and zw; mobiles 13900 and 1391 share the prefix 139; only 李四's telephone starts
// with 020; Zhaowu has no telephone.
void seedStaff() {
    addEmployee({QStringLiteral("张三"), QStringLiteral("zs"), QStringLiteral("车队"),
                 QStringLiteral("010-1"), QStringLiteral("13900")});
    addEmployee({QStringLiteral("李四"), QStringLiteral("ls"), QStringLiteral("办公室"),
                 QStringLiteral("020-2"), QStringLiteral("13800")});
    addEmployee({QStringLiteral("Zhaowu"),
                 QStringLiteral("zw"),
                 QStringLiteral("车队"),
                 {},
                 QStringLiteral("1391")});
}

}  // namespace

class EmployeesTest : public QObject {
    Q_OBJECT
  private slots:

    // The screen is opened by name through the Screens registry. The rows arrive in iid order, and
    // the grid has 18 columns, with the name in column 1 and the disabled flag in column 17.
    void listOpensFromTheMenuWithAllEmployees() {
        Fixture f;
        seedStaff();
        QVERIFY(Screens::known(QStringLiteral("TFormygcx")));
        const auto w = openScreen<TFormygcx>(QStringLiteral("TFormygcx"));
        TFormygcx* s = w.get();
        QCOMPARE(s->windowTitle(), QStringLiteral("员工/驾驶员信息"));
        QCOMPARE(names(s->query()), (QStringList{"张三", "李四", "Zhaowu"}));
        QCOMPARE(s->countText(), QStringLiteral("3"));
        QCOMPARE(s->grid()->model()->columnCount(), 18);
        QCOMPARE(s->grid()->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("员工姓名"));
        QCOMPARE(s->grid()->model()->headerData(17, Qt::Horizontal).toString(),
                 QStringLiteral("是否停用"));
        // Row 2 column 0 reads zw, so the first grid column shows the mnemonic while the name sits
        // in column 1.
        QCOMPARE(s->grid()->dataModel()->cellText(2, 0), QStringLiteral("zw"));
    }

    // Name or mnemonic matches only as a case-insensitive prefix. For example, "z" finds 张三 by zs
    // and Zhaowu by both name and zw, while "三" finds nothing because it sits mid-name. The phone
    // text is a prefix of either telephone or mobile. When both fields are filled both must match:
    // "z" with "1391" drops 张三, whose mobile 13900 does not start with 1391.
    void search_data() {
        QTest::addColumn<QString>("nameOrMnemonic");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no filter") << ""
                                   << "" << QStringList{"张三", "李四", "Zhaowu"};
        QTest::newRow("one letter: mnemonic or name") << "z"
                                                      << "" << QStringList{"张三", "Zhaowu"};
        QTest::newRow("capital letter") << "ZS"
                                        << "" << QStringList{"张三"};
        QTest::newRow("name prefix") << "张"
                                     << "" << QStringList{"张三"};
        QTest::newRow("middle of a name") << "三"
                                          << "" << QStringList{};
        QTest::newRow("mobile prefix") << ""
                                       << "139" << QStringList{"张三", "Zhaowu"};
        QTest::newRow("telephone prefix") << ""
                                          << "020" << QStringList{"李四"};
        QTest::newRow("both fields") << "z"
                                     << "1391" << QStringList{"Zhaowu"};
    }
    // Edit1 takes the name or mnemonic, Edit2 the phone, and spSkinButton1 runs the search. The
    // count label is expected to equal the number of rows found.
    void search() {
        QFETCH(QString, nameOrMnemonic);
        QFETCH(QString, phone);
        QFETCH(QStringList, expected);
        Fixture f;
        seedStaff();
        TFormygcx s;
        s.show();
        QCOMPARE(child<QLabel>(&s, "Label1")->text(), QStringLiteral("输入助记\n符或姓名查询"));
        child<QLineEdit>(&s, "Edit1")->setText(nameOrMnemonic);
        child<QLineEdit>(&s, "Edit2")->setText(phone);
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(names(s.query()), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
    }

    // Only the entry date is checked for format: an entry date with month 13 is rejected, while an
    // unpadded entry date and free text in the birth field are stored as typed. The duplicate-name
    // check ignores case, so ZHAOWU clashes with Zhaowu.
    void addChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");  // empty: saved
        QTest::newRow("no name") << ""
                                 << "车队"
                                 << ""
                                 << ""
                                 << "员工姓名不能为空！";
        QTest::newRow("no department") << "王五"
                                       << ""
                                       << ""
                                       << ""
                                       << "所属部门不能为空！";
        QTest::newRow("thirteenth month") << "王五"
                                          << "车队"
                                          << ""
                                          << "2024-13-01"
                                          << "入职日期格式不对！";
        QTest::newRow("same name in other case") << "ZHAOWU"
                                                 << "车队"
                                                 << ""
                                                 << ""
                                                 << "存在相同的员工姓名！";
        QTest::newRow("dates stored as typed") << "王五"
                                               << "车队"
                                               << "生于八十年代"
                                               << "2024-3-5"
                                               << "";
        QTest::newRow("no dates") << "王五"
                                  << "车队"
                                  << ""
                                  << ""
                                  << "";
    }
    // The list is narrowed to 李 before adding, so the test can show that a successful save reloads
    // the full list while the count label keeps the search's value.
    void addChecks() {
        QFETCH(QString, name);
        QFETCH(QString, department);
        QFETCH(QString, birth);
        QFETCH(QString, entry);
        QFETCH(QString, message);
        Fixture f;
        seedStaff();
        TFormygcx s;
        s.show();
        child<QLineEdit>(&s, "Edit1")->setText(QStringLiteral("李"));
        child<QPushButton>(&s, "spSkinButton1")->click();
        QCOMPARE(s.countText(), QStringLiteral("1"));
        bool stayedOpen = false;
        QStringList fieldsAfter;
        QString sexAfter;
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增员工"));
            // Field numbers follow the stored columns: 1 name, 2 mnemonic, 3 department, 6 birth
            // date, 12 telephone and 17 entry date.
            fill(d, {{1, name},
                     {2, QStringLiteral("ww")},
                     {3, department},
                     {6, birth},
                     {12, QStringLiteral("0571")},
                     {17, entry}});
            // Index 1 of the sex box is stored as 女 in Xb, and the box keeps that choice after the
            // fields are cleared.
            d->ComboBox1->setCurrentIndex(1);
            // spSkinButton2 saves. The dialog stays open after both a rejected and a successful
            // save, so the fields are read straight after the click.
            child<QPushButton>(d, "spSkinButton2")->click();
            stayedOpen = d->isVisible();
            for (int n : {1, 2, 3, 6, 12, 17}) fieldsAfter << d->text(n);
            sexAfter = d->ComboBox1->currentText();
        });
        // spSkinButton3 opens the add dialog, which the queued handler scripts before the click
        // returns.
        child<QPushButton>(&s, "spSkinButton3")->click();
        QVERIFY(stayedOpen);
        if (!message.isEmpty()) {
            QCOMPARE(f.msgs.texts(), QStringList{message});
            // The count stays at the three seeded rows, so a rejected save inserts nothing.
            QCOMPARE(Fixture::count(QStringLiteral("cl_ygb")), 3);
            QCOMPARE(fieldsAfter.first(), name);  // kept for correction
            return;
        }
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(Fixture::count(QStringLiteral("cl_ygb")), 4);
        // typeof(zw) checks that the job-title column, left empty in the dialog, is stored as an
        // empty text value rather than null.
        QSqlQuery row = Fixture::exec(
            QStringLiteral("select pyzjh,Bmmc,Xb,Csrq,Tell,Rzrq,Sfty,zw,typeof(zw) from cl_ygb "
                           "where ygxm=?"),
            {name});
        QVERIFY(row.next());
        QStringList stored;
        for (int i = 0; i < 9; ++i) stored << row.value(i).toString();
        QCOMPARE(stored, (QStringList{"ww", "车队", "女", birth, "0571", entry, "否", "", "text"}));
        // Cleared for the next one, the sex box as it was; the list shows everyone again while
        // its count is that of the last search.
        QCOMPARE(fieldsAfter, QStringList(6, QString()));
        QCOMPARE(sexAfter, QStringLiteral("女"));
        QCOMPARE(names(s.query()), (QStringList{"张三", "李四", "Zhaowu", name}));
        QCOMPARE(s.countText(), QStringLiteral("1"));
    }

    void mnemonicOnLeavingTheName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two characters") << "张三"
                                        << "zs";
        QTest::newRow("empty name keeps it") << ""
                                             << "abc";
    }
    void mnemonicOnLeavingTheName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Fixture f;
        QString mnemonic;
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            // Activating the window and processing events lets the setFocus calls below really
            // move focus, so the name field gets its focus-out.
            d->activateWindow();
            QApplication::processEvents();
            // A placeholder mnemonic shows whether leaving the name replaces it. 张三 gives zs,
            // while an empty name leaves abc in place.
            d->setText(2, QStringLiteral("abc"));
            d->field(1)->setFocus();
            d->setText(1, name);
            d->field(3)->setFocus();
            mnemonic = d->text(2);
        });
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(mnemonic, expected);
    }

    // 保存 clicked with the mouse straight from the name field still stores the mnemonic.
    void saveFromTheNameFieldStoresTheMnemonic() {
        // Only department and name are filled, which is enough for the save to pass the empty-name
        // and empty-department checks.
        Fixture f;
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            d->activateWindow();
            QApplication::processEvents();
            d->setText(3, QStringLiteral("车队"));
            d->field(1)->setFocus();
            d->setText(1, QStringLiteral("李四"));
            // QTest::mouseClick sends real press and release events, unlike QPushButton::click, so
            // focus leaves the name field the way a user's click would make it.
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton2"), Qt::LeftButton);
        });
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(column(QStringLiteral("李四"), QStringLiteral("pyzjh")), QStringLiteral("ls"));
    }

    // Return is pressed 17 times starting from the name field. Field 5 is the sex box, Edit17
    // comes between Edit14 and Edit15, and the final Return leaves focus on Edit16.
    void enterMovesAlongTheFields() {
        Fixture f;
        QStringList visited;
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            d->activateWindow();
            QApplication::processEvents();
            d->field(1)->setFocus();
            for (int i = 0; i < 17; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QWidget* w = QApplication::focusWidget();
                // The sex box's line edit stands for the box.
                if (w && w->parentWidget() == d->ComboBox1) w = d->ComboBox1;
                visited << (w ? w->objectName() : QString());
            }
            // By default an editable QComboBox inserts its text as a new item on Return, so a
            // count of 2 shows that Enter only moved focus.
            QCOMPARE(d->ComboBox1->count(), 2);  // Enter added nothing to the sex list
        });
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(visited, (QStringList{"Edit2", "Edit3", "Edit4", "ComboBox1", "Edit6", "Edit7",
                                       "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13",
                                       "Edit14", "Edit17", "Edit15", "Edit16", "Edit16"}));
    }

    // Each row gives the button, the field it fills, the class of the dialog it opens, the code
    // passed to done() and the expected field text. The department dialog reads cl_bmb, where row
    // 1 is 财务部. The other lists read cl_xtbmb, where row 1 is 大专. Result 7 leaves the field at
    // "old".
    void fieldButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("department") << "BitBtn5" << 3 << "tarvo::TFormdcbm" << 6 << "财务部";
        QTest::newRow("job title") << "BitBtn1" << 4 << "tarvo::TFormdcpub" << 6 << "大专";
        QTest::newRow("ethnic group") << "BitBtn2" << 7 << "tarvo::TFormdcpub" << 6 << "大专";
        QTest::newRow("native place") << "BitBtn4" << 8 << "tarvo::TFormdcpub" << 6 << "大专";
        QTest::newRow("education") << "BitBtn3" << 10 << "tarvo::TFormdcpub" << 6 << "大专";
        QTest::newRow("returned") << "BitBtn3" << 10 << "tarvo::TFormdcpub" << 7 << "old";
        QTest::newRow("birth date") << "BitBtn7" << 6 << "tarvo::TBrDateForm" << 1 << "2024-03-05";
        QTest::newRow("entry date") << "BitBtn8" << 17 << "tarvo::TBrDateForm" << 1 << "2024-03-05";
    }
    void fieldButtons() {
        QFETCH(QString, button);
        QFETCH(int, field);
        QFETCH(QString, dialog);
        QFETCH(int, result);
        QFETCH(QString, expected);
        Fixture f;
        // Fixes the clock so the date dialog's result is a known date, written zero-padded in the
        // field.
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        Fixture::exec(QStringLiteral("insert into cl_bmb(bmmc) values('车队'),('财务部')"));
        Fixture::exec(QStringLiteral("insert into cl_xtbmb(bmmc) values('汉'),('大专')"));
        QString value, seenDialog;
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            d->setText(field, QStringLiteral("old"));
            child<QPushButton>(d, button)->click();
            value = d->text(field);
        });
        // This handler takes the dialog opened from within the first one. It records the dialog's
        // class, moves any PickDialog to row 1, and closes it with the row's result code.
        Modal::push([&](QDialog* d) {
            seenDialog = QString::fromLatin1(d->metaObject()->className());
            if (auto* p = qobject_cast<PickDialog*>(d)) p->grid()->setCurrentRow(1);
            d->done(result);
        });
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton3")->click();
        QCOMPARE(seenDialog, dialog);
        QCOMPARE(value, expected);
        // The shared dbhouse query is expected to be closed once the field dialogs are done.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // Unlike adding, editing accepts a name that another employee already has.
    void edit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("message");
        QTest::newRow("rename to a name in use") << "张三"
                                                 << "车队"
                                                 << "修改成功！";
        QTest::newRow("no name") << ""
                                 << "车队"
                                 << "员工姓名不能为空！";
        QTest::newRow("no department") << "王五"
                                       << ""
                                       << "所属部门不能为空！";
    }
    // The fourth row in iid order is 王五, seeded with every column set, so the edit dialog's
    // prefill can be checked. 赵六 follows so that the row being edited is not the last one.
    void edit() {
        QFETCH(QString, name);
        QFETCH(QString, department);
        QFETCH(QString, message);
        Fixture f;
        seedStaff();
        Employee e{QStringLiteral("王五"), QStringLiteral("ww"), QStringLiteral("办公室"),
                   QStringLiteral("0571"), QStringLiteral("137")};
        e.birth = QStringLiteral("1990-1-2");
        e.entry = QStringLiteral("2020-05-06");
        e.sex = QStringLiteral("男");
        e.disabled = QStringLiteral("是");
        const qint64 id = addEmployee(e);
        addEmployee({QStringLiteral("赵六"), {}, QStringLiteral("车队"), {}, {}});
        TFormygcx s;
        s.show();
        clickRow(s.grid(), 3);
        QStringList shown;
        bool closed = false;
        onModal<TFormxgyg>([&](TFormxgyg* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改员工信息"));
            // The prefill shows field 13 is the mobile, 15 the address, 16 the note and 17 the
            // entry date. cb1 is checked for a disabled value of 是.
            for (int n : {1, 2, 3, 6, 12, 13, 15, 16, 17}) shown << d->text(n);
            shown << d->ComboBox1->currentText() << (d->cb1->isChecked() ? "checked" : "");
            d->setText(1, name);
            d->setText(3, department);
            d->setText(16, QStringLiteral("调岗"));
            child<QPushButton>(d, "spSkinButton2")->click();
            closed = !d->isVisible();
        });
        // spSkinButton4 opens the edit dialog for the grid's current row.
        child<QPushButton>(&s, "spSkinButton4")->click();
        QCOMPARE(shown, (QStringList{"王五", "ww", "办公室", "1990-1-2", "0571", "137", "长街1号",
                                     "老员工", "2020-05-06", "男", "checked"}));
        QCOMPARE(f.msgs.texts(), QStringList{message});
        const QString stored =
            Fixture::scalar(QStringLiteral("select ygxm||'|'||bmmc||'|'||bz||'|'||sfty||'|'||"
                                           "pyzjh from cl_ygb where iid=?"),
                            {id})
                .toString();
        // On a rejected save the dialog stays open and the stored row keeps all its old values.
        if (message != QStringLiteral("修改成功！")) {
            QVERIFY(!closed);
            QCOMPARE(stored, QStringLiteral("王五|办公室|老员工|是|ww"));
            return;
        }
        QVERIFY(closed);
        // Only the edited row changes; the mnemonic stays as it was, the flag is written back.
        QCOMPARE(stored, name + QStringLiteral("|车队|调岗|是|ww"));
        // Renaming to 张三 leaves two rows with that name, and the seeded 张三 keeps its note.
        QCOMPARE(Fixture::count(QStringLiteral("cl_ygb"), QStringLiteral("ygxm=?"), {name}), 2);
        QCOMPARE(column(QStringLiteral("张三"), QStringLiteral("bz")), QStringLiteral("老员工"));
        // After the save the list's current record is still the edited row.
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), id);
    }

    // A second 张三 is added as row 3, along with a vehicle whose driver column holds 张三, so the
    // test can see that deletion goes by the chosen row rather than by name.
    void deleteTakesOnlyTheChosenRow() {
        Fixture f;
        seedStaff();
        addEmployee(
            {QStringLiteral("张三"), QStringLiteral("zs2"), QStringLiteral("车队"), {}, {}});
        addVehicle({.plate = "京A1", .more = {{"Jsyxm", "张三"}}});
        TFormygcx s;
        s.show();
        clickRow(s.grid(), 3);
        // The queued false answers the first confirmation with no, which must leave all four rows.
        f.msgs.answers.push_back(false);
        child<QPushButton>(&s, "spSkinButton5")->click();
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除张三记录吗？"));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_ygb")), 4);
        // No answer is queued for the second confirmation, and the drop to three rows shows that
        // the deletion goes ahead.
        child<QPushButton>(&s, "spSkinButton5")->click();
        // The namesake on row 1 stays; the vehicle keeps the driver's name.
        QCOMPARE(Fixture::count(QStringLiteral("cl_ygb")), 3);
        QCOMPARE(column(QStringLiteral("张三"), QStringLiteral("pyzjh")), QStringLiteral("zs"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab"), QStringLiteral("jsyxm='张三'")), 1);
        QCOMPARE(names(s.query()), (QStringList{"张三", "李四", "Zhaowu"}));
        QCOMPARE(s.countText(), QStringLiteral("3"));
    }

    // With no rows, delete and edit neither prompt nor show any message.
    void deleteOnEmptyListIsSilent() {
        Fixture f;
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton5")->click();
        child<QPushButton>(&s, "spSkinButton4")->click();
        QVERIFY(f.msgs.events.isEmpty());
    }

    // With no rows, export does nothing. Staff are seeded after the screen is shown, so the search
    // button is pressed to reload them before exporting.
    void exportOnlyWithRows() {
        Fixture f;
        TFormygcx s;
        s.show();
        child<QPushButton>(&s, "spSkinButton6")->click();
        QVERIFY(f.msgs.events.isEmpty());
        seedStaff();
        child<QPushButton>(&s, "spSkinButton1")->click();
        // The queued answer supplies the path for the save-file prompt, which is the first
        // recorded event.
        f.msgs.answers.push_back(f.dir() + QStringLiteral("yg.xls"));
        child<QPushButton>(&s, "spSkinButton6")->click();
        QCOMPARE(f.msgs.events.first().kind, MsgEvent::SaveFile);
        QVERIFY(f.msgs.saw(QStringLiteral("数据导出完毕！")));
        QVERIFY(QFileInfo(f.dir() + QStringLiteral("yg.xls")).size() > 0);
    }

    // A null search means the picker is left as preloaded, and row -1 means double-clicking where
    // no row is. "Z" matches the mnemonics zs and zw, and "四" matches nothing because it sits
    // mid-name.
    void pick_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("copied");
        QTest::newRow("preloaded")
            << QString() << 1 << QStringList{"张三", "李四", "Zhaowu"} << "李四";
        QTest::newRow("by mnemonic") << "Z" << 1 << QStringList{"张三", "Zhaowu"} << "Zhaowu";
        QTest::newRow("by name") << "李" << 0 << QStringList{"李四"} << "李四";
        QTest::newRow("nothing found: double click keeps it open")
            << "四" << -1 << QStringList{} << "old";
    }
    // tarvo::pick runs the picker with its preload and calls the callback with the chosen record.
    // Target stays "old" when nothing is chosen.
    void pick() {
        QFETCH(QString, search);
        QFETCH(int, row);
        QFETCH(QStringList, listed);
        QFETCH(QString, copied);
        Fixture f;
        seedStaff();
        QStringList seen;
        bool stayedOpen = false;
        onModal<TFormdcycr>([&](TFormdcycr* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("信息查询"));
            if (!search.isNull()) {
                d->Edit1->setText(search);
                d->spSkinButton1->click();
            }
            seen = names(d->buffer());
            // On an empty grid, neither a double click nor Return closes the picker, so BitBtn2
            // closes it without a choice.
            if (row < 0) {
                QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton);
                QTest::keyClick(d->grid(), Qt::Key_Return);
                stayedOpen = d->isVisible();
                d->BitBtn2->click();
                return;
            }
            // Double-clicking the centre of the chosen row's column-1 cell takes that row.
            d->grid()->setCurrentRow(row);
            QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton, {},
                               d->grid()->visualRect(d->grid()->model()->index(row, 1)).center());
        });
        QString target = QStringLiteral("old");
        tarvo::pick<TFormdcycr>(nullptr, TFormdcycr::preload(),
                                [&](DataSet& q) { target = q.asString(QStringLiteral("ygxm")); });
        QCOMPARE(seen, listed);
        QCOMPARE(target, copied);
        QCOMPARE(stayedOpen, row < 0);
    }

    // From the picker, BitBtn3 opens the add dialog, which the second handler fills and saves. The
    // picker's list is then reloaded in full, including 孙七, and BitBtn1 takes the current row, row
    // 3.
    void pickAddsAnEmployee() {
        Fixture f;
        seedStaff();
        QStringList after;
        onModal<TFormdcycr>([&](TFormdcycr* d) {
            d->Edit1->setText(QStringLiteral("李"));
            d->spSkinButton1->click();
            d->BitBtn3->click();
            after = names(d->buffer());
            d->grid()->setCurrentRow(3);
            d->BitBtn1->click();
        });
        onModal<TFormxzyg>([&](TFormxzyg* d) {
            fill(d, {{1, QStringLiteral("孙七")}, {3, QStringLiteral("车队")}});
            child<QPushButton>(d, "spSkinButton2")->click();
        });
        QString target;
        tarvo::pick<TFormdcycr>(nullptr, TFormdcycr::preload(),
                                [&](DataSet& q) { target = q.asString(QStringLiteral("ygxm")); });
        QCOMPARE(after, (QStringList{"张三", "李四", "Zhaowu", "孙七"}));
        QCOMPARE(target, QStringLiteral("孙七"));
    }
};

// QTEST_MAIN supplies the QApplication that the widgets need.
QTEST_MAIN(EmployeesTest)
#include "tst_employees.moc"
