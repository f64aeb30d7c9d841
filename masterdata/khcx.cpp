#include "masterdata/khcx.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/xzkh.h"

namespace tarvo {

TARVO_SCREEN(TFormkhcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("修理厂管理");
    s.query = QStringLiteral("qkhcx");
    s.gridName = QStringLiteral("DBGrid1");
    s.wheel = false;
    s.columns = {GridColumn(QStringLiteral("修理厂名称"), QStringLiteral("khmc"), 220),
                 GridColumn(QStringLiteral("电话"), QStringLiteral("khdh"), 130),
                 GridColumn(QStringLiteral("地址"), QStringLiteral("khdz"), 280),
                 GridColumn(QStringLiteral("拼音助记符"), QStringLiteral("pyzjh"), 120)};
    // Labels of the two filter fields; the search itself is the screen's own (exact phone).
    s.filters = {TextFilter(QStringLiteral("修理厂名/助记符"), QStringLiteral("khmc")),
                 TextFilter(QStringLiteral("电话"), QStringLiteral("khdh"))};
    s.countLabel = QStringLiteral("总记录数");
    // After the dialogs the list runs its statement again, without a new count.
    s.refreshRequeries = true;
    s.searchCounts = true;  // a delete shows the new count
    s.exporter = ListSpec::Exporter::GridXls;
    s.addDialog = [](QWidget* owner) { return new TFormxzkh(owner); };
    s.editDialog = [](QWidget* owner) { return new TFormxzkh(owner); };
    s.editFill = {{1, QStringLiteral("khmc")},
                  {2, QStringLiteral("pyzjh")},
                  {3, QStringLiteral("khdh")},
                  {5, QStringLiteral("khdz")}};
    s.deletePrompt = QStringLiteral("您确定要删除名称为：");
    s.deleteKey = QStringLiteral("khmc");
    // By the row's key: the question names this row.
    s.deletes = {DeleteStatement(QStringLiteral("delete from wx_khmcb where iid= :iid"))};
    return s;
}
}  // namespace

TFormkhcx::TFormkhcx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    BitBtn3->setObjectName(QString());
    spSkinButton1->setObjectName(QStringLiteral("BitBtn1"));
    spSkinButton3->setObjectName(QStringLiteral("BitBtn2"));
    spSkinButton4->setObjectName(QStringLiteral("BitBtn3"));
    spSkinButton5->setObjectName(QStringLiteral("BitBtn4"));
    spSkinButton6->setObjectName(QStringLiteral("BitBtn5"));
    spSkinButton2->setObjectName(QStringLiteral("BitBtn6"));
}

void TFormkhcx::FormShow() {
    edit(1)->clear();
    edit(2)->clear();
    spSkinButton1->click();
}

// Name or mnemonic anywhere in the text; the telephone only as a whole.
void TFormkhcx::search() {
    DataSet* q = query();
    q->close();
    q->setSql(
        QStringLiteral("select * from wx_khmcb where (khmc like :khmc or pyzjh like :pyzjh )"));
    const QString like = '%' + edit(1)->text() + '%';
    q->setParam(QStringLiteral("khmc"), like);
    q->setParam(QStringLiteral("pyzjh"), like);
    if (!edit(2)->text().isEmpty()) {
        q->addSql(QStringLiteral(" and khdh= :khdh"));
        q->setParam(QStringLiteral("khdh"), edit(2)->text());
    }
    q->addSql(QStringLiteral(" order by iid"));
    q->open();
    showCount();
}

// The dialog runs the list's statement again itself after an add.
void TFormkhcx::addRecord() {
    TFormxzkh dlg(this);
    dlg.ini->click();
    execModal(&dlg);
}

// The stored mnemonic replaces the one the name computed; name and mnemonic stay as they are.
void TFormkhcx::fillEditDialog(QDialog* dialog) {
    auto* d = static_cast<TFormxzkh*>(dialog);
    d->ini->click();
    ListScreen::fillEditDialog(d);
    d->Edit1->setReadOnly(true);
    d->Edit2->setReadOnly(true);
    d->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
