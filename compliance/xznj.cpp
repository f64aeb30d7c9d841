#include "compliance/xznj.h"

#include <QLineEdit>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcycr.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

InspectionDialog::InspectionDialog(QWidget* owner, const QString& caption, int dueDatePickNext)
    : RecordDialog(owner, caption) {
    addField(QStringLiteral("车牌号"));
    addField(QStringLiteral("年检号"));
    addField(QStringLiteral("年检日期"), Date);
    addField(QStringLiteral("年检费用"), Number);
    addField(QStringLiteral("  车管所"));
    addField(QStringLiteral("  经手人"));
    addField(QStringLiteral("到期日期"), Date);
    addField(QStringLiteral("    备注"));

    addPickButton(1, QStringLiteral("BitBtn2"), [this] {
        TFormdcclxx::run(this, QString(),
                         [this](DataSet& q) { setText(1, q.asString(QStringLiteral("cphm"))); });
    });
    addDateButton(3, QStringLiteral("BitBtn3"), 4);
    addPickInto<TFormdcdwxx>(5, QStringLiteral("BitBtn4"), QStringLiteral("gsmc"));
    addPickInto<TFormdcycr>(6, QStringLiteral("BitBtn6"), QStringLiteral("ygxm"));
    addDateButton(7, QStringLiteral("BitBtn5"), dueDatePickNext);
}

std::optional<InspectionDialog::Values> InspectionDialog::readFields(bool feeBeforeDates) {
    // A failed check leaves the focus where it was.
    if (!required(1, QStringLiteral("车牌号不能为空！"), false) ||
        !required(3, QStringLiteral("年检日期不能为空！"), false) ||
        !required(7, QStringLiteral("到期日期不能为空！"), false))
        return std::nullopt;
    if (feeBeforeDates && text(4).isEmpty()) setText(4, QStringLiteral("0"));
    const auto date = dateOf(3, QStringLiteral("年检日期格式不对！"));
    if (!date) return std::nullopt;
    const auto due = dateOf(7, QStringLiteral("到期日期格式不对！"));
    if (!due) return std::nullopt;
    Values v;
    numberOf(4);  // an empty fee reads 0
    v.fee = typedMoney(text(4));
    if (!acceptMoney(v.fee, true, QStringLiteral("年检费用"))) {
        return std::nullopt;
    }
    v.plate = text(1);
    v.number = text(2);
    v.office = text(5);
    v.handler = text(6);
    v.remark = text(8);
    v.date = *date;
    v.due = *due;
    v.fleet = fleetOf(v.plate);
    return v;
}

void InspectionDialog::bindRecord(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("cphm"), v.plate);
    q->setParam(QStringLiteral("njh"), v.number);
    q->setParam(QStringLiteral("njrq"), v.date);
    q->setParam(QStringLiteral("njfy"), v.fee);
    q->setParam(QStringLiteral("cgsmc"), v.office);
    q->setParam(QStringLiteral("jsr"), v.handler);
    q->setParam(QStringLiteral("dqrq"), v.due);
    q->setParam(QStringLiteral("bz"), v.remark);
    q->setParam(QStringLiteral("sscd"), v.fleet);
    q->setParam(QStringLiteral("czy"), OperatorCode);
}

namespace {
CostLedger::Entry ledgerEntry(const InspectionDialog::Values& v) {
    return CostLedger::Entry(v.plate, v.date, v.fee, v.handler, v.fleet);
}

// The due row repeats the inspection; every write makes its reminder unhandled again, due on
// the due date, and names the operator who saved.
void bindDue(DataSet* q, qint64 riid, const InspectionDialog::Values& v) {
    q->setParam(QStringLiteral("riid"), riid);
    q->setParam(QStringLiteral("cphm"), v.plate);
    q->setParam(QStringLiteral("njrq"), v.date);
    q->setParam(QStringLiteral("xcnjrq"), v.due);
    q->setParam(QStringLiteral("cxXcnjrq"), v.due);
    q->setParam(QStringLiteral("njh"), v.number);
    q->setParam(QStringLiteral("njje"), v.fee);
    q->setParam(QStringLiteral("cgsmc"), v.office);
    q->setParam(QStringLiteral("jsr"), OperatorCode);
    q->setParam(QStringLiteral("sfcl"), QStringLiteral("否"));
    q->setParam(QStringLiteral("sscd"), v.fleet);
    q->setParam(QStringLiteral("bz"), v.remark);
}
}  // namespace

void InspectionDialog::insertRows(qint64 riid, const Values& v) {
    CostLedger::write(riid, CostLedger::kInspection, ledgerEntry(v));
    DataSet* in = dbhouse->qin;
    in->close();
    in->setSql(QStringLiteral(
        "insert into cl_njdqb(riid,cphm,Njrq,Xcnjrq,cxXcnjrq,Njh,njje,Cgsmc,Jsr,Sfcl,sscd,bz) "
        "values(:riid,:cphm,:njrq,:xcnjrq,:cxXcnjrq,:njh,:njje,:cgsmc,:jsr,:sfcl,:sscd,:bz)"));
    bindDue(in, riid, v);
    in->exec();
}

void InspectionDialog::updateRows(qint64 riid, const Values& v) {
    CostLedger::write(riid, CostLedger::kInspection, ledgerEntry(v));
    DataSet* in = dbhouse->qin;
    in->close();
    in->setSql(QStringLiteral(
        "update cl_njdqb set cphm= :cphm,Njrq= :njrq,Xcnjrq= :xcnjrq,cxXcnjrq= :cxXcnjrq,"
        "Njh= :njh,njje= :njje,Cgsmc= :cgsmc,Jsr= :jsr,Sfcl= :sfcl,sscd= :sscd, bz= :bz "
        "where riid= :riid "));
    bindDue(in, riid, v);
    in->exec();
}

TFormxznj::TFormxznj(QWidget* owner) : InspectionDialog(owner, QStringLiteral("新增年检"), 0) {
    noEnter(8);
    finishLayout();
}

void TFormxznj::showEvent(QShowEvent* e) {
    InspectionDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormxznj::FormShow() {
    clearFields();
    setText(3, Fmt::showDate(Env::today()));
    setText(2, NextInspectionNo());
}

void TFormxznj::BitBtn1Click() {
    const auto v = readFields(true);
    if (!v) return;
    {
        Transaction t;
        // One inspection of a vehicle per day: the number alone may repeat, as typed.
        DataSet* cx = dbhouse->qcx;
        cx->close();
        cx->setSql(QStringLiteral(
            "select count(*) as expr1001 from cl_yjjlb where cphm= :cphm  and njrq= :njrq "));
        cx->setParam(QStringLiteral("cphm"), v->plate);
        cx->setParam(QStringLiteral("njrq"), v->date);
        cx->open();
        const qint64 same = cx->asInteger(QStringLiteral("expr1001"));
        cx->close();
        if (same > 0) {
            Msg::show(QStringLiteral("存在年检号相同记录，不能保存！"));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("insert into cl_yjjlb(Cphm,Njh,Njrq,Njfy,Cgsmc,Jsr,Dqrq,Bz,sscd,czy)"
                           " values(:cphm,:njh,:njrq,:njfy,:cgsmc,:jsr,:dqrq,:bz,:sscd,:czy)"));
        bindRecord(ins, *v);
        ins->exec();
        insertRows(ins->lastInsertId(), *v);
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qnjcx"), kListSql, 360);
    clearFields();
    setText(3, Fmt::showDate(Env::today()));
    setText(2, NextInspectionNo());
}

}  // namespace tarvo
