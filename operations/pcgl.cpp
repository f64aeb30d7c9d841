#include "operations/pcgl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <memory>

#include "core/env.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "operations/xzpc.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

TARVO_SCREEN(TFormpcgl, List);

void buildDispatchSearch(DataSet* q, const QString& applicant, const QString& plate,
                         const QString& from, const QString& to,
                         const std::optional<QString>& returned) {
    q->close();
    q->clearSql();
    q->addSql(QStringLiteral("select * from x_pcdjb where sqr like :sqr "));
    q->setParam(QStringLiteral("sqr"), '%' + applicant + '%');
    if (!plate.isEmpty()) {
        q->addSql(QStringLiteral(" and cphm like :cphm "));
        q->setParam(QStringLiteral("cphm"), '%' + plate + '%');
    }
    if (!from.isEmpty()) {
        q->addSql(QStringLiteral(" and sqdrq>= :rq0 "));
        q->setParam(QStringLiteral("rq0"), Fmt::parseDateTime(from));
    }
    if (!to.isEmpty()) {
        q->addSql(QStringLiteral(" and sqdrq<= :rq1 "));
        q->setParam(QStringLiteral("rq1"), wholeDayUpTo(Fmt::parseDateTime(to)));
    }
    if (returned) {
        q->addSql(QStringLiteral(" and sfjc= :sfjc "));
        q->setParam(QStringLiteral("sfjc"), *returned);
    }
    q->addSql(QStringLiteral(" order by djh "));
}

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("车辆派车管理");
    s.query = QStringLiteral("qpccx");
    s.gridName = QStringLiteral("DBGrid1");
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("申请时间", "sqdrq"),  col("用车部门", "ycbm"),    col("申请人", "sqr"),
                 col("用车人", "ycr"),      col("用车人数", "rs"),      col("用车类型", "yclx"),
                 col("用车事由", "ycsy"),   col("用车时间", "ycsj"),    col("行程(公里数)", "gls"),
                 col("司机姓名", "sjxm"),   col("车牌号", "cphm"),      col("出发地点", "cfaddr"),
                 col("目的地", "mdaddr"),   col("起始表读数", "qsbds"), col("开始时间", "kssj"),
                 col("备注说明", "pcbzsm"), col("单据号", "djh")};
    s.filters = {TextFilter(QStringLiteral("申请人"), QStringLiteral("sqr")),
                 TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"))};
    s.dates = DateFilter{QStringLiteral("日期从"), QStringLiteral("到"), QStringLiteral("sqdrq")};
    s.panelBox = QStringLiteral("查询条件");
    s.counted = false;
    s.cellClickSelects = false;
    s.exporter = ListSpec::Exporter::GridXls;
    s.deletePrompt = QStringLiteral("您确定要删除你选择的这条记录吗？");
    s.deletePromptEnd = QString();
    return s;
}
}  // namespace

TFormpcgl::TFormpcgl(QWidget* parent) : ListScreen(parent, makeSpec()) {
    BitBtn3->setObjectName(QStringLiteral("ini"));
    spSkinButton4->setText(QStringLiteral("修改/重打印"));
    auto* hint = new QLabel(QStringLiteral("提示：添加派车记录，请点击“新增”！"), this);
    hint->setObjectName(QStringLiteral("Label5"));
    topRow()->addWidget(hint);
}

void TFormpcgl::FormShow() {
    edit(1)->clear();
    edit(2)->clear();
    edit(3)->setText(Fmt::showDate(Env::today().addDays(-30)));
    edit(4)->setText(Fmt::showDate(Env::today()));
    BitBtn3->click();
}

void TFormpcgl::search() {
    buildDispatchSearch(query(), edit(1)->text(), edit(2)->text(), edit(3)->text(),
                        edit(4)->text());
    query()->open();
}

void TFormpcgl::addRecord() {
    // The dialog shows its saves in the list itself.
    std::unique_ptr<TFormxzpc> dlg(new TFormxzpc(this));
    dlg->BitBtn1->click();
    execModal(dlg.get());
}

void TFormpcgl::editRecord() {
    if (!hasRows()) return;
    std::unique_ptr<TFormxzpc> dlg(new TFormxzpc(this));
    dlg->BitBtn1->click();
    DataSet* q = query();
    auto text = [q](const char* field) { return q->asString(QLatin1String(field)); };
    dlg->Edit1->setText(text("sqdrq"));
    dlg->Edit2->setText(text("djh"));
    dlg->ComboBox1->setEditText(text("ycbm"));
    const std::pair<QLineEdit*, const char*> fields[] = {
        {dlg->Edit3, "sqr"},     {dlg->Edit4, "ycr"},     {dlg->Edit5, "rs"},
        {dlg->Edit16, "yclx"},   {dlg->Edit6, "ycsy"},    {dlg->Edit7, "ycsj"},
        {dlg->Edit8, "gls"},     {dlg->Edit9, "sjxm"},    {dlg->Edit10, "cphm"},
        {dlg->Edit11, "cfaddr"}, {dlg->Edit12, "mdaddr"}, {dlg->Edit15, "pcbzsm"}};
    for (const auto& [edit, field] : fields) edit->setText(text(field));
    if (!q->value(QStringLiteral("ksdrq")).isNull()) {
        dlg->Edit13->setText(text("ksdrq"));
        const QString time = q->value(QStringLiteral("ksdsj")).toString();
        dlg->dtp1->setTime(time.isEmpty() ? Env::now().time() : Fmt::parseTime(time));
    } else {
        dlg->Edit13->clear();
        dlg->dtp1->setTime(Env::now().time());
    }
    dlg->Edit14->setText(Fmt::showFloat(q->asFloat(QStringLiteral("qsbds"))));
    dlg->openedDispatch(q->asInteger(QStringLiteral("iid")));
    execModal(dlg.get());
}

void TFormpcgl::deleteRecord() {
    if (!hasRows()) return;
    if (!Msg::ask(spec().deletePrompt, QStringLiteral("询问"))) return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    const QString djh = query()->asString(QStringLiteral("djh"));
    const auto refresh = [this] { BitBtn3->click(); };
    // The list may show a dispatch that another desk deleted meanwhile.
    actOnListedDocument(
        kDispatchNo, iid, djh, kDeleteGone,
        [&] {
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(QStringLiteral("delete from x_pcdjb where iid= :iid "));
            up->setParam(QStringLiteral("iid"), iid);
            up->exec();
        },
        refresh);
}

}  // namespace tarvo
