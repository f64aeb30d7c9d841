#include "fuel/zkcx.h"

#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormzkcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("主卡分配金额查询");
    s.query = kAllocationQuery;
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("主卡编号", "zkbh"),     col("主卡所在单位", "zkdw"),
                 col("分配前金额", "czqjez"), col("分配金额", "czjez").summed(),
                 col("分配后金额", "czhjez"), col("备注", "Bz"),
                 col("日期", "drq"),          col("经手人", "jsr")};
    s.filters = {TextFilter(QStringLiteral("输入油卡编号"), QStringLiteral("zkbh"))};
    s.dates = DateFilter{QStringLiteral("    日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.footer = true;
    s.counted = false;  // the total stays in the hidden status bar
    s.countLabel = QStringLiteral("分配金额合计");
    s.canAdd = false;
    s.canEdit = false;
    s.canDelete = false;
    return s;
}
}  // namespace

TFormzkcx::TFormzkcx(QWidget* parent)
    : AllocationList(parent, makeSpec(), {QStringLiteral("zkbh"), QStringLiteral("zkdw")},
                     QStringLiteral(" order by zkbh,iid ")) {
    asQueryList(QStringLiteral("主卡分配金额列表"), QStringLiteral("czjez"));
}

}  // namespace tarvo
