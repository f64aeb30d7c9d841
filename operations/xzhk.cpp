#include "operations/xzhk.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "operations/dczyxx.h"
#include "operations/qkdj.h"
#include "widgets/helpers.h"

namespace tarvo {

TFormxzhk::TFormxzhk(QWidget* owner) : RecordDialog(owner, QStringLiteral("还款管理")) {
    addField(QStringLiteral("欠款单号"));        // 1 the debt's zddh
    addField(QStringLiteral("    姓名"));        // 2 khmc
    addField(QStringLiteral("摘要"));            // 3 the debt's zy
    addField(QStringLiteral("本张单据总欠"));    // 4 qkje
    addField(QStringLiteral("本张单据已还款"));  // 5 repaid so far
    addField(QStringLiteral("自动单号"));        // 6 zddh
    addField(QStringLiteral("手工单号"));        // 7 sddh
    addField(QStringLiteral("还款摘要"));        // 8 zy
    addField(QStringLiteral("还款金额"));        // 9 hkje
    addField(QStringLiteral("登记日期"));        // 10 djrq
    addField(QStringLiteral("    联系电话"));    // 11 lxdh
    addField(QStringLiteral("身份证号"));        // 12 sfzh
    for (int n : {1, 2, 3, 4, 5, 6, 11, 12}) field(n)->setReadOnly(true);
    field(8)->setMaxLength(255);
    arrangeFields(this, form(), {1, 2, 11, 12, 3, 4, 5, 6, 7, 8, 9, 10});

    spSkinButton1 = saveButton();
    spSkinButton2 = returnButton();
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton2"));
    BitBtn4 = chooseButton(this, form(), 8, QStringLiteral("BitBtn4"));
    connect(BitBtn4, &QPushButton::clicked, this,
            guard([this] { TFormdczyxx::searchInto(this, field(8)); }));
    finishLayout();
    field(7)->setFocus();
}

void TFormxzhk::applyRepayment(const QString& debtNo, double amount) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select qkje,yhkje from x_khqkmxb where zddh= :zddh order by iid "));
    q->setParam(QStringLiteral("zddh"), debtNo);
    q->open();
    if (q->isEmpty()) {
        q->close();
        return;
    }
    // From the stored amounts, not those the dialog showed: another repayment may have been
    // booked since. A debt without repayments has no repaid total yet.
    const double repaid = RoundToDigits(2, q->asFloat(QStringLiteral("yhkje")) + amount);
    const double owed = RoundToDigits(2, q->asFloat(QStringLiteral("qkje")) - repaid);
    q->close();
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(
        QStringLiteral("update x_khqkmxb set yhkje= :yhkje,whkje= :whkje where zddh= :zddh   "));
    up->setParam(QStringLiteral("yhkje"), repaid);
    up->setParam(QStringLiteral("whkje"), owed);
    up->setParam(QStringLiteral("zddh"), debtNo);
    up->exec();
}

void TFormxzhk::BitBtn1Click() {
    if (!required(1, QStringLiteral("欠款单号不能为空！"), false)) return;
    if (!required(2, QStringLiteral("客户名称单号不能为空！"), false)) return;
    if (text(4).isEmpty()) setText(4, QStringLiteral("0"));
    if (text(5).isEmpty()) setText(5, QStringLiteral("0"));
    const double amount = typedMoney(text(9));
    if (!acceptMoney(amount, false, QStringLiteral("还款金额"))) {
        return;
    }
    const QDateTime day = Fmt::parseDateTime(text(10));
    DocumentSlot slot;
    {
        Transaction t;
        // The list may have shown a debt that another desk deleted meanwhile, and its number
        // may since belong to another customer's debt: the repayment is booked only on the
        // debt the dialog was opened for.
        if (!DocumentHolds(kDebtNo, debtIid_, text(1))) {
            Msg::show(kRecordGone);
            return;
        }
        // The number shown was proposed when the dialog opened; another desk may have booked
        // a repayment under it since.
        slot = ClaimDocumentNo(kRepaymentNo, text(6), 0);
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("insert into x_hkb(zddh,sddh,qkdh,zy,hkje,djrq,czy,lxdh,khmc,sfzh ) "
                           "values(:zddh,:sddh,:qkdh,:zy,:hkje,:djrq,:czy,:lxdh,:khmc,:sfzh)"));
        ins->setParam(QStringLiteral("zddh"), slot.number);
        ins->setParam(QStringLiteral("sddh"), text(7));
        ins->setParam(QStringLiteral("qkdh"), text(1));
        ins->setParam(QStringLiteral("zy"), text(8));
        ins->setParam(QStringLiteral("hkje"), amount);
        ins->setParam(QStringLiteral("djrq"), day);
        ins->setParam(QStringLiteral("czy"), OperatorCodeCopy);
        ins->setParam(QStringLiteral("lxdh"), text(11));
        ins->setParam(QStringLiteral("khmc"), text(2));
        ins->setParam(QStringLiteral("sfzh"), text(12));
        ins->exec();
        applyRepayment(text(1), amount);
        TFormdczyxx::learn(text(8));
        t.commit();
    }
    if (slot.renumbered) {
        setText(6, slot.number);
        Msg::show(DocumentNoTakenText(QStringLiteral("自动单号"), slot.number));
    } else {
        Msg::show(QStringLiteral("还款保存成功！"));
    }
    accept();
}

}  // namespace tarvo
