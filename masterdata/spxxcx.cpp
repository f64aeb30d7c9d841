#include "masterdata/spxxcx.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "masterdata/xgspxx.h"
#include "masterdata/xzspxx.h"

namespace tarvo {

TARVO_SCREEN(TFormspxxcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("商品配件信息管理");
    s.query = QStringLiteral("qspxxcx");
    s.gridName = QStringLiteral("DBGrid1");
    s.wheel = false;
    s.columns = {GridColumn(QStringLiteral("配件名称"), QStringLiteral("spmc"), 220),
                 GridColumn(QStringLiteral("型号规格"), QStringLiteral("xhgg"), 160),
                 GridColumn(QStringLiteral("单位"), QStringLiteral("dw"), 70),
                 GridColumn(QStringLiteral("单价"), QStringLiteral("dj"), 90)};
    TextFilter nameOrModel = TextFilter::either(
        QStringLiteral("配件名称/规格"), QStringLiteral("xhgg"), QStringLiteral("spmc"), true);
    nameOrModel.bindWhenEmpty = true;
    s.filters = {nameOrModel};
    s.searchBase = QStringLiteral("select * from jf_spmcb where 1<>0 ");
    s.orderBy = QString();  // chosen by the radio buttons
    s.countLabel = QStringLiteral("总记录数：");
    s.exporter = ListSpec::Exporter::GridXls;
    s.deletePrompt = QStringLiteral("您确定要删除选择的这条记录吗,如果删除则库存记录也会删除？");
    s.deletePromptEnd.clear();
    s.deletes = {DeleteStatement(QStringLiteral("delete from jf_spmcb where iid= :iid"))};
    return s;
}
}  // namespace

TFormspxxcx::TFormspxxcx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The hidden refresh is this screen's search, `ini`.
    BitBtn3->setObjectName(QStringLiteral("ini"));
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton4"));
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton2"));
    spSkinButton5->setObjectName(QStringLiteral("spSkinButton3"));
    spSkinButton6->setObjectName(QStringLiteral("spSkinButton7"));
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton6"));

    auto* order = new QGroupBox(QStringLiteral("排序条件"), this);
    auto* row = new QHBoxLayout(order);
    rb2 = new QRadioButton(QStringLiteral("按配件名称"), order);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setChecked(true);
    rb3 = new QRadioButton(QStringLiteral("按输入顺序"), order);
    rb3->setObjectName(QStringLiteral("rb3"));
    row->addWidget(rb2);
    row->addWidget(rb3);
    topRow()->insertWidget(0, order);
}

void TFormspxxcx::FormShow() {
    BitBtn3->click();
}

void TFormspxxcx::search() {
    buildSearch();
    query()->addSql(rb2->isChecked() ? QStringLiteral(" order by spmc COLLATE PINYIN")
                                     : QStringLiteral(" order by iid"));
    query()->open();
    showCount();
}

// The dialog runs the list's statement again itself after each save.
void TFormspxxcx::addRecord() {
    Tformxzspxx dlg(this);
    dlg.BitBtn3->click();
    execModal(&dlg);
}

void TFormspxxcx::editRecord() {
    if (!hasRows()) return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    TFormxgspxx dlg(this);
    dlg.Edit4->setText(query()->asString(QStringLiteral("spmc")));
    dlg.Edit2->setText(Fmt::showFloat(query()->asFloat(QStringLiteral("dj"))));
    dlg.Edit6->setText(query()->asString(QStringLiteral("xhgg")));
    dlg.Edit5->setText(query()->asString(QStringLiteral("dw")));
    if (execModal(&dlg) != 6) return;
    // An empty or malformed price stops here, before anything is written.
    const double price = Fmt::parseFloat(dlg.Edit2->text());
    auto text0 = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
    bool gone = false;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral(
            "update jf_spmcb set dj= :dj,spmc= :spmc,xhgg= :xhgg,dw= :dw  where  iid= :iid"));
        up->setParam(QStringLiteral("dj"), price);
        up->setParam(QStringLiteral("spmc"), text0(dlg.Edit4->text()));
        up->setParam(QStringLiteral("xhgg"), text0(dlg.Edit6->text()));
        up->setParam(QStringLiteral("dw"), text0(dlg.Edit5->text()));
        up->setParam(QStringLiteral("iid"), iid);
        up->exec();
        gone = up->rowsAffected() == 0;
        t.commit();
    }
    reopenQuery();
    // An article another copy deleted meanwhile is not written again; the list no longer
    // shows it.
    if (gone) {
        Msg::show(kRecordGone);
        return;
    }
    Msg::show(QStringLiteral("修改成功！"));
    if (query()->locate(QStringLiteral("iid"), SelectedRecordId))
        grid()->setCurrentRow(query()->current());
}

}  // namespace tarvo
