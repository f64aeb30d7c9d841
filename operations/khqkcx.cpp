#include "operations/khqkcx.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/gridexport.h"
#include "operations/qkdj.h"
#include "operations/xzhk.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

TARVO_SCREEN(TFormkhqkcx, List);

namespace {
const QString kDebts = QStringLiteral("qqkmxcx");
const QString kRepayments = QStringLiteral("qhkmxcx");
constexpr int kDays = 180;

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("欠款还款管理");
    s.query = kDebts;
    s.gridName = QStringLiteral("DBGrid1");
    s.columns = {GridColumn(QStringLiteral("自动单号"), QStringLiteral("zddh"), 130),
                 GridColumn(QStringLiteral("手工单号"), QStringLiteral("sddh"), 90),
                 GridColumn(QStringLiteral("姓名"), QStringLiteral("khmc"), 120),
                 GridColumn(QStringLiteral("摘要"), QStringLiteral("zy"), 150),
                 GridColumn(QStringLiteral("欠款金额"), QStringLiteral("qkje"), 80),
                 GridColumn(QStringLiteral("已还款金额"), QStringLiteral("yhkje"), 80),
                 GridColumn(QStringLiteral("未还款金额"), QStringLiteral("whkje"), 80),
                 GridColumn(QStringLiteral("应归还日期"), QStringLiteral("yghrq"), 90),
                 GridColumn(QStringLiteral("客户联系电话"), QStringLiteral("lxdh"), 100),
                 GridColumn(QStringLiteral("登记日期"), QStringLiteral("djrq"), 90),
                 GridColumn(QStringLiteral("操作员"), QStringLiteral("czy"), 70),
                 GridColumn(QStringLiteral("身份证号"), QStringLiteral("sfzh"), 140)};
    s.filters = {TextFilter(QStringLiteral("客户名称"), QStringLiteral("khmc"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("登记日期从"), QStringLiteral("到"), QStringLiteral("djrq")};
    s.searchBase = QStringLiteral("select * from x_khqkmxb where 1=1 ");
    s.orderBy = QString();  // the payment state comes before the order
    s.counted = false;
    s.rowSelect = true;
    s.cellClickSelects = false;
    s.exporter = ListSpec::Exporter::Excel;
    s.addDialog = [](QWidget* owner) -> QDialog* {
        auto* d = new TFormqkdj(owner);
        d->setText(1, NextDebtNo());
        d->setText(7, Fmt::showDate(Env::today()));
        return d;
    };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormqkdj(owner); };
    s.editFill = {
        {1, QStringLiteral("zddh")}, {2, QStringLiteral("sddh")}, {3, QStringLiteral("khmc")},
        {4, QStringLiteral("zy")},   {5, QStringLiteral("qkje")}, {6, QStringLiteral("yghrq")},
        {7, QStringLiteral("djrq")}, {8, QStringLiteral("lxdh")}, {9, QStringLiteral("sfzh")}};
    s.deletePrompt = QStringLiteral("您确定要删除自动单号为：");
    s.deleteKey = QStringLiteral("zddh");
    return s;
}
}  // namespace

TFormkhqkcx::TFormkhqkcx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    rrball = new QRadioButton(QStringLiteral("所有"));
    rrball->setObjectName(QStringLiteral("rrball"));
    rrball->setChecked(true);
    rrbyf = new QRadioButton(QStringLiteral("已付清"));
    rrbyf->setObjectName(QStringLiteral("rrbyf"));
    rrbwf = new QRadioButton(QStringLiteral("未付清"));
    rrbwf->setObjectName(QStringLiteral("rrbwf"));
    for (QRadioButton* r : {rrball, rrbyf, rrbwf}) addFilterControl(nullptr, r);

    spSkinButton7 = addButton(
        QStringLiteral("spSkinButton7"), QStringLiteral("新增还款"), [this] { addRepayment(); },
        spSkinButton6);
    spSkinButton8 = addButton(
        QStringLiteral("spSkinButton8"), QStringLiteral("删除还款"), [this] { deleteRepayment(); },
        spSkinButton7);
    spSkinButton9 = addButton(
        QStringLiteral("spSkinButton9"), QStringLiteral("导出还款"), [this] { exportRepayments(); },
        spSkinButton8);
    auto* hint =
        new QLabel(QStringLiteral("提示:先选中一条要还款的记录，再点下面的“新增还款”按钮"));
    hint->setObjectName(QStringLiteral("Label4"));
    topRow()->addWidget(hint);

    auto* box = new QGroupBox(QStringLiteral("还款明细记录"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    DBGrid2 = new DBGridEh(box);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setRowSelect(true);
    DBGrid2->setDataSet(dbhouse->query(kRepayments));
    DBGrid2->setColumns({GridColumn(QStringLiteral("欠款单号"), QStringLiteral("qkdh"), 130),
                         GridColumn(QStringLiteral("自动单号"), QStringLiteral("zddh"), 130),
                         GridColumn(QStringLiteral("手动单号"), QStringLiteral("sddh"), 90),
                         GridColumn(QStringLiteral("姓名"), QStringLiteral("khmc"), 120),
                         GridColumn(QStringLiteral("摘要"), QStringLiteral("zy"), 150),
                         GridColumn(QStringLiteral("还款金额"), QStringLiteral("hkje"), 80),
                         GridColumn(QStringLiteral("客户联系电话"), QStringLiteral("lxdh"), 100),
                         GridColumn(QStringLiteral("身份证号"), QStringLiteral("sfzh"), 140),
                         GridColumn(QStringLiteral("登记日期"), QStringLiteral("djrq"), 90),
                         GridColumn(QStringLiteral("操作员"), QStringLiteral("czy"), 70)});
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(DBGrid2);
    box->setMinimumHeight(200);
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, box);

    // The hidden status bar carries the current debt's figures: what is still owed and what
    // has been repaid, each after its caption.
    findChild<QLabel*>(QStringLiteral("sb1_panel0"))->setText(QStringLiteral("余欠款金额："));
    addStatusPanels(2, QStringLiteral("已还款金额："));

    connect(grid(), &DBGridEh::cellClicked, this, guard([this] {
                if (!hasRows()) return;
                SelectedDebtNo = query()->asString(QStringLiteral("zddh"));
                loadRepayments();
            }));
    // The repayments follow the current debt however it is moved, so that a repayment is
    // booked and taken back on the debt that is shown with it.
    connect(query(), &DataSet::currentChanged, this, guard([this] { loadRepayments(); }));
}

void TFormkhqkcx::FormShow() {
    edit(1)->clear();
    edit(2)->setText(Fmt::showDate(Env::today().addDays(-kDays)));
    edit(3)->setText(Fmt::showDate(Env::today()));
    search();
}

void TFormkhqkcx::search() {
    buildSearch();
    DataSet* q = query();
    if (!rrball->isChecked()) {
        q->addSql(rrbyf->isChecked() ? QStringLiteral(" and whkje<= :whkje ")
                                     : QStringLiteral(" and whkje> :whkje "));
        q->setParam(QStringLiteral("whkje"), 0);
    }
    q->addSql(QStringLiteral(" order by  khmc COLLATE PINYIN,djrq "));
    q->open();
    loadRepayments();
}

void TFormkhqkcx::loadRepayments() {
    DataSet* r = dbhouse->query(kRepayments);
    r->close();
    showFigures();
    if (!hasRows()) return;
    r->setSql(QStringLiteral("select * from x_hkb where qkdh= :qkdh order by djrq "));
    r->setParam(QStringLiteral("qkdh"), query()->asString(QStringLiteral("zddh")));
    r->open();
}

void TFormkhqkcx::showFigures() {
    auto* owed = findChild<QLabel*>(QStringLiteral("sb1_panel1"));
    auto* repaid = findChild<QLabel*>(QStringLiteral("sb1_panel3"));
    if (!owed || !repaid) return;
    if (!hasRows()) {
        owed->clear();
        repaid->clear();
        return;
    }
    DataSet* sum = dbhouse->qsum;
    sum->close();
    sum->setSql(QStringLiteral("select sum(hkje) as expr1001  from x_hkb where qkdh= :qkdh "));
    sum->setParam(QStringLiteral("qkdh"), query()->asString(QStringLiteral("zddh")));
    sum->open();
    const double total = sum->asFloat(QStringLiteral("expr1001"));
    sum->close();
    repaid->setText(Fmt::showFloat(total));
    owed->setText(
        Fmt::showFloat(RoundToDigits(2, query()->asFloat(QStringLiteral("qkje")) - total)));
}

void TFormkhqkcx::showDebt(const QString& debtNo) {
    reopenQuery();
    if (query()->locate(QStringLiteral("zddh"), debtNo)) grid()->setCurrentRow(query()->current());
    loadRepayments();
}

void TFormkhqkcx::editRecord() {
    if (!hasRows()) return;
    const QString number = query()->asString(QStringLiteral("zddh"));
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select count(*) as expr1001 from x_hkb where qkdh= :qkdh  "));
    q->setParam(QStringLiteral("qkdh"), number);
    q->open();
    const qint64 repayments = q->asInteger(QStringLiteral("expr1001"));
    q->close();
    if (repayments != 0) {
        Msg::show(QStringLiteral("存在还款记录了，不能修改了！"));
        return;
    }
    {
        std::unique_ptr<QDialog> dlg(spec().editDialog(this));
        fillEditDialog(dlg.get());
        static_cast<TFormqkdj*>(dlg.get())->openedDebt(query()->asInteger(QStringLiteral("iid")));
        execModal(dlg.get());
    }
    showDebt(number);
}

void TFormkhqkcx::addRepayment() {
    const bool rows = hasRows();
    DataSet* q = query();
    const QString debtNo = rows ? q->asString(QStringLiteral("zddh")) : QString();
    QString repaid;
    if (rows) {
        DataSet* sum = dbhouse->qsum;
        sum->close();
        sum->setSql(QStringLiteral("select sum(hkje) as expr1001 from x_hkb where qkdh= :qkdh "));
        sum->setParam(QStringLiteral("qkdh"), debtNo);
        sum->open();
        repaid = sum->asString(QStringLiteral("expr1001"));
        sum->close();
    }
    {
        TFormxzhk d(this);
        if (rows) {
            d.setText(1, debtNo);
            d.setText(2, q->asString(QStringLiteral("khmc")));
            d.setText(11, q->asString(QStringLiteral("lxdh")));
            d.setText(12, q->asString(QStringLiteral("sfzh")));
            d.setText(3, q->asString(QStringLiteral("zy")));
            d.setText(4, q->asString(QStringLiteral("qkje")));
            d.setText(5, repaid);
            d.setDebt(q->asInteger(QStringLiteral("iid")));
        }
        d.setText(6, NextRepaymentNo());
        d.setText(10, Fmt::showDate(Env::today()));
        execModal(&d);
    }
    if (rows) showDebt(debtNo);
}

void TFormkhqkcx::deleteRecord() {
    if (!hasRows()) return;
    const QString number = query()->asString(QStringLiteral("zddh"));
    if (!Msg::ask(QStringLiteral("您确定要删除自动单号为：") + number + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    const auto refresh = [this] { BitBtn3->click(); };
    // The list may show a debt another desk deleted, whose number a new debt has taken
    // since: the repayments go by that number only while the debt still holds it.
    actOnListedDocument(
        kDebtNo, iid, number, kDeleteGone,
        [&] {
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(QStringLiteral("delete from x_hkb where qkdh= :qkdh "));
            up->setParam(QStringLiteral("qkdh"), number);
            up->exec();
            up->close();
            up->setSql(QStringLiteral("delete from x_khqkmxb where iid= :iid "));
            up->setParam(QStringLiteral("iid"), iid);
            up->exec();
        },
        refresh);
}

void TFormkhqkcx::deleteRepayment() {
    DataSet* r = dbhouse->query(kRepayments);
    if (!r->isOpen() || r->isEmpty()) return;
    const QString number = r->asString(QStringLiteral("zddh"));
    if (!Msg::ask(QStringLiteral("您确定要删除自动单号为：") + number + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    const qint64 iid = r->asInteger(QStringLiteral("iid"));
    // The list goes back to the debt it showed the repayment with.
    const QString shownDebt = r->asString(QStringLiteral("qkdh"));
    const auto refresh = [&] { showDebt(shownDebt); };
    // Another desk may have deleted the repayment meanwhile, and taken its amount back
    // from the debt: only the delete that removes the row moves the money, once.
    actOnListedDocument(
        kRepaymentNo, iid, number, kDeleteGone,
        [&] {
            const auto row = TakeRow(QStringLiteral("x_hkb"), iid,
                                     {QStringLiteral("qkdh"), QStringLiteral("hkje")});
            if (!row) {
                Msg::show(kDeleteGone);
                return;
            }
            // The amount goes back to the debt the repayment was booked on, as stored.
            TFormxzhk::applyRepayment(row->value(QStringLiteral("qkdh")).toString(),
                                      -row->value(QStringLiteral("hkje")).toDouble());
        },
        refresh);
}

void TFormkhqkcx::exportRepayments() {
    DataSet* r = dbhouse->query(kRepayments);
    if (!r->isOpen() || r->isEmpty()) return;
    if (exportHook) {
        exportHook(DBGrid2, true);
        return;
    }
    ExportGridToExcel(DBGrid2);
}

void TFormkhqkcx::closeEvent(QCloseEvent* e) {
    dbhouse->query(kRepayments)->close();
    ListScreen::closeEvent(e);
}

}  // namespace tarvo
