#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "db/dbware.h"
#include "db/schema.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A second copy of the program on the same file: a connection of its own, readied as the
// program readies its own.
class OtherCopy {
  public:
    explicit OtherCopy(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) qFatal("cannot open the other copy");
        prepareConnection(db);
    }
    ~OtherCopy() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    static QVariant scalar(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(kName, false));
        if (!q.exec(sql)) qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return q.next() ? q.value(0) : QVariant();
    }
    static void exec(const QString& sql) { scalar(sql); }

  private:
    static inline const QString kName = QStringLiteral("other copy");
};

QStringList indexNames(const QString& where = {}) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select name from main.sqlite_master where type='index' and sql is not "
                       "null %1 order by name")
            .arg(where));
    while (q.next()) out << q.value(0).toString();
    return out;
}

}  // namespace

class ConnectionsTest : public QObject {
    Q_OBJECT
  private slots:

    // Scratch and print tables are emptied and refilled by whoever uses them; each copy of the
    // program sees only its own rows, and none reach the shared file.
    void scratchRowsNotShared_data() {
        QTest::addColumn<QString>("table");
        for (const QString& t : privateTables()) QTest::newRow(qPrintable(t)) << t;
    }
    void scratchRowsNotShared() {
        QFETCH(QString, table);
        Fixture f;
        OtherCopy other(f.dbPath());
        Fixture::exec(QStringLiteral("insert into %1 default values").arg(table));
        QCOMPARE(OtherCopy::scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(),
                 0);
        OtherCopy::exec(QStringLiteral("insert into %1 default values").arg(table));
        OtherCopy::exec(QStringLiteral("insert into %1 default values").arg(table));
        QCOMPARE(Fixture::count(table), 1);
        // The other copy starting afresh leaves this one's rows alone.
        OtherCopy::exec(QStringLiteral("delete from %1 ").arg(table));
        QCOMPARE(Fixture::count(table), 1);
        QCOMPARE(Fixture::count(QStringLiteral("main.") + table), 0);
        // Columns are those of the shared table, so every statement on it keeps working.
        const QSqlRecord mine = QSqlDatabase::database().record(table);
        QCOMPARE(mine.count(),
                 QSqlDatabase::database().record(QStringLiteral("main.") + table).count());
    }

    // A database made before the indexes existed gets them when the program opens it; a second
    // open changes nothing.
    void indexesAddedOnOpen() {
        Fixture f(false);
        const QString path = f.dbPath();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QStringList names;
            QVERIFY(
                q.exec("select name from sqlite_master where type='index' and sql is not null"));
            while (q.next()) names << q.value(0).toString();
            QVERIFY(!names.isEmpty());
            for (const QString& n : names) QVERIFY(q.exec(QStringLiteral("drop index ") + n));
            db.close();
        }
        QSqlDatabase::removeDatabase("old");
        dbhouse->connectDatabase();
        QStringList want;
        for (const QString& s : Schema::indexStatements())
            want << s.section(QStringLiteral("main."), 1).section(QLatin1Char(' '), 0, 0);
        want.sort();
        QCOMPARE(indexNames(), want);
        dbhouse->connectDatabase();
        QCOMPARE(indexNames(), want);
        QCOMPARE(Fixture::count(QStringLiteral("userk")), 1);
    }
};

QTEST_MAIN(ConnectionsTest)
#include "tst_connections.moc"
