#include <QLineEdit>
#include <QSemaphore>
#include <QSqlError>
#include <QTest>
#include <QThread>
#include <thread>

#include "db/dataset.h"
#include "db/dbware.h"
#include "core/errors.h"
#include "masterdata/xzsscd.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Rows 1..n of a plain list, in one unit.
void addFleets(int n) {
    Fixture::exec(QStringLiteral("begin"));
    for (int i = 1; i <= n; ++i)
        Fixture::exec(QStringLiteral("insert into cl_sscdb (sscd) values (?)"),
                      {QStringLiteral("F%1").arg(i, 5, 10, QLatin1Char('0'))});
    Fixture::exec(QStringLiteral("commit"));
}

QString fleetAt(const DataSet& q, int row) {
    return q.valueAt(row, QStringLiteral("sscd")).toString();
}

// Another copy of the program on the same file: its own connection in its own thread, holding
// a write transaction (with one row written) from construction until released.
class OtherCopy {
  public:
    OtherCopy(const QString& path, int holdMs) {
        thread_ = std::thread([this, path, holdMs] {
            const QString name = QStringLiteral("other copy");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                db.open();
                QSqlQuery q(db);
                q.exec(QStringLiteral("begin immediate"));
                q.exec(QStringLiteral("insert into cl_sscdb (sscd) values ('其他')"));
                began_.release();
                if (holdMs > 0)
                    QThread::msleep(static_cast<unsigned long>(holdMs));
                else
                    release_.acquire();
                q.exec(QStringLiteral("commit"));
            }
            QSqlDatabase::removeDatabase(name);
        });
        began_.acquire();
    }
    ~OtherCopy() {
        release_.release();
        thread_.join();
    }

  private:
    QSemaphore began_, release_;
    std::thread thread_;
};

}  // namespace

class DataSetTest : public QObject {
    Q_OBJECT
  private slots:
    // A unit of statements that could not begin must not leave later units without their
    // all-or-nothing guarantee.
    void unitAfterFailedBegin() {
        Fixture f;
        // A transaction already open on the connection makes the next begin fail.
        Fixture::exec(QStringLiteral("begin"));
        try {
            Transaction t;
            QFAIL("began inside a transaction");
        } catch (const DbError&) {
        }
        Fixture::exec(QStringLiteral("rollback"));
        {
            Transaction t;
            DataSet* q = dbhouse->qins;
            q->setSql(QStringLiteral("insert into cl_sscdb (sscd) values (:sscd)"));
            q->setParam(QStringLiteral("sscd"), QStringLiteral("一队"));
            q->exec();
        }  // left without commit
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 0);
        {
            Transaction t;
            DataSet* q = dbhouse->qins;
            q->setSql(QStringLiteral("insert into cl_sscdb (sscd) values (:sscd)"));
            q->setParam(QStringLiteral("sscd"), QStringLiteral("二队"));
            q->exec();
            t.commit();
        }
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 1);
    }

    // Lists of every length around the page size read whole and in order, whether walked row
    // by row, read to the end at once, counted or searched; memory holds a bounded number of
    // rows however long the list.
    void pagesReadInOrder_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("page less one") << DataSet::kPageRows - 1;
        QTest::newRow("one page") << DataSet::kPageRows;
        QTest::newRow("page and one") << DataSet::kPageRows + 1;
        QTest::newRow("more than memory holds") << DataSet::kPageRows * DataSet::kHeldPages + 300;
    }
    void pagesReadInOrder() {
        QFETCH(int, rows);
        Fixture f;
        addFleets(rows);
        constexpr int kHeldMost = DataSet::kPageRows * DataSet::kHeldPages;
        DataSet q(QStringLiteral("fleets"));
        q.setSql(QStringLiteral("select * from cl_sscdb order by sscd;"));
        q.open();
        QCOMPARE(q.fetchedCount(), std::min(rows, int(DataSet::kPageRows)));
        QCOMPARE(q.recordCount(), rows);  // counted, not read
        QCOMPARE(q.fetchedCount(), std::min(rows, int(DataSet::kPageRows)));

        int walked = 0;
        for (q.first(); !q.eof(); q.next()) {
            if (q.asString(QStringLiteral("sscd")) !=
                QStringLiteral("F%1").arg(walked + 1, 5, 10, QLatin1Char('0')))
                QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(walked)));
            ++walked;
        }
        QCOMPARE(walked, rows);
        QVERIFY(q.heldRows() <= kHeldMost);

        q.open();
        q.fetchAll();
        QCOMPARE(q.fetchedCount(), rows);
        QVERIFY(q.heldRows() <= kHeldMost);
        // A page let go is read again when asked for.
        for (int r : {0, rows / 2, rows - 1})
            if (r >= 0 && r < rows)
                QCOMPARE(fleetAt(q, r), QStringLiteral("F%1").arg(r + 1, 5, 10, QLatin1Char('0')));
        QVERIFY(!q.valueAt(rows, 0).isValid());

        if (rows == 0) return;
        q.open();
        const QString last = QStringLiteral("F%1").arg(rows, 5, 10, QLatin1Char('0'));
        QVERIFY(q.locate(QStringLiteral("sscd"), last.toLower()));
        QCOMPARE(q.current(), rows - 1);
        QCOMPARE(q.asString(QStringLiteral("sscd")), last);
        QVERIFY(!q.locate(QStringLiteral("sscd"), QStringLiteral("none")));
        QCOMPARE(q.current(), rows - 1);
    }

    // A statement that cannot be read page by page (a pragma) still reads whole; a wrong one
    // fails with the database's own words.
    void statementsThatAreNotPlainSelects() {
        Fixture f;
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("pragma table_info(cl_sscdb)"));
        q.open();
        QVERIFY(q.recordCount() >= 2);
        QVERIFY(q.locate(QStringLiteral("name"), QStringLiteral("sscd")));
        q.setSql(QStringLiteral("select * from no_such_table"));
        try {
            q.open();
            QFAIL("opened");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("no such table: no_such_table"));
        }
        QVERIFY(!q.isOpen());
    }

    // Values read page by page are those the driver gives: nulls, numbers, text.
    void valuesKeepTheirKinds() {
        Fixture f;
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select null as a, 7 as b, 2.5 as c, '粤A' as d, x'0102' as e"));
        q.open();
        QSqlQuery ref(QStringLiteral("select null, 7, 2.5, '粤A', x'0102'"));
        QVERIFY(ref.next());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(q.valueAt(0, i).typeId(), ref.value(i).typeId());
            QCOMPARE(q.valueAt(0, i).isNull(), ref.value(i).isNull());
            QCOMPARE(q.valueAt(0, i), ref.value(i));
        }
    }

    // A save that reads before it writes waits for another copy's write and then goes
    // through (a reader cannot become a writer while the other writes: it would fail at once).
    void saveWaitsForTheOtherCopy() {
        Fixture f;
        {
            OtherCopy other(f.dbPath(), 300);
            Transaction t;
            DataSet* read = dbhouse->qcx;
            read->setSql(QStringLiteral("select count(*) from cl_sscdb"));
            read->open();
            DataSet* q = dbhouse->qins;
            q->setSql(QStringLiteral("insert into cl_sscdb (sscd) values ('一队')"));
            q->exec();
            t.commit();
        }
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb")), 2);
    }

    // When the wait runs out the operator reads that the database is busy, nothing is written
    // and the dialog keeps what was typed.
    void busyDatabaseKeepsTheInput() {
        Fixture f;
        Fixture::exec(QStringLiteral("pragma busy_timeout = 200"));
        TFormxzsscd dlg(nullptr);
        dlg.show();
        dlg.field(1)->setText(QStringLiteral("三队"));
        {
            OtherCopy other(f.dbPath(), 0);
            dlg.saveButton()->click();
        }
        QCOMPARE(f.msgs.last(), QStringLiteral("数据库正被其他用户使用，请稍后再试！"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb"), QStringLiteral("sscd='三队'")), 0);
        QCOMPARE(dlg.field(1)->text(), QStringLiteral("三队"));
        QVERIFY(dlg.isVisible());
        // Once the other copy is done the same save goes through.
        dlg.saveButton()->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_sscdb"), QStringLiteral("sscd='三队'")), 1);
    }
};

QTEST_MAIN(DataSetTest)
#include "tst_dataset.moc"
