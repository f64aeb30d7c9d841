#include "compliance/sgcx.h"

#include "compliance/xgsg.h"
#include "compliance/xzsg.h"
#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormsgcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("事故查询");
    s.query = QStringLiteral("qsgcx");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {col("文件处理编号", "wjclh", 100),
                 col("车牌号码", "cphm", 90),
                 col("驾驶员", "jsrxm", 80),
                 col("事故日期", "drq", 90),
                 col("事发地点", "sfdd", 120),
                 col("事故说明", "sgsm", 140),
                 col("处理情况", "clqk", 140),
                 col("处理结果", "cljg", 140),
                 col("定损人", "dsr", 80),
                 col("修理点", "xld", 100),
                 col("责任认定", "zrrd", 100),
                 col("保险赔金额", "bxpje", 90).summed(),
                 col("备注", "bz", 140),
                 col("操作员", "czy", 80)};
    s.footer = true;
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates = DateFilter{QStringLiteral("事故日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.defaultDays = 360;
    s.openingSql =
        QStringLiteral("select * from cl_sgb where drq>= :rq0 and drq<= :rq1  order by iid ");
    s.searchBase = QStringLiteral("select * from cl_sgb where 1<>0 ");
    s.addDialog = [](QWidget* owner) -> QDialog* { return new TFormxzsg(owner); };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormxgsg(owner); };
    s.editFill = {
        {1, QStringLiteral("wjclh")}, {2, QStringLiteral("cphm")},  {3, QStringLiteral("jsrxm")},
        {4, QStringLiteral("drq")},   {5, QStringLiteral("sfdd")},  {6, QStringLiteral("sgsm")},
        {7, QStringLiteral("clqk")},  {8, QStringLiteral("cljg")},  {9, QStringLiteral("dsr")},
        {10, QStringLiteral("xld")},  {11, QStringLiteral("zrrd")}, {12, QStringLiteral("bxpje")},
        {13, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("cphm");
    // The accident takes every photo row of its key along.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_sgb where iid= :iid ")),
                 DeleteStatement(QStringLiteral("delete from cl_sgzpb where riid= :riid "))};
    return s;
}
}  // namespace

TFormsgcx::TFormsgcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormsgcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    auto* d = static_cast<TFormxgsg*>(dialog);
    d->recordId = query()->asInteger(QStringLiteral("iid"));
    d->showStoredPhoto(d->recordId);
}

}  // namespace tarvo
