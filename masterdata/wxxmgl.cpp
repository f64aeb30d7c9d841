#include "masterdata/wxxmgl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/xgwxxm.h"
#include "masterdata/xzwxxm.h"

namespace tarvo {

TARVO_SCREEN(TFormwxxmgl, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("维修项目管理");
    // The data module's pick buffer, which the shop pick uses as well.
    s.query = QStringLiteral("qsty");
    s.wheel = false;
    s.columns = {GridColumn(QStringLiteral("维修项目"), QStringLiteral("wxxm"), 260),
                 GridColumn(QStringLiteral("工时费"), QStringLiteral("gsje"), 100)};
    s.filters = {TextFilter(QStringLiteral("维修项目"), QStringLiteral("wxxm"), true, true)};
    s.searchBase = QStringLiteral("select * from w_wxxmb where 1<>0 ");
    s.orderBy = QStringLiteral(" order by wxxm COLLATE PINYIN");
    s.counted = false;
    s.cellClickSelects = false;
    s.exporter = ListSpec::Exporter::GridXls;
    return s;
}
}  // namespace

TFormwxxmgl::TFormwxxmgl(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The hidden refresh is this screen's search, `ini`.
    BitBtn3->setObjectName(QStringLiteral("ini"));
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton4"));
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton2"));
    spSkinButton5->setObjectName(QStringLiteral("spSkinButton3"));
    spSkinButton6->setObjectName(QStringLiteral("spSkinButton7"));
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton6"));
    auto* hint = new QLabel(QStringLiteral("提示：添加记录，请点击“新增”按钮！"), this);
    topRow()->addWidget(hint);
}

void TFormwxxmgl::FormShow() {
    BitBtn3->click();
}

// The dialog runs the list's statement again and moves it to its last row.
void TFormwxxmgl::addRecord() {
    TFormxzwxxm dlg(this);
    dlg.clearFields();
    execModal(&dlg);
}

void TFormwxxmgl::editRecord() {
    if (!hasRows()) return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    TFormxgwxxm dlg(this);
    dlg.setText(1, query()->asString(QStringLiteral("wxxm")));
    dlg.setText(2, Fmt::showFloat(query()->asFloat(QStringLiteral("gsje"))));
    if (execModal(&dlg) != 6) return;
    // An empty or malformed charge stops here, before anything is written.
    const double charge = Fmt::parseFloat(dlg.text(2));
    bool gone = false;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("update w_wxxmb set wxxm= :wxxm,gsje= :gsje where iid= :iid"));
        up->setParam(QStringLiteral("wxxm"),
                     dlg.text(1).isNull() ? QStringLiteral("") : dlg.text(1));
        up->setParam(QStringLiteral("gsje"), charge);
        up->setParam(QStringLiteral("iid"), iid);
        up->exec();
        gone = up->rowsAffected() == 0;
        t.commit();
    }
    reopenQuery();
    // An item another copy deleted meanwhile is not written again; the list no longer shows it.
    if (gone) Msg::show(kRecordGone);
}

void TFormwxxmgl::deleteRecord() {
    if (!hasRows()) return;
    if (!Msg::ask(QStringLiteral("您确定要删除此条记录吗？"), QStringLiteral("询问"))) return;
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral("delete from w_wxxmb where iid= :iid"));
    up->setParam(QStringLiteral("iid"), query()->asInteger(QStringLiteral("iid")));
    up->exec();
    reopenQuery();
}

}  // namespace tarvo
