#include "compliance/xggf.h"

#include <QComboBox>

#include "core/messages.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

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
        // Nor is a due row made again for a fee that is gone.
        updateRecord(ins);

        CostLedger::write(recordId, CostLedger::kFee,
                          CostLedger::Entry(v->cphm, v->jfrq, v->jfje, v->jsr, CurrentFleet));

        // The due row follows the kind: a periodic fee has exactly one, with the due date
        // computed now; any other fee has none, so it stops reminding.
        DataSet* in = dbhouse->qin;
        in->close();
        if (v->jffs == kPeriodic) {
            in->setSql(QStringLiteral("select iid from cl_gfdqb where riid= :riid order by iid"));
            in->setParam(QStringLiteral("riid"), recordId);
            in->open();
            const bool has = !in->isEmpty();
            in->close();
            if (has) {
                in->setSql(QStringLiteral(
                    "update cl_gfdqb set cphm= :cphm,jfrq= :jfrq,Fymc= :fymc,Fyje= :fyje,"
                    "Sfdw= :sfdw,Jffs= :jffs,Jfzq= :jfzq,Bz= :bz,Sfcl= :sfcl,Jsr= :jsr,"
                    "Xcjfrq= :xcjfrq,cxXcjfrq= :cxxcjfrq,sscd= :sscd where riid= :riid "));
            } else {
                in->setSql(QStringLiteral(
                    "insert into cl_gfdqb(riid,cphm,jfrq,Fymc,Fyje,Sfdw,Jffs,Jfzq,Bz,Sfcl,Jsr,"
                    "Xcjfrq,cxXcjfrq,sscd) values(:riid,:cphm,:jfrq,:fymc,:fyje,:sfdw,:jffs,"
                    ":jfzq,:bz,:sfcl,:jsr,:xcjfrq,:cxxcjfrq,:sscd)"));
            }
            bindDue(in, *v);
        } else {
            in->setSql(QStringLiteral("delete from cl_gfdqb where riid= :riid "));
        }
        in->setParam(QStringLiteral("riid"), recordId);
        in->exec();
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qgfcx"),
                       QStringLiteral("select * from cl_gfglb  order by iid "));
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
