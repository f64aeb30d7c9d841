#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "support/fixture.h"
#include "widgets/pickdate.h"

using namespace tarvo;
using tarvo::test::child;
using tarvo::test::Fixture;
using tarvo::test::onModal;

namespace {

QAbstractItemView* calendarView(TBrDateForm* d) {
    return child<QAbstractItemView>(d->Calendar, QStringLiteral("qt_calendar_calendarview"));
}

// The cell of the shown month's day; other months' days in the grid are never this low or high.
QModelIndex dayCell(TBrDateForm* d, int day) {
    QAbstractItemModel* m = calendarView(d)->model();
    for (int r = 1; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->index(r, c).data().toInt() == day) return m->index(r, c);
    qFatal("no day %d", day);
}

QString labels(TBrDateForm* d) {
    return child<QLabel>(d, QStringLiteral("nf"))->text() + '/' +
           child<QLabel>(d, QStringLiteral("yf"))->text() + '/' +
           child<QLabel>(d, QStringLiteral("rq"))->text();
}

}  // namespace

class PickDateTest : public QObject {
    Q_OBJECT
  private slots:
    void steps_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QDate>("picked");
        const QStringList next{"NextMonthBtn"}, prev{"PrevMonthBtn"};
        QTest::newRow("31 Jan + month, leap") << QDate(2024, 1, 31) << next << QDate(2024, 2, 29);
        QTest::newRow("31 Jan + month") << QDate(2023, 1, 31) << next << QDate(2023, 2, 28);
        QTest::newRow("31 Mar - month, leap") << QDate(2024, 3, 31) << prev << QDate(2024, 2, 29);
        QTest::newRow("31 Mar - month") << QDate(2023, 3, 31) << prev << QDate(2023, 2, 28);
        QTest::newRow("31 May - month") << QDate(2024, 5, 31) << prev << QDate(2024, 4, 30);
        QTest::newRow("clamped day stays")
            << QDate(2024, 1, 31) << QStringList{next[0], next[0]} << QDate(2024, 3, 29);
        QTest::newRow("December + month") << QDate(2024, 12, 15) << next << QDate(2025, 1, 15);
        QTest::newRow("January - month") << QDate(2024, 1, 15) << prev << QDate(2023, 12, 15);
        QTest::newRow("29 Feb + year")
            << QDate(2024, 2, 29) << QStringList{"nextyear"} << QDate(2025, 2, 28);
        QTest::newRow("29 Feb - year")
            << QDate(2024, 2, 29) << QStringList{"prioryear"} << QDate(2023, 2, 28);
        QTest::newRow("29 Feb + 4 years")
            << QDate(2024, 2, 29) << QStringList{"nextyear", "nextyear", "nextyear", "nextyear"}
            << QDate(2028, 2, 28);
        QTest::newRow("year keeps month and day")
            << QDate(2024, 5, 31) << QStringList{"prioryear"} << QDate(2023, 5, 31);
    }
    void steps() {
        QFETCH(QDate, today);
        QFETCH(QStringList, clicks);
        QFETCH(QDate, picked);
        Fixture f;
        Env::setNow(QDateTime(today, QTime(9, 30)));
        QString shownAtStart, shownAtEnd;
        onModal<TBrDateForm>([&](TBrDateForm* d) {
            shownAtStart = labels(d);
            for (const QString& name : clicks) child<QPushButton>(d, name)->click();
            shownAtEnd = labels(d);
            child<QPushButton>(d, "OKBtn")->click();
        });
        QCOMPARE(GetPickedDate(nullptr), picked);
        QCOMPARE(shownAtStart,
                 QStringLiteral("%1/%2/%3").arg(today.year()).arg(today.month()).arg(today.day()));
        QCOMPARE(
            shownAtEnd,
            QStringLiteral("%1/%2/%3").arg(picked.year()).arg(picked.month()).arg(picked.day()));
    }

    // Every way to end the picker, with its modal result and what the caller's field shows.
    void ends_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("field");
        QTest::newRow("OK") << "ok" << 1 << "2024-03-05";
        QTest::newRow("close") << "close" << 2 << "old";
        QTest::newRow("Esc") << "esc" << 2 << "old";
        QTest::newRow("window frame") << "frame" << 2 << "old";
        QTest::newRow("Enter on the calendar") << "enter" << 1 << "2024-03-05";
        QTest::newRow("Enter on the form") << "form enter" << 1 << "2024-03-05";
        QTest::newRow("arrow then Enter") << "right enter" << 1 << "2024-03-06";
        QTest::newRow("double click on a day") << "double click 20" << 1 << "2024-03-20";
        QTest::newRow("month step then OK") << "next month ok" << 1 << "2024-04-05";
        QTest::newRow("month step then close") << "next month close" << 2 << "old";
    }
    void ends() {
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(QString, field);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
        QWidget owner;
        QLineEdit edit(QStringLiteral("old"), &owner);
        int ended = -1;
        bool closed = false;
        onModal<TBrDateForm>([&](TBrDateForm* d) {
            QCOMPARE(d->parentWidget(), &owner);
            QCOMPARE(BrDateForm.data(), d);
            // The calendar has the focus, so typing goes to it.
            QWidget* focus = d->focusWidget();
            QVERIFY(focus && (focus == d->Calendar || d->Calendar->isAncestorOf(focus)));
            if (action == "ok") d->OKBtn->click();
            if (action == "close") child<QPushButton>(d, "cancelBtn")->click();
            if (action == "esc") QTest::keyClick(focus, Qt::Key_Escape);
            if (action == "frame") d->close();
            if (action == "enter") QTest::keyClick(focus, Qt::Key_Return);
            if (action == "form enter") QTest::keyClick(d, Qt::Key_Enter);
            if (action == "right enter") {
                QTest::keyClick(focus, Qt::Key_Right);
                QCOMPARE(labels(d), QStringLiteral("2024/3/6"));
                QTest::keyClick(focus, Qt::Key_Return);
            }
            if (action == "double click 20") {
                QAbstractItemView* view = calendarView(d);
                const QPoint at = view->visualRect(dayCell(d, 20)).center();
                // A real double click: press and release, then the double-click press.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            }
            if (action.startsWith("next month")) {
                d->NextMonthBtn->click();
                QPushButton* end = action.endsWith("ok") ? d->OKBtn : d->cancelBtn;
                end->click();
            }
            ended = d->result();
            closed = !d->isVisible();
        });
        QCOMPARE(GetPickedDate(&owner, &edit), result == 1);
        QCOMPARE(ended, result);
        QVERIFY(closed);
        QCOMPARE(edit.text(), field);
        // The picker is freed however it ended.
        QVERIFY(BrDateForm.isNull());
        QVERIFY(owner.findChildren<TBrDateForm*>().isEmpty());
    }

    // Each button answers its Alt key (the click itself follows on the button's own timer;
    // what the clicks do is checked above).
    void mnemonics_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "prioryear";
        QTest::newRow("Alt+N") << int(Qt::Key_N) << "nextyear";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "PrevMonthBtn";
        QTest::newRow("Alt+X") << int(Qt::Key_X) << "NextMonthBtn";
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << "OKBtn";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << "cancelBtn";
    }
    void mnemonics() {
        QFETCH(int, key);
        QFETCH(QString, button);
        Fixture f;
        QStringList pressed;
        onModal<TBrDateForm>([&](TBrDateForm* d) {
            d->activateWindow();
            QApplication::processEvents();
            QVERIFY(d->isActiveWindow());
            QTest::keyClick(d->focusWidget(), Qt::Key(key), Qt::AltModifier);
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isDown()) pressed << b->objectName();
        });
        GetPickedDate(nullptr);
        QCOMPARE(pressed, QStringList{button});
    }
};

QTEST_MAIN(PickDateTest)
#include "tst_pickdate.moc"
