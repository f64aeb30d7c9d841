#include "masterdata/dcbm.h"

#include "masterdata/xzgsbm.h"

namespace tarvo {

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.columns = {GridColumn(QStringLiteral("助记符"), QStringLiteral("pyzjh"), 80),
                 GridColumn(QStringLiteral("部门名称"), QStringLiteral("bmmc"), 160),
                 GridColumn(QStringLiteral("负责人"), QStringLiteral("fzr"), 80),
                 GridColumn(QStringLiteral("电话"), QStringLiteral("tell"), 100),
                 GridColumn(QStringLiteral("备注"), QStringLiteral("bz"), 120)};
    s.labelBefore = QStringLiteral("输入部门拼音助记符");
    s.labelAfter = QStringLiteral("或名称");
    s.searchSql = QStringLiteral(
        "select * from cl_bmb where pyzjh like :pyzjh or bmmc like :bmmc order by iid ");
    s.searchParams = {QStringLiteral("pyzjh"), QStringLiteral("bmmc")};
    s.emptyGuard = false;  // choosing from an empty list gives an empty name
    s.addDialog = [](QWidget* owner) { return new TFormxzgsbm(owner); };
    s.addItem = QStringLiteral("s_bmxxsz");
    s.reloadSql = QStringLiteral("select * from cl_bmb  order by iid ");
    return s;
}
}  // namespace

TFormdcbm::TFormdcbm(QWidget* owner) : PickDialog(owner, makeSpec()) {}

}  // namespace tarvo
