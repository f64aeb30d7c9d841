/*
 * Lists the repair order headers of s_yprkhzb for a date range and plate, and shows the lines of
 * the chosen order in a second grid fed by the shared query named qrkmxcx. Each search reopens the
 * headers and then calls loadLines; a click on a header row and the return from an opened order
 * also reload the lines for the current row. New orders go through TFormxzrk, started empty.
 * Opening an order first checks that its key still holds its number, copies its lines into the
 * scratch table s_yprkmxb_ls and loads its header, all in one transaction, and then fills the same
 * dialog. Deleting removes the lines by number and the header by key.
 */
#include "operations/rkgl.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "operations/xzrk.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

namespace {
// What 修改 says when the order the list shows was deleted by another desk meanwhile.
const QString kOpenGone = QStringLiteral("该记录已被其他用户删除，不能修改！");
}  // namespace

TARVO_SCREEN(TFormrkgl, List);

namespace {
const QString kLinesQuery = QStringLiteral("qrkmxcx");

// Builds the spec the base list makes its grid, filters and buttons from. The three money columns
// carry sums, shown because footer is true.
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("维修登记管理");
    s.query = QStringLiteral("qrkhzcx");
    s.gridName = QStringLiteral("dbgrid3");
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("维修单号", "djh"),         col("日期", "drq"),
                 col("车牌号码", "cphm"),        col("维修厂名称", "wxcmc"),
                 col("联系电话", "wxclxdh"),     col("工时费", "gsje").summed(),
                 col("配件费", "pjje").summed(), col("总金额", "hjje").summed(),
                 col("备注说明", "bzsm")};
    // The plate always takes part: an empty one matches every order.
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), true, true)};
    s.dates = DateFilter{QStringLiteral("日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.searchBase = QStringLiteral("select * from s_yprkhzb where 1=1 ");
    s.orderBy = QStringLiteral(" order by djh ");
    s.panelBox = QStringLiteral("查询条件");
    s.counted = false;
    s.footer = true;
    s.rowSelect = true;
    s.cellClickSelects = false;
    s.exporter = ListSpec::Exporter::File;
    s.deletePrompt = QStringLiteral("您确定要删除你选择的这条记录吗？");
    s.deletePromptEnd = QString();
    return s;
}
}  // namespace

TFormrkgl::TFormrkgl(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The names of this screen's controls: the plate is Edit4, the date buttons BitBtn2 and
    // BitBtn3, the hidden query BitBtn1.
    auto* fromButton = findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    auto* toButton = findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    edit(1)->setObjectName(QStringLiteral("Edit4"));
    findChild<QLabel*>(QStringLiteral("Label1"))->setObjectName(QStringLiteral("Label4"));
    fromButton->setObjectName(QStringLiteral("BitBtn2"));
    toButton->setObjectName(QStringLiteral("BitBtn3"));
    // The pattern's refresh (BitBtn3 in its code) is this screen's BitBtn1.
    BitBtn1 = BitBtn3;
    // This rename is safe only now, after the old BitBtn1 has become BitBtn2, so the name stays
    // unique.
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The plate filter follows the dates.
    if (auto* row =
            qobject_cast<QHBoxLayout*>(edit(1)->parentWidget()->layout()->itemAt(0)->layout())) {
        QWidget* label = findChild<QLabel*>(QStringLiteral("Label4"));
        row->removeWidget(label);
        row->removeWidget(edit(1));
        // Each insert goes before the row's last item, and count() is read again for the second
        // insert. The label therefore lands after the dates, and the edit lands right after the
        // label. Removing them first keeps the layout from holding them twice.
        row->insertWidget(row->count() - 1, label);
        row->insertWidget(row->count() - 1, edit(1));
    }
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton5"));  // 查询
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton2"));  // 新增
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton6"));  // 修改
    spSkinButton5->setObjectName(QStringLiteral("spSkinButton1"));  // 删除
    spSkinButton6->setObjectName(QStringLiteral("spSkinButton7"));  // 导出汇总
    spSkinButton6->setText(QStringLiteral("导出汇总"));
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton4"));  // 返回
    addButton(
        QStringLiteral("spSkinButton3"), QStringLiteral("导出明细"),
        [this] {
            // The export works only while the lines query is open and has a first row; a set
            // exportHook takes the place of the file export.
            DataSet* lines = dbhouse->query(kLinesQuery);
            if (lines->isOpen() && lines->hasRow(0)) {
                if (exportHook)
                    exportHook(DBGrid2, false);
                else
                    ExportGridEhToXls(lines, DBGrid2);
            }
        },
        spSkinButton5);

    auto* hint = new QLabel(QStringLiteral("提示：请先点击“新增”按钮"), this);
    hint->setObjectName(QStringLiteral("Label9"));
    // The hint goes before the top row's last item.
    topRow()->insertWidget(topRow()->count() - 1, hint);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(page, QStringLiteral("维修保养明细表"));
    auto* pageLayout = new QVBoxLayout(page);
    DBGrid2 = new DBGridEh(page);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setRowSelect(true);
    // The lines grid is bound to the same named query that loadLines reopens and closeEvent
    // closes, so it shows whatever that query last loaded.
    DBGrid2->setDataSet(dbhouse->query(kLinesQuery));
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    DBGrid2->setColumns({col("维修项目", "wxxm"), col("工时费", "gsje"), col("配件名称", "spmc"),
                         col("规格型号", "xhgg"), col("单位", "dw"), col("数量", "sl"),
                         col("单价", "dj"), col("金额", "je"), col("总费用", "hjje"),
                         col("备注", "bzsm"), col("维修单号", "djh")});
    pageLayout->addWidget(DBGrid2);
    // The tabs are capped at 260 pixels, so the orders group, which is added with stretch 1, takes
    // the rest of the height.
    pages->setMaximumHeight(260);
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    // The orders' grid sits in its own group above the lines.
    auto* orders = new QGroupBox(QStringLiteral("维修汇总列表"), this);
    orders->setObjectName(QStringLiteral("GroupBox2"));
    // The orders grid leaves the outer layout and goes into the group, and the group takes back
    // the grid's old index. The lines tabs go right below it.
    const int at = outer->indexOf(grid());
    outer->removeWidget(grid());
    auto* ordersLayout = new QVBoxLayout(orders);
    ordersLayout->addWidget(grid());
    outer->insertWidget(at, orders, 1);
    outer->insertWidget(at + 1, pages);

    connect(grid(), &DBGridEh::cellClicked, this, guard([this] {
                // With an empty list there is no row to read, so the click is ignored. Otherwise
                // it stores the number that editRecord later locates again.
                if (!hasRows()) return;
                SelectedRepairOrderNo = query()->asString(QStringLiteral("djh"));
                loadLines();
            }));
}

void TFormrkgl::FormShow() {
    // The range runs from 30 days before today up to today, and the click then runs the first
    // search with it.
    edit(2)->setText(Fmt::showDate(Env::today().addDays(-30)));
    edit(3)->setText(Fmt::showDate(Env::today()));
    BitBtn1->click();
}

void TFormrkgl::search() {
    // The sums are off while the query is rebuilt and reopened. The lines then follow the new
    // current row before the sums come back on.
    sumsOff();
    buildSearch();
    query()->open();
    loadLines();
    sumsOn();
}

void TFormrkgl::loadLines() {
    DataSet* lines = dbhouse->query(kLinesQuery);
    lines->close();
    lines->setSql(QStringLiteral("select * from s_yprkmxb where djh= :djh order by iid "));
    lines->setParam(QStringLiteral("djh"),
                    hasRows() ? query()->asString(QStringLiteral("djh")) : QString());
    lines->open();
}

void TFormrkgl::addRecord() {
    {
        // The form is destroyed at the end of this block, before the refresh lists what it saved.
        auto form = std::make_unique<TFormxzrk>(this);
        form->ini->click();
        execModal(form.get());
    }
    BitBtn1->click();
}

void TFormrkgl::editRecord() {
    if (!hasRows()) return;
    // The key and the number are read now, while the list still shows this order.
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    const QString djh = query()->asString(QStringLiteral("djh"));
    // The order opened is the one the list returns to.
    SelectedRepairOrderNo = djh;
    DataSet* h = dbhouse->qcx;
    bool there = false;
    {
        // The check, the scratch copy and the header load share one transaction. It is committed
        // even when the order is gone, and then it holds only the check.
        Transaction t;
        // The order the list shows, by its key: another desk may have deleted it, and a new
        // order may have taken its number since; that one is not opened in its place.
        there = DocumentHolds(kRepairOrderNo, iid, djh);
        if (there) {
            DataSet* up = dbhouse->qup;
            up->close();
            // With no where clause every scratch row goes, so the dialog starts from this order's
            // lines alone.
            up->setSql(QStringLiteral("delete from s_yprkmxb_ls "));
            up->exec();
            DataSet* ins = dbhouse->qins;
            ins->close();
            // Empty amounts are copied as 0 and zdjh as empty text, in the lines' iid order. Then
            // 30 blank lines are added under the same number.
            ins->setSql(QStringLiteral(
                "insert into s_yprkmxb_ls(djh,drq,wxxm,gsje,spbh,spmc,xhgg,dw,sl,dj,je,hjje,bzsm,"
                "wxcmc,wxclxdh,cphm,zdjh) select :djh,drq,wxxm,ifnull(gsje,0),spbh,spmc,xhgg,dw,"
                "ifnull(sl,0),ifnull(dj,0),ifnull(je,0),ifnull(hjje,0),bzsm,wxcmc,wxclxdh,cphm,'' "
                "from s_yprkmxb where djh= :djh order by iid "));
            ins->setParam(QStringLiteral("djh"), djh);
            ins->exec();
            TFormxzrk::addBlankLines(djh, 30);
            h->close();
            // The header is loaded by key into the shared qcx query, whose fields fill the dialog
            // below.
            h->setSql(QStringLiteral("select * from s_yprkhzb where iid= :iid "));
            h->setParam(QStringLiteral("iid"), iid);
            h->open();
        }
        t.commit();
    }
    if (!there) {
        // The list is refreshed before the message, so the vanished order is no longer listed
        // behind it.
        BitBtn1->click();
        Msg::show(kOpenGone);
        return;
    }
    {
        auto form = std::make_unique<TFormxzrk>(this);
        form->ini2->click();
        form->Edit1->setText(h->asString(QStringLiteral("drq")));
        form->Edit2->setText(h->asString(QStringLiteral("djh")));
        form->Edit20->setText(h->asString(QStringLiteral("bzsm")));
        form->Edit21->setText(h->asString(QStringLiteral("cphm")));
        form->Edit3->setText(h->asString(QStringLiteral("wxcmc")));
        form->Edit17->setText(h->asString(QStringLiteral("wxclxdh")));
        form->Edit22->setText(Fmt::showFloat(h->asFloat(QStringLiteral("gsje"))));
        form->Edit23->setText(Fmt::showFloat(h->asFloat(QStringLiteral("pjje"))));
        form->Edit24->setText(Fmt::showFloat(h->asFloat(QStringLiteral("hjje"))));
        form->openedOrder(h->asInteger(QStringLiteral("iid")));
        // qcx is closed once its fields are copied, before the modal dialog runs.
        h->close();
        execModal(form.get());
    }
    BitBtn1->click();
    // The refresh reopens the list, so the opened order is found again by its number and its lines
    // are shown. When the number is not found, the row the refresh left stays current.
    if (query()->locate(QStringLiteral("djh"), SelectedRepairOrderNo)) {
        grid()->setCurrentRow(query()->current());
        loadLines();
    }
}

void TFormrkgl::deleteRecord() {
    if (!hasRows()) return;
    if (!Msg::ask(spec().deletePrompt, QStringLiteral("询问"))) return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    const QString djh = query()->asString(QStringLiteral("djh"));
    const auto refresh = [this] { BitBtn1->click(); };
    // The list may show an order another desk deleted, whose number a new order has
    // taken since: its lines go by that number only while the header still holds it.
    actOnListedDocument(
        kRepairOrderNo, iid, djh, kDeleteGone,
        [&] {
            DataSet* up = dbhouse->qup;
            up->close();
            // The lines go first, by number, and then the header, by its key.
            up->setSql(QStringLiteral("delete from s_yprkmxb where djh= :djh "));
            up->setParam(QStringLiteral("djh"), djh);
            up->exec();
            up->close();
            up->setSql(QStringLiteral("delete from s_yprkhzb where iid= :iid "));
            up->setParam(QStringLiteral("iid"), iid);
            up->exec();
        },
        refresh);
}

void TFormrkgl::closeEvent(QCloseEvent* e) {
    // The shared lines query is closed here, before the base screen's own close handling.
    dbhouse->query(kLinesQuery)->close();
    ListScreen::closeEvent(e);
}

}  // namespace tarvo
