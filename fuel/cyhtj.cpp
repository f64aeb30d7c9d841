#include "fuel/cyhtj.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/env.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/gridexport.h"

namespace tarvo {

TARVO_SCREEN(TFormcyhtj, List);

namespace {
const QString kAll = QStringLiteral("所有");
const QString kGroup = QStringLiteral(" group by cphm order by cphm");

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("油耗统计");
    s.query = QStringLiteral("qyhtj");
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    const QString money = QStringLiteral("0.00");
    s.columns = {col("车牌号码", "cphm"),
                 col("总金额", "je2").summed().shownAs(money),
                 col("总油量", "jyl2").summed().shownAs(money),
                 col("总行程", "bclc2").summed().shownAs(money),
                 col("百公里油耗(升)", "bglyh2").shownAs(money),
                 col("所属车队", "sscd")};
    // The plate always takes part: an empty one matches every record.
    s.filters = {TextFilter(QStringLiteral("车牌号码"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("费用日期从"), QStringLiteral("到"), QStringLiteral("jydrq")};
    s.defaultDays = 360;
    // A group whose distances add up to 0 has no consumption (empty) instead of a division
    // by zero.
    s.searchBase = QStringLiteral(
        "select cphm,sum(je) as je2,sum(jyl) as jyl2,sum(scxc) as bclc2,"
        "case when sum(scxc)<>0 then 100.0*sum(jyl)/sum(scxc) end as bglyh2 "
        " from cl_jyjlb where 1=1 ");
    s.orderBy = QString();
    s.noRowsMessage = QStringLiteral("没有您需要查询的数据！");
    s.countLabel = QStringLiteral("总记录条数：");
    s.canSearch = false;
    s.canAdd = s.canEdit = s.canDelete = s.canExport = false;
    s.footer = true;
    s.cellClickSelects = false;
    return s;
}
}  // namespace

FuelStatsScreen::FuelStatsScreen(QWidget* parent, ListSpec spec, const QString& hint,
                                 const char* fleetBox)
    : ListScreen(parent, std::move(spec)) {
    fleet_ = new QComboBox;
    fleet_->setObjectName(QLatin1String(fleetBox));
    fleet_->addItem(kAll);
    auto* fleetLabel = new QLabel(QStringLiteral("所属车队"));
    fleetLabel->setObjectName(QStringLiteral("LabelFleet"));
    addFilterControl(fleetLabel, fleet_);
    auto* hintLabel = new QLabel(hint, this);
    hintLabel->setObjectName(QStringLiteral("LabelHint"));
    topRow()->insertWidget(topRow()->count() - 1, hintLabel);
}

void FuelStatsScreen::FormShow() {
    const int from = static_cast<int>(spec().filters.size()) + 1;
    edit(from)->setText(Fmt::showDate(Env::today().addDays(-spec().defaultDays)));
    edit(from + 1)->setText(Fmt::showDate(Env::today()));
    fleet_->clear();
    fleet_->addItem(kAll);
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_sscdb order by iid "));
    q->open();
    for (q->first(); !q->eof(); q->next()) fleet_->addItem(q->asString(QStringLiteral("sscd")));
    q->close();
    fleet_->setCurrentIndex(0);
}

void FuelStatsScreen::addChoice(QComboBox* box, const QString& column) {
    if (box->currentText() == kAll) return;
    query()->addSql(QStringLiteral(" and %1= :%1 ").arg(column));
    query()->setParam(column, box->currentText());
}

QPushButton* FuelStatsScreen::addButtonBeforeReturn(const QString& name, const QString& caption,
                                                    std::function<void()> fn) {
    QPushButton* b = addButton(name, caption, std::move(fn));
    topRow()->removeWidget(b);
    topRow()->insertWidget(topRow()->indexOf(ListScreen::spSkinButton2), b);
    return b;
}

TFormcyhtj::TFormcyhtj(QWidget* parent)
    : FuelStatsScreen(parent, makeSpec(), QStringLiteral("提示：请先点击“查询”按钮！"),
                      "ComboBox1") {
    ComboBox1 = fleetBox();
    edit(2)->setObjectName(QStringLiteral("Edit4"));
    edit(3)->setObjectName(QStringLiteral("Edit5"));
    spSkinButton4 = ListScreen::spSkinButton2;
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton4"));
    spSkinButton2 = addButtonBeforeReturn(QStringLiteral("spSkinButton2"), QStringLiteral("查询"),
                                          [this] { search(); });
    spSkinButton1 = addButtonBeforeReturn(QStringLiteral("spSkinButton1"),
                                          QStringLiteral("打印预览"), [this] { print(); });
    spSkinButton3 = addButtonBeforeReturn(QStringLiteral("spSkinButton3"),
                                          QStringLiteral("导出Excel"), [this] { exportGrid(); });
}

void TFormcyhtj::search() {
    sumsOff();
    buildSearch();  // plate and dates
    addChoice(ComboBox1, QStringLiteral("sscd"));
    query()->addSql(kGroup);
    query()->open();
    sumsOn();
    if (query()->isEmpty()) Msg::show(spec().noRowsMessage);
    setCountText(QString::number(query()->recordCount()));  // one row per plate
}

void TFormcyhtj::print() {
    if (!hasRows()) return;
    PrintGridPreview(grid(), this,
                     QStringLiteral("油耗统计表\r\n\r\n时间段：") + edit(2)->text() +
                         QStringLiteral(" 到 ") + edit(3)->text(),
                     0, QStringLiteral("s"));
}

}  // namespace tarvo
