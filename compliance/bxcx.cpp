#include "compliance/bxcx.h"

#include "compliance/xgbx.h"
#include "compliance/xzbx.h"
#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormbxcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("保险信息");
    s.query = QStringLiteral("qbxcx");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {col("车牌号码", "cphm", 90),
                 col("保单号", "bsdh", 120),
                 col("投保日期", "tbrq", 90),
                 col("保险种类", "bszl", 100),
                 col("保险公司名称", "bsgsmc", 140),
                 col("投保金额", "tbje", 80).summed(),
                 col("经手人", "jsr", 80),
                 col("到期日期", "dqrq", 90),
                 col("备注", "Bz", 140),
                 col("所属车队", "sscd", 90),
                 col("操作员", "czy", 80)};
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("    日期从"), QStringLiteral("到"), QStringLiteral("Tbrq")};
    s.defaultDays = 360;
    s.openingSql = PolicyDialog::kListSql;
    s.searchBase = QStringLiteral("select * from cl_bxjlb where 1=1 ");
    s.footer = true;
    s.addDialog = [](QWidget* o) { return new TFormxzbx(o); };
    s.editDialog = [](QWidget* o) { return new TFormxgbx(o); };
    s.editFill = {
        {1, QStringLiteral("cphm")}, {2, QStringLiteral("bsdh")},   {3, QStringLiteral("tbrq")},
        {4, QStringLiteral("bszl")}, {5, QStringLiteral("bsgsmc")}, {6, QStringLiteral("tbje")},
        {7, QStringLiteral("jsr")},  {8, QStringLiteral("dqrq")},   {9, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("cphm");
    // The policy takes its own ledger row (other categories may share the key) and its due
    // row along.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_bxjlb where iid= :iid ")),
                 DeleteStatement(
                     QStringLiteral("delete from cl_xhmxb where riid= :riid and Fylb='投保费用'")),
                 DeleteStatement(QStringLiteral("delete from cl_bxdqb where riid= :riid "))};
    return s;
}
}  // namespace

TFormbxcx::TFormbxcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormbxcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    static_cast<TFormxgbx*>(dialog)->recordId = query()->asInteger(QStringLiteral("iid"));
}

// After a delete the list runs its statement again as it stands, and counts anew.
void TFormbxcx::deleteRecord() {
    struct Flag {
        bool& f;
        ~Flag() { f = false; }
    } flag{deleting_ = true};
    ListScreen::deleteRecord();
}

void TFormbxcx::refresh() {
    if (!deleting_) {
        ListScreen::refresh();
        return;
    }
    reopenQuery();
    showCount();
}

}  // namespace tarvo
