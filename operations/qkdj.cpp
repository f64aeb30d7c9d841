#include "operations/qkdj.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcdwxx.h"
#include "operations/dczyxx.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

namespace tarvo {

void arrangeFields(RecordDialog* d, QGridLayout* form, const QVector<int>& order) {
    for (int n : order) {
        form->removeWidget(d->findChild<QLabel*>(QStringLiteral("Label%1").arg(n)));
        form->removeWidget(d->field(n));
    }
    int row = 0;
    for (int n : order) {
        form->addWidget(d->findChild<QLabel*>(QStringLiteral("Label%1").arg(n)), row, 0,
                        Qt::AlignRight);
        form->addWidget(d->field(n), row, 1);
        ++row;
    }
    // Enter moves down the fields as they are shown, past those that cannot be typed in;
    // in the last one it stays.
    for (int i = 0; i < order.size(); ++i) {
        int next = -1;
        for (int j = i + 1; j < order.size() && next < 0; ++j)
            if (!d->field(order[j])->isReadOnly()) next = order[j];
        if (next > 0)
            d->setEnterTo(order[i], next);
        else
            d->noEnter(order[i]);
    }
}

QPushButton* chooseButton(RecordDialog* d, QGridLayout* form, int n, const QString& name) {
    auto* b = new QPushButton(QStringLiteral("选择"), d);
    b->setObjectName(name);
    b->setAutoDefault(false);
    int idx = form->indexOf(d->field(n)), row = 0, col = 0, rs = 0, cs = 0;
    form->getItemPosition(idx, &row, &col, &rs, &cs);
    form->addWidget(b, row, col + 1);
    return b;
}

TFormqkdj::TFormqkdj(QWidget* owner) : RecordDialog(owner, QStringLiteral("欠款登记")) {
    addField(QStringLiteral("自动单号"));    // 1 zddh
    addField(QStringLiteral("手动单号"));    // 2 sddh
    addField(QStringLiteral("单位名称"));    // 3 khmc
    addField(QStringLiteral("    摘要"));    // 4 zy
    addField(QStringLiteral("欠款金额"));    // 5 qkje
    addField(QStringLiteral("应归还日期"));  // 6 yghrq
    addField(QStringLiteral("  登记日期"));  // 7 djrq
    addField(QStringLiteral("联系电话"));    // 8 lxdh
    addField(QStringLiteral("身份证号"));    // 9 sfzh
    field(1)->setReadOnly(true);
    field(4)->setMaxLength(255);
    arrangeFields(this, form(), {1, 2, 3, 8, 9, 4, 5, 6, 7});

    // The pattern's hidden save button would take the name of the date button.
    setSaveButtonName(QStringLiteral("BitBtnSave"));
    spSkinButton3 = saveButton();
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton3"));

    BitBtn3 = chooseButton(this, form(), 3, QStringLiteral("BitBtn3"));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] {
                if (pick<TFormdcdwxx>(this, TFormdcdwxx::preload(), [this](DataSet& q) {
                        setText(3, q.asString(QStringLiteral("Gsmc")));
                        setText(8, q.asString(QStringLiteral("Tell")));
                    }))
                    field(8)->setFocus();
            }));
    BitBtn4 = chooseButton(this, form(), 4, QStringLiteral("BitBtn4"));
    connect(BitBtn4, &QPushButton::clicked, this,
            guard([this] { TFormdczyxx::searchInto(this, field(4)); }));
    BitBtn1 = chooseButton(this, form(), 6, QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] {
                if (pickDateInto(this, field(6))) field(7)->setFocus();
            }));
    BitBtn2 = chooseButton(this, form(), 7, QStringLiteral("BitBtn2"));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { pickDateInto(this, field(7)); }));
    finishLayout();
    field(2)->setFocus();
}

void TFormqkdj::BitBtn1Click() {
    if (!required(3, QStringLiteral("客户名称不能为空！"), false)) return;
    if (!required(5, QStringLiteral("欠款金额不能为空！"), false)) return;
    if (!required(6, QStringLiteral("应归还日期不能为空！"), false)) return;
    // The check looks at the amount as it will be stored: "0.004" is no debt.
    const double amount = typedMoney(text(5));
    if (!acceptMoney(amount, false, QStringLiteral("欠款金额"))) {
        return;
    }
    // Every field is read before anything is written: a date that does not convert leaves
    // the debt as it was.
    const QDateTime due = Fmt::parseDateTime(text(6));
    const QDateTime day = Fmt::parseDateTime(text(7));
    const QString shown = text(1);
    const bool opened = storedIid_ != 0;
    DocumentSlot slot;
    {
        Transaction t;
        slot = ClaimDocumentNo(kDebtNo, shown, storedIid_);
        if (slot.ownStored) {
            // A repayment booked since the list checked would be lost by the replace.
            DataSet* q = dbhouse->qcx;
            q->close();
            q->setSql(QStringLiteral("select count(*) as expr1001 from x_hkb where qkdh= :zddh  "));
            q->setParam(QStringLiteral("zddh"), shown);
            q->open();
            const qint64 repayments = q->asInteger(QStringLiteral("expr1001"));
            q->close();
            if (repayments != 0) {
                Msg::show(QStringLiteral("存在还款记录了，不能修改了！"));
                return;
            }
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(QStringLiteral("delete from x_khqkmxb where iid= :iid "));
            up->setParam(QStringLiteral("iid"), storedIid_);
            up->exec();
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into x_khqkmxb(zddh,sddh,khmc,zy,qkje,yghrq,djrq,czy,lxdh,sfzh,whkje) "
            "values(:zddh,:sddh,:khmc,:zy,:qkje,:yghrq,:djrq,:czy,:lxdh,:sfzh,:whkje)"));
        ins->setParam(QStringLiteral("zddh"), slot.number);
        ins->setParam(QStringLiteral("sddh"), text(2));
        ins->setParam(QStringLiteral("khmc"), text(3));
        ins->setParam(QStringLiteral("zy"), text(4));
        ins->setParam(QStringLiteral("qkje"), amount);
        ins->setParam(QStringLiteral("yghrq"), due);
        ins->setParam(QStringLiteral("djrq"), day);
        ins->setParam(QStringLiteral("czy"), OperatorCodeCopy);
        ins->setParam(QStringLiteral("lxdh"), text(8));
        ins->setParam(QStringLiteral("sfzh"), text(9));
        ins->setParam(QStringLiteral("whkje"), amount);
        ins->exec();
        storedIid_ = ins->lastInsertId();
        TFormdczyxx::learn(text(4));
        t.commit();
    }
    if (dbhouse->query(QStringLiteral("qqkmxcx"))->isOpen())
        ListScreen::requery(QStringLiteral("qqkmxcx"));
    if (slot.renumbered || slot.storedAgain) {
        // The operator learns the number the debt went under before the dialog moves on.
        setText(1, slot.number);
        Msg::show(slot.renumbered ? DocumentNoTakenText(QStringLiteral("自动单号"), slot.number)
                                  : DocumentStoredAgainText(slot.number));
    }
    if (opened) {
        if (!slot.renumbered && !slot.storedAgain) Msg::show(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    storedIid_ = 0;
    setText(1, NextDebtNo());
    for (int n : {2, 3, 4, 5, 6, 9}) field(n)->clear();
    setText(7, Fmt::showDate(Env::today()));
    field(2)->setFocus();
}

}  // namespace tarvo
