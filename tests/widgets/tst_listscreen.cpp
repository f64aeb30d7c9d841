/*
 * Tests the generic list screen built from a ListSpec, together with its grid, its paged DataSet
 * and the pick dialog, against a fresh fixture database per test. Each test opens a Fixture, pins
 * the clock with Env::setNow so the default date window is fixed, and seeds rows through the
 * helpers in the anonymous namespace. It then shows the screen and drives it by clicking its
 * buttons, titles and rows. Dialogs are answered by handlers registered with onModal or
 * Modal::push before the click that opens them. Some tests open a second SQLite connection to the
 * same file to check that an open list does not keep another writer out.
 */
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QTest>
#include <QWheelEvent>
#include <limits>
#include <memory>

#include "core/env.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/wxxmgl.h"
#include "support/fixture.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// An edit dialog that only answers, so the pattern's own steps can be observed.
class EditProbe : public RecordDialog {
    Q_OBJECT
  public:
    // Fields are numbered from 1 in the order added, so editFill's indices 1 and 2 land on these
    // two, and editReturnsToClickedRow reads them back with text(1) and text(2).
    explicit EditProbe(QWidget* owner) : RecordDialog(owner, QStringLiteral("probe")) {
        addField(QStringLiteral("车牌号"));
        addField(QStringLiteral("年检日期"));
        answerOnly(QStringLiteral("保存"), 1, 2);
        finishLayout();
    }
};

// The inspection list as a plain instance of the pattern: a 360-day window over njrq.
ListSpec inspections() {
    // Each test that builds a ListScreen from this spec gets its own copy, so one test's changes
    // never reach another.
    ListSpec s;
    s.caption = QStringLiteral("年检查询");
    s.query = QStringLiteral("qnjcx");
    s.columns = {{QStringLiteral("车牌号"), QStringLiteral("cphm")},
                 {QStringLiteral("年检日期"), QStringLiteral("njrq")},
                 GridColumn(QStringLiteral("年检费用"), QStringLiteral("njfy")).summed()};
    // search_data shows this filter matching a prefix of cphm with letter case ignored: "B" finds
    // B0 and B1, "c" finds C1.
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("年检日期从"), QStringLiteral("到"), QStringLiteral("njrq")};
    // With the clock at 2024-03-05 the window starts 360 days back, on 2023-03-11, because the
    // year before holds the leap day 2024-02-29; openingWindow checks both ends.
    s.defaultDays = 360;
    // The named parameters :rq0 and :rq1 take the two date edits, and both bounds are inclusive,
    // so a row dated on the first day of the window is listed.
    s.openingSql =
        QStringLiteral("select * from cl_yjjlb where njrq>= :rq0 and njrq<= :rq1  order by iid ");
    // The search starts from this statement, not from openingSql, so a date edit left empty adds
    // no bound: "dates cleared" lists all three rows, and "only from" applies just the lower
    // bound.
    s.searchBase = QStringLiteral("select * from cl_yjjlb where 1=1 ");
    s.footer = true;
    s.editDialog = [](QWidget* o) { return new EditProbe(o); };
    // Maps dialog field index to column, filling the edit dialog from the list's current row.
    s.editFill = {{1, QStringLiteral("cphm")}, {2, QStringLiteral("njrq")}};
    // The delete confirmation names the record by this column's value, as in the question checked
    // for D1.
    s.deleteKey = QStringLiteral("cphm");
    // Run in order: the inspection row by its iid, then its fee detail and its cl_njdqb row by
    // riid. A statement that matches no row does not stop the delete.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_yjjlb where iid= :iid ")),
                 DeleteStatement(
                     QStringLiteral("delete from cl_xhmxb where riid= :riid and fylb='年检费用'")),
                 DeleteStatement(QStringLiteral("delete from cl_njdqb where riid= :riid "))};
    return s;
}

// The fee goes both into the inspection row and into a matching cl_xhmxb row under the fee type
// that the second delete statement removes.
void addInspection(const QString& plate, const QDate& day, double fee) {
    Fixture::exec(QStringLiteral("insert into cl_yjjlb(cphm, njrq, njfy) values(?,?,?)"),
                  {plate, Fmt::dbDate(day), fee});
    // The largest iid is taken as the key of the row just inserted, so the helper expects no row
    // with a larger iid to be present already.
    const qint64 iid =
        Fixture::scalar(QStringLiteral("select max(iid) from cl_yjjlb")).toLongLong();
    Fixture::exec(QStringLiteral("insert into cl_xhmxb(riid, fylb, je) values(?, '年检费用', ?)"),
                  {iid, fee});
}

// Many inspections in the default window at once: plates P0000.., fees that differ row by row.
void addInspections(int n, const QDate& day) {
    // One transaction around the whole batch, so each insert does not commit on its own. Unlike
    // addInspection, no cl_xhmxb rows are written.
    Fixture::exec(QStringLiteral("begin"));
    // Plates repeat every 97 rows: i = 5 gives P0005 and i = 102 gives P0005 again. When n is not
    // a multiple of the prime 37, i*37 % n runs through 0..n-1 once, so every fee is distinct; for
    // n = 3 the fees are 0.5, 1.5 and 2.5.
    for (int i = 0; i < n; ++i)
        Fixture::exec(QStringLiteral("insert into cl_yjjlb(cphm, njrq, njfy) values(?,?,?)"),
                      {QStringLiteral("P%1").arg(i % 97, 4, 10, QLatin1Char('0')), Fmt::dbDate(day),
                       (i * 37 % n) + 0.5});
    Fixture::exec(QStringLiteral("commit"));
}

// The other copy of the program: a second connection to the same file that waits for nobody.
struct SecondConnection {
    // A busy timeout of 0 makes any step that meets a lock fail at once with an error text,
    // instead of waiting for the lock to clear.
    explicit SecondConnection(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        db.open();
    }
    ~SecondConnection() { QSqlDatabase::removeDatabase(name); }
    // Writes one row in a unit of its own; the error text when it could not.
    QString write() const {
        // The first failing step's error is returned after a rollback, so the connection is left
        // with no open transaction; an empty string means begin, insert and commit all succeeded.
        QSqlQuery q(QSqlDatabase::database(name));
        for (const char* sql :
             {"begin immediate", "insert into cl_sscdb (sscd) values ('其他')", "commit"})
            if (!q.exec(QLatin1String(sql))) {
                const QString e = q.lastError().text();
                q.exec(QStringLiteral("rollback"));
                return e;
            }
        return {};
    }
    // A connection name of its own keeps this connection apart from the fixture's default
    // connection; the destructor removes it by the same name.
    const QString name = QStringLiteral("second");
};

// Reads cphm of every record by index through valueAt, in the data set's order, so rows past the
// visible area count as well.
QStringList plates(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("cphm")).toString();
    return out;
}

}  // namespace

// Every slot builds its own Fixture, so each test starts from an empty database and its own
// message log.
class ListScreenTest : public QObject {
    Q_OBJECT
  private slots:

    // Three inspections around the window's edge: 361 days back falls out, 360 days back and today
    // stay.
    void openingWindow() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        const QDate today(2024, 3, 5);
        addInspection(QStringLiteral("A1"), today.addDays(-360), 10);  // first day of the window
        addInspection(QStringLiteral("A2"), today.addDays(-361), 20);  // one day too old
        addInspection(QStringLiteral("A3"), today, 30);
        ListScreen s(nullptr, inspections());
        s.show();
        // The edits are numbered plate filter first, then the two date edits, so edit(2) and
        // edit(3) are the window's from and to.
        QCOMPARE(s.edit(2)->text(), QStringLiteral("2023-03-11"));
        QCOMPARE(s.edit(3)->text(), QStringLiteral("2024-03-05"));
        QCOMPARE(plates(s.query()), (QStringList{"A1", "A3"}));
        QCOMPARE(s.countText(), QStringLiteral("2"));
        // Column 0 carries the footer label, and the summed fee column adds the two listed rows,
        // 10 + 30, shown with two decimals.
        QCOMPARE(s.grid()->footerText(0), QStringLiteral("合计："));
        QCOMPARE(s.grid()->footerText(2), QStringLiteral("40.00"));
    }

    // Rows seeded by search(): B0 on 2020-01-01, B1 on 2024-01-01 and C1 on 2024-03-05; the
    // opening window lists only B1 and C1.
    void search_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty key, window") << ""
                                           << "2024-01-01"
                                           << "2024-03-05" << QStringList{"B1", "C1"};
        QTest::newRow("dates cleared") << ""
                                       << ""
                                       << "" << QStringList{"B0", "B1", "C1"};
        QTest::newRow("key prefix") << "B"
                                    << ""
                                    << "" << QStringList{"B0", "B1"};
        QTest::newRow("key in other case") << "c"
                                           << ""
                                           << "" << QStringList{"C1"};
        QTest::newRow("only from") << ""
                                   << "2024-03-05"
                                   << "" << QStringList{"C1"};
    }
    void search() {
        QFETCH(QString, key);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, expected);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspection(QStringLiteral("B0"), QDate(2020, 1, 1), 1);
        addInspection(QStringLiteral("B1"), QDate(2024, 1, 1), 2);
        addInspection(QStringLiteral("C1"), QDate(2024, 3, 5), 3);
        ListScreen s(nullptr, inspections());
        s.show();
        // The opening lists B1 and C1, so the count reads "2", and it still reads "2" after "dates
        // cleared" lists three rows.
        const QString countAtOpening = s.countText();
        s.edit(1)->setText(key);
        s.edit(2)->setText(from);
        s.edit(3)->setText(to);
        // Button 1 submits the search with the values typed into the three edits.
        s.spSkinButton1->click();
        QCOMPARE(plates(s.query()), expected);
        QCOMPARE(s.countText(), countAtOpening);  // the search leaves the count of the opening
    }

    void badDateStopsWithConversionError() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        ListScreen s(nullptr, inspections());
        s.show();
        // Month 13 cannot be converted, so the search stops before the query is reopened.
        s.edit(2)->setText(QStringLiteral("2024-13-01"));
        s.spSkinButton1->click();
        // The conversion error reaches the operator word for word; with the query closed the
        // footer shows no sums either.
        QCOMPARE(f.msgs.last(), QStringLiteral("'2024-13-01' is not a valid date and time"));
        QVERIFY(!s.query()->isOpen());
        QVERIFY(!s.grid()->sumsActive());
    }

    // The click, not the keyboard, decides which record the list returns to after editing, while
    // the dialog is filled from the current row.
    void editReturnsToClickedRow() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        for (int i = 0; i < 5; ++i)
            addInspection(QStringLiteral("E%1").arg(i), QDate(2024, 3, 1), i);
        ListScreen s(nullptr, inspections());
        s.show();
        s.grid()->setCurrentRow(3);
        // The click lands in the middle of row 3's first cell and sets SelectedRecordId to that
        // record's iid.
        QTest::mouseClick(s.grid()->viewport(), Qt::LeftButton, {},
                          s.grid()->visualRect(s.grid()->model()->index(3, 0)).center());
        const qint64 clicked = SelectedRecordId;
        QCOMPARE(s.query()->asString(QStringLiteral("cphm")), QStringLiteral("E3"));
        s.grid()->setCurrentRow(1);  // the keyboard moved on since the click
        QString seen;
        // The handler is registered before the click because the dialog runs modally and the click
        // returns only after it closes.
        onModal<EditProbe>([&](EditProbe* d) { seen = d->text(1) + '|' + d->text(2); });
        s.spSkinButton4->click();
        // The dialog shows E1, the row the keyboard moved to, with the stored date shown without
        // its time.
        QCOMPARE(seen, QStringLiteral("E1|2024-03-01"));
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), clicked);
        QCOMPARE(s.grid()->currentRow(), 3);
    }

    // One inspection with its fee detail; the answer queue decides what the confirmation returns.
    void deleteTakesDependentRowsAndStopsWhenEmpty() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspection(QStringLiteral("D1"), QDate(2024, 3, 1), 5);
        ListScreen s(nullptr, inspections());
        s.show();
        // The queued false answers the first confirmation with no; the next click finds the queue
        // empty and the delete goes ahead.
        f.msgs.answers.push_back(false);
        s.spSkinButton5->click();  // answered no
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 1);
        QCOMPARE(f.msgs.events.last().text, QStringLiteral("您确定要删除D1记录吗？"));
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
        s.spSkinButton5->click();  // yes; the third statement finds no row, which is no failure
        QCOMPARE(Fixture::count(QStringLiteral("cl_yjjlb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_xhmxb")), 0);
        QVERIFY(s.query()->isEmpty());
        // Counts the logged messages, so a third click on an empty list must add none, not even a
        // question.
        const int before = static_cast<int>(f.msgs.events.size());
        s.spSkinButton5->click();  // nothing left: silent
        QCOMPARE(f.msgs.events.size(), before);
    }

    // The refresh after a delete runs the search last submitted: filter text typed since
    // neither narrows the list nor is lost.
    void refreshIgnoresUnsubmittedFilter() {
        // R1 and R2 match the search "R"; X1 never does.
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        for (const char* plate : {"R1", "R2", "X1"})
            addInspection(QString::fromLatin1(plate), QDate(2024, 3, 1), 1);
        ListScreen s(nullptr, inspections());
        s.show();
        s.edit(1)->setText(QStringLiteral("R"));
        s.spSkinButton1->click();
        QCOMPARE(s.query()->recordCount(), 2);
        s.edit(1)->setText(QStringLiteral("Z"));  // typed, not searched
        f.msgs.answers.push_back(true);
        // The search leaves R1 as the current row, so the confirmed delete removes it. The rerun
        // "R" search lists R2 alone and keeps X1 out, and the "Z" typed since stays in its edit.
        s.spSkinButton5->click();
        QCOMPARE(s.query()->recordCount(), 1);
        QCOMPARE(s.query()->asString(QStringLiteral("cphm")), QStringLiteral("R2"));
        QCOMPARE(s.edit(1)->text(), QStringLiteral("Z"));
    }

    // Qt reports 120 angle units per wheel notch; negative is down. Starting from row 2, -120 and
    // -360 both end on row 3, and +120 ends on row 1.
    void wheelMovesOneRowPerNotch_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("row");
        QTest::newRow("one notch down") << -120 << 3;
        QTest::newRow("three notches down at once") << -360 << 3;
        QTest::newRow("up") << 120 << 1;
    }
    void wheelMovesOneRowPerNotch() {
        QFETCH(int, delta);
        QFETCH(int, row);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        for (int i = 0; i < 6; ++i)
            addInspection(QStringLiteral("W%1").arg(i), QDate(2024, 3, 1), i);
        ListScreen s(nullptr, inspections());
        s.show();
        // The window must be active for the focus given to the grid to take effect.
        s.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s));
        s.grid()->setFocus();  // the wheel moves rows of a focused grid only
        s.grid()->setCurrentRow(2);
        const QPointF at = s.grid()->viewport()->rect().center();
        // No pixel delta, only an angle delta on the vertical axis, and the direction is not
        // inverted.
        QWheelEvent wheel(at, s.grid()->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.grid()->viewport(), &wheel);
        QCOMPARE(s.grid()->currentRow(), row);
        // The data set's cursor follows the grid, so both report the same row.
        QCOMPARE(s.query()->current(), row);
    }

    // Two S1 rows that differ only in date, so the second sort key decides their order.
    void sortAndFind() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspection(QStringLiteral("S2"), QDate(2024, 3, 1), 1);
        addInspection(QStringLiteral("S1"), QDate(2024, 3, 2), 2);
        addInspection(QStringLiteral("S1"), QDate(2024, 3, 1), 3);
        ListScreen s(nullptr, inspections());
        s.show();
        // The result shows the first pair ordering plates ascending and the second ordering dates
        // descending: S1 on 03-02, S1 on 03-01, then S2.
        s.grid()->sortBy({{0, true}, {1, false}});
        QCOMPARE(plates(s.query()), (QStringList{"S1", "S1", "S2"}));
        QCOMPARE(s.grid()->dataModel()->cellText(0, 1), QStringLiteral("2024-03-02"));
        s.grid()->setCurrentRow(0);
        // The search starts after the current row 0, ignores letter case, and moves the current
        // row to 2, where S2 is shown.
        QVERIFY(s.grid()->find(QStringLiteral("s2")));
        QCOMPARE(s.grid()->currentRow(), 2);
        QVERIFY(!s.grid()->find(QStringLiteral("zz")));
    }

    // Find stops at the cells whose shown text holds the searched text, letter case aside,
    // row after row from the one after the current: numbers as shown (with the column's
    // decimals or in their shortest form), stored date-times as dates with or without the
    // time, money texts, Chinese, letters that fold alike, empty and odd values.
    void findMatchesShownText_data() {
        // Each entry is a row of its own; the expected result is computed from the grid's shown
        // text rather than written down.
        QTest::addColumn<QString>("text");
        for (const char* t :
             {"7.85",  "7.8",     "0.1",   "1E+20",      "E+",   "inf",        "-3",
              "12",    "120",     ".5",    "0.50",       "2.00", "2024-03-05", "2024-03-05 8",
              " 8:05", "8:05:09", "00:00", "2024-02-30", "粤a",  "驾驶",       "含\"税",
              "ABC",   "k",       "ß",     "x",          "-",    ":",          " ",
              "a,b",   "2024",    "zz",    "查无此项"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    // The table mixes integers, reals, texts, odd date texts, blobs and nulls, so find meets every
    // kind of shown value.
    void findMatchesShownText() {
        QFETCH(QString, text);
        Fixture f;
        Fixture::exec(QStringLiteral(
            "create table tf (iid integer primary key autoincrement, n integer, r real, "
            "money real, moneytext text, d text, t text, b blob)"));
        // Five rows with one value per inserted column; QVariant() stores NULL.
        const QVariantList values[] = {
            {5, 7.85, 12.5, QStringLiteral("2"), QStringLiteral("2024-03-05 00:00:00"),
             QStringLiteral("粤A12345"), QByteArray("bytes")},
            {-3, 0.1, 0.005, QStringLiteral(" 0.5 "), QStringLiteral("2024-03-05 08:05:09"),
             QStringLiteral("加满,含\"税\""), QVariant()},
            {QVariant(), 1e20, -0.0, QStringLiteral("abc"), QStringLiteral("2024-02-30 00:00:00"),
             QStringLiteral("\u212A \u00DF abc"), QByteArray("\xE7\xB2\xA4")},
            {120, std::numeric_limits<double>::infinity(), 1234567.891, QStringLiteral("inf"),
             QStringLiteral("2024-03-05 18:05:09"), QStringLiteral("驾驶员 a,b"), QVariant()},
            {12, 123456789012345.6, 2.0, QString(), QStringLiteral("2024-13-05 08:05:09"),
             QStringLiteral("2024-03-05 8:05:0X"), QVariant()},
        };
        Fixture::exec(QStringLiteral("begin"));
        // 5 rows × 60 copies = 300 rows.
        for (int copy = 0; copy < 60; ++copy)  // more rows than one page
            for (const QVariantList& v : values)
                Fixture::exec(QStringLiteral("insert into tf (n, r, money, moneytext, d, t, b) "
                                             "values (?, ?, ?, ?, ?, ?, ?)"),
                              v);
        Fixture::exec(QStringLiteral("commit"));
        DataSet q(QStringLiteral("probe"));
        q.setSql(QStringLiteral("select * from tf order by iid"));
        q.open();
        DBGridEh grid;
        grid.setDataSet(&q);
        // money and moneytext share the "0.00" display format, one stored as real and one as text.
        // t is hidden, and the last column names a field the table does not have.
        grid.setColumns({{QStringLiteral("n"), QStringLiteral("n")},
                         {QStringLiteral("r"), QStringLiteral("r")},
                         GridColumn(QStringLiteral("money"), QStringLiteral("money"))
                             .shownAs(QStringLiteral("0.00")),
                         GridColumn(QStringLiteral("moneytext"), QStringLiteral("moneytext"))
                             .shownAs(QStringLiteral("0.00")),
                         {QStringLiteral("d"), QStringLiteral("d")},
                         GridColumn(QStringLiteral("t"), QStringLiteral("t")).hidden(),
                         {QStringLiteral("b"), QStringLiteral("b")},
                         {QStringLiteral("none"), QStringLiteral("no_such_field")}});
        grid.show();
        // Where each cell's own shown text says the search stops.
        const int rows = static_cast<int>(std::size(values)) * 60;
        // Scans rows after the given one, each row left to right, and returns the first cell whose
        // shown text contains the searched text, letter case aside, as column and row; (-1, -1) if
        // none.
        auto expected = [&](int after) {
            for (int r = after + 1; r < rows; ++r)
                for (int c = 0; c < grid.dataModel()->columnCount(); ++c)
                    if (grid.dataModel()->cellText(r, c).contains(text, Qt::CaseInsensitive))
                        return QPoint(c, r);
            return QPoint(-1, -1);
        };
        grid.setCurrentRow(0);
        // Up to four finds in a row, each starting after the row the last one stopped on. A text
        // found nowhere, such as "zz", ends the loop at once after find has returned false.
        for (int step = 0; step < 4; ++step) {
            const QPoint want = expected(grid.currentRow());
            QCOMPARE(grid.find(text), want.y() >= 0);
            if (want.y() < 0) break;
            QCOMPARE(QPoint(grid.currentIndex().column(), grid.currentRow()), want);
        }
    }

    // An open list longer than a page holds no read on the database, so another copy of the
    // program can write meanwhile, also after scrolling on; Ctrl+End reaches the last row in
    // one press.
    void openListDoesNotBlockAnotherCopy() {
        // Three pages of rows, all in the default window, so the list opens over more than one
        // page.
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspections(DataSet::kPageRows * 3, QDate(2024, 3, 1));
        ListScreen s(nullptr, inspections());
        s.show();
        SecondConnection other(f.dbPath());
        // The first write runs while only the first page has been read; the second after moving
        // into the second page.
        QCOMPARE(other.write(), QString());
        s.grid()->setCurrentRow(DataSet::kPageRows + 10);
        QCOMPARE(other.write(), QString());
        s.grid()->setFocus();
        // Ctrl+End jumps to the last of the three pages; the count shows the total, not the rows
        // fetched.
        QTest::keyClick(s.grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(s.grid()->currentRow(), DataSet::kPageRows * 3 - 1);
        QCOMPARE(s.query()->current(), DataSet::kPageRows * 3 - 1);
        QCOMPARE(s.countText(), QString::number(DataSet::kPageRows * 3));
    }

    // A click on a title orders the whole list in the database, exactly as its order by would,
    // and holds the values of no more than the first page; Ctrl adds a column.
    void titleSortRunsInTheDatabase() {
        // n = three pages; fees are distinct since n is not a multiple of 37, so fee alone fixes
        // an order.
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        const int n = DataSet::kPageRows * 3;
        addInspections(n, QDate(2024, 3, 1));
        ListScreen s(nullptr, inspections());
        s.show();
        // The click lands 5 pixels into the section, clear of its left border.
        auto clickTitle = [&](int column, Qt::KeyboardModifiers mods = {}) {
            QHeaderView* h = s.grid()->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                              QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
        };
        // Compares the list's iid order row by row with the database's own order by, and also
        // checks that the reference returns all n rows.
        auto expect = [&](const QString& order) {
            QSqlQuery ref(QStringLiteral("select iid from cl_yjjlb order by ") + order);
            QStringList want, got;
            for (int r = 0; ref.next(); ++r) {
                want << ref.value(0).toString();
                got << s.query()->valueAt(r, QStringLiteral("iid")).toString();
            }
            QCOMPARE(got.size(), n);
            QCOMPARE(got, want);
        };
        clickTitle(2);  // fee, ascending
        QCOMPARE(s.query()->recordCount(), n);
        // After the sort the data set still holds one page, while the grid's model reports all n
        // rows.
        QCOMPARE(s.query()->heldRows(), int(DataSet::kPageRows));
        QCOMPARE(s.grid()->dataModel()->rowCount(), n);
        // A decoration on the title marks the sort column.
        QVERIFY(!s.grid()->dataModel()->headerData(2, Qt::Horizontal, Qt::DecorationRole).isNull());
        expect(QStringLiteral("njfy"));
        clickTitle(2);  // again: descending
        expect(QStringLiteral("njfy desc"));
        clickTitle(0);                       // plate alone
        // Plates repeat every 97 rows, so the fee, added with Ctrl, orders the rows within each
        // plate.
        clickTitle(2, Qt::ControlModifier);  // then fee
        expect(QStringLiteral("cphm, njfy"));
        QVERIFY(!s.grid()->dataModel()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        QVERIFY(!s.grid()->dataModel()->headerData(2, Qt::Horizontal, Qt::DecorationRole).isNull());
    }

    // Scrolled up from the last row row by row, with the list sorted by a title, while another
    // copy of the program adds and deletes inspections: the grid's current row goes through
    // every row the other copy did not touch exactly once, and stays the list's current row.
    void scrollUpWhileAnotherCopyWrites() {
        // Four pages plus 13 rows, so the bottom row lies on a partly filled page.
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspections(DataSet::kPageRows * 4 + 13, QDate(2024, 3, 1));
        // The iids present before the screen opens; each must show up once unless the other
        // connection touched it.
        QVector<qint64> before;
        for (QSqlQuery q(QStringLiteral("select iid from cl_yjjlb")); q.next();)
            before << q.value(0).toLongLong();
        ListScreen s(nullptr, inspections());
        s.show();
        DBGridEh* g = s.grid();
        QHeaderView* h = g->horizontalHeader();
        // A click on the plate title sorts the list before scrolling starts.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
        g->setFocus();
        g->setCurrentRow(s.query()->recordCount() - 1);

        // A second connection with the default busy timeout, writing to the same file from the
        // same thread.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        other.setDatabaseName(f.dbPath());
        QVERIFY(other.open());
        QSet<qint64> touched;
        QHash<qint64, int> times;
        qint64 last = 0;
        quint32 seed = 5;
        // A fixed-seed linear congruential generator, so every run inserts and deletes the same
        // rows; the shift drops the low bits.
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
        for (int step = 0;; ++step) {
            // The event loop turns between two keys, as it does for the operator: rows found
            // gone leave the list.
            // A current row that went leaves the cursor on the row after it, already counted.
            QCoreApplication::processEvents();
            QCOMPARE(s.query()->current(), g->currentRow());
            const qint64 iid = s.query()->asInteger(QStringLiteral("iid"));
            // A row counts only when the current record changes to it, and iid 0, read as no row,
            // never counts.
            if (iid != 0 && iid != last) ++times[iid];
            last = iid;
            if (g->currentRow() == 0) break;
            // Every 50th step the other connection commits five inserts and five deletes of
            // original rows; a delete may pick an iid already gone, and the statement still
            // succeeds.
            if (step % 50 == 0) {
                QSqlQuery w(other);
                QVERIFY(w.exec(QStringLiteral("begin")));
                for (int k = 0; k < 5; ++k) {
                    QVERIFY(w.exec(QStringLiteral("insert into cl_yjjlb(cphm, njrq, njfy) "
                                                  "values('P%1', '2024-03-01 00:00:00', 1)")
                                       .arg(next() % 97, 4, 10, QLatin1Char('0'))));
                    // New rows go into touched, so they may appear in the list or not.
                    touched << w.lastInsertId().toLongLong();
                    const qint64 gone = before[int(next() % before.size())];
                    QVERIFY(w.exec(QStringLiteral("delete from cl_yjjlb where iid=%1").arg(gone)));
                    touched << gone;
                }
                QVERIFY(w.exec(QStringLiteral("commit")));
            }
            QTest::keyClick(g, Qt::Key_Up);
            // Painting right away makes the grid read the rows in view between keys, as on screen.
            g->viewport()->repaint();
        }
        other.close();
        // Releasing the last handle before removeDatabase, so the connection is no longer in use
        // when it is removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        // No row may be passed twice on the way up, and every original row the writer left alone
        // must be passed.
        for (auto it = times.cbegin(); it != times.cend(); ++it)
            if (it.value() > 1) QFAIL(qPrintable(QStringLiteral("row %1 twice").arg(it.key())));
        for (qint64 iid : before)
            if (!touched.contains(iid) && !times.contains(iid))
                QFAIL(qPrintable(QStringLiteral("row %1 never shown").arg(iid)));
    }

    // After an edit the list finds the edited row again, also far below the first page.
    void editRelocatesBeyondTheFirstPage() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspections(DataSet::kPageRows * 3, QDate(2024, 3, 1));
        ListScreen s(nullptr, inspections());
        s.show();
        // Seven rows into the third page.
        const int row = DataSet::kPageRows * 2 + 7;
        // clickRow sets SelectedRecordId to the clicked record, as a click does in
        // editReturnsToClickedRow.
        clickRow(s.grid(), row);
        const qint64 clicked = SelectedRecordId;
        QCOMPARE(clicked, s.query()->valueAt(row, QStringLiteral("iid")).toLongLong());
        // done(1) closes the probe with QDialog::Accepted's value.
        onModal<EditProbe>([](EditProbe* d) { d->done(1); });
        s.spSkinButton4->click();
        QCOMPARE(s.grid()->currentRow(), row);
        QCOMPARE(s.query()->asInteger(QStringLiteral("iid")), clicked);
        // Finding the row again keeps no more than two pages in memory.
        QVERIFY(s.query()->heldRows() <= DataSet::kPageRows * 2);
    }

    // Footer sums read as money, from memory or from the database alike.
    void footerSums_data() {
        QTest::addColumn<QVariantList>("fees");
        QTest::addColumn<QString>("sum");
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must show as 0.30.
        QTest::newRow("tenths") << QVariantList{0.1, 0.2} << "0.30";
        QTest::newRow("long sum") << QVariantList{844648.15, 0.01} << "844648.16";
        QTest::newRow("nothing") << QVariantList{} << "0.00";
        // A sum that rounds to zero shows without a minus sign.
        QTest::newRow("rounds to zero") << QVariantList{-0.001} << "0.00";
        // 1e308 + 1e308 overflows to infinity, which shows as an empty footer.
        QTest::newRow("beyond a double") << QVariantList{1e308, 1e308} << "";
        QVariantList many;
        // 3.00 is reached only with kPageRows + 44 = 300 rows of 0.01, so rows past the first page
        // must be in the sum.
        for (int i = 0; i < DataSet::kPageRows + 44; ++i) many << 0.01;
        QTest::newRow("more than a page") << many << "3.00";
    }
    void footerSums() {
        QFETCH(QVariantList, fees);
        QFETCH(QString, sum);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // Each fee becomes one row dated inside the default window, so every row is listed and
        // summed.
        for (const QVariant& fee : fees)
            addInspection(QStringLiteral("M"), QDate(2024, 3, 1), fee.toDouble());
        ListScreen s(nullptr, inspections());
        s.show();
        QCOMPARE(s.grid()->footerText(2), sum);
    }

    // A status bar the screen keeps hidden is counted only once it shows.
    void hiddenStatusBarIsNotCounted() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspections(3, QDate(2024, 3, 1));
        ListScreen s(nullptr, inspections());
        // The status bar is found by its object name, and it is hidden before the first show.
        QWidget* bar = child<QWidget>(&s, QStringLiteral("sb1"));
        bar->setVisible(false);
        s.show();
        QCOMPARE(s.countText(), QString());
        bar->setVisible(true);
        QCOMPARE(s.countText(), QStringLiteral("3"));
    }

    // The record numbers keep their column after a search that found nothing.
    void rowNumbersSurviveAnEmptySearch() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // 120 rows give the vertical header row numbers, so its width is greater than zero.
        addInspections(120, QDate(2024, 3, 1));
        ListScreen s(nullptr, inspections());
        s.resize(800, 600);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        const int before = s.grid()->verticalHeader()->width();
        QVERIFY(before > 0);
        // "none" matches no plate, so this search lists nothing; the cleared search then lists all
        // rows again.
        s.edit(1)->setText(QStringLiteral("none"));
        s.spSkinButton1->click();
        QVERIFY(s.query()->isEmpty());
        s.edit(1)->clear();
        s.spSkinButton1->click();
        QCoreApplication::processEvents();
        // After the full list returns, the header has its old width and the data area starts right
        // next to it.
        QCOMPARE(s.grid()->verticalHeader()->width(), before);
        QCOMPARE(s.grid()->viewport()->geometry().left(),
                 s.grid()->verticalHeader()->geometry().right() + 1);
    }

    // Names list in pinyin order, in the screen's own statement and after a title click;
    // the order of code points would put 保养 before 安装.
    void chineseNamesInPinyinOrder() {
        Fixture f;
        // Inserted out of order, so the listed order must come from the screen's own order.
        for (const char* item : {"保养", "安装", "换机油", "补胎", "轮胎", "把手维修", "避震器"})
            Fixture::exec(QStringLiteral("insert into w_wxxmb(wxxm, gsje) values(?, 1)"),
                          {QString::fromUtf8(item)});
        const QStringList pinyin{"安装", "把手维修", "保养", "避震器", "补胎", "换机油", "轮胎"};
        TFormwxxmgl s;
        s.show();
        auto listed = [&] {
            QStringList out;
            // Walks rows until hasRow fails, so it reads every row without relying on recordCount.
            for (int r = 0; s.query()->hasRow(r); ++r)
                out << s.query()->valueAt(r, QStringLiteral("wxxm")).toString();
            return out;
        };
        QCOMPARE(listed(), pinyin);
        QHeaderView* h = s.grid()->horizontalHeader();
        const QPoint title(h->sectionViewportPosition(0) + 5, h->height() / 2);
        // The first click sorts ascending and keeps the pinyin order; the second reverses it.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QCOMPARE(listed(), pinyin);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
        QStringList reversed(pinyin.crbegin(), pinyin.crend());
        QCOMPARE(listed(), reversed);
    }

    // The dispatch, return and repair-order lists frame their filters and buttons as "查询条件";
    // other lists have no such frame.
    void searchPanelFrame_data() {
        // Screens are created by class name, so each row checks the layout the application itself
        // builds.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("title");
        QTest::newRow("dispatch") << "TFormpcgl"
                                  << "查询条件";
        QTest::newRow("return") << "TFormjcgl"
                                << "查询条件";
        QTest::newRow("repair orders") << "TFormrkgl"
                                       << "查询条件";
        QTest::newRow("inspections") << "TFormnjcx"
                                     << "";
    }
    void searchPanelFrame() {
        QFETCH(QString, screen);
        QFETCH(QString, title);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        // Created with no parent, so the unique_ptr owns the screen and deletes it.
        std::unique_ptr<QWidget> w(Screens::create(screen, nullptr));
        auto* s = qobject_cast<ListScreen*>(w.get());
        QVERIFY(s);
        s->show();
        auto* box = s->findChild<QGroupBox*>(QStringLiteral("GroupBox1"));
        if (title.isEmpty()) {
            QVERIFY(!box);
            return;
        }
        QVERIFY(box);
        QCOMPARE(box->title(), title);
        // The from-edit and the first two buttons must sit inside the frame, and the grid outside
        // it.
        const QList<QWidget*> framed = {s->edit(1), s->edit(2), s->spSkinButton1, s->spSkinButton2};
        for (QWidget* inside : framed)
            QVERIFY2(box->isAncestorOf(inside), qPrintable(inside->objectName()));
        QVERIFY(!box->isAncestorOf(s->grid()));
    }

    // Result 6 lets the callback read the chosen row, P2 on row 1; with 7 the callback does not
    // run and the target keeps "old".
    void pickProtocol_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("field");
        QTest::newRow("chosen") << 6 << "P2";
        QTest::newRow("returned") << 7 << "old";
    }
    void pickProtocol() {
        QFETCH(int, result);
        QFETCH(QString, field);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        addInspection(QStringLiteral("P1"), QDate(2024, 3, 1), 1);
        addInspection(QStringLiteral("P2"), QDate(2024, 3, 1), 1);
        PickSpec spec;
        spec.columns = {{QStringLiteral("车牌号"), QStringLiteral("cphm")}};
        QString target = QStringLiteral("old");
        PickDialog dlg(nullptr, spec);
        // The handler moves to the second row before closing, so a chosen row differs from the
        // first one.
        Modal::push([result](QDialog* d) {
            auto* p = static_cast<PickDialog*>(d);
            p->grid()->setCurrentRow(1);
            d->done(result);
        });
        // Runs the pick over the query named "qty"; the check after it finds dbhouse->qty closed
        // whatever the result was.
        runPick(&dlg, QStringLiteral("qty"), QStringLiteral("select * from cl_yjjlb order by iid"),
                [&](DataSet& q) { target = q.asString(QStringLiteral("cphm")); });
        QCOMPARE(target, field);
        QVERIFY(!dbhouse->qty->isOpen());
    }

    // Over an empty table neither a double-click nor Return may close the dialog with result 6.
    void emptyPickGridDoubleClickDoesNothing() {
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        PickSpec spec;
        spec.columns = {{QStringLiteral("车牌号"), QStringLiteral("cphm")}};
        PickDialog dlg(nullptr, spec);
        bool chosen = false;
        Modal::push([&](QDialog* d) {
            auto* p = static_cast<PickDialog*>(d);
            QTest::mouseDClick(p->grid()->viewport(), Qt::LeftButton);
            QTest::keyClick(p->grid(), Qt::Key_Return);
            chosen = d->result() == 6;
        });
        // The callback does nothing, so only the dialog's result shows whether a row was chosen.
        runPick(&dlg, QStringLiteral("qty"), QStringLiteral("select * from cl_yjjlb"),
                [](DataSet&) {});
        QVERIFY(!chosen);
    }
};

// Builds the application object and runs every private slot, with each _data function feeding the
// test of the same name.
QTEST_MAIN(ListScreenTest)
#include "tst_listscreen.moc"
