#include "fuel/xgykxx.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "core/messages.h"
#include "db/dbware.h"
#include "fuel/ykxx.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgykxx::TFormxgykxx(QWidget* owner)
    : CardDialog(owner, QStringLiteral("修改油卡信息"), QStringLiteral("油卡单位")) {
    field(1)->setReadOnly(true);
    field(5)->setReadOnly(true);
    hint(5, QStringLiteral("提示：金额不能修改"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    finishLayout();
}

void TFormxgykxx::BitBtn1Click() {
    if (!checkRequired()) return;
    if (!required(5, QStringLiteral("当前余额不能为空！"))) return;
    const auto issued = dateOf(2, QStringLiteral("发卡日期格式不对！"));
    if (!issued) return;
    {
        // The balance is not written: the one shown may be stale, and only the balance
        // writers move it. The card is the one the list showed, by its key and number: deleted
        // by another desk since, or added again under its number, it is not this card.
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->close();
        q->setSql(QStringLiteral(
            "update cl_ykxxb set  Fkrq= :fkrq,Jsr= :jsr,Ykdw= :ykdw,Bz= :bz,sfty= :sfty "
            ",yklx= :yklx  where iid= :iid and ykbh= :ykbh "));
        q->setParam(QStringLiteral("fkrq"), *issued);
        q->setParam(QStringLiteral("jsr"), text(3));
        q->setParam(QStringLiteral("ykdw"), text(4));
        q->setParam(QStringLiteral("bz"), text(6));
        q->setParam(QStringLiteral("sfty"), disabledFlag());
        q->setParam(QStringLiteral("yklx"), cbyk->currentText());
        q->setParam(QStringLiteral("iid"), recordId);
        q->setParam(QStringLiteral("ykbh"), text(1));
        q->exec();
        if (q->rowsAffected() == 0) {
            Msg::show(kRecordGone);
            return;
        }
        t.commit();
    }
    if (dbhouse->query(FuelCard::kCardQuery)->isOpen()) ListScreen::requery(FuelCard::kCardQuery);
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

}  // namespace tarvo
