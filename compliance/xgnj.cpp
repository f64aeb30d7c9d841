#include "compliance/xgnj.h"

#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgnj::TFormxgnj(QWidget* owner) : InspectionDialog(owner, QStringLiteral("修改年检"), 8) {
    // Enter moves nowhere here.
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxgnj::BitBtn1Click() {
    const auto v = readFields(false);
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "update cl_yjjlb set Cphm= :cphm,Njh= :njh,Njrq= :njrq,Njfy= :njfy,Cgsmc= :cgsmc,"
            "Jsr= :jsr,Dqrq= :dqrq,Bz= :bz,sscd= :sscd,czy= :czy where iid= :iid "));
        bindRecord(ins, *v);
        ins->setParam(QStringLiteral("iid"), recordId);
        updateRecord(ins);
        updateRows(recordId, *v);
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qnjcx"), kListSql, 360);
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
