#include "masterdata/xggsbm.h"

#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/xzgsbm.h"

namespace tarvo {

TFormxggsbm::TFormxggsbm(QWidget* owner)
    : RecordDialog(owner, QStringLiteral("修改部门信息")),
      // The row the list fills the dialog from; the list cannot move while the dialog is open.
      iid_(dbhouse->query(QStringLiteral("qgsbmcx"))->asInteger(QStringLiteral("iid"))) {
    addDepartmentFields(this);
    // Enter stays in its field: this dialog has no Enter chain.
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxggsbm::BitBtn1Click() {
    if (!required(1, QStringLiteral("部门名称不能为空！"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->close();
        q->setSql(
            QStringLiteral("update cl_bmb set pyzjh= :pyzjh,bmmc= :bmmc ,fzr= :fzr,tell= "
                           ":tell,bz= :bz where iid= :iid "));
        q->setParam(QStringLiteral("pyzjh"), text(2));
        q->setParam(QStringLiteral("bmmc"), text(1));
        q->setParam(QStringLiteral("fzr"), text(3));
        q->setParam(QStringLiteral("tell"), text(4));
        q->setParam(QStringLiteral("bz"), text(5));
        q->setParam(QStringLiteral("iid"), iid_);
        updateRecord(q);
        t.commit();
    }
    // The list queries again when the dialog has closed.
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
