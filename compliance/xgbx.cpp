#include "compliance/xgbx.h"

#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgbx::TFormxgbx(QWidget* owner) : PolicyDialog(owner, QStringLiteral("修改保险"), true) {
    finishLayout();
}

void TFormxgbx::BitBtn1Click() {
    const auto v = readFields();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("update  cl_bxjlb set Cphm= :cphm,Bsdh= :bsdh,Tbrq= :tbrq,Bszl= :bszl,"
                           "Bsgsmc= :bsgsmc,Tbje= :tbje,Jsr= :jsr,Dqrq= :dqrq,sscd= :sscd,bz= :bz "
                           "where iid= :iid "));
        bindRecord(ins, *v);
        ins->setParam(QStringLiteral("iid"), recordId);
        updateRecord(ins);
        updateRows(recordId, *v);
        t.commit();
    }
    // The list behind the message holds the last 390 days.
    ListScreen::reopen(QStringLiteral("qbxcx"), kListSql, 390);
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
