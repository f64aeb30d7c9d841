#include "fuel/xzztoc.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "fuel/ykxx.h"
#include "fuel/ztocgl.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

namespace tarvo {

namespace {
const int kButtonWidth = 36;  // a ">>>" button
}  // namespace

TFormxzztoc::TFormxzztoc(QWidget* owner)
    : RecordDialog(owner, QStringLiteral("主卡分配金额到副卡")) {
    saveButton()->setText(QStringLiteral("确定"));
    addField(QStringLiteral("主卡编号"));                // 1 zkbh
    addField(QStringLiteral("主卡所在单位"));            // 2 zkdw
    addField(QStringLiteral("油卡类型"));                // 3
    addField(QStringLiteral("分配金额前余金额"));        // 4 czqjez
    addField(QStringLiteral("副卡编号"));                // 5 fkbh
    addField(QStringLiteral("副卡所在单位"));            // 6 fkdw
    addField(QStringLiteral("油卡类型"));                // 7
    addField(QStringLiteral("充值前余额"));              // 8 czqjef
    addField(QStringLiteral("本次主卡分配给副卡金额"));  // 9 czjez, czjef
    addField(QStringLiteral("日期"));                    // 10 drq
    addField(QStringLiteral("备注"));                    // 11 bz
    for (int n : {2, 3, 4, 6, 7, 8}) field(n)->setReadOnly(true);

    BitBtn2 =
        addPickButton(1, QStringLiteral("BitBtn2"), [this] { searchCard(1, FuelCard::kMain, 5); });
    BitBtn3 =
        addPickButton(5, QStringLiteral("BitBtn3"), [this] { searchCard(5, FuelCard::kSub, 9); });
    BitBtn4 = addDateButton(10, QStringLiteral("BitBtn4"));
    groupRows(QStringLiteral("主卡信息"), QStringLiteral("GroupBox1"), 0, 3);
    groupRows(QStringLiteral("副卡信息"), QStringLiteral("GroupBox2"), 4, 7);
    alignGroups();
    // Enter follows the screen, past the fields the searches fill.
    setEnterTo(1, 5);
    setEnterTo(5, 9);
    ini = new QPushButton(this);
    ini->setObjectName(QStringLiteral("ini"));
    ini->setVisible(false);
    connect(ini, &QPushButton::clicked, this, guard([this] { iniClick(); }));
    finishLayout();
}

void TFormxzztoc::groupRows(const QString& title, const QString& name, int first, int last) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    auto* inner = new QGridLayout(box);
    inner->setHorizontalSpacing(form()->horizontalSpacing());
    inner->setVerticalSpacing(form()->verticalSpacing());
    for (int i = form()->count() - 1; i >= 0; --i) {
        int row = 0, col = 0, rows = 0, cols = 0;
        form()->getItemPosition(i, &row, &col, &rows, &cols);
        if (row < first || row > last) continue;
        QLayoutItem* item = form()->takeAt(i);
        if (QWidget* w = item->widget())
            inner->addWidget(w, row - first, col, rows, cols, item->alignment());
        delete item;
    }
    form()->addWidget(box, first, 0, last - first + 1, form()->columnCount());
}

void TFormxzztoc::alignGroups() {
    // One label width everywhere, and the fields outside the groups indented by the groups'
    // margins, so that every field starts and ends on the same line.
    int labels = 0;
    for (int n = 1; n <= fieldCount(); ++n)
        if (auto* l = findChild<QLabel*>(QStringLiteral("Label%1").arg(n)))
            labels = std::max(labels, l->sizeHint().width());
    // A hidden ">>>" keeps its place, so nothing moves as it shows and hides.
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4}) keepPlaceWhenHidden(b);
    int left = 0, right = 0;
    for (auto* box : findChildren<QGroupBox*>()) {
        auto* inner = static_cast<QGridLayout*>(box->layout());
        inner->setColumnMinimumWidth(0, labels);
        inner->setColumnMinimumWidth(2, kButtonWidth);
        left = box->contentsMargins().left() + inner->contentsMargins().left();
        right = box->contentsMargins().right() + inner->contentsMargins().right();
    }
    form()->setColumnMinimumWidth(0, labels + left);
    form()->setColumnMinimumWidth(2, kButtonWidth + right);
}

void TFormxzztoc::iniClick() {
    for (int n = 1; n <= 9; ++n) field(n)->clear();
    field(11)->clear();
    setText(10, Fmt::showDate(Env::today()));
}

void TFormxzztoc::searchCard(int first, const QString& type, int next) {
    DataSet* q = dbhouse->qty;
    struct Release {
        DataSet* q;
        ~Release() { q->close(); }
    } release{q};
    q->close();
    q->setSql(QStringLiteral(
        "select * from cl_ykxxb where ykbh like :ykbh and yklx= :yklx  order by iid "));
    q->setParam(QStringLiteral("ykbh"), text(first) + '%');
    q->setParam(QStringLiteral("yklx"), type);
    q->open();
    if (q->isEmpty()) {
        Msg::show(FuelCard::kNotFound);
        return;
    }
    if (q->recordCount() > 1) {
        TFormdcykxx pick(this);
        if (execModal(&pick) != 6) return;
    }
    setText(first, q->asString(QStringLiteral("ykbh")));
    setText(first + 1, q->asString(QStringLiteral("ykdw")));
    setText(first + 2, q->asString(QStringLiteral("yklx")));
    setText(first + 3, q->asString(QStringLiteral("dqye")));
    field(next)->setFocus();
}

void TFormxzztoc::BitBtn1Click() {
    if (!required(1, QStringLiteral("主卡编号不能为空！"), false)) return;
    if (!required(5, QStringLiteral("副卡编号不能为空！"), false)) return;
    if (!required(9, QStringLiteral("本次分配金额不能为空！"), false)) return;
    if (!required(10, QStringLiteral("日期不能为空！"), false)) return;
    const QString mainNo = text(1);
    const QString subNo = text(5);
    const double amount = typedMoney(text(9));
    if (!acceptMoney(amount, false, QStringLiteral("本次分配金额"))) return;
    const QDateTime day = Fmt::parseDateTime(text(10));
    {
        // Types and balances are the cards' as stored now: the fields may be from an earlier
        // search or name a card typed after it.
        Transaction t;
        const auto main = FuelCard::read(mainNo);
        if (!main) {
            Msg::show(FuelCard::kNotFound);
            return;
        }
        if (main->type != FuelCard::kMain) {
            Msg::show(QStringLiteral("主卡的类型不对！"));
            return;
        }
        const auto sub = FuelCard::read(subNo);
        if (!sub) {
            Msg::show(FuelCard::kNotFound);
            return;
        }
        if (sub->type != FuelCard::kSub) {
            Msg::show(QStringLiteral("副卡的类型不对！"));
            return;
        }
        const double mainAfter = RoundToDigits(2, main->balance - amount);
        const double subAfter = RoundToDigits(2, sub->balance + amount);
        if (mainAfter < 0) {
            Msg::show(QStringLiteral("主卡金额不足，不能分配金额到副卡！"));
            return;
        }
        if (checkMoney(subAfter) == MoneyCheck::TooLarge) {
            Msg::show(moneyRefusal(MoneyCheck::TooLarge, QStringLiteral("副卡分配后余额")));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_zktofkb(zkbh,zkdw,czqjez,czjez,czhjez,fkbh,fkdw,czqjef,czjef,czhjef,"
            "bz,drq,jsr) values(:zkbh,:zkdw,:czqjez,:czjez,:czhjez,:fkbh,:fkdw,:czqjef,:czjef,"
            ":czhjef,:bz,:drq,:jsr)"));
        ins->setParam(QStringLiteral("zkbh"), mainNo);
        ins->setParam(QStringLiteral("zkdw"), main->unit);
        ins->setParam(QStringLiteral("czqjez"), main->balance);
        ins->setParam(QStringLiteral("czjez"), amount);
        ins->setParam(QStringLiteral("czhjez"), mainAfter);
        ins->setParam(QStringLiteral("fkbh"), subNo);
        ins->setParam(QStringLiteral("fkdw"), sub->unit);
        ins->setParam(QStringLiteral("czqjef"), sub->balance);
        ins->setParam(QStringLiteral("czjef"), amount);
        ins->setParam(QStringLiteral("czhjef"), subAfter);
        ins->setParam(QStringLiteral("bz"), text(11));
        ins->setParam(QStringLiteral("drq"), day);
        ins->setParam(QStringLiteral("jsr"), OperatorCode);
        ins->exec();
        FuelCard::setBalance(mainNo, mainAfter);
        FuelCard::setBalance(subNo, subAfter);
        t.commit();
    }
    if (dbhouse->query(kAllocationQuery)->isOpen()) ListScreen::requery(kAllocationQuery);
    for (int n : {1, 2, 3, 4, 5, 8, 9}) field(n)->clear();
    setText(10, Fmt::showDate(Env::today()));
    Msg::show(QStringLiteral("分配成功！"));
    field(1)->setFocus();
}

}  // namespace tarvo
