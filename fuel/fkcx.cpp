#include "fuel/fkcx.h"

#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormfkcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("副卡充值查询");
    s.query = kAllocationQuery;
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("副卡编号", "fkbh"),     col("副卡单位", "fkdw"),
                 col("充值前金额", "czqjef"), col("本次充值金额", "czjef").summed(),
                 col("充值后金额", "czhjef"), col("备注", "Bz"),
                 col("日期", "drq"),          col("经手人", "Jsr")};
    s.filters = {TextFilter(QStringLiteral("输入油卡编号"), QStringLiteral("fkbh"))};
    s.dates = DateFilter{QStringLiteral("    日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.footer = true;
    s.counted = false;  // the total stays in the hidden status bar
    s.countLabel = QStringLiteral("充值金额合计");
    s.canAdd = false;
    s.canEdit = false;
    s.canDelete = false;
    return s;
}
}  // namespace

TFormfkcx::TFormfkcx(QWidget* parent)
    : AllocationList(parent, makeSpec(), {QStringLiteral("fkbh"), QStringLiteral("fkdw")},
                     QStringLiteral(" order by fkbh,iid ")) {
    asQueryList(QStringLiteral("副卡充值金额列表"), QStringLiteral("czjef"));
}

}  // namespace tarvo
