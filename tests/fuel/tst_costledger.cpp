/*
 * Checks that CostLedger::write and CostLedger::remove change only the cl_xhmxb row of their own
 * key and category. The tests also check that a repeated write updates the row instead of adding
 * one. A write is expected to add nothing when the key is missing from that category's own record
 * table. Rows are seeded or read back through Fixture, and each test builds its own Fixture and
 * logs in as admin.
 */
#include <QTest>

#include "db/dataset.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// The five categories, in the order used both for the data rows and for seeding.
const QStringList kCategories = {CostLedger::kFuel, CostLedger::kFee, CostLedger::kFine,
                                 CostLedger::kInspection, CostLedger::kInsurance};

// One row of every category, all for the source key 7.
void seedAllCategories() {
    // Inserts five rows with identical values that differ only in Fylb, so every untouched
    // category reads back as the same string.
    for (const QString& c : kCategories)
        Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid,Cphm,Fsrq,Fylb,Je,Jsrxm,Czy,sscd,"
                                     "rsqdh) values(7,'京A0','2024-01-01 00:00:00',?,5,'x','y',"
                                     "'一队','')"),
                      {c});
}

// Joins the seven columns of each matching row with '|' in key order. No row gives an empty
// string, and two rows give fourteen values, so a duplicate shows up as a mismatch.
QString rowOf(const QString& category) {
    QSqlQuery q =
        Fixture::exec(QStringLiteral("select Cphm,Fsrq,Je,Jsrxm,Czy,sscd,rsqdh from cl_xhmxb "
                                     "where riid=7 and Fylb=? order by iid"),
                      {category});
    QStringList out;
    while (q.next())
        for (int i = 0; i < 7; ++i) out << q.value(i).toString();
    return out.join('|');
}

}  // namespace

class CostLedgerTest : public QObject {
    Q_OBJECT
  private slots:
    void touchesOnlyItsPair_data() {
        QTest::addColumn<QString>("category");
        for (const QString& c : kCategories) QTest::newRow(qPrintable(c)) << c;
    }
    void touchesOnlyItsPair() {
        QFETCH(QString, category);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        seedAllCategories();
        // The seeded row as rowOf renders it; the empty rsqdh leaves the trailing '|'.
        const QString other = "京A0|2024-01-01 00:00:00|5|x|y|一队|";

        {
            Transaction t;
            CostLedger::write(7, category,
                              CostLedger::Entry(QStringLiteral("京B1"),
                                                QDateTime(QDate(2024, 3, 5), QTime(8, 30)), 50.125,
                                                QStringLiteral("张三"), QStringLiteral("二队")));
            t.commit();
        }
        // Still five rows: the write replaced the seeded row of its category rather than adding
        // one.
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=7"), 5);
        // Czy is expected to hold OperatorCode, because the Entry carries no value for it.
        QCOMPARE(rowOf(category),
                 "京B1|2024-03-05 08:30:00|50.125|张三|" + OperatorCode + "|二队|");
        // The other four categories must still read exactly as seeded.
        for (const QString& c : kCategories)
            if (c != category) QCOMPARE(rowOf(c), other);

        // Removes only this category's row for key 7, which leaves four of the five.
        CostLedger::remove(7, category);
        QCOMPARE(rowOf(category), QString());
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=7"), 4);
    }

    // A first write inserts the row with an empty rsqdh; a missing row is made again.
    void writeInsertsOnce() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        // Gives key 3 a fuel record, so the write below has a record to belong to.
        Fixture::exec(QStringLiteral("insert into cl_jyjlb(iid,Cphm) values(3,'京C2')"));
        const CostLedger::Entry e(QStringLiteral("京C2"), QDateTime(QDate(2024, 1, 2), QTime()), 0,
                                  QString(), QString());
        CostLedger::write(3, CostLedger::kFuel, e);
        // The same write a second time must update the row in place, so the count below stays 1.
        CostLedger::write(3, CostLedger::kFuel, e);
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=3 and rsqdh='' and Je=0"), 1);
        // A null QTime stores the date at midnight.
        QCOMPARE(Fixture::scalar("select Fsrq from cl_xhmxb where riid=3").toString(),
                 QStringLiteral("2024-01-02 00:00:00"));
    }

    // A record another copy deleted gets no row, whichever category; a record of the same key
    // in another category's table does not count.
    void noRowForARecordThatIsGone_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("table");
        QTest::newRow("fuel") << CostLedger::kFuel << "cl_jyjlb";
        QTest::newRow("fee") << CostLedger::kFee << "cl_gfglb";
        QTest::newRow("fine") << CostLedger::kFine << "cl_wzjlb";
        QTest::newRow("inspection") << CostLedger::kInspection << "cl_yjjlb";
        QTest::newRow("insurance") << CostLedger::kInsurance << "cl_bxjlb";
    }
    void noRowForARecordThatIsGone() {
        QFETCH(QString, category);
        QFETCH(QString, table);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        // Key 4 goes into every record table except the category's own, so the key exists
        // elsewhere but not where this category looks.
        for (const char* t : {"cl_jyjlb", "cl_gfglb", "cl_wzjlb", "cl_yjjlb", "cl_bxjlb"})
            if (table != QLatin1String(t))
                Fixture::exec(QStringLiteral("insert into %1(iid) values(4)").arg(t));
        const CostLedger::Entry e(QStringLiteral("京C2"), QDateTime(QDate(2024, 1, 2), QTime()), 9,
                                  QString(), QString());
        {
            Transaction t;
            CostLedger::write(4, category, e);
            t.commit();
        }
        // No row is written, even inside a committed transaction.
        QCOMPARE(Fixture::count("cl_xhmxb"), 0);
        // Once the category's own table has the key, the same write without a transaction inserts
        // exactly one row.
        Fixture::exec(QStringLiteral("insert into %1(iid) values(4)").arg(table));
        CostLedger::write(4, category, e);
        QCOMPARE(Fixture::count("cl_xhmxb", "riid=4 and Fylb=? and Je=9", {category}), 1);
    }
};

QTEST_MAIN(CostLedgerTest)
#include "tst_costledger.moc"
