#include "compliance/xzgf.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/env.h"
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

FeeDialog::FeeDialog(QWidget* owner, const QString& caption) : RecordDialog(owner, caption) {
    // "保存" holds the save itself; BitBtn1 is the fee name's ">>>".
    setSaveButtonName(QString());
    addField(QStringLiteral("车牌号码"));                // 1 Cphm
    addFieldBeside(QStringLiteral("费用名称"));          // 2 Fymc
    addField(QStringLiteral("交费日期"), Date);          // 3 Jfrq
    addFieldBeside(QStringLiteral("交费金额"), Number);  // 4 Jfje
    addField(QStringLiteral("收费单位"));                // 5 Sfdw
    // The kind sits beside the payee; it is no numbered field (Edit6 is the period).
    auto* kindLabel = new QLabel(QStringLiteral("交费方式"), this);
    kindLabel->setObjectName(QStringLiteral("LabelComboBox1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({kOnce, kPeriodic});
    ComboBox1->setCurrentIndex(-1);
    kindLabel->setBuddy(ComboBox1);
    form()->addWidget(kindLabel, 2, 3, Qt::AlignRight);
    form()->addWidget(ComboBox1, 2, 4);
    ComboBox1->installEventFilter(this);
    addField(QStringLiteral("周期(月)"), Number);  // 6 Zqsl
    addFieldBeside(QStringLiteral("经手人"));      // 7 Jsr
    addField(QStringLiteral("备注"));              // 8 Bz
    setTabOrder(field(5), ComboBox1);
    setTabOrder(ComboBox1, field(6));

    addPickButton(1, QStringLiteral("BitBtn2"), [this] {
        // Fees are paid for every vehicle, whatever its status.
        TFormdcclxx::run(this, QString(),
                         [this](DataSet& q) { setText(1, q.asString(QStringLiteral("cphm"))); });
    });
    addPickInto<TFormdcpub>(2, QStringLiteral("BitBtn1"), QStringLiteral("bmmc"));
    addDateButton(3, QStringLiteral("BitBtn3"), 4);
    addPickInto<TFormdcdwxx>(5, QStringLiteral("BitBtn5"), QStringLiteral("Gsmc"));
    addPickInto<TFormdcycr>(7, QStringLiteral("BitBtn4"), QStringLiteral("ygxm"));
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { updatePeriodLock(); });
    updatePeriodLock();
}

void FeeDialog::updatePeriodLock() {
    field(6)->setReadOnly(ComboBox1->currentText() == kOnce);
}

bool FeeDialog::eventFilter(QObject* o, QEvent* e) {
    if (o == field(6) && e->type() == QEvent::FocusIn) updatePeriodLock();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter runs payee → kind → period.
            if (o == field(5)) {
                ComboBox1->setFocus();
                return true;
            }
            if (o == ComboBox1) {
                field(6)->setFocus();
                return true;
            }
        }
    }
    return RecordDialog::eventFilter(o, e);
}

std::optional<FeeDialog::Values> FeeDialog::readValues(const QString& badDate,
                                                       bool emptyPeriodIsZero) {
    if (!required(1, QStringLiteral("车牌号码不能为空！")) ||
        !required(2, QStringLiteral("费用名称不能为空！")) ||
        !required(3, QStringLiteral("交费日期不能为空！")) ||
        !required(4, QStringLiteral("交费金额不能为空！")))
        return std::nullopt;
    const std::optional<QDateTime> jfrq = dateOf(3, badDate);
    if (!jfrq) return std::nullopt;
    if (emptyPeriodIsZero && text(6).isEmpty()) setText(6, QStringLiteral("0"));
    Values v;
    v.cphm = text(1);
    v.fymc = text(2);
    v.jfrq = *jfrq;
    v.jfje = typedMoney(text(4));
    if (!acceptMoney(v.jfje, true, QStringLiteral("交费金额"))) {
        return std::nullopt;
    }
    v.sfdw = text(5);
    v.jffs = ComboBox1->currentText();
    v.zqsl = Fmt::parseFloat(text(6));
    v.jsr = text(7);
    v.bz = text(8);
    if (v.jffs == kPeriodic) {
        // The due date counts whole months of 30 days: a period that is no whole number, or
        // one that carries the date past the year 9999, is refused here, before anything is
        // written.
        v.due = Fmt::checkRange(v.jfrq.addDays(30LL * Fmt::parseInt(text(6))));
    }
    return v;
}

void FeeDialog::bindFee(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("cphm"), v.cphm);
    q->setParam(QStringLiteral("fymc"), v.fymc);
    q->setParam(QStringLiteral("jfrq"), v.jfrq);
    q->setParam(QStringLiteral("jfje"), v.jfje);
    q->setParam(QStringLiteral("sfdw"), v.sfdw);
    q->setParam(QStringLiteral("jffs"), v.jffs);
    q->setParam(QStringLiteral("zqsl"), v.zqsl);
    q->setParam(QStringLiteral("jsr"), v.jsr);
    q->setParam(QStringLiteral("bz"), v.bz);
    q->setParam(QStringLiteral("sscd"), CurrentFleet);
}

void FeeDialog::bindDue(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("cphm"), v.cphm);
    q->setParam(QStringLiteral("jfrq"), v.jfrq);
    q->setParam(QStringLiteral("fymc"), v.fymc);
    q->setParam(QStringLiteral("fyje"), v.jfje);
    q->setParam(QStringLiteral("sfdw"), v.sfdw);
    q->setParam(QStringLiteral("jffs"), v.jffs);
    q->setParam(QStringLiteral("jfzq"), v.zqsl);
    q->setParam(QStringLiteral("bz"), v.bz);
    // Every save un-handles the reminder: handled "否", reminder on the due date, saved by
    // the operator.
    q->setParam(QStringLiteral("sfcl"), QStringLiteral("否"));
    q->setParam(QStringLiteral("jsr"), OperatorCode);
    q->setParam(QStringLiteral("xcjfrq"), v.due);
    q->setParam(QStringLiteral("cxxcjfrq"), v.due);
    q->setParam(QStringLiteral("sscd"), CurrentFleet);
}

TFormxzgf::TFormxzgf(QWidget* owner) : FeeDialog(owner, QStringLiteral("新增规费")) {
    finishLayout();
    startEntry();
}

void TFormxzgf::startEntry() {
    clearFields();
    ComboBox1->setCurrentIndex(-1);
    setText(3, Fmt::showDate(Env::today()));
    field(1)->setFocus();
}

void TFormxzgf::BitBtn1Click() {
    if (ComboBox1->currentText().isEmpty()) {
        Msg::show(QStringLiteral("交费方式不能为空！"));
        ComboBox1->setFocus();
        return;
    }
    const std::optional<Values> v = readValues(QStringLiteral("交费日期格式不对！"), true);
    if (!v) return;
    {
        Transaction t;
        fleetOf(v->cphm);
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("insert into cl_gfglb(Cphm,Fymc,Jfrq,Jfje,Sfdw,Jffs,Zqsl,Jsr,Bz,sscd) "
                           "values(:cphm,:fymc,:jfrq,:jfje,:sfdw,:jffs,:zqsl,:jsr,:bz,:sscd)"));
        bindFee(ins, *v);
        ins->exec();
        const qint64 id = ins->lastInsertId();

        CostLedger::write(id, CostLedger::kFee,
                          CostLedger::Entry(v->cphm, v->jfrq, v->jfje, v->jsr, CurrentFleet));

        if (v->jffs == kPeriodic) {
            DataSet* in = dbhouse->qin;
            in->close();
            in->setSql(QStringLiteral(
                "insert into cl_gfdqb(riid,cphm,jfrq,Fymc,Fyje,Sfdw,Jffs,Jfzq,Bz,Sfcl,Jsr,Xcjfrq,"
                "cxXcjfrq,sscd) values(:riid,:cphm,:jfrq,:fymc,:fyje,:sfdw,:jffs,:jfzq,:bz,:sfcl,"
                ":jsr,:xcjfrq,:cxxcjfrq,:sscd)"));
            in->setParam(QStringLiteral("riid"), id);
            bindDue(in, *v);
            in->exec();
        }
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qgfcx"),
                       QStringLiteral("select * from cl_gfglb  order by iid "));
    startEntry();
}

}  // namespace tarvo
