#include "masterdata/gsbmcx.h"

#include <QLabel>
#include <memory>

#include "core/messages.h"
#include "core/screens.h"
#include "masterdata/xggsbm.h"
#include "masterdata/xzgsbm.h"

namespace tarvo {

TARVO_SCREEN(TFormgsbmcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("部门信息管理");
    s.query = QStringLiteral("qgsbmcx");
    s.gridName = QStringLiteral("DBGrid1");
    s.rowSelect = true;
    s.columns = {GridColumn(QStringLiteral("拼音助记符"), QStringLiteral("Pyzjh"), 120),
                 GridColumn(QStringLiteral("部门名称"), QStringLiteral("Bmmc"), 200),
                 GridColumn(QStringLiteral("负责人"), QStringLiteral("Fzr"), 120),
                 GridColumn(QStringLiteral("电话"), QStringLiteral("Tell"), 140),
                 GridColumn(QStringLiteral("备注"), QStringLiteral("BZ"), 260)};
    // The pinyin clause stays even when its field is empty: the pattern "%" alone.
    s.filters = {TextFilter(QStringLiteral("输入助记符查询"), QStringLiteral("pyzjh"), false, true),
                 TextFilter(QStringLiteral("输入部门名称"), QStringLiteral("bmmc"))};
    s.openingSql = QStringLiteral("select * from cl_bmb  order by iid ");
    s.searchBase = QStringLiteral("select * from cl_bmb  where 1<>0 ");
    s.searchCounts = true;
    s.exporter = ListSpec::Exporter::Excel;
    s.returnCaption = QStringLiteral("退出");
    s.addDialog = [](QWidget* owner) { return new TFormxzgsbm(owner); };
    s.editDialog = [](QWidget* owner) { return new TFormxggsbm(owner); };
    s.editFill = {{1, QStringLiteral("bmmc")},
                  {2, QStringLiteral("pyzjh")},
                  {3, QStringLiteral("fzr")},
                  {4, QStringLiteral("tell")},
                  {5, QStringLiteral("bz")}};
    s.countLabel = QStringLiteral("总记录数：");
    s.deleteKey = QStringLiteral("bmmc");
    // By the row's key: names may repeat after a rename, and the question names one row.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_bmb where iid= :iid "))};
    return s;
}
}  // namespace

TFormgsbmcx::TFormgsbmcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

// The add dialog shows every department after each save; the count stays that of the last
// search.
void TFormgsbmcx::addRecord() {
    std::unique_ptr<QDialog> dlg(spec().addDialog(this));
    execModal(dlg.get());
}

}  // namespace tarvo
