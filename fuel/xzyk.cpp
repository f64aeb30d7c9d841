#include "fuel/xzyk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/env.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/ykxx.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcycr.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

CardDialog::CardDialog(QWidget* owner, const QString& caption, const QString& unitLabel)
    : RecordDialog(owner, caption) {
    // BitBtn1 is the date button of the add dialog; the save goes by another name.
    setSaveButtonName(QStringLiteral("BitBtnSave"));
    returnButton()->setText(QStringLiteral("退出"));

    addField(QStringLiteral("油卡编号"));  // 1 ykbh
    addField(QStringLiteral("发卡日期"));  // 2 Fkrq
    addField(QStringLiteral("经手人"));    // 3 Jsr
    addField(unitLabel);                   // 4 Ykdw
    addField(QStringLiteral("当前余额"));  // 5 Dqye
    addField(QStringLiteral("    备注"));  // 6 Bz

    // The type is one of three; nothing else can be typed.
    const int row = form()->rowCount();
    auto* label = new QLabel(QStringLiteral("油卡类型"), this);
    label->setObjectName(QStringLiteral("Label7"));
    cbyk = new QComboBox(this);
    cbyk->setObjectName(QStringLiteral("cbyk"));
    cbyk->addItems({FuelCard::kMain, FuelCard::kSub, FuelCard::kSingle});
    cbyk->setCurrentIndex(-1);
    label->setBuddy(cbyk);
    form()->addWidget(label, row, 0, Qt::AlignRight);
    form()->addWidget(cbyk, row, 1);

    cb1 = new QCheckBox(QStringLiteral("是否停用"), this);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setVisible(false);

    // The unit: a partner firm; the focus goes on to the balance either way.
    BitBtn3 = addPickButton(4, QStringLiteral("BitBtn3"), [this] {
        pick<TFormdcdwxx>(this, TFormdcdwxx::preload(),
                          [this](DataSet& q) { setText(4, q.asString(QStringLiteral("Gsmc"))); });
        field(5)->setFocus();
    });
}

void CardDialog::hint(int n, const QString& text) {
    int idx = form()->indexOf(field(n)), row = 0, col = 0, rs = 0, cs = 0;
    form()->getItemPosition(idx, &row, &col, &rs, &cs);
    auto* l = new QLabel(text, this);
    l->setObjectName(QStringLiteral("Hint%1").arg(n));
    form()->addWidget(l, row, col + 2);
}

bool CardDialog::checkRequired() {
    if (!required(1, QStringLiteral("油卡编号不能为空！"))) return false;
    if (!required(2, QStringLiteral("发卡日期不能为空！"))) return false;
    if (cbyk->currentIndex() < 0) {
        Msg::show(QStringLiteral("油卡类型不能为空！"));
        return false;
    }
    return true;
}

QString CardDialog::disabledFlag() const {
    return cb1->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
}

TFormxzyk::TFormxzyk(QWidget* owner)
    : CardDialog(owner, QStringLiteral("新增油卡"), QStringLiteral("油卡所在单位")) {
    hint(1, QStringLiteral("(输入油卡编号后再回车)"));
    hint(2, QStringLiteral("格式:2006-08-23"));
    addDateButton(2, QStringLiteral("BitBtn1"), 3);
    addPickButton(3, QStringLiteral("BitBtn2"), [this] {
        pick<TFormdcycr>(this, QStringLiteral("select * from cl_ygb order by iid "),
                         [this](DataSet& q) { setText(3, q.asString(QStringLiteral("ygxm"))); });
    });
    installNumericFilter(field(5), [this] { field(6)->setFocus(); });
    noEnter(6);
    finishLayout();
}

void TFormxzyk::showEvent(QShowEvent* e) {
    CardDialog::showEvent(e);
    clearFields();
    field(1)->setFocus();
}

void TFormxzyk::BitBtn1Click() {
    if (!checkRequired()) return;
    if (text(5).isEmpty()) setText(5, QStringLiteral("0"));
    const auto issued = dateOf(2, QStringLiteral("发卡日期格式不对！"));
    if (!issued) return;
    const QString number = text(1);
    const QString type = cbyk->currentText();
    const double opening = typedMoney(text(5));
    if (!acceptMoney(opening, true, QStringLiteral("当前余额"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from cl_ykxxb where ykbh= :ykbh "));
        q->setParam(QStringLiteral("ykbh"), number);
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same != 0) {
            Msg::show(QStringLiteral("存在相同的油卡编号，不能保存！"));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(
            QStringLiteral("insert into cl_ykxxb(ykbh,Fkrq,Jsr,Ykdw,Dqye,Bz,sfty,yklx) "
                           "values(:ykbh,:fkrq,:jsr,:ykdw,:dqye,:bz,:sfty,:yklx)"));
        ins->setParam(QStringLiteral("ykbh"), number);
        ins->setParam(QStringLiteral("fkrq"), *issued);
        ins->setParam(QStringLiteral("jsr"), text(3));
        ins->setParam(QStringLiteral("ykdw"), text(4));
        ins->setParam(QStringLiteral("dqye"), opening);
        ins->setParam(QStringLiteral("bz"), text(6));
        ins->setParam(QStringLiteral("sfty"), disabledFlag());
        ins->setParam(QStringLiteral("yklx"), type);
        ins->exec();

        // The opening balance of a card that can be topped up is its first top-up row.
        if (opening != 0 && type != FuelCard::kSub) {
            ins->close();
            ins->setSql(QStringLiteral(
                "insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,Bz,drq,jsr,fkfs,yklx) "
                "values(:ykbh,:ykdw,:czqje,:czje,:czhje,:bz,:drq,:jsr,:fkfs,:yklx)"));
            ins->setParam(QStringLiteral("ykbh"), number);
            ins->setParam(QStringLiteral("ykdw"), text(4));
            ins->setParam(QStringLiteral("czqje"), 0.0);
            ins->setParam(QStringLiteral("czje"), opening);
            ins->setParam(QStringLiteral("czhje"), opening);
            ins->setParam(QStringLiteral("bz"), text(6));
            ins->setParam(QStringLiteral("drq"), Env::today());
            ins->setParam(QStringLiteral("jsr"), OperatorCode);
            ins->setParam(QStringLiteral("fkfs"), QStringLiteral("新卡金额"));
            ins->setParam(QStringLiteral("yklx"), type);
            ins->exec();
        }
        t.commit();
    }
    if (dbhouse->query(FuelCard::kCardQuery)->isOpen()) ListScreen::requery(FuelCard::kCardQuery);
    clearFields();
    cbyk->setCurrentIndex(-1);
    field(1)->setFocus();
}

}  // namespace tarvo
