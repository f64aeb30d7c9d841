#include <sqlite3.h>

#include <QLineEdit>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <functional>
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

// Rows that tie, lack values, differ only in letter case and carry Chinese text: more of them
// than memory holds, so that pages are let go and read again from either side.
constexpr int kProbeRows = DataSet::kPageRows * DataSet::kHeldPages + 700;
void addProbeRows() {
    Fixture::exec(QStringLiteral(
        "create table tk (iid integer primary key autoincrement, grp integer, name text, "
        "t text collate nocase, n real)"));
    Fixture::exec(QStringLiteral("create index tk_grp on tk (grp)"));
    Fixture::exec(QStringLiteral("create table tk2 (iid integer primary key, x text)"));
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("安装"), QStringLiteral("保养"), QStringLiteral("Zhao")};
    const QStringList texts{QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("b"),
                            QStringLiteral("B"), QStringLiteral("")};
    Fixture::exec(QStringLiteral("begin"));
    QSqlQuery q;
    q.prepare(QStringLiteral("insert into tk (grp, name, t, n) values (?, ?, ?, ?)"));
    quint32 seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < kProbeRows; ++i) {
        const quint32 a = next(), b = next(), c = next(), d = next();
        q.addBindValue(a % 11 == 0 ? QVariant() : QVariant(int(a % 9)));
        q.addBindValue(b % 13 == 0 ? QVariant() : QVariant(names[int(b % names.size())]));
        q.addBindValue(texts[int(c % texts.size())]);
        q.addBindValue(d % 5 == 0 ? QVariant() : QVariant(double(d % 40) / 4));
        if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
    }
    for (int i = 1; i <= 50; ++i)
        Fixture::exec(QStringLiteral("insert into tk2 (iid, x) values (?, ?)"),
                      {i, QStringLiteral("x%1").arg(i)});
    Fixture::exec(QStringLiteral("commit"));
}

// The statements the program's connection runs, while it lives.
class StatementLog {
  public:
    StatementLog() {
        db_ = *static_cast<sqlite3* const*>(QSqlDatabase::database().driver()->handle().data());
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, traced, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    // Statements that skipped rows by offset.
    int offsets() const {
        int n = 0;
        for (const QString& s : statements)
            if (s.contains(QLatin1String(" offset ")) && !s.endsWith(QLatin1String(" offset 0")))
                ++n;
        return n;
    }
    QStringList statements;

  private:
    static int traced(unsigned, void* self, void*, void* sql) {
        static_cast<StatementLog*>(self)->statements << QString::fromUtf8(static_cast<char*>(sql));
        return 0;
    }
    sqlite3* db_ = nullptr;
};

using Titles = QVector<QPair<int, bool>>;  // columns clicked, ascending

QVector<qint64> column(const QString& sql, int col = 0) {
    QVector<qint64> out;
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(sql)) qFatal("%s", qPrintable(q.lastError().text()));
    while (q.next()) out << q.value(col).toLongLong();
    return out;
}

// The rows of a list walked as the grid walks them, row after row through the current row:
// down from the first, or up from the last (End).
QVector<qint64> walkDown(DataSet& q, const std::function<void(int)>& between = {}) {
    QVector<qint64> seen;
    for (q.first(); !q.eof(); q.next()) {
        seen << q.asInteger(QStringLiteral("iid"));
        if (between) between(int(seen.size()));
    }
    return seen;
}
QVector<qint64> walkUp(DataSet& q, const std::function<void(int)>& between = {}) {
    QVector<qint64> seen;
    q.setCurrent(q.recordCount() - 1);
    while (!q.eof()) {
        const qint64 iid = q.asInteger(QStringLiteral("iid"));
        if (!seen.isEmpty() && iid == seen.last()) break;  // nothing above: stayed on the row
        seen << iid;
        if (between) between(int(seen.size()));
        if (q.current() == 0) break;
        q.setCurrent(q.current() - 1);
    }
    return seen;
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

    // Pages read one after another, back from the end, and around a far jump give the rows of
    // one full read of the same order, none twice and none left out, whatever the order holds:
    // ties, NULLs, letter case, descending and several columns, Chinese text. Where a row of the
    // table stands behind each row, paging on does not skip rows by offset.
    void pagesFollowTheOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<Titles>("titles");
        QTest::addColumn<QString>("order");  // the same order, spelled out
        QTest::addColumn<bool>("keyed");
        const QString all = QStringLiteral("select * from tk where 1=1 ");
        QTest::newRow("by key") << all + "order by iid" << Titles{} << "iid" << true;
        QTest::newRow("ties, key added") << all + "order by grp" << Titles{} << "grp, iid" << true;
        QTest::newRow("descending with NULLs")
            << all + "order by n desc" << Titles{} << "n desc, iid desc" << true;
        QTest::newRow("two columns, letter case")
            << all + "order by t, n desc" << Titles{} << "t, n desc, iid desc" << true;
        QTest::newRow("Chinese, descending")
            << all + "order by name COLLATE PINYIN desc, grp" << Titles{}
            << "name collate PINYIN desc, grp, iid" << true;
        QTest::newRow("key in the middle")
            << all + "order by grp desc, iid, n" << Titles{} << "grp desc, iid" << true;
        QTest::newRow("by place") << all + "order by 2, 5 desc" << Titles{} << "2, 5 desc, 1 desc"
                                  << true;
        QTest::newRow("title: Chinese")
            << all + "order by iid" << Titles{{2, true}} << "name collate PINYIN, iid" << true;
        QTest::newRow("title: descending number")
            << all + "order by iid" << Titles{{4, false}} << "n desc, iid desc" << true;
        QTest::newRow("title: two columns") << all + "order by iid" << Titles{{1, true}, {3, false}}
                                            << "grp, t desc, iid desc" << true;
        QTest::newRow("join: by offset")
            << QStringLiteral(
                   "select tk.*, tk2.x from tk left join tk2 on tk2.iid = tk.grp "
                   "order by tk.iid")
            << Titles{{1, false}} << "grp desc, iid desc" << false;
        QTest::newRow("no order of columns: by offset")
            << all + "order by abs(grp - 4), iid" << Titles{} << "abs(grp - 4), iid" << false;
    }
    void pagesFollowTheOrder() {
        QFETCH(QString, sql);
        QFETCH(Titles, titles);
        QFETCH(QString, order);
        QFETCH(bool, keyed);
        Fixture f;
        addProbeRows();
        const QVector<qint64> want =
            column(QStringLiteral("select * from (%1) order by %2").arg(sql, order));
        QCOMPARE(want.size(), kProbeRows);
        const int n = kProbeRows;
        auto iidAt = [](const DataSet& q, int r) {
            return q.valueAt(r, QStringLiteral("iid")).toLongLong();
        };

        DataSet q(QStringLiteral("probe"));
        q.setSql(sql);
        q.open();
        if (!titles.isEmpty()) q.sortRows(titles);
        {
            StatementLog log;
            int r = 0;
            for (q.first(); !q.eof(); q.next(), ++r)
                if (iidAt(q, r) != want.value(r))
                    QFAIL(qPrintable(QStringLiteral("row %1 going down").arg(r)));
            QCOMPARE(r, n);
            if (keyed) QCOMPARE(log.offsets(), 0);
        }
        QVERIFY(q.heldRows() <= DataSet::kPageRows * DataSet::kHeldPages);
        {
            StatementLog log;
            for (int r = n - 1; r >= 0; --r)
                if (iidAt(q, r) != want[r])
                    QFAIL(qPrintable(QStringLiteral("row %1 going up").arg(r)));
            if (keyed) QCOMPARE(log.offsets(), 0);
        }

        // Read to the end at once, then a jump to the middle and pages on either side of it.
        q.open();
        if (!titles.isEmpty()) q.sortRows(titles);
        q.fetchAll();
        QCOMPARE(q.fetchedCount(), n);
        const int middle = n / 2;
        for (int r : {middle, middle + DataSet::kPageRows, middle - DataSet::kPageRows,
                      middle + 2 * DataSet::kPageRows, 0, n - 1})
            QCOMPARE(iidAt(q, r), want[r]);
        // A walk from a held row on.
        QVector<qint64> rest;
        q.scan(middle + 1, [&](int, const QVector<QVariant>& row) {
            rest << row[q.fieldIndex(QStringLiteral("iid"))].toLongLong();
            return true;
        });
        QCOMPARE(rest, want.mid(middle + 1));
    }

    // Texts stored in bytes that are not UTF-8 (kept from older files) continue a page as
    // stored: a tie group of them across page boundaries is walked whole either way.
    void tieOfStoredBytesAcrossPages() {
        Fixture f;
        Fixture::exec(QStringLiteral(
            "create table tg (iid integer primary key autoincrement, djh text collate nocase)"));
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 0; i < 900; ++i)
            Fixture::exec(QStringLiteral("insert into tg (djh) values (cast(? as text))"),
                          {i < 100   ? QByteArray("A") + QByteArray::number(i % 7)
                           : i < 800 ? QByteArray::fromHex(i % 2 ? "B3B5C1BE" : "B3B5C1BEFF")
                                     : QByteArray::fromHex("D5C5C8FD")});
        Fixture::exec(QStringLiteral("commit"));
        const QVector<qint64> want = column(QStringLiteral("select iid from tg order by djh, iid"));
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select * from tg order by djh"));
        q.open();
        QCOMPARE(walkDown(q), want);
        q.open();
        QVector<qint64> up = walkUp(q);
        std::reverse(up.begin(), up.end());
        QCOMPARE(up, want);
    }

    // Walked either way while another copy of the program adds and deletes rows anywhere,
    // a list shows every row the other copy did not touch exactly once, and no row twice:
    // pages read from either side join the pages held by key, read before or after the writes.
    void walkWhileAnotherCopyWrites_data() {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        QTest::newRow("down, ties") << false << "grp";
        QTest::newRow("up, ties") << true << "grp";
        QTest::newRow("up, descending") << true << "grp desc, n";
        QTest::newRow("down, descending") << false << "grp desc, n";
    }
    void walkWhileAnotherCopyWrites() {
        QFETCH(bool, up);
        QFETCH(QString, order);
        Fixture f;
        Fixture::exec(QStringLiteral(
            "create table tw (iid integer primary key autoincrement, grp integer, n real)"));
        Fixture::exec(QStringLiteral("create index tw_grp on tw (grp)"));
        constexpr int kRows = DataSet::kPageRows * 6 + 37;
        std::mt19937 random(11);
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 0; i < kRows; ++i)
            Fixture::exec(QStringLiteral("insert into tw (grp, n) values (?, ?)"),
                          {int(random() % 12), int(random() % 5)});
        Fixture::exec(QStringLiteral("commit"));
        const QVector<qint64> before = column(QStringLiteral("select iid from tw"));

        DataSet q(QStringLiteral("probe"));
        DataSetModel model;
        model.setDataSet(&q);
        q.setSql(QStringLiteral("select * from tw order by ") + order);
        q.open();
        // The far end read before the walk, so that the walk meets it.
        QVERIFY(q.valueAt(up ? 0 : q.recordCount() - 1, 0).isValid());

        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        other.setDatabaseName(f.dbPath());
        QVERIFY(other.open());
        QSet<qint64> touched;
        auto write = [&](int step) {
            if (step % 40 != 0) return;
            QSqlQuery w(other);
            QVERIFY(w.exec(QStringLiteral("begin")));
            for (int k = 0; k < 6; ++k) {
                QVERIFY(w.exec(QStringLiteral("insert into tw (grp, n) values (%1, %2)")
                                   .arg(random() % 12)
                                   .arg(random() % 5)));
                touched << w.lastInsertId().toLongLong();
                const qint64 gone = before[int(random() % before.size())];
                QVERIFY(w.exec(QStringLiteral("delete from tw where iid = %1").arg(gone)));
                touched << gone;
            }
            QVERIFY(w.exec(QStringLiteral("commit")));
        };
        const QVector<qint64> seen = up ? walkUp(q, write) : walkDown(q, write);
        QHash<qint64, int> times;
        for (qint64 iid : seen) ++times[iid];
        for (auto it = times.cbegin(); it != times.cend(); ++it)
            if (it.value() > 1)
                QFAIL(qPrintable(QStringLiteral("row %1 shown twice").arg(it.key())));
        for (qint64 iid : before)
            if (!touched.contains(iid) && !times.contains(iid))
                QFAIL(qPrintable(QStringLiteral("row %1 never shown").arg(iid)));
        // The grid counts the rows the list now numbers.
        QCOMPARE(model.rowCount(), q.fetchedCount());
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

    // A title click orders a column of Chinese text in pinyin order, also when the rows held
    // at the click are all ASCII.
    void titleSortByWhatTheColumnHolds() {
        Fixture f;
        Fixture::exec(QStringLiteral(
            "create table tn (iid integer primary key autoincrement, name text collate nocase)"));
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 0; i < DataSet::kPageRows + 44; ++i)
            Fixture::exec(QStringLiteral("insert into tn (name) values (?)"),
                          {QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0'))});
        for (const char* name : {"张三", "王五", "安装", "李四"})
            Fixture::exec(QStringLiteral("insert into tn (name) values (?)"),
                          {QString::fromUtf8(name)});
        Fixture::exec(QStringLiteral("commit"));
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select * from tn order by iid"));
        q.open();
        q.sortRows({{1, true}});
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
