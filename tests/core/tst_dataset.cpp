#include <QTest>

#include "core/dataset.h"
#include "core/dbware.h"
#include "core/errors.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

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
};

QTEST_MAIN(DataSetTest)
#include "tst_dataset.moc"
