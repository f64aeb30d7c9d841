#include "compliance/xzwzjl.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

ViolationDialog::ViolationDialog(QWidget* owner, const QString& caption)
    : RecordDialog(owner, caption) {
    // "保存" holds the save itself; BitBtn1 is the plate's ">>>".
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("spSkinButton1"));
    returnButton()->setObjectName(QStringLiteral("spSkinButton2"));

    addField(QStringLiteral("车牌号码"));          // 1 Cphm
    addField(QStringLiteral("违章项目"));          // 2 Wzxm
    addField(QStringLiteral("违章日期"), Date);    // 3 Wzrq
    addField(QStringLiteral("    罚款"), Number);  // 4 Fkje
    addField(QStringLiteral("    扣分"), Number);  // 5 Kf
    addField(QStringLiteral("驾驶员"));            // 6 Jsrxm
    addField(QStringLiteral("违章地点"));          // 7 Wzdd
    addField(QStringLiteral("   备注"));           // 8 bz

    addPickButton(1, QStringLiteral("BitBtn1"), [this] {
        // Violations are recorded for every vehicle, whatever its status.
        TFormdcclxx::run(this, QString(),
                         [this](DataSet& q) { setText(1, q.asString(QStringLiteral("cphm"))); });
    });
    addPickInto<TFormdcpub>(2, QStringLiteral("BitBtn2"), QStringLiteral("bmmc"));
    addDateButton(3, QStringLiteral("BitBtn4"), 4);
    addPickInto<TFormdcycr>(6, QStringLiteral("BitBtn3"), QStringLiteral("ygxm"));
}

std::optional<ViolationDialog::Values> ViolationDialog::readValues() {
    if (!required(1, QStringLiteral("车牌号码不能为空！")) ||
        !required(2, QStringLiteral("违章项目不能为空！")) ||
        !required(3, QStringLiteral("违章日期不能为空！")) ||
        !required(6, QStringLiteral("驾驶员不能为空！")) ||
        !required(4, QStringLiteral("罚款金额不能为空！")))
        return std::nullopt;
    const std::optional<QDateTime> wzrq = dateOf(3, QStringLiteral("日期格式不对！"));
    if (!wzrq) return std::nullopt;
    Values v;
    v.cphm = text(1);
    v.wzxm = text(2);
    v.wzrq = *wzrq;
    v.fkje = typedMoney(text(4));
    if (!acceptMoney(v.fkje, true, QStringLiteral("罚款金额"))) {
        return std::nullopt;
    }
    v.kf = numberOf(5);
    v.jsrxm = text(6);
    v.wzdd = text(7);
    v.bz = text(8);

    v.sscd = fleetOf(v.cphm);
    return v;
}

void ViolationDialog::bind(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("cphm"), v.cphm);
    q->setParam(QStringLiteral("wzxm"), v.wzxm);
    q->setParam(QStringLiteral("wzrq"), v.wzrq);
    q->setParam(QStringLiteral("fkje"), v.fkje);
    q->setParam(QStringLiteral("kf"), v.kf);
    q->setParam(QStringLiteral("jsrxm"), v.jsrxm);
    q->setParam(QStringLiteral("wzdd"), v.wzdd);
    q->setParam(QStringLiteral("bz"), v.bz);
    q->setParam(QStringLiteral("sscd"), v.sscd);
}

TFormxzwzjl::TFormxzwzjl(QWidget* owner) : ViolationDialog(owner, QStringLiteral("新增违章信息")) {
    finishLayout();
}

void TFormxzwzjl::BitBtn1Click() {
    const std::optional<Values> v = readValues();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("insert into cl_wzjlb(Cphm,Wzxm,Wzrq,Fkje,Kf,Jsrxm,Wzdd,bz,sscd) "
                           "values(:cphm,:wzxm,:wzrq,:fkje,:kf,:jsrxm,:wzdd,:bz,:sscd)"));
        bind(ins, *v);
        ins->exec();
        CostLedger::write(ins->lastInsertId(), CostLedger::kFine,
                          CostLedger::Entry(v->cphm, v->wzrq, v->fkje, v->jsrxm, v->sscd));
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qwzcx"),
                       QStringLiteral("select * from cl_wzjlb  order by iid "));
    clearFields();
    field(1)->setFocus();
}

}  // namespace tarvo
