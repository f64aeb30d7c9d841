#include "compliance/wzjlcx.h"

#include <QLineEdit>

#include "compliance/xgwzjl.h"
#include "compliance/xzwzjl.h"
#include "core/env.h"
#include "core/screens.h"
#include "core/textfmt.h"

namespace tarvo {

TARVO_SCREEN(TFormwzjlcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("违章信息管理");
    s.query = QStringLiteral("qwzcx");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {col("车牌号码", "cphm", 90),  col("违章项目", "wzxm", 120),
                 col("违章日期", "Wzrq", 90),  col("罚款金额", "Fkje", 90).summed(),
                 col("扣分", "Kf", 60),        col("经手人", "Jsrxm", 80),
                 col("违章地点", "Wzdd", 140), col("备注", "Bz", 140),
                 col("所属车队", "sscd", 90)};
    s.footer = true;
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("违章日期从"), QStringLiteral("到"), QStringLiteral("wzrq")};
    // Every violation at the opening, whatever the date fields say.
    s.openingSql = QStringLiteral("select * from cl_wzjlb  order by iid ");
    s.searchBase = QStringLiteral("select * from cl_wzjlb where 1<>0 ");
    s.addDialog = [](QWidget* owner) -> QDialog* { return new TFormxzwzjl(owner); };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormxgwzjl(owner); };
    s.editFill = {{1, QStringLiteral("cphm")}, {2, QStringLiteral("wzxm")},
                  {3, QStringLiteral("wzrq")}, {4, QStringLiteral("fkje")},
                  {5, QStringLiteral("kf")},   {6, QStringLiteral("jsrxm")},
                  {7, QStringLiteral("wzdd")}, {8, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("cphm");
    // The violation takes only its own ledger row along (other categories may share the key).
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_wzjlb where iid= :iid ")),
                 DeleteStatement(QStringLiteral(
                     "delete from cl_xhmxb where riid= :riid and Fylb='违章罚款' "))};
    return s;
}
}  // namespace

TFormwzjlcx::TFormwzjlcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormwzjlcx::FormShow() {
    edit(2)->setText(Fmt::showDate(Env::today()));
    edit(3)->setText(Fmt::showDate(Env::today()));
    ListScreen::FormShow();
}

void TFormwzjlcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    static_cast<TFormxgwzjl*>(dialog)->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
