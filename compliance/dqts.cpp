#include "compliance/dqts.h"

#include <sqlite3.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/gridexport.h"
#include "export/myclass.h"
#include "widgets/desk.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/msnpopup.h"

namespace tarvo {

TARVO_SCREEN(TFormdqts, List);

namespace {

const QString kHandled = QStringLiteral("是");
const QString kUnhandled = QStringLiteral("否");

// One page of the window: its table and columns, and the names of its controls.
struct Kind {
    Kind(const char* caption_, const char* table_, const char* due_, const char* remind_,
         const char* query_, int edit_, int fleet_, int handled_, QVector<int> buttons_,
         const char* askColumn_, const char* handlePrefix_, const char* unhandlePrefix_,
         bool hidden_)
        : caption(QString::fromUtf8(caption_)),
          table(QLatin1String(table_)),
          due(QLatin1String(due_)),
          remind(QLatin1String(remind_)),
          query(QLatin1String(query_)),
          edit(edit_),
          fleet(fleet_),
          handled(handled_),
          buttons(std::move(buttons_)),
          askColumn(QLatin1String(askColumn_)),
          handlePrefix(QString::fromUtf8(handlePrefix_)),
          unhandlePrefix(QString::fromUtf8(unhandlePrefix_)),
          hidden(hidden_) {}
    QString caption, table, due, remind, query;
    int edit, fleet, handled;
    QVector<int> buttons;  // BitBtn numbers: 查询, 导出Excel, 处理, 取消处理, 返回
    QString askColumn, handlePrefix, unhandlePrefix;
    bool hidden;
};

const QVector<Kind>& kinds() {
    static const QVector<Kind> k = {
        Kind("保险到期", "cl_bxdqb", "Dqrq", "Cxdqrq", "qbxdq", 1, 1, 2, {1, 2, 4, 23, 3}, "dqrq",
             "您确定要处理到期日期为：", "您确定要取消到期日期为：", false),
        Kind("保养到期", "cl_bydqb", "xcbyrq", "cxxcbyrq", "qbydq", 2, 3, 4, {5, 6, 8, 24, 7},
             "xcbyrq", "您确定要处理下次保养日期为：", "您确定要取消下次保养日期为：", true),
        Kind("规费到期", "cl_gfdqb", "Xcjfrq", "cxXcjfrq", "qgfdq", 3, 5, 6, {9, 10, 12, 25, 11},
             "cphm", "您确定要处理车牌号为：", "您确定要取消车牌号为：", false),
        Kind("驾照到期", "cl_jzdqb", "Nsrq", "cxNsrq", "qjzdq", 4, 7, 8, {13, 14, 16, 26, 15},
             "jsyxm", "您确定要处理驾驶员姓名为：", "您确定要取消驾驶员姓名为：", true),
        Kind("年检到期", "cl_njdqb", "Xcnjrq", "cxXcnjrq", "qnjdq", 5, 9, 10, {17, 18, 20, 27, 19},
             "cphm", "您确定要处理车牌号为：", "您确定要取消车牌号为：", false),
    };
    return k;
}

GridColumn col(const char* field, const char* title) {
    return GridColumn(QString::fromUtf8(title), QLatin1String(field));
}

QVector<GridColumn> columnsOf(int page) {
    switch (page) {
        case TFormdqts::Insurance:
            return {col("sfcl", "处理否"),   col("Cphm", "车牌号"),   col("tbdh", "保单号"),
                    col("Tbrq", "投保日期"), col("bxzl", "保险种类"), col("bxgs", "保险公司名称"),
                    col("bxje", "投保金额"), col("Jsr", "经手人"),    col("Dqrq", "到期日期"),
                    col("sscd", "所属车队"), col("bz", "备注")};
        case TFormdqts::Maintenance:
            return {col("Sfcl", "处理否"),   col("cphm", "车牌号"),
                    col("byrq", "保养日期"), col("bylb", "保养名称"),
                    col("Wbje", "金额"),     col("Xlc", "Xlc").hidden(),
                    col("Bylc", "保养里程"), col("Xcbylc", "下次保养里程"),
                    col("Bz", "备注"),       col("xcbyrq", "下次保养日期"),
                    col("Jsr", "经手人"),    col("sscd", "所属车队")};
        case TFormdqts::Fees:
            return {col("sfcl", "处理否"),   col("Cphm", "车牌号码"),   col("Fymc", "费用名称"),
                    col("Jfrq", "交费日期"), col("xcjfrq", "到期日期"), col("fyje", "交费金额"),
                    col("Sfdw", "收费单位"), col("Jffs", "交费方式"),   col("jfzq", "交费周期"),
                    col("Jsr", "经手人"),    col("Bz", "备注"),         col("sscd", "所属车队")};
        case TFormdqts::Licences:
            return {col("Sfcl", "处理否"),      col("Jsybh", "驾驶证号"),
                    col("Jsyxm", "驾驶员姓名"), col("Nsrq", "年审到期日期"),
                    col("Sjhm", "手机号码"),    col("sscd", "所属车队")};
        default:
            return {col("sfcl", "处理否"),      col("cphm", "车牌号"),
                    col("Njrq", "年检日期"),    col("Njh", "年检号"),
                    col("njje", "年检金额"),    col("xcnjrq", "下次年检日期"),
                    col("Cgsmc", "车管所名称"), col("Jsr", "经手人"),
                    col("bz", "备注"),          col("sscd", "所属车队")};
    }
}

// Fills a fleet list with every fleet; what the operator typed stays.
void fillFleets(QComboBox* box) {
    const QString typed = box->currentText();
    box->clear();
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_sscdb order by iid "));
    q->open();
    for (int r = 0; r < q->recordCount(); ++r)
        box->addItem(q->valueAt(r, QStringLiteral("sscd")).toString());
    q->close();
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

// A stored due date read as the screens read it: the stored form by its digits, anything else
// through the lenient reader. An invalid date when it is none.
void readDue(QByteArrayView text, QDate& date, QTime& time) {
    auto digits = [&text](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' &&
        text[13] == ':' && text[16] == ':') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        const int h = digits(11, 2), mi = digits(14, 2), s = digits(17, 2);
        if (y > 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0) {
            date = QDate(y, mo, d);
            time = QTime(h, mi, s);
            if (date.isValid() && time.isValid()) return;
        }
    }
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {  // a date alone: midnight
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        if (y > 0 && mo >= 0 && d >= 0) {
            date = QDate(y, mo, d);
            time = QTime(0, 0);
            if (date.isValid()) return;
        }
    }
    const QDateTime t = Fmt::fromDb(QString::fromUtf8(text));
    date = t.date();
    time = t.time();
}

// Why the last call of reminder_date failed; empty when none did.
QString g_refusal;

// The database's function reminder_date(due, days): the due date less that many days, its time
// of day kept, as a stored date-time; NULL without a readable due date. A date out of the years
// 1 to 9999 fails the statement, its conversion message kept in g_refusal.
void reminderDate(sqlite3_context* ctx, int, sqlite3_value** args) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    QDate date;
    QTime time;
    if (text) readDue(QByteArrayView(text, sqlite3_value_bytes(args[0])), date, time);
    if (!date.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    date = date.addDays(-sqlite3_value_int64(args[1]));
    if (!Fmt::inRange(date)) {
        try {
            Fmt::checkRange(QDateTime(date, time));
        } catch (const ConvertError& e) {
            g_refusal = e.text();
        }
        const QByteArray message = g_refusal.toUtf8();
        sqlite3_result_error(ctx, message.constData(), static_cast<int>(message.size()));
        return;
    }
    // "yyyy-MM-dd HH:mm:ss", as Fmt::dbDateTime writes it.
    int y = 0, mo = 0, d = 0;
    date.getDate(&y, &mo, &d);
    char buf[19];
    auto put = [&buf](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10) buf[i] = char('0' + value % 10);
    };
    put(0, y, 4);
    buf[4] = '-';
    put(5, mo, 2);
    buf[7] = '-';
    put(8, d, 2);
    buf[10] = ' ';
    put(11, time.hour(), 2);
    buf[13] = ':';
    put(14, time.minute(), 2);
    buf[16] = ':';
    put(17, time.second(), 2);
    sqlite3_result_text(ctx, buf, 19, SQLITE_TRANSIENT);
}

// Makes reminder_date known to the program's connection, once.
void defineReminderDate() {
    const QVariant h = QSqlDatabase::database().driver()->handle();
    sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
    sqlite3_stmt* probe = nullptr;
    const bool known =
        sqlite3_prepare_v2(db, "select reminder_date(null, 0)", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!known)
        sqlite3_create_function_v2(db, "reminder_date", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, reminderDate, nullptr, nullptr, nullptr);
}

QComboBox* makeList(const QString& name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(120);
    return box;
}

}  // namespace

QColor HandledRowDelegate::textColor(const QModelIndex& index) {
    auto* model = qobject_cast<const DataSetModel*>(index.model());
    DataSet* ds = model ? model->dataSet() : nullptr;
    const bool handled =
        ds && ds->valueAt(index.row(), QStringLiteral("sfcl")).toString() == kHandled;
    return handled ? QColor(Qt::red) : QColor(Qt::black);
}

void HandledRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor c = textColor(index);
    option->palette.setColor(QPalette::Text, c);
    option->palette.setColor(QPalette::HighlightedText, c);
}

TFormdqts::TFormdqts(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("到期提示信息"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));

    pg1 = new QTabWidget(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pg1);

    for (int page = 0; page < kinds().size(); ++page) {
        const Kind& k = kinds()[page];
        Tab t;
        t.sheet = new QWidget;
        t.sheet->setObjectName(QStringLiteral("TabSheet%1").arg(page + 1));
        auto* group = new QGroupBox(QStringLiteral("查询条件"), t.sheet);
        auto* row1 = new QHBoxLayout;
        t.days = new QLineEdit(group);
        t.days->setObjectName(QStringLiteral("Edit%1").arg(k.edit));
        t.days->setMaximumWidth(60);
        installNumericFilter(t.days);
        t.fleet = makeList(QStringLiteral("ComboBox%1").arg(k.fleet), group);
        t.handled = makeList(QStringLiteral("ComboBox%1").arg(k.handled), group);
        t.handled->addItems({kHandled, kUnhandled});
        row1->addWidget(new QLabel(QStringLiteral("提前"), group));
        row1->addWidget(t.days);
        row1->addWidget(new QLabel(QStringLiteral("天到期提醒"), group));
        row1->addSpacing(12);
        row1->addWidget(new QLabel(QStringLiteral("所属车队"), group));
        row1->addWidget(t.fleet);
        row1->addSpacing(12);
        row1->addWidget(new QLabel(QStringLiteral("是否处理"), group));
        row1->addWidget(t.handled);
        row1->addStretch();

        auto* row2 = new QHBoxLayout;
        QPushButton** targets[] = {&t.query, &t.exportButton, &t.handle, &t.unhandle, &t.back};
        const QString captions[] = {QStringLiteral("查询"), QStringLiteral("导出Excel"),
                                    QStringLiteral("处理"), QStringLiteral("取消处理"),
                                    QStringLiteral("返回")};
        for (int b = 0; b < 5; ++b) {
            auto* btn = new QPushButton(captions[b], group);
            btn->setObjectName(QStringLiteral("BitBtn%1").arg(k.buttons[b]));
            btn->setAutoDefault(false);
            row2->addWidget(btn);
            *targets[b] = btn;
        }
        row2->addStretch();
        auto* groupBox = new QVBoxLayout(group);
        groupBox->addLayout(row1);
        groupBox->addLayout(row2);

        t.grid = new DBGridEh(t.sheet);
        t.grid->setObjectName(QStringLiteral("DBGrid%1").arg(page + 1));
        t.grid->setDataSet(query(page));
        t.grid->setColumns(columnsOf(page));
        t.grid->setItemDelegate(new HandledRowDelegate(t.grid));
        t.grid->setWheelMovesRow(page != Licences);
        if (page == Fees) t.grid->setRowSelect(true);

        auto* sheetBox = new QVBoxLayout(t.sheet);
        sheetBox->setContentsMargins(4, 4, 4, 4);
        sheetBox->addWidget(group);
        sheetBox->addWidget(t.grid, 1);
        pg1->addTab(t.sheet, k.caption);
        pg1->setTabVisible(page, !k.hidden);

        connect(t.query, &QPushButton::clicked, this, guard([this, page] { search(page); }));
        connect(t.exportButton, &QPushButton::clicked, this,
                guard([this, page] { exportPage(page); }));
        connect(t.handle, &QPushButton::clicked, this, guard([this, page] { mark(page, true); }));
        connect(t.unhandle, &QPushButton::clicked, this,
                guard([this, page] { mark(page, false); }));
        connect(t.back, &QPushButton::clicked, this, [this] { close(); });
        tabs_ << t;
    }
    pg1->setCurrentIndex(Insurance);
    connect(pg1, &QTabWidget::currentChanged, this, guard([this](int page) { pg1Change(page); }));
}

DataSet* TFormdqts::query(int page) const {
    return dbhouse->query(kinds()[page].query);
}

void TFormdqts::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormdqts::FormShow() {
    for (const Tab& t : tabs_) {
        t.fleet->clear();
        t.fleet->setEditText(QString());
    }
    for (int page : {Insurance, Maintenance, Licences, Inspections}) fillFleets(tabs_[page].fleet);
    for (const Tab& t : tabs_) {
        t.days->setText(Global->ReminderDaysAhead);
        t.handled->setEditText(kUnhandled);
    }
}

void TFormdqts::showPage(int page) {
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    {
        const QSignalBlocker quiet(pg1);
        pg1->setCurrentIndex(page);
    }
    search(page);
}

void TFormdqts::pg1Change(int page) {
    if (page == Fees) fillFleets(tabs_[Fees].fleet);
    search(page);
}

void TFormdqts::search(int page) {
    const Kind& k = kinds()[page];
    const Tab& t = tabs_[page];
    if (page == Licences) t.fleet->setEditText(QString());

    // Every unhandled row of the kind gets its reminder date from the days field, whatever the
    // list shows: one statement over the table, in one unit with the look for such rows, so that
    // a row another copy of the program handles meanwhile keeps its date. A row that holds its
    // reminder date already is left as it is.
    Transaction tr;
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from %1 where sfcl= :sfcl ").arg(k.table));
    q->setParam(QStringLiteral("sfcl"), kUnhandled);
    q->open();
    const bool unhandled = !q->isEmpty();
    q->close();
    if (t.days->text().isEmpty()) t.days->setText(QStringLiteral("0"));
    if (unhandled) {
        const int days = Fmt::parseInt(t.days->text());
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("update %1 set %2= reminder_date(%3, :days) where sfcl= :sfcl "
                                  "and %2 is not reminder_date(%3, :days)")
                       .arg(k.table, k.remind, k.due));
        up->setParam(QStringLiteral("days"), days);
        up->setParam(QStringLiteral("sfcl"), kUnhandled);
        defineReminderDate();
        g_refusal.clear();
        try {
            up->exec();
        } catch (const DbError&) {
            // Days that carry a date past the years a date can hold write none of them.
            if (!g_refusal.isEmpty()) throw ConvertError(g_refusal);
            throw;
        }
    }
    tr.commit();

    DataSet* list = query(page);
    list->close();
    list->clearSql();
    list->addSql(QStringLiteral("select * from %1 where %2<= :%2 ").arg(k.table, k.remind));
    list->setParam(k.remind, Env::today());
    const QString fleet = t.fleet->currentText();
    if (!fleet.isEmpty()) {
        list->addSql(QStringLiteral(" and sscd= :sscd "));
        list->setParam(QStringLiteral("sscd"), fleet);
    }
    const QString handled = t.handled->currentText();
    if (!handled.isEmpty()) {
        list->addSql(QStringLiteral(" and sfcl= :sfcl "));
        list->setParam(QStringLiteral("sfcl"), handled);
    }
    list->addSql(QStringLiteral(" order by %1 ").arg(k.remind));
    list->open();
}

void TFormdqts::mark(int page, bool handled) {
    const Kind& k = kinds()[page];
    DataSet* list = query(page);
    if (!list->isOpen() || !list->hasRow(0)) return;
    const QString prefix = handled ? k.handlePrefix : k.unhandlePrefix;
    if (!Msg::ask(prefix + list->asString(k.askColumn) + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    bool gone = false;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("update %1 set sfcl= :sfcl where iid= :iid ").arg(k.table));
        up->setParam(QStringLiteral("sfcl"), handled ? kHandled : kUnhandled);
        up->setParam(QStringLiteral("iid"), list->value(QStringLiteral("iid")));
        up->exec();
        gone = up->rowsAffected() == 0;
        t.commit();
    }
    ListScreen::requery(k.query);
    // A row another copy deleted with its record leaves the list as a handled one would: the
    // operator is told that nothing was marked.
    if (gone) Msg::show(kRecordGone);
}

void TFormdqts::exportPage(int page) {
    DataSet* list = query(page);
    if (!list->isOpen() || !list->hasRow(0)) return;
    if (page == Licences)
        ExportGridToExcel(tabs_[page].grid);
    else
        ExportDBGridToXls(list, tabs_[page].grid);
}

void TFormdqts::closeEvent(QCloseEvent* e) {
    for (int page = 0; page < tabs_.size(); ++page) query(page)->close();
    QWidget::closeEvent(e);
}

// ---- the due-date notices of the main window --------------------------------------------------

namespace {

const char* const kReminderForm = "TFormdqts";

// The clicked notice's own title decides the page: each notice leads to its own kind, also
// when notices of later kinds were shown after it.
void MSNPopUpClick(Desk* main, TMSNPopUp* popUp, const QString& title) {
    int page = -1;
    bool closeOthers = true;
    if (title.contains(QStringLiteral("保险到期"))) {
        page = TFormdqts::Insurance;
        closeOthers = false;
    } else if (title.contains(QStringLiteral("规费到期"))) {
        page = TFormdqts::Fees;
    } else if (title.contains(QStringLiteral("年检到期"))) {
        page = TFormdqts::Inspections;
    }
    QPointer<TFormdqts> w;
    if (page >= 0)
        w = qobject_cast<TFormdqts*>(main->openScreen(QLatin1String(kReminderForm), closeOthers));
    if (w) {
        try {
            w->showPage(page);
        } catch (...) {
            // Never an empty window without a word: a window that cannot list (another copy
            // holds the database, say) goes again, the guard tells why, and the notices stay
            // for another click.
            if (w) w->close();
            throw;
        }
    }
    popUp->ClosePopUps();
}

TMSNPopUp* popUpOf(Desk* main) {
    auto* p = main->findChild<TMSNPopUp*>(QStringLiteral("MSNPopUp"));
    if (p) return p;
    p = new TMSNPopUp(main);
    p->setObjectName(QStringLiteral("MSNPopUp"));
    QObject::connect(p, &TMSNPopUp::clicked, main,
                     guard([main, p](const QString& title) { MSNPopUpClick(main, p, title); }));
    return p;
}

struct DueCheck {
    DueCheck(const char* sql_, const char* title_, const char* before_, const char* after_)
        : sql(QString::fromUtf8(sql_)),
          title(QString::fromUtf8(title_)),
          before(QString::fromUtf8(before_)),
          after(QString::fromUtf8(after_)) {}
    QString sql, title, before, after;
};

}  // namespace

void showDuePopups(Desk* main) {
    // A notice leads into the reminder window, so it is only for those who may open that.
    QAction* item = main->menuItem(QLatin1String("s_dqtx"));
    if (!item || !item->isEnabled()) return;
    if (!Fmt::isInt(Global->ReminderDaysAhead)) Global->ReminderDaysAhead = QStringLiteral("0");
    QDateTime limit(Env::today().addDays(Fmt::parseInt(Global->ReminderDaysAhead)), QTime(0, 0));
    // Days reaching past the dates a record can hold stop at the first or last of them.
    if (!Fmt::inRange(limit.date()))
        limit = limit.date().year() > 9999 ? QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))
                                           : QDateTime(QDate(1, 1, 1), QTime(0, 0));
    static const DueCheck checks[] = {
        DueCheck("select * from cl_bxdqb where sfcl= :sfcl and dqrq<= :dqrq  ",
                 "到期提示(有保险到期)", "到期提示:有保险到期", "条记录未处理请点击进入"),
        DueCheck("select * from cl_gfdqb where sfcl= :sfcl and Xcjfrq<= :dqrq  ",
                 "到期提示(有规费到期)", "有规费到期", "条"),
        DueCheck("select * from cl_njdqb where sfcl= :sfcl and Xcnjrq<= :dqrq  ",
                 "到期提示(有年检到期)", "有年检到期", "条"),
    };
    TMSNPopUp* popUp = popUpOf(main);
    popUp->Text.clear();  // once: each notice repeats the lines of the kinds before it
    DataSet* q = dbhouse->qtx;
    for (const DueCheck& c : checks) {
        q->close();
        q->clearSql();
        q->addSql(c.sql);
        q->setParam(QStringLiteral("sfcl"), kUnhandled);
        q->setParam(QStringLiteral("dqrq"), limit);
        q->open();
        if (!q->isEmpty()) {
            const int n = q->recordCount();
            try {
                popUp->Height = 300;
                popUp->Width = 400;
                popUp->TextAlignment = Qt::AlignLeft;
                popUp->Title = c.title;
                popUp->Text += c.before + QString::number(n) + c.after + QStringLiteral("\r\n\r\n");
                popUp->TimeOut = 900000000;
                popUp->ShowPopUp();
            } catch (...) {
                // A notice that cannot show must not keep the others from showing.
            }
        }
        q->close();
    }
}

// Hooked once the application object exists: the desk's own unit initialises the hook
// (empty) at a point of static initialisation that may come after ours.
static void hookDueReminders() {
    Desk::dueReminders = &showDuePopups;
}
Q_COREAPP_STARTUP_FUNCTION(hookDueReminders)

}  // namespace tarvo
