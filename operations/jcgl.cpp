#include "operations/jcgl.h"

#include <QComboBox>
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
#include "operations/pcgl.h"
#include "operations/xzjc.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

namespace {
// What clearing a dispatch's return data says when another desk deleted the dispatch meanwhile.
const QString kClearReturnGone = QStringLiteral("该记录已被其他用户删除，清除交车数据失败！");
}  // namespace

TARVO_SCREEN(TFormjcgl, List);

void ReturnedRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    auto* grid = qobject_cast<DBGridEh*>(parent());
    DataSet* q = grid ? grid->dataSet() : nullptr;
    if (!q || !q->isOpen() || index.row() >= q->recordCount()) return;
    const bool returned = q->valueAt(index.row(), QStringLiteral("sfjc")).toString() != "否";
    const QColor colour = returned ? QColor(Qt::red) : QColor(Qt::black);
    option->palette.setColor(QPalette::Text, colour);
    option->palette.setColor(QPalette::HighlightedText, colour);
}

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("交车管理");
    s.query = QStringLiteral("qpccx");
    s.gridName = QStringLiteral("DBGrid1");
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("是否交车", "sfjc"),
                 col("申请时间", "sqdrq"),
                 col("用车部门", "ycbm"),
                 col("申请人", "sqr"),
                 col("用车人", "ycr"),
                 col("用车人数", "rs"),
                 col("用车类型", "yclx"),
                 col("用车事由", "ycsy"),
                 col("用车时间", "ycsj"),
                 col("行程(公里数)", "gls"),
                 col("司机姓名", "sjxm"),
                 col("车牌号", "cphm"),
                 col("出发地点", "cfaddr"),
                 col("目的地", "mdaddr"),
                 col("起始表读数", "qsbds"),
                 col("开始时间", "kssj"),
                 col("备注说明", "pcbzsm"),
                 col("单据号", "djh"),
                 col("结束时间", "jssj"),
                 col("结束表读数", "jsbds"),
                 col("行驶里程", "xsgls"),
                 col("过路费", "glf").summed(),
                 col("停车费", "tcf").summed(),
                 col("其他费用", "qtf").summed(),
                 col("费用合计", "hjje").summed(),
                 col("交车备注", "hcbzsm")};
    s.filters = {TextFilter(QStringLiteral("申请人"), QStringLiteral("sqr")),
                 TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"))};
    s.dates = DateFilter{QStringLiteral("日期从"), QStringLiteral("到"), QStringLiteral("sqdrq")};
    s.panelBox = QStringLiteral("查询条件");
    s.counted = false;
    s.footer = true;
    s.canEdit = false;
    return s;
}
}  // namespace

TFormjcgl::TFormjcgl(QWidget* parent) : ListScreen(parent, makeSpec()) {
    BitBtn3->setObjectName(QStringLiteral("ini"));
    spSkinButton3->setText(QStringLiteral("编辑交车"));
    auto* label = new QLabel(QStringLiteral("是否交车"), this);
    label->setObjectName(QStringLiteral("Label5"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("所有"), QStringLiteral("是"), QStringLiteral("否")});
    ComboBox1->setCurrentIndex(2);
    addFilterControl(label, ComboBox1);
    grid()->setItemDelegate(new ReturnedRowDelegate(grid()));
}

void TFormjcgl::FormShow() {
    edit(1)->clear();
    edit(2)->clear();
    edit(3)->setText(Fmt::showDate(Env::today().addDays(-30)));
    edit(4)->setText(Fmt::showDate(Env::today()));
    BitBtn3->click();
}

void TFormjcgl::search() {
    sumsOff();
    const QString flag = ComboBox1->currentText();
    buildDispatchSearch(query(), edit(1)->text(), edit(2)->text(), edit(3)->text(), edit(4)->text(),
                        flag == QStringLiteral("所有") ? std::nullopt : std::optional(flag));
    query()->open();
    sumsOn();
}

void TFormjcgl::relocate() {
    if (query()->locate(QStringLiteral("iid"), SelectedRecordId))
        grid()->setCurrentRow(query()->current());
}

void TFormjcgl::addRecord() {
    if (!hasRows()) return;
    {
        std::unique_ptr<TFormxzjc> dlg(new TFormxzjc(this));
        dlg->BitBtn1->click();
        DataSet* q = query();
        auto text = [q](const char* field) { return q->asString(QLatin1String(field)); };
        auto number = [q](const char* field) {
            return Fmt::showFloat(q->asFloat(QLatin1String(field)));
        };
        dlg->Edit1->setText(text("sqdrq"));
        dlg->Edit2->setText(text("djh"));
        dlg->ComboBox1->setEditText(text("ycbm"));
        const std::pair<QLineEdit*, const char*> fields[] = {
            {dlg->Edit3, "sqr"},     {dlg->Edit4, "ycr"},    {dlg->Edit5, "rs"},
            {dlg->Edit16, "yclx"},   {dlg->Edit6, "ycsy"},   {dlg->Edit7, "ycsj"},
            {dlg->Edit8, "gls"},     {dlg->Edit9, "sjxm"},   {dlg->Edit10, "cphm"},
            {dlg->Edit11, "cfaddr"}, {dlg->Edit12, "mdaddr"}};
        for (const auto& [edit, field] : fields) edit->setText(text(field));
        auto dateAndTime = [q](const char* date, const char* time, QLineEdit* e, QTimeEdit* t) {
            if (q->value(QLatin1String(date)).isNull()) {
                e->clear();
                t->setTime(Env::now().time());
                return;
            }
            e->setText(q->asString(QLatin1String(date)));
            const QString stored = q->value(QLatin1String(time)).toString();
            t->setTime(stored.isEmpty() ? Env::now().time() : Fmt::parseTime(stored));
        };
        dateAndTime("ksdrq", "ksdsj", dlg->Edit13, dlg->dtp1);
        dlg->Edit14->setText(number("qsbds"));
        dateAndTime("jsdrq", "jsdsj", dlg->Edit15, dlg->dtp2);
        // In this order, so that the stored distance and total replace what the change
        // handlers compute on the way.
        const std::pair<QLineEdit*, const char*> numbers[] = {
            {dlg->Edit17, "jsbds"}, {dlg->Edit18, "sc"},  {dlg->Edit19, "xsgls"},
            {dlg->Edit20, "glf"},   {dlg->Edit21, "tcf"}, {dlg->Edit22, "qtf"},
            {dlg->Edit23, "hjje"}};
        for (const auto& [edit, field] : numbers) edit->setText(number(field));
        dlg->Edit24->setText(text("hcbzsm"));
        dlg->ComboBox2->setCurrentIndex(dlg->ComboBox2->findText(text("sfjc")));
        dlg->openedDispatch(q->asInteger(QStringLiteral("iid")));
        execModal(dlg.get());
    }
    BitBtn3->click();
    relocate();
}

void TFormjcgl::deleteRecord() {
    if (!hasRows()) return;
    if (!Msg::ask(QStringLiteral("您确定要清除此条记录的交车信息吗？"), QStringLiteral("询问")))
        return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    const QString djh = query()->asString(QStringLiteral("djh"));
    const auto refresh = [this] { BitBtn3->click(); };
    // The list may show a dispatch that another desk deleted meanwhile, and its number
    // may since belong to a new dispatch.
    actOnListedDocument(
        kDispatchNo, iid, djh, kClearReturnGone,
        [&] {
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(QStringLiteral(
                "update x_pcdjb set jsdrq=null,jsdsj=null,jssj=null,jsbds=0,sc=0,xsgls=0,glf=0,"
                "tcf=0,qtf=0,hjje=0,hcbzsm='',sfjc='否' where iid= :iid "));
            up->setParam(QStringLiteral("iid"), iid);
            up->exec();
        },
        refresh);
    Msg::show(QStringLiteral("清除交车数据完成！"));
    relocate();
}

}  // namespace tarvo
