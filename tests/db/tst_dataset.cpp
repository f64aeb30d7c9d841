#include <sqlite3.h>

#include <QLineEdit>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <functional>
#include <numeric>
#include <random>
#include <thread>

#include "core/errors.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "masterdata/xzsscd.h"
#include "support/fixture.h"
#include "widgets/grid.h"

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

// Rows that tie, lack values, differ only in letter case and carry Chinese text, over several
// pages.
constexpr int kProbeRows = DataSet::kPageRows * 6 + 37;
void addProbeRows() {
    Fixture::exec(QStringLiteral(
        "create table tk (iid integer primary key autoincrement, grp integer, name text, "
        "t text collate nocase, n real, m, g text collate nocase, tag text)"));
    Fixture::exec(QStringLiteral("create index tk_grp on tk (grp)"));
    Fixture::exec(QStringLiteral("create table tk2 (iid integer primary key, x text)"));
    Fixture::exec(QStringLiteral("create table tk3 (grp integer, x text)"));
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("安装"), QStringLiteral("保养"), QStringLiteral("Zhao")};
    const QStringList texts{QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("b"),
                            QStringLiteral("B"), QStringLiteral("")};
    Fixture::exec(QStringLiteral("begin"));
    QSqlQuery q;
    q.prepare(
        QStringLiteral("insert into tk (grp, name, t, n, m, g) values (?, ?, ?, ?, ?, "
                       "cast(? as text))"));
    // Values of every kind in one column, and texts in GBK bytes (some cut in the middle of a
    // character) beside ASCII ones.
    const QVariantList mixed{QVariant(),
                             3,
                             2.5,
                             QStringLiteral("3"),
                             QStringLiteral("abc"),
                             QByteArray("\x01\x02", 2),
                             -7,
                             QStringLiteral("张")};
    const QList<QByteArray> gbk{QByteArray::fromHex("B3B5C1BE"),
                                QByteArray::fromHex("B3B5C1BEFF"),
                                QByteArray::fromHex("D5C5C8FD"),
                                QByteArray("A1"),
                                QByteArray("a1"),
                                QByteArray::fromHex("B3")};
    quint32 seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < kProbeRows; ++i) {
        const quint32 a = next(), b = next(), c = next(), d = next();
        q.addBindValue(a % 11 == 0 ? QVariant() : QVariant(int(a % 9)));
        q.addBindValue(b % 13 == 0 ? QVariant() : QVariant(names[int(b % names.size())]));
        q.addBindValue(texts[int(c % texts.size())]);
        q.addBindValue(d % 5 == 0 ? QVariant() : QVariant(double(d % 40) / 4));
        q.addBindValue(mixed[int(a % mixed.size())]);
        q.addBindValue(b % 17 == 0 ? QVariant() : QVariant(gbk[int(c % gbk.size())]));
        if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    }
    for (int i = 1; i <= 50; ++i)
        Fixture::exec(QStringLiteral("insert into tk2 (iid, x) values (?, ?)"),
                      {i, QStringLiteral("x%1").arg(i)});
    Fixture::exec(QStringLiteral("insert into tk3 (grp, x) values (1, 'a'), (1, 'b'), (2, 'c')"));
    // A tag each row holds alone, for finds; the point ends it, so that T1. is not in T10.
    Fixture::exec(QStringLiteral("update tk set tag = 'T' || iid || '.'"));
    Fixture::exec(QStringLiteral("commit"));
}

using Titles = QVector<QPair<int, bool>>;  // columns clicked, ascending

QVector<qint64> column(const QString& sql, int col = 0) {
    QVector<qint64> out;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql)) qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) out << q.value(col).toLongLong();
    return out;
}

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

    // Lists of every length around the page size: every row is there once the list is open,
    // in order, whether walked row by row, jumped to or searched; memory holds a bounded number
    // of rows however long the list.
    void rowsInOrder_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("page less one") << DataSet::kPageRows - 1;
        QTest::newRow("one page") << DataSet::kPageRows;
        QTest::newRow("page and one") << DataSet::kPageRows + 1;
        QTest::newRow("more than memory holds") << DataSet::kPageRows * DataSet::kHeldPages + 300;
    }
    void rowsInOrder() {
        QFETCH(int, rows);
        Fixture f;
        addFleets(rows);
        constexpr int kHeldMost = DataSet::kPageRows * DataSet::kHeldPages;
        DataSet q(QStringLiteral("fleets"));
        q.setSql(QStringLiteral("select * from cl_sscdb order by sscd;"));
        q.open();
        QCOMPARE(q.recordCount(), rows);
        QCOMPARE(q.heldRows(), std::min(rows, int(DataSet::kPageRows)));

        int walked = 0;
        for (q.first(); !q.eof(); q.next()) {
            if (q.asString(QStringLiteral("sscd")) !=
                QStringLiteral("F%1").arg(walked + 1, 5, 10, QLatin1Char('0')))
                QFAIL(qPrintable(QStringLiteral("row %1 out of order").arg(walked)));
            ++walked;
        }
        QCOMPARE(walked, rows);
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

    // However the list is walked (down and up row by row, far jumps, finds), and whether or
    // not another copy of the program adds, deletes and changes rows meanwhile, the list shows
    // the rows of one plain read of its statement in that read's order: every row the other
    // copy did not touch exactly once. The orders hold ties, NULLs, values of mixed kinds,
    // texts stored in bytes that are not UTF-8 and Chinese; some lists have no key of their
    // own and are held whole.
    void listIsOnePlainSelect_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Titles>("titles");
        QTest::addColumn<QString>("walk");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("keyed");
        const QString all = QStringLiteral("select * from tk where 1=1 ");
        struct List {
            const char* name;
            QString sql;
            Titles titles;
            bool keyed;
        };
        const QVector<List> lists{
            {"ties and NULLs", all + "order by grp", {}, true},
            {"descending with NULLs", all + "order by n desc", {}, true},
            {"mixed kinds", all + "order by m", {}, true},
            {"GBK bytes", all + "order by g", {}, true},
            {"Chinese, two columns", all + "order by name collate PINYIN desc, grp", {}, true},
            {"no order", all, {}, true},
            {"title: descending number", all + "order by iid", {{4, false}}, true},
            {"title: GBK bytes", all + "order by iid", {{6, true}}, true},
            {"title: two columns", all + "order by iid", {{1, true}, {3, false}}, true},
            {"join repeating rows",
             QStringLiteral("select tk.*, tk3.x from tk join tk3 on "
                            "tk3.grp = tk.grp order by tk.n"),
             {},
             false},
            {"groups",
             QStringLiteral("select min(iid) as iid, grp, count(*) as c from tk "
                            "group by grp order by c desc"),
             {},
             false},
        };
        for (const List& l : lists)
            for (const char* walk : {"down", "up", "jumps", "finds"})
                for (bool writes : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2%3")
                                                 .arg(QLatin1String(l.name), QLatin1String(walk),
                                                      writes ? ", writes" : "")))
                        << l.sql << l.titles << QString::fromLatin1(walk) << writes << l.keyed;
    }
    void listIsOnePlainSelect() {
        QFETCH(QString, sql);
        QFETCH(Titles, titles);
        QFETCH(QString, walk);
        QFETCH(bool, writes);
        QFETCH(bool, keyed);
        Fixture f;
        addProbeRows();
        DataSet q(QStringLiteral("probe"));
        DBGridEh grid;
        grid.setDataSet(&q);
        grid.setColumns({{QStringLiteral("iid"), QStringLiteral("iid")},
                         {QStringLiteral("tag"), QStringLiteral("tag")}});
        q.setSql(sql);
        q.open();
        if (!titles.isEmpty()) q.sortRows(titles);
        QCOMPARE(q.heldWhole(), !keyed);
        // The plain read, right after the list was taken.
        const QVector<qint64> want = column(q.runSql());
        QCOMPARE(q.recordCount(), int(want.size()));

        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        other.setDatabaseName(f.dbPath());
        QVERIFY(other.open());
        std::mt19937 random(17);
        QSet<qint64> touched;
        // `turn`: the event loop turns now and then, and rows found gone leave the list.
        auto write = [&](int step, bool turn = true) {
            if (!writes || step % 97 != 0) return;
            QSqlQuery w(other);
            QVERIFY(w.exec(QStringLiteral("begin")));
            for (int k = 0; k < 4; ++k) {
                QVERIFY(w.exec(QStringLiteral("insert into tk (grp, n, tag) values (%1, %2, 'new')")
                                   .arg(random() % 9)
                                   .arg(random() % 40)));
                touched << w.lastInsertId().toLongLong();
                const qint64 gone = want[int(random() % want.size())];
                QVERIFY(w.exec(QStringLiteral("delete from tk where iid = %1").arg(gone)));
                touched << gone;
                const qint64 changed = want[int(random() % want.size())];
                QVERIFY(w.exec(QStringLiteral("update tk set grp = %1, n = null, g = 'x' "
                                              "where iid = %2")
                                   .arg(random() % 9)
                                   .arg(changed)));
                touched << changed;
            }
            QVERIFY(w.exec(QStringLiteral("commit")));
            if (turn && step % 2 == 0) QCoreApplication::processEvents();
        };
        QHash<qint64, int> inWant;
        for (qint64 iid : want) ++inWant[iid];

        QVector<qint64> seen;
        const int n = q.recordCount();
        if (walk == QLatin1String("down")) {
            for (q.first(); !q.eof(); q.next()) {
                if (const qint64 iid = q.asInteger(QStringLiteral("iid"))) seen << iid;
                write(int(seen.size()));
            }
        } else if (walk == QLatin1String("up")) {
            for (q.setCurrent(n - 1); !q.eof(); q.setCurrent(q.current() - 1)) {
                if (const qint64 iid = q.asInteger(QStringLiteral("iid"))) seen << iid;
                write(int(seen.size()));
                if (q.current() == 0) break;
            }
            std::reverse(seen.begin(), seen.end());
        } else if (walk == QLatin1String("jumps")) {
            // Every row once, in no order; the list keeps its numbers while nobody turns the
            // event loop.
            QVector<int> rows(n);
            std::iota(rows.begin(), rows.end(), 0);
            std::shuffle(rows.begin(), rows.end(), random);
            QVector<qint64> at(n);
            for (int k = 0; k < n; ++k) {
                at[rows[k]] = q.valueAt(rows[k], QStringLiteral("iid")).toLongLong();
                write(k, false);
            }
            for (qint64 iid : at)
                if (iid) seen << iid;
            // Rows gone leave the grid, and its highlighted row stays the current one.
            QCoreApplication::processEvents();
            QCOMPARE(grid.dataModel()->rowCount(), q.recordCount());
        } else {
            // Finds of a tag each row holds alone, in the order of the list: each lands on its
            // own row, the highlighted one.
            grid.setCurrentRow(0);
            int step = 0;
            for (qint64 iid : want) {
                if (touched.contains(iid) || inWant[iid] > 1 || ++step % 23 != 0) continue;
                const QString tag = QStringLiteral("T%1.").arg(iid);
                QVERIFY(grid.find(tag));
                QCOMPARE(grid.currentRow(), q.current());
                QCOMPARE(q.asInteger(QStringLiteral("iid")), iid);
                seen << iid;
                write(step);
                QCoreApplication::processEvents();
                QCOMPARE(grid.currentRow(), q.current());
                QCOMPARE(q.asInteger(QStringLiteral("iid")), iid);
            }
            QVector<qint64> wanted;
            QSet<qint64> seenSet(seen.cbegin(), seen.cend());
            for (qint64 iid : want)
                if (seenSet.contains(iid)) wanted << iid;
            QCOMPARE(seen, wanted);
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
            return;
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));

        QHash<qint64, int> times;
        for (qint64 iid : seen)
            if (++times[iid] > inWant.value(iid, 1))
                QFAIL(qPrintable(QStringLiteral("row %1 twice").arg(iid)));
        // A held list shows what it read; a keyed one leaves out rows gone meanwhile.
        QVector<qint64> untouchedSeen, untouchedWant;
        for (qint64 iid : seen)
            if (!touched.contains(iid)) untouchedSeen << iid;
        for (qint64 iid : want)
            if (!touched.contains(iid)) untouchedWant << iid;
        QCOMPARE(untouchedSeen, untouchedWant);
        QVERIFY(q.heldRows() <= DataSet::kPageRows * DataSet::kHeldPages || !keyed);
    }

    // A row deleted by another copy leaves the list and the grid once the event loop turns;
    // the grid's highlighted row and the list's current row stay one, on the same record when
    // it is still there.
    void goneRowsLeaveTheGrid_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("deleted");  // rows, by their place in the list
        QTest::addColumn<int>("after");        // the current row's place afterwards
        QTest::newRow("above") << 600 << "10,11,300" << 597;
        QTest::newRow("below") << 600 << "601,700" << 600;
        QTest::newRow("the current row: the one after") << 600 << "600" << 600;
        QTest::newRow("the first rows, current among them") << 1 << "0,1,2" << 0;
        QTest::newRow("the last row") << 999 << "999" << 998;
    }
    void goneRowsLeaveTheGrid() {
        QFETCH(int, current);
        QFETCH(QString, deleted);
        QFETCH(int, after);
        Fixture f;
        addFleets(1000);
        DataSet q(QStringLiteral("fleets"));
        DBGridEh grid;
        grid.setDataSet(&q);
        grid.setColumns({{QStringLiteral("sscd"), QStringLiteral("sscd")}});
        grid.resize(300, 400);
        grid.show();
        q.setSql(QStringLiteral("select * from cl_sscdb order by sscd"));
        q.open();
        grid.setCurrentRow(current);
        const QVector<qint64> keys = column(q.runSql());
        QSet<qint64> gone;
        for (const QString& r : deleted.split(u',')) {
            gone << keys[r.toInt()];
            Fixture::exec(QStringLiteral("delete from cl_sscdb where iid = ?"), {keys[r.toInt()]});
        }
        // Read through (as an export or a find does), the pages are read again; the rows gone
        // show nothing until they leave.
        int read = 0;
        q.scanRaw(0, [&](int, const RawRow&) { return ++read > 0; });
        QCOMPARE(read, 1000 - int(gone.size()));
        for (const QString& r : deleted.split(u',')) QVERIFY(!q.valueAt(r.toInt(), 0).isValid());
        QCoreApplication::processEvents();
        QCOMPARE(q.recordCount(), 1000 - int(gone.size()));
        QCOMPARE(grid.dataModel()->rowCount(), q.recordCount());
        QCOMPARE(grid.currentRow(), q.current());
        QCOMPARE(q.current(), after);
        QVector<qint64> rest;
        for (qint64 k : keys)
            if (!gone.contains(k)) rest << k;
        QCOMPARE(q.asInteger(QStringLiteral("iid")), rest[after]);
    }

    // A title click orders a column of Chinese text in pinyin order, also when the rows held
    // at the click are all ASCII and the only Chinese texts are stored in GBK bytes.
    void titleSortByWhatTheColumnHolds_data() {
        QTest::addColumn<bool>("gbk");
        QTest::newRow("UTF-8") << false;
        QTest::newRow("GBK bytes") << true;
    }
    void titleSortByWhatTheColumnHolds() {
        QFETCH(bool, gbk);
        Fixture f;
        Fixture::exec(QStringLiteral(
            "create table tn (iid integer primary key autoincrement, name text collate nocase)"));
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 0; i < DataSet::kPageRows + 44; ++i)
            Fixture::exec(QStringLiteral("insert into tn (name) values (?)"),
                          {QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))});
        const QList<QPair<const char*, const char*>> names{
            {"张三", "d5c5c8fd"}, {"王五", "cdf5cee5"}, {"安装", "b0b2d7b0"}, {"李四", "c0eecbc4"}};
        for (const auto& [name, bytes] : names) {
            if (gbk)
                Fixture::exec(QStringLiteral("insert into tn (name) values (cast(? as text))"),
                              {QByteArray::fromHex(bytes)});
            else
                Fixture::exec(QStringLiteral("insert into tn (name) values (?)"),
                              {QString::fromUtf8(name)});
        }
        Fixture::exec(QStringLiteral("commit"));
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select * from tn order by iid"));
        q.open();
        q.sortRows({{1, true}});
        QVERIFY(q.runSql().contains(QLatin1String("PINYIN")));
        if (gbk) return;  // their order is the collation's business
        QStringList chinese;
        for (q.first(); !q.eof(); q.next())
            if (!q.asString(QStringLiteral("name")).startsWith(u'n'))
                chinese << q.asString(QStringLiteral("name"));
        QCOMPARE(chinese.join(u' '), QStringLiteral("安装 李四 王五 张三"));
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

    // Values read page by page, or walked through, are those the driver gives: nulls, numbers,
    // text (also text that is not clean UTF-8), blobs.
    void valuesKeepTheirKinds() {
        Fixture f;
        const QString values = QStringLiteral(
            "null, 7, 2.5, '粤A', x'0102', '', cast(x'EFBBBF41' as text), "
            "cast(x'EFBFBF41' as text), cast(x'C0AF' as text), cast(x'E08080' as text), "
            "cast(x'EDA080' as text), cast(x'F09F9880' as text), cast(x'FF41E4B8' as text), "
            "cast(x'F4908080' as text), cast(x'41004200' as text), -0.0, 9223372036854775807");
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select ") + values);
        q.open();
        QSqlQuery ref(QStringLiteral("select ") + values);
        QVERIFY(ref.next());
        QVector<QVariant> walked;
        q.scan(0, [&](int, const QVector<QVariant>& row) {
            walked = row;
            return false;
        });
        QCOMPARE(q.fieldNames().size(), ref.record().count());
        for (int i = 0; i < ref.record().count(); ++i) {
            for (const QVariant& v : {q.valueAt(0, i), walked.value(i)}) {
                QCOMPARE(v.typeId(), ref.value(i).typeId());
                QCOMPARE(v.isNull(), ref.value(i).isNull());
                QCOMPARE(v, ref.value(i));
            }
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
