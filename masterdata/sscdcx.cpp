#include "masterdata/sscdcx.h"

#include <QPushButton>

#include "core/screens.h"
#include "masterdata/xzsscd.h"

namespace tarvo {

TARVO_SCREEN(TFormsscdcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("所属车队信息管理");
    s.query = QStringLiteral("qsscd");
    s.gridName = QStringLiteral("DBGrid1");
    s.rowSelect = true;
    s.wheel = false;
    s.columns = {GridColumn(QStringLiteral("所属车队"), QStringLiteral("sscd"), 240)};
    s.openingSql = QStringLiteral("select * from cl_sscdb order by iid ");
    s.counted = false;
    s.cellClickSelects = false;
    s.canEdit = false;
    s.canSearch = false;
    s.canExport = false;
    s.addDialog = [](QWidget* owner) { return new TFormxzsscd(owner); };
    s.deleteKey = QStringLiteral("sscd");
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_sscdb where iid= :iid "))};
    return s;
}
}  // namespace

TFormsscdcx::TFormsscdcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

}  // namespace tarvo
