#include "fuel/dcykxx.h"

#include "core/screens.h"

namespace tarvo {

// Registered so that the vehicle dialog of the master data can open it by name.
TARVO_SCREEN(TFormdcykxx, Modal);

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.caption = QStringLiteral("油卡信息");
    s.columns = {GridColumn(QStringLiteral("油卡编号"), QStringLiteral("ykbh"), 110),
                 GridColumn(QStringLiteral("油卡单位"), QStringLiteral("ykdw"), 150),
                 GridColumn(QStringLiteral("油卡类型"), QStringLiteral("yklx"), 70),
                 GridColumn(QStringLiteral("办卡日期"), QStringLiteral("fkrq"), 90),
                 GridColumn(QStringLiteral("当前余额"), QStringLiteral("dqye"), 90),
                 GridColumn(QStringLiteral("备注"), QStringLiteral("bz"), 150)};
    s.labelBefore = QStringLiteral("输入油卡编号");
    s.searchSql = QStringLiteral(
        "select * from cl_ykxxb where Ykbh like :Ykbh or ykdw like :ykdw order by iid ");
    s.searchParams = {QStringLiteral("Ykbh"), QStringLiteral("ykdw")};
    s.containsMatch = true;
    s.width = 720;
    return s;
}
}  // namespace

TFormdcykxx::TFormdcykxx(QWidget* owner) : PickDialog(owner, makeSpec()) {
    // Only a double click chooses here; Enter in the grid does nothing.
    disconnect(DBGrid1, &DBGridEh::enterPressed, this, nullptr);
}

}  // namespace tarvo
