#include "compliance/gfglcx.h"

#include <QComboBox>

#include "compliance/xggf.h"
#include "compliance/xzgf.h"
#include "core/screens.h"

namespace tarvo {

TARVO_SCREEN(TFormgfglcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("规费管理");
    s.query = QStringLiteral("qgfcx");
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {col("车牌号码", "cphm", 90),  col("费用名称", "Fymc", 100),
                 col("交费日期", "Jfrq", 90),  col("交费金额", "Jfje", 90).summed(),
                 col("收费单位", "Sfdw", 140), col("交费方式", "Jffs", 70),
                 col("交费周期", "Zqsl", 70),  col("经手人", "Jsr", 80),
                 col("备注", "Bz", 140),       col("所属车队", "sscd", 90)};
    s.footer = true;
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("交费日期从"), QStringLiteral("到"), QStringLiteral("jfrq")};
    // The opening shows the last 360 days with the date fields left empty.
    s.defaultDays = 360;
    s.fillDateFields = false;
    s.openingSql =
        QStringLiteral("select * from cl_gfglb where jfrq>= :rq0 and jfrq<= :rq1   order by iid ");
    s.searchBase = QStringLiteral("select * from cl_gfglb where 1<>0 ");
    s.searchCounts = true;
    s.addDialog = [](QWidget* owner) -> QDialog* { return new TFormxzgf(owner); };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormxggf(owner); };
    s.editFill = {{1, QStringLiteral("cphm")}, {2, QStringLiteral("fymc")},
                  {3, QStringLiteral("Jfrq")}, {4, QStringLiteral("jfje")},
                  {5, QStringLiteral("sfdw")}, {6, QStringLiteral("zqsl")},
                  {7, QStringLiteral("jsr")},  {8, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("cphm");
    // The ledger row is the fee's by its key and category; the due row may be missing.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_gfglb where iid= :iid ")),
                 DeleteStatement(
                     QStringLiteral("delete from cl_xhmxb where riid= :riid and Fylb='规费费用' ")),
                 DeleteStatement(QStringLiteral("delete from cl_gfdqb where riid= :riid "))};
    return s;
}
}  // namespace

TFormgfglcx::TFormgfglcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormgfglcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    auto* d = static_cast<TFormxggf*>(dialog);
    // A kind that is not in the list leaves none chosen.
    d->ComboBox1->setCurrentIndex(
        d->ComboBox1->findText(query()->asString(QStringLiteral("jffs"))));
    d->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
