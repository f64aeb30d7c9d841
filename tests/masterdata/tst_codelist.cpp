#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "db/dbware.h"
#include "masterdata/bmmc.h"
#include "masterdata/dcpub.h"
#include "masterdata/xgbm.h"
#include "masterdata/xzbm.h"
#include "support/fixture.h"
#include "widgets/pickdialog.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {
void addCode(const QString& py, const QString& name) {
    Fixture::exec(QStringLiteral("insert into cl_xtbmb(pyzjh, bmmc) values(?, ?)"), {py, name});
}

QStringList names() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral("select bmmc from cl_xtbmb order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}
}  // namespace

class CodeListTest : public QObject {
    Q_OBJECT
  private slots:
    void addDialogFillsPinyinAndStaysOpen() {
        Fixture f;
        addCode(QStringLiteral("hs"), QStringLiteral("黑色"));
        TFormbmmc s;
        s.show();
        QStringList afterSave;
        onModal<TFormxzbm>([&](TFormxzbm* d) {
            d->BitBtn1->click();  // empty name
            d->field(1)->setFocus();
            d->field(1)->setText(QStringLiteral("黑色"));
            d->field(2)->setFocus();  // leaving the name fills the code
            afterSave << d->text(2);
            d->saveButton()->click();
            afterSave << d->text(1) << d->text(2) << QString::number(d->isVisible());
        });
        s.spSkinButton3->click();
        QVERIFY(f.msgs.saw(QStringLiteral("编码名称不能为空！")));
        QCOMPARE(afterSave, (QStringList{"hs", "", "", "1"}));
        // A name that exists already is added again.
        QCOMPARE(Fixture::count(QStringLiteral("cl_xtbmb"), QStringLiteral("bmmc='黑色'")), 2);
        QCOMPARE(s.query()->recordCount(), 2);
        QCOMPARE(s.countText(), QStringLiteral("1"));  // the count stays that of the opening
    }

    void search_data() {
        QTest::addColumn<QString>("py");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rows");
        QTest::newRow("both empty lists all") << ""
                                              << "" << 3;
        QTest::newRow("pinyin prefix any case") << "H"
                                                << "" << 2;
        QTest::newRow("name prefix") << ""
                                     << "红" << 1;
        QTest::newRow("both") << "h"
                              << "黑" << 1;
        QTest::newRow("wildcard typed") << "%o"
                                        << "" << 1;
        QTest::newRow("nothing") << "zz"
                                 << "" << 0;
    }
    void search() {
        QFETCH(QString, py);
        QFETCH(QString, name);
        QFETCH(int, rows);
        Fixture f;
        addCode(QStringLiteral("hs"), QStringLiteral("黑色"));
        addCode(QStringLiteral("hos"), QStringLiteral("红色"));
        addCode(QStringLiteral("bs"), QStringLiteral("白色"));
        TFormbmmc s;
        s.show();
        s.edit(1)->setText(py);
        s.edit(2)->setText(name);
        s.spSkinButton1->click();
        if (rows == 0) {
            QCOMPARE(f.msgs.last(), QStringLiteral("没有您需要查询的记录！"));
            QCOMPARE(s.countText(), QString());
        } else {
            QCOMPARE(s.query()->recordCount(), rows);
            QCOMPARE(s.countText(), QString::number(rows));
        }
    }

    void editWritesBothFieldsAndReturnsToRow() {
        Fixture f;
        addCode(QStringLiteral("a"), QStringLiteral("甲"));
        addCode(QStringLiteral("b"), QStringLiteral("乙"));
        addCode(QStringLiteral("c"), QStringLiteral("丙"));
        TFormbmmc s;
        s.show();
        s.grid()->setCurrentRow(1);
        QString shown;
        onModal<TFormxgbm>([&](TFormxgbm* d) {
            shown = d->text(1) + '|' + d->text(2);
            d->setText(1, QString());  // an empty name is accepted
            d->saveButton()->click();
        });
        s.spSkinButton4->click();
        QCOMPARE(shown, QStringLiteral("乙|b"));
        QCOMPARE(names(), (QStringList{"甲", "", "丙"}));
        QCOMPARE(s.grid()->currentRow(), 1);
        onModal<TFormxgbm>([&](TFormxgbm* d) {
            d->setText(1, QStringLiteral("丁"));
            d->returnButton()->click();  // 返回 writes nothing
        });
        s.spSkinButton4->click();
        QCOMPARE(names(), (QStringList{"甲", "", "丙"}));
    }

    void deleteRemovesOnlyTheRowAsked() {
        Fixture f;
        addCode(QStringLiteral("hs"), QStringLiteral("黑色"));
        addCode(QStringLiteral("bs"), QStringLiteral("白色"));
        addCode(QStringLiteral("hs"), QStringLiteral("黑色"));
        TFormbmmc s;
        s.show();
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除黑色记录吗？"));
        QCOMPARE(names(), (QStringList{"白色", "黑色"}));
        QCOMPARE(s.countText(), QStringLiteral("2"));
    }

    void pickSearchAndAdd() {
        Fixture f;
        addCode(QStringLiteral("hs"), QStringLiteral("黑色"));
        addCode(QStringLiteral("bs"), QStringLiteral("白色"));
        QString picked = QStringLiteral("old");
        onModal<TFormdcpub>([&](TFormdcpub* d) {
            d->Edit1->setText(QStringLiteral("白"));
            d->spSkinButton1->click();
            QCOMPARE(d->buffer()->recordCount(), 1);
            d->Edit1->setText(QStringLiteral("h"));
            d->spSkinButton1->click();
            QCOMPARE(d->buffer()->recordCount(), 1);
            onModal<TFormxzbm>([](TFormxzbm* add) {
                add->setText(1, QStringLiteral("灰色"));
                add->setText(2, QStringLiteral("hus"));
                add->saveButton()->click();
            });
            d->BitBtn3->click();  // the search runs again and the grid goes to its last row
            QCOMPARE(d->buffer()->recordCount(), 2);
            QCOMPARE(d->grid()->currentRow(), 1);
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        pick<TFormdcpub>(nullptr, TFormdcpub::preload(),
                         [&](DataSet& q) { picked = q.asString(QStringLiteral("bmmc")); });
        QCOMPARE(picked, QStringLiteral("灰色"));
    }

    void pickOnEmptyListGivesEmptyName() {
        Fixture f;
        QString picked = QStringLiteral("old");
        onModal<TFormdcpub>(
            [](TFormdcpub* d) { QTest::mouseDClick(d->grid()->viewport(), Qt::LeftButton); });
        const bool took = pick<TFormdcpub>(nullptr, TFormdcpub::preload(), [&](DataSet& q) {
            picked = q.asString(QStringLiteral("bmmc"));
        });
        QVERIFY(took);
        QCOMPARE(picked, QString());
    }
};

QTEST_MAIN(CodeListTest)
#include "tst_codelist.moc"
