#include "masterdata/xgyg.h"

#include <QComboBox>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgyg::TFormxgyg(QWidget* owner)
    : EmployeeDialog(owner, QStringLiteral("修改员工信息"), QStringLiteral("员工姓名")) {
    // Enter moves nowhere here; the mnemonic is kept up by hand.
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxgyg::BitBtn1Click() {
    if (!checkRequired()) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->close();
        q->setSql(QStringLiteral(
            "update cl_ygb set pyzjh= :pyzjh,Ygxm= :ygxm,Bmmc= :bmmc,zw= :zw,Xb= :xb,"
            "Csrq= :csrq,Mz= :mz,jg= :jg,Sfzh= :sfzh,Xl= :xl,Byxx= :byxx,Tell= :tell,"
            "Sjhm= :sjhm,Email= :email,Addr= :addr,Rzrq= :rzrq,bz= :bz,Sfty= :sfty "
            "where iid= :iid"));
        bindColumns(q);
        q->setParam(QStringLiteral("iid"), recordId);
        updateRecord(q);
        t.commit();
    }
    Msg::show(QStringLiteral("修改成功！"));
    // The list's query again with its own statement; a failure here only leaves it as it was.
    try {
        ListScreen::requery(QStringLiteral("qygcx"));
    } catch (const Error&) {
    }
    accept();
}

}  // namespace tarvo
