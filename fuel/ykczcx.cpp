#include "fuel/ykczcx.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/gridexport.h"
#include "fuel/attachments.h"
#include "fuel/documents.h"
#include "fuel/ykcz.h"
#include "fuel/ykxx.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

TARVO_SCREEN(TFormykczcx, List);

namespace {
const QString kAll = QStringLiteral("所有");
// The files grid has a query of its own: the fuel records' files are another screen's.
const QString kFilesQuery = QStringLiteral("qddwjcx_ykcz");

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("主卡和单卡的油卡充值查询");
    s.query = FuelCard::kTopUpQuery;
    s.columns = {GridColumn(QStringLiteral("油卡编号"), QStringLiteral("ykbh"), 110),
                 GridColumn(QStringLiteral("油卡单位"), QStringLiteral("ykdw"), 150),
                 GridColumn(QStringLiteral("充值前余额"), QStringLiteral("czqje"), 90),
                 GridColumn(QStringLiteral("本次充值金额"), QStringLiteral("czje"), 90).summed(),
                 GridColumn(QStringLiteral("充值后金额"), QStringLiteral("czhje"), 90),
                 GridColumn(QStringLiteral("日期"), QStringLiteral("drq"), 90),
                 GridColumn(QStringLiteral("充值类型"), QStringLiteral("fkfs"), 80),
                 GridColumn(QStringLiteral("油卡类型"), QStringLiteral("yklx"), 70),
                 GridColumn(QStringLiteral("备注"), QStringLiteral("Bz"), 150)};
    s.footer = true;
    TextFilter card = TextFilter::either(QStringLiteral("输入油卡编号"), QStringLiteral("ykbh"),
                                         QStringLiteral("ykdw"), true);
    card.bindWhenEmpty = true;
    s.filters = {card};
    s.dates = DateFilter{QStringLiteral("充值日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.openingSql = QStringLiteral("select * from cl_ykczb order by iid ");
    s.searchBase = QStringLiteral("select * from cl_ykczb where 1=1 ");
    s.orderBy = QString();  // the type clause comes before the order
    s.searchCounts = true;
    s.cellClickSelects = false;
    s.canEdit = false;
    s.canDelete = false;
    s.returnCaption = QStringLiteral("退出");
    s.addDialog = [](QWidget* owner) -> QDialog* {
        auto* d = new TFormykcz(owner);
        d->setText(7, Fmt::showDate(Env::today()));
        return d;
    };
    return s;
}
}  // namespace

TFormykczcx::TFormykczcx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // "或油卡单位" follows the card field, before the dates.
    auto* orUnit = new QLabel(QStringLiteral("或油卡单位"), edit(1)->parentWidget());
    orUnit->setObjectName(QStringLiteral("Label4"));
    for (int i = 0; i < edit(1)->parentWidget()->layout()->count(); ++i) {
        auto* row =
            qobject_cast<QHBoxLayout*>(edit(1)->parentWidget()->layout()->itemAt(i)->layout());
        if (row && row->indexOf(edit(1)) >= 0) {
            row->insertWidget(row->indexOf(edit(1)) + 1, orUnit);
            break;
        }
    }
    auto* typeLabel = new QLabel(QStringLiteral("油卡类型"));
    typeLabel->setObjectName(QStringLiteral("Label5"));
    cbyk = new QComboBox;
    cbyk->setObjectName(QStringLiteral("cbyk"));
    cbyk->setEditable(true);
    cbyk->addItems({kAll, FuelCard::kMain, FuelCard::kSingle, FuelCard::kSub});
    cbyk->setEditText(kAll);
    typeLabel->setBuddy(cbyk);
    addFilterControl(typeLabel, cbyk);

    spSkinButton3->setText(QStringLiteral("充值"));
    spSkinButton4 = addButton(
        QStringLiteral("spSkinButton4"), QStringLiteral("充值删除"), [this] { deleteTopUp(); },
        spSkinButton3);
    spSkinButton5 = addButton(
        QStringLiteral("spSkinButton5"), QStringLiteral("打印列表"), [this] { print(); },
        spSkinButton4);
    auto* hint = new QLabel(QStringLiteral("提示：只有admin操作员具有删除权限！"));
    hint->setObjectName(QStringLiteral("Label6"));
    topRow()->addWidget(hint);
    findChild<QWidget*>(QStringLiteral("sb1"))->setVisible(false);

    // "查询" shows the files of the row it leaves current; the hidden refresh does not.
    connect(spSkinButton1, &QPushButton::clicked, this, guard([this] { loadFiles(); }));
    connect(grid(), &DBGridEh::cellClicked, this, guard([this] {
                if (hasRows()) loadFiles();
            }));
    // The keyboard moves the current row too; the files shown must be that row's, since
    // "添加文件" and "删除文件" act on what is shown.
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this] { loadFiles(); }));

    // The files of a top-up.
    auto* box = new QGroupBox(QStringLiteral("票据文件(附件)"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* tabs = new QTabWidget(box);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("相关文件"));
    auto* pageLayout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    spSkinButton10 = button("spSkinButton10", "添加文件");
    spSkinButton11 = button("spSkinButton11", "删除文件");
    spSkinButton12 = button("spSkinButton12", "下载文件");
    spSkinButton7 = button("spSkinButton7", "打开文件");
    spSkinButton13 = button("spSkinButton13", "打开文件所在目录");
    spSkinButton13->setVisible(false);
    auto* fileHint = new QLabel(QStringLiteral("提示：先选择上面一条记录，再点“添加文件”"), page);
    fileHint->setObjectName(QStringLiteral("Label7"));
    buttons->addWidget(fileHint);
    buttons->addStretch();
    pageLayout->addLayout(buttons);
    DBGrid3 = new DBGridEh(page);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setDataSet(dbhouse->query(kFilesQuery));
    DBGrid3->setColumns({GridColumn(QStringLiteral("油卡编号"), QStringLiteral("ykbh"), 110),
                         GridColumn(QStringLiteral("文件名称"), QStringLiteral("wjmc"), 160),
                         GridColumn(QStringLiteral("文件说明"), QStringLiteral("bzsm"), 200),
                         GridColumn(QStringLiteral("上传日期"), QStringLiteral("drq"), 90),
                         GridColumn(QStringLiteral("上传人"), QStringLiteral("czy"), 80)});
    pageLayout->addWidget(DBGrid3, 1);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(tabs);
    box->setMinimumHeight(180);
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, box);
    Attachments::wire(this, Attachments::Owner::TopUp, query(), DBGrid3,
                      [this] { refreshWithFiles(); });
}

void TFormykczcx::search() {
    sumsOff();
    buildSearch();
    DataSet* q = query();
    if (cbyk->currentText() != kAll) {
        q->addSql(QStringLiteral(" and yklx= :yklx "));
        q->setParam(QStringLiteral("yklx"), cbyk->currentText());
    }
    q->addSql(QStringLiteral("  order by iid "));
    q->open();
    showCount();
    sumsOn();
}

void TFormykczcx::loadFiles() {
    DataSet* files = dbhouse->query(kFilesQuery);
    files->close();
    if (!hasRows()) return;
    // An opening row has no document number and so no files.
    const QString number = query()->asString(QStringLiteral("djh"));
    if (number.isEmpty()) return;
    files->setSql(QStringLiteral("select * from dd_ckwjb where xsdh= :xsdh order by iid "));
    files->setParam(QStringLiteral("xsdh"), number);
    files->open();
}

void TFormykczcx::deleteTopUp() {
    if (!FuelCard::adminOnly()) return;
    if (!hasRows()) return;
    if (!Msg::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"), QStringLiteral("询问")))
        return;
    DataSet* q = query();
    const QString card = q->asString(QStringLiteral("ykbh"));
    const double amount = q->asFloat(QStringLiteral("czje"));
    const QString number = q->asString(QStringLiteral("djh"));
    const qint64 iid = q->asInteger(QStringLiteral("iid"));
    // The money may have been spent since: say what the delete would leave. A top-up deleted
    // meanwhile leaves nothing to ask about; the write says it is gone.
    if (const auto stored = FuelCard::read(card); stored && DocumentHolds(kTopUpNo, iid, number)) {
        const double left = RoundToDigits(2, stored->balance - amount);
        if (left < 0 && left < stored->balance && !FuelCard::confirmOverdraw(left)) return;
    }
    requeryOnRefusal(
        [&] {
            Transaction t;
            // Another desk may have deleted the top-up since the list read it, and its number
            // may belong to a newer top-up by now. Files and money follow only a top-up this
            // delete removed, and by what it held as stored.
            const auto topUp = DocumentHolds(kTopUpNo, iid, number)
                                   ? TakeRow(QStringLiteral("cl_ykczb"), iid,
                                             {QStringLiteral("ykbh"), QStringLiteral("czje")})
                                   : std::nullopt;
            if (!topUp) {
                Msg::show(kDeleteGone);
                return;
            }
            // An opening row has no number: "" would name the files of every other opening row.
            if (!number.isEmpty()) {
                DataSet* up = dbhouse->qup;
                up->close();
                up->setSql(QStringLiteral("delete from dd_ckwjb   where xsdh= :xsdh "));
                up->setParam(QStringLiteral("xsdh"), number);
                up->exec();
            }
            // A card deleted since has no balance to take the money back from; the row still
            // goes.
            const QString stored = topUp->value(QStringLiteral("ykbh")).toString();
            if (const auto c = FuelCard::read(stored))
                FuelCard::setBalance(
                    stored,
                    RoundToDigits(2, c->balance - topUp->value(QStringLiteral("czje")).toDouble()));
            t.commit();
        },
        [this] { refreshWithFiles(); });
    refreshWithFiles();
}

void TFormykczcx::refreshWithFiles() {
    BitBtn3->click();
    loadFiles();
}

void TFormykczcx::print() {
    if (!hasRows()) return;
    PrintGridPreview(grid(), this,
                     QStringLiteral("油卡充值明细表\r\n\r\n时间段：") + edit(2)->text() +
                         QStringLiteral(" 到 ") + edit(3)->text(),
                     0, QStringLiteral("s"));
}

void TFormykczcx::closeEvent(QCloseEvent* e) {
    dbhouse->query(kFilesQuery)->close();
    ListScreen::closeEvent(e);
}

}  // namespace tarvo
