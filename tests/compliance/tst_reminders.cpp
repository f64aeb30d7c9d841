#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "compliance/dqts.h"
#include "core/env.h"
#include "core/global.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Today is 2024-05-10 in every case.
const QDate kToday(2024, 5, 10);

struct Table {
    const char* name;
    const char* due;
    const char* remind;
    const char* who;  // the column the questions of the fee, licence and inspection pages name
};
const Table kTables[] = {
    {"cl_bxdqb", "Dqrq", "cxdqrq", "cphm"},     {"cl_bydqb", "xcbyrq", "cxxcbyrq", "cphm"},
    {"cl_gfdqb", "Xcjfrq", "cxXcjfrq", "cphm"}, {"cl_jzdqb", "Nsrq", "cxNsrq", "Jsyxm"},
    {"cl_njdqb", "Xcnjrq", "cxXcnjrq", "cphm"},
};

QString day(int offset) {
    return kToday.addDays(offset).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// A due row as the record screens write it: the reminder date equal to the due date unless
// given.
qint64 addDue(int page, const QString& due, const QString& sfcl = QStringLiteral("否"),
              const QString& remind = {}, const QString& fleet = QStringLiteral("一队"),
              const QString& who = QStringLiteral("京A0001")) {
    const Table& t = kTables[page];
    Fixture::exec(QStringLiteral("insert into %1(%2, %3, sfcl, sscd, %4) values(?,?,?,?,?)")
                      .arg(QLatin1String(t.name), QLatin1String(t.due), QLatin1String(t.remind),
                           QLatin1String(t.who)),
                  {due, remind.isEmpty() ? due : remind, sfcl, fleet, who});
    return Fixture::scalar(QStringLiteral("select max(iid) from %1").arg(QLatin1String(t.name)))
        .toLongLong();
}

QString stored(int page, const char* column, qint64 iid) {
    return Fixture::scalar(QStringLiteral("select %1 from %2 where iid = ?")
                               .arg(QLatin1String(column), QLatin1String(kTables[page].name)),
                           {iid})
        .toString();
}

QList<qint64> listed(DataSet* q) {
    QList<qint64> out;
    if (!q->isOpen()) return out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("iid")).toLongLong();
    return out;
}

void setFleets(const QStringList& fleets) {
    Fixture::exec(QStringLiteral("delete from cl_sscdb"));
    for (const QString& f : fleets)
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values(?)"), {f});
}

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

}  // namespace

class RemindersTest : public QObject {
    Q_OBJECT
  private slots:

    // The menu item and the button open the window on the insurance page without a query; a
    // tab change by the operator lists that page, the fee page filling its fleets only then.
    void opening_data() {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("menu item") << false;
        QTest::newRow("button") << true;
    }
    void opening() {
        QFETCH(bool, byButton);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        setFleets({"一队", "二队"});
        addDue(TFormdqts::Fees, day(0));
        Global->ReminderDaysAhead = QStringLiteral("7");
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.menuItem(QStringLiteral("s_dqtx"))->setEnabled(true);
        if (byButton)
            child<QPushButton>(&m, QStringLiteral("spSkinSpeedButton7"))->click();
        else
            m.menuItem(QStringLiteral("s_dqtx"))->trigger();
        auto* w = Screens::instance<TFormdqts>(QStringLiteral("TFormdqts"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("到期提示信息"));
        QCOMPARE(w->pg1->currentWidget()->objectName(), QStringLiteral("TabSheet1"));
        QCOMPARE(w->pg1->isTabVisible(TFormdqts::Maintenance), false);
        QCOMPARE(w->pg1->isTabVisible(TFormdqts::Licences), false);
        for (int page = 0; page < 5; ++page) {
            QVERIFY(!w->query(page)->isOpen());
            QCOMPARE(w->tab(page).days->text(), QStringLiteral("7"));
            QCOMPARE(w->tab(page).handled->currentText(), QStringLiteral("否"));
            QCOMPARE(w->tab(page).fleet->currentText(), QString());
            const QStringList expected =
                page == TFormdqts::Fees ? QStringList() : QStringList{"一队", "二队"};
            QCOMPARE(items(w->tab(page).fleet), expected);
        }
        w->pg1->setCurrentIndex(TFormdqts::Fees);
        QCOMPARE(items(w->tab(TFormdqts::Fees).fleet), (QStringList{"一队", "二队"}));
        QCOMPARE(listed(w->query(TFormdqts::Fees)).size(), 1);
        QCOMPARE(f.msgs.texts(), QStringList());
        w->tab(TFormdqts::Fees).back->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormdqts")));
        QVERIFY(!dbhouse->query(QStringLiteral("qgfdq"))->isOpen());
    }

    // Which rows the insurance page lists today, from one row and the query fields.
    void listing_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("sfcl");
        QTest::addColumn<QString>("remind");  // stored before the query; empty: the due date
        QTest::addColumn<QString>("handledList");
        QTest::addColumn<QString>("fleet");
        QTest::addColumn<bool>("isListed");
        const QString no = QStringLiteral("否"), yes = QStringLiteral("是");
        QTest::newRow("due in N days") << "5" << day(5) << no << "" << no << "" << true;
        QTest::newRow("due a day later") << "5" << day(6) << no << "" << no << "" << false;
        QTest::newRow("time of day on the last day")
            << "5" << kToday.addDays(5).toString("yyyy-MM-dd 08:00:00") << no << "" << no << ""
            << false;
        QTest::newRow("N 0, due today") << "0" << day(0) << no << "" << no << "" << true;
        QTest::newRow("N 0, overdue") << "0" << day(-40) << no << "" << no << "" << true;
        QTest::newRow("N 0, due tomorrow") << "0" << day(1) << no << "" << no << "" << false;
        QTest::newRow("empty days read 0") << "" << day(0) << no << "" << no << "" << true;
        QTest::newRow("empty days, tomorrow") << "" << day(1) << no << "" << no << "" << false;
        QTest::newRow("negative N, fallen due") << "-3" << day(-3) << no << "" << no << "" << true;
        QTest::newRow("negative N, not yet") << "-3" << day(-2) << no << "" << no << "" << false;
        QTest::newRow("handled, default list")
            << "5" << day(1) << yes << day(-1) << no << "" << false;
        QTest::newRow("handled list 是, reminder come")
            << "0" << day(20) << yes << day(-1) << yes << "" << true;
        // A handled row keeps its reminder date: N does not bring it forward.
        QTest::newRow("handled list 是, reminder to come")
            << "30" << day(2) << yes << day(2) << yes << "" << false;
        QTest::newRow("handled list emptied, unhandled row") << "0" << day(0) << no << ""
                                                             << ""
                                                             << "" << true;
        QTest::newRow("handled list emptied, handled row") << "0" << day(5) << yes << day(0) << ""
                                                           << "" << true;
        QTest::newRow("fleet typed, same fleet")
            << "5" << day(0) << no << "" << no << "一队" << true;
        QTest::newRow("fleet typed, other fleet")
            << "5" << day(0) << no << "" << no << "二队" << false;
    }
    void listing() {
        QFETCH(QString, days);
        QFETCH(QString, due);
        QFETCH(QString, sfcl);
        QFETCH(QString, remind);
        QFETCH(QString, handledList);
        QFETCH(QString, fleet);
        QFETCH(bool, isListed);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const qint64 iid = addDue(TFormdqts::Insurance, due, sfcl, remind);
        TFormdqts w;
        w.show();
        const TFormdqts::Tab& t = w.tab(TFormdqts::Insurance);
        t.days->setText(days);
        t.handled->setEditText(handledList);
        t.fleet->setEditText(fleet);
        t.query->click();
        QCOMPARE(listed(w.query(TFormdqts::Insurance)),
                 isListed ? QList<qint64>{iid} : QList<qint64>{});
        if (days.isEmpty()) QCOMPARE(t.days->text(), QStringLiteral("0"));
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // Every page reads its own table: it writes the reminder dates there and lists by them;
    // every column of its grid is a field of its query.
    void eachPageItsTable_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("insurance") << int(TFormdqts::Insurance);
        QTest::newRow("maintenance") << int(TFormdqts::Maintenance);
        QTest::newRow("fees") << int(TFormdqts::Fees);
        QTest::newRow("licences") << int(TFormdqts::Licences);
        QTest::newRow("inspections") << int(TFormdqts::Inspections);
    }
    void eachPageItsTable() {
        QFETCH(int, page);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const qint64 soon = addDue(page, day(3));
        const qint64 later = addDue(page, day(4));
        TFormdqts w;
        w.show();
        w.tab(page).days->setText(QStringLiteral("3"));
        w.tab(page).query->click();
        QCOMPARE(listed(w.query(page)), QList<qint64>{soon});
        QCOMPARE(stored(page, kTables[page].remind, soon), day(0));
        QCOMPARE(stored(page, kTables[page].remind, later), day(1));
        const DataSetModel* model = w.tab(page).grid->dataModel();
        for (const GridColumn& c : model->columns())
            QVERIFY2(w.query(page)->hasField(c.field), qPrintable(c.field));
        // The maintenance page reads Xlc without showing it.
        QCOMPARE(w.tab(page).grid->isColumnHidden(5), page == TFormdqts::Maintenance);
        QCOMPARE(f.msgs.texts(), QStringList());
    }

    // The query rewrites the reminder date of every unhandled row of the kind, whatever fleet it
    // lists, keeping the time of day; handled rows keep theirs.
    void rewriteCoversEveryFleet() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        setFleets({"一队", "二队"});
        const int fees = TFormdqts::Fees;
        const qint64 first = addDue(fees, QStringLiteral("2024-05-20 08:15:00"), "否", {}, "一队");
        const qint64 second = addDue(fees, day(2), "否", {}, "二队");
        const qint64 handled = addDue(fees, day(1), "是", day(1), "二队");
        TFormdqts w;
        w.show();
        w.pg1->setCurrentIndex(fees);
        w.tab(fees).fleet->setEditText(QStringLiteral("二队"));
        w.tab(fees).days->setText(QStringLiteral("3"));
        w.tab(fees).query->click();
        QCOMPARE(listed(w.query(fees)), QList<qint64>{second});
        QCOMPARE(stored(fees, "cxXcjfrq", first), QStringLiteral("2024-05-17 08:15:00"));
        QCOMPARE(stored(fees, "cxXcjfrq", second), day(-1));
        QCOMPARE(stored(fees, "cxXcjfrq", handled), day(1));
    }

    // Every unhandled row gets its reminder date once, however many pages of rows there are and
    // however its due date is written; a row without a readable due date gets none.
    void rewriteEveryRow() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const int page = TFormdqts::Insurance;
        constexpr int kRows = DataSet::kPageRows * 2 + 37;
        Fixture::exec(QStringLiteral("begin"));
        for (int i = 0; i < kRows; ++i)
            addDue(page,
                   kToday.addDays(i % 40).toString(QStringLiteral("yyyy-MM-dd ")) +
                       (i % 3 ? QStringLiteral("00:00:00") : QStringLiteral("08:15:00")),
                   i % 7 ? QStringLiteral("否") : QStringLiteral("是"), day(90));
        Fixture::exec(QStringLiteral("commit"));
        const qint64 typed = addDue(page, QStringLiteral("2024-5-20"), "否", day(90));
        const qint64 dateOnly = addDue(page, QStringLiteral("2024-03-01"), "否", day(90));
        const qint64 badDay = addDue(page, QStringLiteral("2023-02-29"), "否", day(90));
        const qint64 noDate = addDue(page, QString(), "否", day(90));
        const qint64 badDate = addDue(page, QStringLiteral("2024-02-30 00:00:00"), "否", day(90));
        TFormdqts w;
        w.show();
        w.tab(page).days->setText(QStringLiteral("3"));
        w.tab(page).query->click();
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(Fixture::count("cl_bxdqb",
                                "sfcl = '否' and iid <= ? and "
                                "cxdqrq is not datetime(Dqrq, '-3 days')",
                                {kRows}),
                 0);
        QCOMPARE(Fixture::count("cl_bxdqb", "sfcl = '是' and cxdqrq <> ?", {day(90)}), 0);
        QCOMPARE(stored(page, "cxdqrq", typed), QStringLiteral("2024-05-17 00:00:00"));
        QCOMPARE(stored(page, "cxdqrq", dateOnly), QStringLiteral("2024-02-27 00:00:00"));
        QVERIFY(
            Fixture::scalar(QStringLiteral("select cxdqrq from cl_bxdqb where iid = ?"), {badDay})
                .isNull());
        QVERIFY(
            Fixture::scalar(QStringLiteral("select cxdqrq from cl_bxdqb where iid = ?"), {noDate})
                .isNull());
        QVERIFY(
            Fixture::scalar(QStringLiteral("select cxdqrq from cl_bxdqb where iid = ?"), {badDate})
                .isNull());
    }

    // A days field that is no whole number, or that carries a reminder date out of the years 1
    // to 9999, stops the query before any reminder date is written, but only when there is an
    // unhandled row to write.
    void daysNotAWholeNumber_data() {
        QTest::addColumn<QString>("days");
        QTest::addColumn<bool>("unhandledRow");
        QTest::addColumn<QString>("message");
        QTest::newRow("decimal point") << "1.5" << true << "'1.5' is not a valid integer value";
        QTest::newRow("lone minus") << "-" << true << "'-' is not a valid integer value";
        QTest::newRow("only handled rows") << "1.5" << false << "";
        QTest::newRow("reminder past the year 9999")
            << "-3000000" << true << "'10238-02-07' is not a valid date and time";
        QTest::newRow("reminder before the year 1")
            << "1000000" << true << "'-715-06-22' is not a valid date and time";
    }
    void daysNotAWholeNumber() {
        QFETCH(QString, days);
        QFETCH(bool, unhandledRow);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const int page = TFormdqts::Inspections;
        const QString sfcl = unhandledRow ? QStringLiteral("否") : QStringLiteral("是");
        // Both rows due the same day, so that the refusal names one date whatever order the
        // query reads them in.
        addDue(page, day(9), sfcl, day(30));
        addDue(page, day(9), sfcl, day(30));
        TFormdqts w;
        w.show();
        w.tab(page).days->setText(days);
        w.tab(page).query->click();
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(Fixture::count("cl_njdqb", "cxXcnjrq <> ?", {day(30)}), 0);
        QCOMPARE(w.query(page)->isOpen(), message.isEmpty());
    }

    // "处理" and "取消处理" ask about the current row, set its flag by its key and list again.
    void handleAndUnhandle_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("handle");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("question");
        QTest::newRow("insurance, handle") << int(TFormdqts::Insurance) << true << true
                                           << "您确定要处理到期日期为：2024-05-12记录吗？";
        QTest::newRow("insurance, answer no") << int(TFormdqts::Insurance) << true << false
                                              << "您确定要处理到期日期为：2024-05-12记录吗？";
        QTest::newRow("insurance, unhandle") << int(TFormdqts::Insurance) << false << true
                                             << "您确定要取消到期日期为：2024-05-12记录吗？";
        QTest::newRow("maintenance, handle") << int(TFormdqts::Maintenance) << true << true
                                             << "您确定要处理下次保养日期为：2024-05-12记录吗？";
        QTest::newRow("fees, unhandle")
            << int(TFormdqts::Fees) << false << true << "您确定要取消车牌号为：京B0002记录吗？";
        QTest::newRow("licences, handle")
            << int(TFormdqts::Licences) << true << true << "您确定要处理驾驶员姓名为：李四记录吗？";
        QTest::newRow("inspections, handle") << int(TFormdqts::Inspections) << true << true
                                             << "您确定要处理车牌号为：京B0002记录吗？";
    }
    void handleAndUnhandle() {
        QFETCH(int, page);
        QFETCH(bool, handle);
        QFETCH(bool, answer);
        QFETCH(QString, question);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const bool licence = page == TFormdqts::Licences;
        // Unhandling works on the handled rows, listed with "是".
        const QString from = handle ? QStringLiteral("否") : QStringLiteral("是");
        const qint64 a = addDue(page, day(1), from, day(-5), "一队",
                                licence ? QStringLiteral("张三") : QStringLiteral("京A0001"));
        const qint64 b = addDue(page, day(2), from, day(-4), "一队",
                                licence ? QStringLiteral("李四") : QStringLiteral("京B0002"));
        TFormdqts w;
        w.show();
        const TFormdqts::Tab& t = w.tab(page);
        t.days->setText(QStringLiteral("5"));
        t.handled->setEditText(from);
        t.query->click();
        QCOMPARE(listed(w.query(page)), (QList<qint64>{a, b}));
        t.grid->setCurrentRow(1);
        f.msgs.answers = {answer};
        (handle ? t.handle : t.unhandle)->click();
        QCOMPARE(f.msgs.events.size(), 1);
        QCOMPARE(f.msgs.events[0].kind, MsgEvent::Question);
        QCOMPARE(f.msgs.events[0].text, question);
        QCOMPARE(f.msgs.events[0].caption, QStringLiteral("询问"));
        const QString to = handle ? QStringLiteral("是") : QStringLiteral("否");
        QCOMPARE(stored(page, "sfcl", a), from);
        QCOMPARE(stored(page, "sfcl", b), answer ? to : from);
        QCOMPARE(listed(w.query(page)), answer ? QList<qint64>{a} : (QList<qint64>{a, b}));
    }

    // A row that another copy deleted with its record while it was listed: "处理" marks
    // nothing, says so, and the list no longer shows it.
    void handleARowThatIsGone() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const int page = TFormdqts::Insurance;
        const qint64 a = addDue(page, day(1), QStringLiteral("否"), day(-5));
        const qint64 b = addDue(page, day(2), QStringLiteral("否"), day(-4));
        TFormdqts w;
        w.show();
        const TFormdqts::Tab& t = w.tab(page);
        t.days->setText(QStringLiteral("5"));
        t.query->click();
        t.grid->setCurrentRow(1);
        OtherCopy(f.dbPath()).exec(QStringLiteral("delete from cl_bxdqb where iid=?"), {b});
        t.handle->click();
        QCOMPARE(f.msgs.texts(), (QStringList{"您确定要处理到期日期为：2024-05-12记录吗？",
                                              "该记录已被其他用户删除，保存失败！"}));
        QCOMPARE(Fixture::count(QStringLiteral("cl_bxdqb")), 1);
        QCOMPARE(stored(page, "sfcl", a), QStringLiteral("否"));
        QCOMPARE(listed(w.query(page)), QList<qint64>{a});
    }

    // The buttons that work on rows do nothing before a query has run or when it found none.
    void buttonsWithoutRows() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        addDue(TFormdqts::Insurance, day(20));
        TFormdqts w;
        w.show();
        const TFormdqts::Tab& t = w.tab(TFormdqts::Insurance);
        for (int round = 0; round < 2; ++round) {
            t.handle->click();
            t.unhandle->click();
            t.exportButton->click();
            t.query->click();
        }
        QVERIFY(w.query(TFormdqts::Insurance)->isOpen());
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(Fixture::count("cl_bxdqb", "sfcl = '否'"), 1);
    }

    // With the handled list emptied both kinds of rows show, the handled ones in red.
    void handledRowsInRed() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        const int page = TFormdqts::Fees;
        addDue(page, day(-1), "是", day(-2));
        addDue(page, day(0));
        TFormdqts w;
        w.show();
        w.tab(page).handled->setEditText(QString());
        w.tab(page).query->click();
        DBGridEh* g = w.tab(page).grid;
        QCOMPARE(g->model()->rowCount(), 2);
        QCOMPARE(HandledRowDelegate::textColor(g->model()->index(0, 3)), QColor(Qt::red));
        QCOMPARE(HandledRowDelegate::textColor(g->model()->index(1, 3)), QColor(Qt::black));
    }
};

QTEST_MAIN(RemindersTest)
#include "tst_reminders.moc"
