#include "masterdata/dcycr.h"

#include "masterdata/xzyg.h"

namespace tarvo {

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.columns = {GridColumn(QStringLiteral("助记符"), QStringLiteral("pyzjh"), 120),
                 GridColumn(QStringLiteral("员工姓名"), QStringLiteral("ygxm"), 240)};
    s.labelBefore = QStringLiteral("输入员工拼音助记符");
    s.labelAfter = QStringLiteral("或名称");
    s.searchSql = QStringLiteral(
        "select * from cl_ygb where pyzjh like :pyzjh or ygxm like :ygxm order by iid");
    s.searchParams = {QStringLiteral("pyzjh"), QStringLiteral("ygxm")};
    s.addDialog = [](QWidget* owner) { return new TFormxzyg(owner); };
    s.addItem = QStringLiteral("s_ygxx");
    s.reloadSql = TFormdcycr::preload();
    return s;
}
}  // namespace

TFormdcycr::TFormdcycr(QWidget* owner) : PickDialog(owner, makeSpec()) {}

}  // namespace tarvo
