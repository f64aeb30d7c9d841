#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "compliance/sygsmc.h"
#include "core/env.h"
#include "core/global.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

QStringList names() {
    QStringList out;
    QSqlQuery q = Fixture::exec(QStringLiteral("select gsmc from cl_sygsmcb order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

QString iniText() {
    QFile f(Global->IniFileName);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class CompanyTest : public QObject {
    Q_OBJECT
  private slots:

    // The help menu's item closes the open list screen, then shows the dialog with the days
    // and the stored name (whose field stays hidden).
    void openedFromTheHelpMenu() {
        Fixture f;
        Fixture::exec(QStringLiteral("delete from cl_sygsmcb"));
        Fixture::exec(QStringLiteral("insert into cl_sygsmcb(gsmc) values('本单位')"));
        Global->ReminderDaysAhead = QStringLiteral("7");
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.openScreen(QStringLiteral("TFormgsbmcx"));
        QPointer<QWidget> list = Screens::variable(QStringLiteral("TFormgsbmcx"));
        QVERIFY(list);
        bool listOpen = true, nameHidden = false;
        QString title, days, name;
        onModal<TFormsygsmc>([&](TFormsygsmc* d) {
            listOpen = list && list->isVisible();
            title = d->windowTitle();
            days = d->Edit2->text();
            name = d->Edit1->text();
            nameHidden = d->Edit1->isHidden() && d->Label1->isHidden();
        });
        m.menuItem(QStringLiteral("N6"))->trigger();
        QVERIFY(!listOpen);
        QCOMPARE(title, QStringLiteral("提前天数弹出到期设置"));
        QCOMPARE(days, QStringLiteral("7"));
        QCOMPARE(name, QStringLiteral("本单位"));
        QVERIFY(nameHidden);
    }

    // The save writes the name back (the product title when there is none) as the only row,
    // and keeps the days in memory until the settings are next written.
    void save_data() {
        QTest::addColumn<QStringList>("storedNames");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("days");
        const QString product = QStringLiteral("Tarvo企事业单位车辆派车管理软件");
        QTest::newRow("days, name as read") << QStringList{"本单位"} << "15"
                                            << "本单位"
                                            << "15";
        QTest::newRow("days emptied") << QStringList{"本单位"} << ""
                                      << "本单位"
                                      << "0";
        QTest::newRow("no name stored") << QStringList{} << "3" << product << "3";
        QTest::newRow("empty name stored") << QStringList{""} << "3" << product << "3";
        QTest::newRow("too large, as typed") << QStringList{"本单位"} << "99999999999"
                                             << "本单位"
                                             << "99999999999";
    }
    void save() {
        QFETCH(QStringList, storedNames);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, days);
        Fixture f;
        Fixture::exec(QStringLiteral("delete from cl_sygsmcb"));
        for (const QString& n : storedNames)
            Fixture::exec(QStringLiteral("insert into cl_sygsmcb(gsmc) values(?)"), {n});
        Global->ReminderDaysAhead = QStringLiteral("1");
        Global->SaveSettings();
        {
            TFormsygsmc d;
            d.show();
            d.Edit2->setText(typed);
            d.spSkinButton1->click();
            d.spSkinButton1->click();
            QVERIFY(d.isVisible());  // stays open until "返回"
            QCOMPARE(d.Edit2->text(), days);
        }
        QCOMPARE(names(), QStringList{name});
        QCOMPARE(f.msgs.texts(), (QStringList{"保存成功", "保存成功"}));
        QCOMPARE(Global->ReminderDaysAhead, days);
        QVERIFY(iniText().contains(QStringLiteral("str_tqs=1\n")) ||
                iniText().contains(QStringLiteral("str_tqs=1\r\n")));
        Global->SaveSettings();
        QVERIFY(iniText().contains(QStringLiteral("str_tqs=") + days));
        TFormsygsmc again;
        again.show();
        QCOMPARE(again.Edit2->text(), days);
    }

    // The days take only digits, Backspace and Esc.
    void daysTakeDigitsOnly() {
        Fixture f;
        TFormsygsmc d;
        d.show();
        d.Edit2->clear();
        d.activateWindow();
        d.Edit2->setFocus();
        QTest::keyClicks(d.Edit2, QStringLiteral("1a2.-3 4"));
        QTest::keyClick(d.Edit2, Qt::Key_Return);
        QCOMPARE(d.Edit2->text(), QStringLiteral("1234"));
        QTest::keyClick(d.Edit2, Qt::Key_Backspace);
        QCOMPARE(d.Edit2->text(), QStringLiteral("123"));
    }
};

QTEST_MAIN(CompanyTest)
#include "tst_company.moc"
