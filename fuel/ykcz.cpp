#include "fuel/ykcz.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/env.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/ykxx.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormykcz::TFormykcz(QWidget* owner) : RecordDialog(owner, QStringLiteral("主卡和单卡的油卡充值")) {
    saveButton()->setText(QStringLiteral("确定"));
    addField(QStringLiteral("油卡编号"));      // 1 Ykbh
    addField(QStringLiteral("油卡单位信息"));  // 2 ykdw
    addField(QStringLiteral("充值前余额"));    // 3 Czqje
    addField(QStringLiteral("本次充值金额"));  // 4 czje
    addField(QStringLiteral("        备注"));  // 5 Bz
    addField(QStringLiteral("油卡类型"));      // 6 yklx
    addField(QStringLiteral("充值日期"));      // 7 drq
    field(3)->setReadOnly(true);
    field(6)->setReadOnly(true);
    field(5)->setMaxLength(200);

    int idx = form()->indexOf(field(1)), row = 0, col = 0, rs = 0, cs = 0;
    form()->getItemPosition(idx, &row, &col, &rs, &cs);
    auto* hint = new QLabel(QStringLiteral("(输入卡号后直接回车)"), this);
    hint->setObjectName(QStringLiteral("Label8"));
    form()->addWidget(hint, row, col + 2);

    BitBtn2 = addPickButton(1, QStringLiteral("BitBtn2"), [this] { BitBtn2Click(); });
    BitBtn3 = addDateButton(7, QStringLiteral("BitBtn3"));
    setEnterTo(2, 3);
    setEnterTo(3, 4);
    setEnterTo(4, 5);
    setEnterTo(5, 0);
    noEnter(6);
    noEnter(7);
    finishLayout();
}

void TFormykcz::showEvent(QShowEvent* e) {
    RecordDialog::showEvent(e);
    clearFields(5);
    field(1)->setFocus();
}

bool TFormykcz::eventFilter(QObject* o, QEvent* e) {
    // Enter in the number runs the card search.
    if (o == field(1) && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn2->click();
            return true;
        }
    }
    return RecordDialog::eventFilter(o, e);
}

void TFormykcz::BitBtn2Click() {
    DataSet* q = dbhouse->qty;
    struct Release {
        DataSet* q;
        ~Release() { q->close(); }
    } release{q};
    q->close();
    q->setSql(QStringLiteral("select * from cl_ykxxb where ykbh like :ykbh  order by iid "));
    q->setParam(QStringLiteral("ykbh"), text(1) + '%');
    q->open();
    if (q->isEmpty()) {
        Msg::show(FuelCard::kNotFound);
        return;
    }
    // One card fills the fields at once; several are offered in the card pick.
    if (q->recordCount() > 1) {
        TFormdcykxx pick(this);
        if (execModal(&pick) != 6) return;
    }
    setText(1, q->asString(QStringLiteral("ykbh")));
    setText(2, q->asString(QStringLiteral("ykdw")));
    setText(3, q->asString(QStringLiteral("dqye")));
    setText(6, q->asString(QStringLiteral("yklx")));
    field(4)->setFocus();
}

void TFormykcz::BitBtn1Click() {
    if (!required(1, QStringLiteral("油卡编号不能为空！"))) return;
    if (!required(4, QStringLiteral("本次充值金额不能为空！"))) return;
    // The zero check looks at the amount in cents: "0.004" moves no money either.
    const double amount = typedMoney(text(4));
    if (amount == 0) {
        Msg::show(QStringLiteral("本次充值金额不能0！"));
        field(4)->setFocus();
        return;
    }
    if (!acceptMoney(amount, true, QStringLiteral("本次充值金额"))) {  // zero refused above
        field(4)->setFocus();
        return;
    }
    const QString number = text(1);
    double after = 0;
    {
        // The card as stored now decides the type and the balance; the fields shown may be
        // from an earlier search or another card.
        Transaction t;
        const auto card = FuelCard::read(number);
        if (!card) {
            // Focused first: the box waits for the end of the write, and the handler ends there.
            field(1)->setFocus();
            Msg::show(FuelCard::kNotFound);
            return;
        }
        if (card->type == FuelCard::kSub) {
            Msg::show(QStringLiteral("副卡不能充值！"));
            return;
        }
        if (text(7).isEmpty()) setText(7, Fmt::showDate(Env::today()));
        if (text(3).isEmpty()) setText(3, QStringLiteral("0"));
        const QDateTime day = Fmt::parseDateTime(text(7));
        const double before = card->balance;
        after = RoundToDigits(2, amount + before);
        if (checkMoney(after) == MoneyCheck::TooLarge) {
            Msg::show(moneyRefusal(MoneyCheck::TooLarge, QStringLiteral("充值后余额")));
            return;
        }

        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_ykczb(Ykbh,ykdw,Czqje,czje,czhje,Bz,drq,jsr,fkfs,yklx,djh) "
            "values(:ykbh,:ykdw,:czqje,:czje,:czhje,:bz,:drq,:jsr,:fkfs,:yklx,:djh)"));
        ins->setParam(QStringLiteral("ykbh"), number);
        ins->setParam(QStringLiteral("ykdw"), card->unit);
        ins->setParam(QStringLiteral("czqje"), before);
        ins->setParam(QStringLiteral("czje"), amount);
        ins->setParam(QStringLiteral("czhje"), after);
        ins->setParam(QStringLiteral("bz"), text(5));
        ins->setParam(QStringLiteral("drq"), day);
        ins->setParam(QStringLiteral("jsr"), OperatorCode);
        ins->setParam(QStringLiteral("fkfs"), QStringLiteral("充值金额"));
        ins->setParam(QStringLiteral("yklx"), card->type);
        ins->setParam(QStringLiteral("djh"), NextTopUpNo());
        ins->exec();
        FuelCard::setBalance(number, after);
        t.commit();
    }
    if (dbhouse->query(FuelCard::kTopUpQuery)->isOpen()) ListScreen::requery(FuelCard::kTopUpQuery);
    Msg::show(QStringLiteral("充值成功\r\n当前余额为：") + Fmt::showFloat(after));
    clearFields(5);
    setText(7, Fmt::showDate(Env::today()));
    field(1)->setFocus();
}

}  // namespace tarvo
