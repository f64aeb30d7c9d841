#include "masterdata/wlcx.h"

#include <QCheckBox>

#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/xgwldw.h"
#include "masterdata/xzwldw.h"

namespace tarvo {

TARVO_SCREEN(TFormwlcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("往来单位信息查询");
    s.query = QStringLiteral("qwlcx");
    s.gridName = QStringLiteral("DBGrid1");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {
        col("拼音助记符", "pyzjh", 90), col("单位名称", "gsmc", 180), col("类型", "dwlx", 80),
        col("邮编", "yzbm", 70),        col("电话", "tell", 110),     col("传真号码", "czhm", 110),
        col("联系人", "lxr", 80),       col("公司帐号", "gszh", 140), col("开户行", "gskhh", 120),
        col("公司网址", "gswz", 140),   col("邮箱", "email", 140),    col("地址", "dwdz", 180),
        col("备注", "bz", 160)};
    s.filters = {TextFilter::either(QStringLiteral("输入助记\n符或姓名查询"),
                                    QStringLiteral("pyzjh"), QStringLiteral("gsmc")),
                 TextFilter::either(QStringLiteral("输入电话或手\n手机号码查询"),
                                    QStringLiteral("tell"), QStringLiteral("czhm"))};
    s.openingSql = QStringLiteral("select * from cl_wldwb  order by iid ");
    s.searchBase = QStringLiteral("select * from cl_wldwb where 1<>0 ");
    s.searchCounts = true;
    s.refreshRequeries = true;  // after a delete: the list's own statement again, counted
    s.exporter = ListSpec::Exporter::GridXls;
    s.returnCaption = QStringLiteral("退出");
    s.editFill = {
        {1, QStringLiteral("gsmc")},  {2, QStringLiteral("pyzjh")},  {3, QStringLiteral("dwdz")},
        {4, QStringLiteral("yzbm")},  {5, QStringLiteral("tell")},   {6, QStringLiteral("czhm")},
        {7, QStringLiteral("lxr")},   {8, QStringLiteral("gszh")},   {9, QStringLiteral("gskhh")},
        {10, QStringLiteral("gswz")}, {11, QStringLiteral("email")}, {12, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("gsmc");
    // By the row's key: a rename can give two firms one name, and the question names one.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_wldwb where iid= :iid "))};
    return s;
}
}  // namespace

TFormwlcx::TFormwlcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

// The add dialog shows every firm after each save; the count stays that of before.
void TFormwlcx::addRecord() {
    TFormxzwldw dlg(this);
    execModal(&dlg);
}

// The edit dialog runs the list's statement again itself; the list then returns to the row
// clicked last.
void TFormwlcx::editRecord() {
    if (!hasRows()) return;
    {
        TFormxgwldw dlg(this);
        fillEditDialog(&dlg);
        execModal(&dlg);
    }
    if (query()->locate(QStringLiteral("iid"), SelectedRecordId))
        grid()->setCurrentRow(query()->current());
}

void TFormwlcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    auto* d = static_cast<TFormxgwldw*>(dialog);
    d->showType(query()->asString(QStringLiteral("dwlx")));
    d->cb1->setChecked(query()->asString(QStringLiteral("sfty")) == QStringLiteral("是"));
    d->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
