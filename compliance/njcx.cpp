#include "compliance/njcx.h"

#include "compliance/xgnj.h"
#include "compliance/xznj.h"
#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormnjcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("年检查询");
    s.query = QStringLiteral("qnjcx");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {col("车牌号码", "cphm", 90),     col("年检号", "njh", 130),
                 col("年检日期", "njrq", 90),     col("年检费用", "njfy", 80).summed(),
                 col("车管所名称", "cgsmc", 140), col("经手人", "jsr", 80),
                 col("到期日期", "dqrq", 90),     col("备注", "Bz", 140),
                 col("所属车队", "sscd", 90)};
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("年检日期从"), QStringLiteral("到"), QStringLiteral("njrq")};
    s.defaultDays = 360;
    s.openingSql = InspectionDialog::kListSql;
    s.searchBase = QStringLiteral("select * from cl_yjjlb where 1=1 ");
    s.footer = true;
    s.addDialog = [](QWidget* o) { return new TFormxznj(o); };
    s.editDialog = [](QWidget* o) { return new TFormxgnj(o); };
    s.editFill = {{1, QStringLiteral("cphm")},  {2, QStringLiteral("njh")},
                  {3, QStringLiteral("njrq")},  {4, QStringLiteral("njfy")},
                  {5, QStringLiteral("cgsmc")}, {6, QStringLiteral("jsr")},
                  {7, QStringLiteral("dqrq")},  {8, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("cphm");
    // The inspection takes its own ledger row (other categories may share the key) and its
    // due row along.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_yjjlb where iid= :iid ")),
                 DeleteStatement(
                     QStringLiteral("delete from cl_xhmxb where riid= :riid and Fylb='年检费用'")),
                 DeleteStatement(QStringLiteral("delete from cl_njdqb where riid= :riid "))};
    return s;
}
}  // namespace

TFormnjcx::TFormnjcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormnjcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    static_cast<TFormxgnj*>(dialog)->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
