#include "masterdata/xzgsbm.h"

#include <QLineEdit>

#include "core/hzspell.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

void addDepartmentFields(RecordDialog* d) {
    d->addField(QStringLiteral("部门名称"));
    d->addField(QStringLiteral("拼音助记符"));
    d->addField(QStringLiteral("负责人"));
    d->addField(QStringLiteral("部门电话"));
    d->addField(QStringLiteral("备注"));
}

TFormxzgsbm::TFormxzgsbm(QWidget* owner) : RecordDialog(owner, QStringLiteral("新增部门信息")) {
    addDepartmentFields(this);
    setEnterTo(5, 0);
    onExit(1, [this] { setText(2, text(1).isEmpty() ? QString() : GetPinyinInitials(text(1))); });
    finishLayout();
}

void TFormxzgsbm::BitBtn1Click() {
    if (!required(1, QStringLiteral("部门名称不能为空！"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from cl_bmb where bmmc= :t0 "));
        q->setParam(QStringLiteral("t0"), text(1));
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same > 0) {
            Msg::show(QStringLiteral("存在相同部门名称的记录，不能保存！"));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_bmb(pyzjh,bmmc,fzr,tell,bz) values(:pyzjh,:bmmc,:fzr,:tell,:bz )"));
        ins->setParam(QStringLiteral("pyzjh"), text(2));
        ins->setParam(QStringLiteral("bmmc"), text(1));
        ins->setParam(QStringLiteral("fzr"), text(3));
        ins->setParam(QStringLiteral("tell"), text(4));
        ins->setParam(QStringLiteral("bz"), text(5));
        ins->exec();
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qgsbmcx"),
                       QStringLiteral("select * from cl_bmb  order by iid "));
    clearFields();
    field(1)->setFocus();
}

}  // namespace tarvo
