#include "compliance/xzbx.h"

#include "compliance/xznj.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

PolicyDialog::PolicyDialog(QWidget* owner, const QString& caption, bool filteredPremium)
    : RecordDialog(owner, caption) {
    addField(QStringLiteral("车牌号码"));
    addField(QStringLiteral("保单号码"));
    addField(QStringLiteral("投保日期"), Date);
    addField(QStringLiteral("保险种类"));
    addField(QStringLiteral("保险公司"));
    addField(QStringLiteral("投保金额"), filteredPremium ? Number : Text);
    addField(QStringLiteral("经手人"));
    addField(QStringLiteral("到期日期"), Date);
    addField(QStringLiteral("  备注"));

    addPickButton(1, QStringLiteral("BitBtn2"), [this] {
        TFormdcclxx::run(this, QString(),
                         [this](DataSet& q) { setText(1, q.asString(QStringLiteral("cphm"))); });
    });
    addDateButton(3, QStringLiteral("BitBtn3"), 4);
    addPickInto<TFormdcpub>(4, QStringLiteral("BitBtn4"), QStringLiteral("bmmc"));
    addPickInto<TFormdcdwxx>(5, QStringLiteral("BitBtn5"), QStringLiteral("Gsmc"));
    addPickInto<TFormdcycr>(7, QStringLiteral("BitBtn6"), QStringLiteral("ygxm"));
    addDateButton(8, QStringLiteral("BitBtn7"), 9);
}

std::optional<PolicyDialog::Values> PolicyDialog::readFields() {
    // A failed check leaves the focus where it was.
    const std::pair<int, const char*> needed[] = {
        {1, "车牌号码不能为空！"}, {3, "投保日期不能为空！"}, {4, "保险种类不能为空！"},
        {5, "保险公司不能为空！"}, {6, "投保金额不能为空！"}, {8, "到期日期不能为空！"}};
    for (const auto& [n, message] : needed)
        if (!required(n, QString::fromUtf8(message), false)) return std::nullopt;
    const auto date = dateOf(3, QStringLiteral("投保日期格式不对！"));
    if (!date) return std::nullopt;
    const auto due = dateOf(8, QStringLiteral("到期日期格式不对！"));
    if (!due) return std::nullopt;
    Values v;
    v.plate = text(1);
    v.number = text(2);
    v.kind = text(4);
    v.insurer = text(5);
    v.handler = text(7);
    v.remark = text(9);
    v.date = *date;
    v.due = *due;
    v.fleet = fleetOf(v.plate);
    v.premium = typedMoney(text(6));
    if (!acceptMoney(v.premium, true, QStringLiteral("投保金额"))) {
        return std::nullopt;
    }
    return v;
}

void PolicyDialog::bindRecord(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("cphm"), v.plate);
    q->setParam(QStringLiteral("bsdh"), v.number);
    q->setParam(QStringLiteral("tbrq"), v.date);
    q->setParam(QStringLiteral("bszl"), v.kind);
    q->setParam(QStringLiteral("bsgsmc"), v.insurer);
    q->setParam(QStringLiteral("tbje"), v.premium);
    q->setParam(QStringLiteral("jsr"), v.handler);
    q->setParam(QStringLiteral("dqrq"), v.due);
    q->setParam(QStringLiteral("sscd"), v.fleet);
    q->setParam(QStringLiteral("bz"), v.remark);
}

namespace {
CostLedger::Entry ledgerEntry(const PolicyDialog::Values& v) {
    return CostLedger::Entry(v.plate, v.date, v.premium, v.handler, v.fleet);
}

// The due row repeats the policy; every write makes its reminder unhandled again, due on the
// expiry date, and names the operator who saved.
void bindDue(DataSet* q, qint64 riid, const PolicyDialog::Values& v) {
    q->setParam(QStringLiteral("cphm"), v.plate);
    q->setParam(QStringLiteral("tbrq"), v.date);
    q->setParam(QStringLiteral("tbdh"), v.number);
    q->setParam(QStringLiteral("bxzl"), v.kind);
    q->setParam(QStringLiteral("bxje"), v.premium);
    q->setParam(QStringLiteral("bxgs"), v.insurer);
    q->setParam(QStringLiteral("sfcl"), QStringLiteral("否"));
    q->setParam(QStringLiteral("dqrq"), v.due);
    q->setParam(QStringLiteral("jsr"), OperatorCode);
    q->setParam(QStringLiteral("bz"), v.remark);
    q->setParam(QStringLiteral("sscd"), v.fleet);
    q->setParam(QStringLiteral("cxdqrq"), v.due);
    q->setParam(QStringLiteral("riid"), riid);
}
}  // namespace

void PolicyDialog::insertRows(qint64 riid, const Values& v) {
    CostLedger::write(riid, CostLedger::kInsurance, ledgerEntry(v));
    DataSet* in = dbhouse->qin;
    in->close();
    in->setSql(QStringLiteral(
        "insert into cl_bxdqb(cphm,Tbrq,Tbdh,Bxzl,bxje,Bxgs,Sfcl,Dqrq,Jsr,bz,sscd,cxdqrq,riid) "
        "values(:cphm,:tbrq,:tbdh,:bxzl,:bxje,:bxgs,:sfcl,:dqrq,:jsr,:bz,:sscd,:cxdqrq,:riid)"));
    bindDue(in, riid, v);
    in->exec();
}

void PolicyDialog::updateRows(qint64 riid, const Values& v) {
    CostLedger::write(riid, CostLedger::kInsurance, ledgerEntry(v));
    DataSet* in = dbhouse->qin;
    in->close();
    in->setSql(QStringLiteral(
        "update cl_bxdqb set cphm= :cphm,Tbrq= :tbrq,Tbdh= :tbdh,Bxzl= :bxzl,bxje= :bxje,"
        "Bxgs= :bxgs,Sfcl= :sfcl,Dqrq= :dqrq,Jsr= :jsr,bz= :bz,sscd= :sscd,cxdqrq= :cxdqrq "
        "where riid= :riid "));
    bindDue(in, riid, v);
    in->exec();
}

TFormxzbx::TFormxzbx(QWidget* owner) : PolicyDialog(owner, QStringLiteral("新增保险"), false) {
    finishLayout();
}

void TFormxzbx::showEvent(QShowEvent* e) {
    PolicyDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormxzbx::FormShow() {
    clearFields();
    setText(3, Fmt::showDate(Env::today()));
}

void TFormxzbx::BitBtn1Click() {
    const auto v = readFields();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_bxjlb( Cphm,Bsdh,Tbrq,Bszl,Bsgsmc,Tbje,Jsr,Dqrq,sscd,bz,czy ) "
            " values(:cphm,:bsdh,:tbrq,:bszl,:bsgsmc,:tbje,:jsr,:dqrq,:sscd,:bz,:czy)"));
        bindRecord(ins, *v);
        ins->setParam(QStringLiteral("czy"), OperatorCode);
        ins->exec();
        insertRows(ins->lastInsertId(), *v);
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qbxcx"), kListSql, 360);
    clearFields();
    setText(3, Fmt::showDate(Env::today()));
}

}  // namespace tarvo
