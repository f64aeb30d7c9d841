#include <QTest>
#include <functional>

#include "core/errors.h"
#include "core/textfmt.h"

using namespace tarvo;

class TextFmtTest : public QObject {
    Q_OBJECT
  private slots:
    void showValue_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("midnight is a date") << QVariant("2024-03-05 00:00:00") << "2024-03-05";
        QTest::newRow("time without leading zero")
            << QVariant("2024-03-05 09:05:00") << "2024-03-05 9:05:00";
        QTest::newRow("plain text stays") << QVariant("2024-03-05x") << "2024-03-05x";
        QTest::newRow("real no grouping") << QVariant(1234567.5) << "1234567.5";
        QTest::newRow("real whole") << QVariant(71.0) << "71";
        QTest::newRow("real 15 digits") << QVariant(0.1 + 0.2) << "0.3";
        QTest::newRow("tiny real") << QVariant(0.00012) << "0.00012";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("integer") << QVariant(qint64(42)) << "42";
    }
    void showValue() {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QCOMPARE(Fmt::showValue(stored), shown);
    }

    void parseDate_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // empty: must fail
        QTest::newRow("iso") << "2024-03-05"
                             << "2024-03-05 00:00:00";
        QTest::newRow("short parts") << "2024-3-5"
                                     << "2024-03-05 00:00:00";
        QTest::newRow("with time") << "2024-3-5 9:05:07"
                                   << "2024-03-05 09:05:07";
        QTest::newRow("slashes") << "2024/03/05"
                                 << "2024-03-05 00:00:00";
        QTest::newRow("no such day") << "2024-02-30"
                                     << "";
        QTest::newRow("leap day") << "2024-02-29"
                                  << "2024-02-29 00:00:00";
        QTest::newRow("first day of year 1") << "0001-01-01"
                                             << "0001-01-01 00:00:00";
        QTest::newRow("last day of year 9999") << "9999-12-31 23:59:59"
                                               << "9999-12-31 23:59:59";
        QTest::newRow("year 0") << "0000-01-01"
                                << "";
        QTest::newRow("year 10000") << "10000-01-01"
                                    << "";
        QTest::newRow("words") << "today"
                               << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parseDate() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        if (stored.isEmpty()) {
            try {
                Fmt::parseDateTime(typed);
                QFAIL("accepted");
            } catch (const ConvertError& e) {
                QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid date and time").arg(typed));
            }
            QVERIFY(!Fmt::isDate(typed));
        } else {
            QCOMPARE(Fmt::dbDateTime(Fmt::parseDateTime(typed)), stored);
            QVERIFY(Fmt::isDate(typed));
        }
    }

    // A computed date has a stored form only within the years 1 to 9999; beyond them it is
    // refused with the conversion message, whichever way it is about to be written.
    void dateRange_data() {
        QTest::addColumn<QDateTime>("computed");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::addColumn<QString>("shown");   // in the message
        QTest::newRow("first moment")
            << QDateTime(QDate(1, 1, 1), QTime(0, 0)) << "0001-01-01 00:00:00"
            << "";
        QTest::newRow("last moment")
            << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)) << "9999-12-31 23:59:59"
            << "";
        QTest::newRow("a day after") << QDateTime(QDate(10000, 1, 1), QTime(0, 0)) << ""
                                     << "10000-01-01";
        QTest::newRow("far ahead, with a time") << QDateTime(QDate(10238, 2, 21), QTime(8, 5)) << ""
                                                << "10238-02-21 8:05:00";
        QTest::newRow("a day before") << QDateTime(QDate(-1, 12, 31), QTime(0, 0)) << ""
                                      << "-1-12-31";
    }
    void dateRange() {
        QFETCH(QDateTime, computed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(Fmt::inRange(computed.date()), !stored.isEmpty());
        if (!stored.isEmpty()) {
            QCOMPARE(Fmt::dbDateTime(Fmt::checkRange(computed)), stored);
            QCOMPARE(Fmt::dbDate(computed.date()), stored.left(10) + " 00:00:00");
            return;
        }
        const QString message = QStringLiteral("'%1' is not a valid date and time").arg(shown);
        for (auto write : {std::function<void()>([&] { Fmt::checkRange(computed); }),
                           std::function<void()>([&] { Fmt::dbDateTime(computed); })}) {
            try {
                write();
                QFAIL("accepted");
            } catch (const ConvertError& e) {
                QCOMPARE(e.text(), message);
            }
        }
        try {
            Fmt::dbDate(computed.date());
            QFAIL("accepted");
        } catch (const ConvertError& e) {
            QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid date")
                                   .arg(shown.left(shown.indexOf(' ') < 0 ? shown.size()
                                                                          : shown.indexOf(' '))));
        }
    }

    void parseNumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<bool>("isInt");
        QTest::newRow("int") << "12" << true << true;
        QTest::newRow("signed") << "-7" << true << true;
        QTest::newRow("plus") << "+7" << true << true;
        QTest::newRow("decimal") << "12.50" << true << false;
        QTest::newRow("leading dot") << ".5" << true << false;
        QTest::newRow("exponent") << "1e3" << true << false;
        QTest::newRow("grouping") << "1,000" << false << false;
        QTest::newRow("letter") << "12a" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("beyond 32 bits") << "2147483648" << true << false;
        QTest::newRow("32-bit max") << "2147483647" << true << true;
    }
    void parseNumbers() {
        QFETCH(QString, typed);
        QFETCH(bool, isFloat);
        QFETCH(bool, isInt);
        QCOMPARE(Fmt::isFloat(typed), isFloat);
        QCOMPARE(Fmt::isInt(typed), isInt);
        if (!isFloat) {
            try {
                Fmt::parseFloat(typed);
                QFAIL("accepted");
            } catch (const ConvertError& e) {
                QCOMPARE(e.text(),
                         QStringLiteral("'%1' is not a valid floating point value").arg(typed));
            }
        }
        if (!isInt) {
            try {
                Fmt::parseInt(typed);
                QFAIL("accepted");
            } catch (const ConvertError& e) {
                QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(typed));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TextFmtTest)
#include "tst_textfmt.moc"
