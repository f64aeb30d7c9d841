#include "compliance/xgwzjl.h"

#include "core/messages.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgwzjl::TFormxgwzjl(QWidget* owner) : ViolationDialog(owner, QStringLiteral("修改违章记录")) {
    // Enter moves nowhere here.
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxgwzjl::BitBtn1Click() {
    const std::optional<Values> v = readValues();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "update cl_wzjlb set Cphm= :cphm,Wzxm= :wzxm,Wzrq= :wzrq,Fkje= :fkje,Kf= :kf,"
            "Jsrxm= :jsrxm,Wzdd= :wzdd,bz= :bz,sscd= :sscd  where iid= :iid "));
        bind(ins, *v);
        ins->setParam(QStringLiteral("iid"), recordId);
        updateRecord(ins);
        CostLedger::write(recordId, CostLedger::kFine,
                          CostLedger::Entry(v->cphm, v->wzrq, v->fkje, v->jsrxm, v->sscd));
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qwzcx"),
                       QStringLiteral("select * from cl_wzjlb  order by iid "));
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
