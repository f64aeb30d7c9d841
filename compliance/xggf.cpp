#include "compliance/xggf.h"

#include <QComboBox>

#include "core/dbware.h"
#include "core/helpers.h"
#include "core/listscreen.h"
#include "core/messages.h"
#include "fuel/costledger.h"

namespace tarvo {

TFormxggf::TFormxggf(QWidget* owner) : FeeDialog(owner, QStringLiteral("修改规费")) {
    finishLayout();
}

void TFormxggf::BitBtn1Click() {
    // No check of the kind here, and an empty period stays empty (and so is no number).
    const std::optional<Values> v = readValues(QStringLiteral("交款日期格式不对！"), false);
    if (!v) return;
    {
        Transaction t;
        fleetOf(v->cphm);
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "update cl_gfglb set Cphm= :cphm,Fymc= :fymc,Jfrq= :jfrq,Jfje= :jfje,Sfdw= :sfdw,"
            "Jffs= :jffs,Zqsl= :zqsl,Jsr= :jsr,Bz= :bz,sscd= :sscd   where iid= :iid "));
        bindFee(ins, *v);
        ins->setParam(QStringLiteral("iid"), recordId);
        ins->exec();

        CostLedger::write(recordId, CostLedger::kFee,
                          CostLedger::Entry(v->cphm, v->jfrq, v->jfje, v->jsr, CurrentFleet));

        // An edit never adds or removes a due row; a periodic fee's row follows the fee.
        if (v->jffs == kPeriodic) {
            DataSet* in = dbhouse->qin;
            in->close();
            in->setSql(QStringLiteral(
                "update cl_gfdqb set cphm= :cphm,jfrq= :jfrq,Fymc= :fymc,Fyje= :fyje,"
                "Sfdw= :sfdw,Jffs= :jffs,Jfzq= :jfzq,Bz= :bz,Sfcl= :sfcl,Jsr= :jsr,"
                "Xcjfrq= :xcjfrq,cxXcjfrq= :cxxcjfrq,sscd= :sscd where riid= :riid "));
            bindDue(in, *v);
            in->setParam(QStringLiteral("riid"), recordId);
            in->exec();
        }
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qgfcx"),
                       QStringLiteral("select * from cl_gfglb  order by iid "));
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
