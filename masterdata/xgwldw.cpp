#include "masterdata/xgwldw.h"

#include <QComboBox>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgwldw::TFormxgwldw(QWidget* owner) : FirmDialog(owner, QStringLiteral("往来单位修改")) {
    // Enter moves nowhere here.
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxgwldw::showType(const QString& type) {
    int i = ComboBox1->findText(type, Qt::MatchFixedString);
    if (i < 0 && !type.isEmpty()) {
        ComboBox1->addItem(type);
        i = ComboBox1->count() - 1;
    }
    if (i < 0)
        clearType();
    else
        ComboBox1->setCurrentIndex(i);
}

void TFormxgwldw::BitBtn1Click() {
    if (!required(1, QStringLiteral("单位名称不能为空！"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->close();
        q->setSql(QStringLiteral(
            "update cl_wldwb set Gsmc= :gsmc,Pyzjh= :pyzjh,Dwlx= :dwlx,Dwdz= :dwdz,Yzbm= :yzbm,"
            "Tell= :tell,Czhm= :czhm,Lxr= :lxr,Gszh= :gszh,Gskhh= :gskhh,Gswz= :gswz,"
            "Email= :email,Bz= :bz,Sfty= :sfty  where iid= :iid "));
        bindColumns(q);
        q->setParam(QStringLiteral("iid"), recordId);
        updateRecord(q);
        t.commit();
    }
    ListScreen::requery(QStringLiteral("qwlcx"));
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
