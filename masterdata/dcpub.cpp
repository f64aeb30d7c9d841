#include "masterdata/dcpub.h"

#include "masterdata/xzbm.h"

namespace tarvo {

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.columns = {{QStringLiteral("助记符"), QStringLiteral("pyzjh")},
                 {QStringLiteral("编码名称"), QStringLiteral("bmmc"), 240}};
    s.labelBefore = QStringLiteral("输入助记符");
    s.labelAfter = QStringLiteral("或名称");
    s.searchSql = QStringLiteral(
        "select * from cl_xtbmb where pyzjh like :pyzjh or bmmc like :bmmc order by iid ");
    s.searchParams = {QStringLiteral("pyzjh"), QStringLiteral("bmmc")};
    s.emptyGuard = false;  // choosing from an empty list gives an empty name
    s.addDialog = [](QWidget* owner) { return new TFormxzbm(owner); };
    s.addItem = QStringLiteral("s_bmmcgl");
    s.lastRowAfterAdd = true;
    return s;
}
}  // namespace

TFormdcpub::TFormdcpub(QWidget* owner) : PickDialog(owner, makeSpec()) {}

}  // namespace tarvo
