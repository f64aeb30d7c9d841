#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/dcbm.h"
#include "masterdata/gsbmcx.h"
#include "masterdata/xggsbm.h"
#include "masterdata/xzgsbm.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

void addDepartment(const QString& name, const QVariant& pinyin = QString()) {
    Fixture::exec(
        QStringLiteral("insert into cl_bmb(bmmc, pyzjh, fzr, tell, bz) values(?,?,?,?,?)"),
        {name, pinyin, name + QStringLiteral("负责人"), QStringLiteral("123"),
         QStringLiteral("备注") + name});
}

qint64 iidOf(const QString& name) {
    return Fixture::scalar(QStringLiteral("select min(iid) from cl_bmb where bmmc = ?"), {name})
        .toLongLong();
}

QStringList names(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("bmmc")).toString();
    return out;
}

QStringList stored() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral("select bmmc from cl_bmb order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Types a text into a field that has the focus and leaves it with Enter.
void type(RecordDialog* d, int n, const QString& text) {
    d->activateWindow();
    d->field(n)->setFocus();
    d->field(n)->clear();
    d->field(n)->insert(text);
    QTest::keyClick(d->field(n), Qt::Key_Return);
}

}  // namespace

class DepartmentsTest : public QObject {
    Q_OBJECT
  private slots:

    void openedFromTheMenu() {
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        TFormmain m;
        m.show();
        m.Timer1->stop();  // no login: the operator's menu is set by hand
        m.menuItem(QStringLiteral("s_bmxxsz"))->setEnabled(true);
        m.menuItem(QStringLiteral("s_bmxxsz"))->trigger();
        auto* s = Screens::instance<TFormgsbmcx>(QStringLiteral("TFormgsbmcx"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("部门信息管理"));
        QStringList titles;
        for (int c = 0; c < s->grid()->model()->columnCount(); ++c)
            titles << s->grid()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"拼音助记符", "部门名称", "负责人", "电话", "备注"}));
        QCOMPARE(s->grid()->dataModel()->cellText(0, 4), QStringLiteral("备注生产部"));
        QCOMPARE(child<QLabel>(s, QStringLiteral("sb1_panel0"))->text(),
                 QStringLiteral("总记录数："));
        QCOMPARE(s->countText(), QStringLiteral("1"));
        QCOMPARE(s->spSkinButton2->text(), QStringLiteral("退出"));
        s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormgsbmcx")));
        QVERIFY(!dbhouse->query(QStringLiteral("qgsbmcx"))->isOpen());
    }

    // Both fields are prefixes; the pinyin code in any letter case. The count follows the search.
    void search_data() {
        QTest::addColumn<QString>("pinyin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both empty") << ""
                                    << "" << QStringList{"生产部", "市场部", "销售部"};
        QTest::newRow("pinyin, other case") << "SC"
                                            << "" << QStringList{"生产部", "市场部"};
        QTest::newRow("pinyin and name") << "sc"
                                         << "市" << QStringList{"市场部"};
        QTest::newRow("name only") << ""
                                   << "销" << QStringList{"销售部"};
        QTest::newRow("name is a prefix") << ""
                                          << "售" << QStringList{};
    }
    void search() {
        QFETCH(QString, pinyin);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("市场部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        TFormgsbmcx s;
        s.show();
        QCOMPARE(s.countText(), QStringLiteral("3"));
        s.edit(1)->setText(pinyin);
        s.edit(2)->setText(name);
        s.spSkinButton1->click();
        QCOMPARE(names(s.query()), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // Enter runs through the fields and saves in the last; the pinyin code is made when the
    // name is left. The dialog stays open, empty, and the list shows every department.
    void addThroughTheDialog() {
        Fixture f;
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        TFormgsbmcx s;
        s.show();
        s.edit(2)->setText(QStringLiteral("销"));
        s.spSkinButton1->click();
        QString pinyinAfterName;
        bool openAfterSave = false, emptyAfterSave = false, focusAfterSave = false;
        onModal<TFormxzgsbm>([&](TFormxzgsbm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增部门信息"));
            type(d, 1, QStringLiteral("生产部"));
            pinyinAfterName = d->text(2);
            QVERIFY(d->field(2)->hasFocus());
            QTest::keyClick(d->field(2), Qt::Key_Return);
            type(d, 3, QStringLiteral("王五"));
            type(d, 4, QStringLiteral("010-1"));
            type(d, 5, QStringLiteral("一楼"));  // Enter in the last field saves
            openAfterSave = d->isVisible();
            emptyAfterSave = d->text(1).isEmpty() && d->text(2).isEmpty() && d->text(5).isEmpty();
            focusAfterSave = d->field(1)->hasFocus();
        });
        s.spSkinButton3->click();
        QCOMPARE(pinyinAfterName, QStringLiteral("scb"));
        QVERIFY(openAfterSave);
        QVERIFY(emptyAfterSave);
        QVERIFY(focusAfterSave);
        QSqlQuery q = Fixture::exec(
            QStringLiteral("select pyzjh, fzr, tell, bz from cl_bmb where bmmc = '生产部'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString() +
                     '|' + q.value(3).toString(),
                 QStringLiteral("scb|王五|010-1|一楼"));
        QCOMPARE(names(s.query()), (QStringList{"销售部", "生产部"}));
        QCOMPARE(s.countText(), QStringLiteral("1"));  // the count of the last search stays
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // Leaving the name fills the pinyin code, or empties it when the name is empty.
    void pinyinWhenNameIsLeft_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pinyin");
        QTest::newRow("name") << "车队Ab1"
                              << "cdAb1";
        QTest::newRow("emptied") << ""
                                 << "";
    }
    void pinyinWhenNameIsLeft() {
        QFETCH(QString, name);
        QFETCH(QString, pinyin);
        Fixture f;
        QString made;
        onModal<TFormxzgsbm>([&](TFormxzgsbm* d) {
            d->setText(2, QStringLiteral("old"));
            type(d, 1, name);
            made = d->text(2);
        });
        TFormxzgsbm d(nullptr);
        execModal(&d);
        QCOMPARE(made, pinyin);
    }

    // A failed check shows its message and writes nothing; the name is compared in any case.
    void addRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << ""
                                    << "部门名称不能为空！";
        QTest::newRow("same name") << "Sales"
                                   << "存在相同部门名称的记录，不能保存！";
        QTest::newRow("same name, other case") << "SALES"
                                               << "存在相同部门名称的记录，不能保存！";
    }
    void addRefused() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        addDepartment(QStringLiteral("Sales"), QStringLiteral("Sales"));
        TFormxzgsbm d(nullptr);
        d.show();
        d.setText(1, name);
        d.setText(3, QStringLiteral("fzr"));
        d.saveButton()->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(stored(), QStringList{"Sales"});
        QCOMPARE(d.text(3), QStringLiteral("fzr"));  // nothing cleared
        QVERIFY(d.isVisible());
    }

    // A department without a pinyin code, emptied by hand or made of signs that have none, is
    // still listed by a search without filters: its code is stored as empty text.
    void emptyPinyinStillListed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("clearByHand");
        QTest::newRow("emptied by hand") << "后勤部" << true;
        QTest::newRow("no initials") << "★" << false;
    }
    void emptyPinyinStillListed() {
        QFETCH(QString, name);
        QFETCH(bool, clearByHand);
        Fixture f;
        TFormgsbmcx s;
        s.show();
        onModal<TFormxzgsbm>([&](TFormxzgsbm* d) {
            type(d, 1, name);
            if (clearByHand) {
                d->field(2)->selectAll();
                QTest::keyClick(d->field(2), Qt::Key_Backspace);
            }
            QCOMPARE(d->text(2), QString());
            d->saveButton()->click();
        });
        s.spSkinButton3->click();
        s.spSkinButton1->click();
        QCOMPARE(names(s.query()), QStringList{name});
    }

    // The edit dialog is filled from the current row, saves by the row's key (a name that
    // exists already is accepted), closes, and the list returns to the row clicked last.
    void edit() {
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("市场部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        TFormgsbmcx s;
        s.show();
        clickRow(s.grid(), 2);
        QCOMPARE(SelectedRecordId, iidOf(QStringLiteral("销售部")));
        QStringList filled;
        bool enterStays = false, closed = false;
        onModal<TFormxggsbm>([&](TFormxggsbm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改部门信息"));
            for (int n = 1; n <= 5; ++n) filled << d->text(n);
            type(d, 1, QStringLiteral("生产部"));
            enterStays = d->field(1)->hasFocus();
            d->setText(4, QStringLiteral("999"));
            d->saveButton()->click();
            closed = !d->isVisible();
        });
        s.spSkinButton4->click();
        QCOMPARE(filled, (QStringList{"销售部", "xsb", "销售部负责人", "123", "备注销售部"}));
        QVERIFY(enterStays);
        QVERIFY(closed);
        QCOMPARE(f.msgs.texts(), QStringList{"修改成功！"});
        QCOMPARE(stored(), (QStringList{"生产部", "市场部", "生产部"}));
        QCOMPARE(Fixture::scalar(QStringLiteral("select pyzjh || tell from cl_bmb where iid = ?"),
                                 {SelectedRecordId})
                     .toString(),
                 QStringLiteral("xsb999"));  // the code is not made again
        QCOMPARE(s.grid()->currentRow(), 2);
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), SelectedRecordId);
    }

    void editWithEmptyNameRefused() {
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        TFormgsbmcx s;
        s.show();
        bool open = false;
        onModal<TFormxggsbm>([&](TFormxggsbm* d) {
            d->setText(1, QString());
            d->saveButton()->click();
            open = d->isVisible();
        });
        s.spSkinButton4->click();
        QVERIFY(open);
        QCOMPARE(f.msgs.texts(), QStringList{"部门名称不能为空！"});
        QCOMPARE(stored(), QStringList{"生产部"});
    }

    // The question names the row; Yes deletes that row only, also when another department has
    // the same name after a rename. The count follows.
    void deletes_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << false << QStringList{"生产部", "市场部", "生产部"};
        QTest::newRow("yes") << true << QStringList{"生产部", "市场部"};
    }
    void deletes() {
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("市场部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        TFormgsbmcx s;
        s.show();
        s.grid()->setCurrentRow(2);
        f.msgs.answers.push_back(yes);
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].text, QStringLiteral("您确定要删除生产部记录吗？"));
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        QCOMPARE(stored(), left);
        QCOMPARE(names(s.query()), left);
        QCOMPARE(s.countText(), QString::number(left.size()));
    }

    // A refresh after an edit or a delete runs again what the list shows: the opening's
    // statement until a search is run (a department without pinyin code stays listed), the
    // last search after one (whose pinyin clause never listed it).
    void refreshKeepsWhatTheListShows_data() {
        QTest::addColumn<QString>("search");  // empty: none run; else "pinyin|name"
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QStringList all{"生产部", "后勤部", "销售部"};
        QTest::newRow("opening, edit") << "" << false << all << all;
        QTest::newRow("opening, delete") << "" << true << all << QStringList{"后勤部", "销售部"};
        QTest::newRow("search, edit")
            << "|" << false << QStringList{"生产部", "销售部"} << QStringList{"生产部", "销售部"};
        QTest::newRow("search, delete")
            << "|" << true << QStringList{"生产部", "销售部"} << QStringList{"销售部"};
        QTest::newRow("search by name, edit")
            << "|销" << false << QStringList{"销售部"} << QStringList{"销售部"};
    }
    void refreshKeepsWhatTheListShows() {
        QFETCH(QString, search);
        QFETCH(bool, remove);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("后勤部"), QVariant());  // older data: no code at all
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        TFormgsbmcx s;
        s.show();
        if (!search.isEmpty()) {
            s.edit(1)->setText(search.section('|', 0, 0));
            s.edit(2)->setText(search.section('|', 1));
            s.spSkinButton1->click();
        }
        QCOMPARE(names(s.query()), before);
        clickRow(s.grid(), 0);
        if (remove) {
            f.msgs.answers.push_back(true);
            s.spSkinButton5->click();
        } else {
            onModal<TFormxggsbm>([](TFormxggsbm* d) { d->saveButton()->click(); });
            s.spSkinButton4->click();
            QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), SelectedRecordId);
        }
        QCOMPARE(names(s.query()), after);
        QCOMPARE(s.countText(), QString::number(after.size()));
    }

    // Edit, delete and export on an empty list do nothing.
    void emptyListIsSilent() {
        Fixture f;
        TFormgsbmcx s;
        s.show();
        s.spSkinButton4->click();
        s.spSkinButton5->click();
        s.spSkinButton6->click();
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The pick dialog: the caller preloads every department, the search takes pinyin or name
    // prefixes, and on "选择" the caller copies the name.
    void pick_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("copied");
        QTest::newRow("preload") << QString() << 1 << true
                                 << QStringList{"生产部", "市场部", "销售部"} << "市场部";
        QTest::newRow("pinyin, other case")
            << "XS" << 0 << true << QStringList{"销售部"} << "销售部";
        QTest::newRow("name") << "市" << 0 << true << QStringList{"市场部"} << "市场部";
        QTest::newRow("returned") << "市" << 0 << false << QStringList{"市场部"} << "old";
        QTest::newRow("nothing found, chosen") << "zz" << 0 << true << QStringList{} << "";
    }
    void pick() {
        QFETCH(QString, search);
        QFETCH(int, row);
        QFETCH(bool, choose);
        QFETCH(QStringList, listed);
        QFETCH(QString, copied);
        Fixture f;
        addDepartment(QStringLiteral("生产部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("市场部"), QStringLiteral("scb"));
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        QWidget caller;
        QLineEdit target(QStringLiteral("old"), &caller);
        QStringList seen;
        onModal<TFormdcbm>([&](TFormdcbm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("信息查询"));
            QVERIFY(d->grid()->hasFocus());
            if (!search.isNull()) {
                d->Edit1->setText(search);
                d->spSkinButton1->click();
            }
            seen = names(d->buffer());
            if (!listed.isEmpty()) d->grid()->setCurrentRow(row);
            if (choose)
                QTest::keyClick(d->grid(), Qt::Key_Return);
            else
                d->BitBtn2->click();
        });
        tarvo::pick<TFormdcbm>(&caller, TFormdcbm::preload(), [&](DataSet& q) {
            target.setText(q.asString(QStringLiteral("bmmc")));
        });
        QCOMPARE(seen, listed);
        QCOMPARE(target.text(), copied);
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // "新增" in the pick dialog adds through the add dialog and then lists every department.
    void pickAdds() {
        Fixture f;
        addDepartment(QStringLiteral("销售部"), QStringLiteral("xsb"));
        QWidget caller;
        QString target;
        QStringList afterAdd;
        onModal<TFormdcbm>([&](TFormdcbm* d) {
            d->Edit1->setText(QStringLiteral("zz"));
            d->spSkinButton1->click();
            d->BitBtn3->click();
            afterAdd = names(d->buffer());
            d->grid()->setCurrentRow(1);
            d->BitBtn1->click();
        });
        onModal<TFormxzgsbm>([&](TFormxzgsbm* d) {
            type(d, 1, QStringLiteral("车队"));
            d->saveButton()->click();
        });
        tarvo::pick<TFormdcbm>(&caller, TFormdcbm::preload(),
                               [&](DataSet& q) { target = q.asString(QStringLiteral("bmmc")); });
        QCOMPARE(afterAdd, (QStringList{"销售部", "车队"}));
        QCOMPARE(target, QStringLiteral("车队"));
        QCOMPARE(Fixture::scalar(QStringLiteral("select pyzjh from cl_bmb where bmmc = '车队'"))
                     .toString(),
                 QStringLiteral("cd"));
    }
};

QTEST_MAIN(DepartmentsTest)
#include "tst_departments.moc"
