#include "fuel/ztocgl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/env.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/gridexport.h"
#include "fuel/documents.h"
#include "fuel/xzztoc.h"
#include "fuel/ykxx.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"

namespace tarvo {

TARVO_SCREEN(TFormztocgl, List);

AllocationList::AllocationList(QWidget* parent, ListSpec spec, QStringList cardColumns,
                               QString orderBy)
    : ListScreen(parent, std::move(spec)),
      cardColumns_(std::move(cardColumns)),
      orderBy_(std::move(orderBy)) {
    // "或油卡单位" follows the card field.
    auto* orUnit = new QLabel(QStringLiteral("或油卡单位"), edit(1)->parentWidget());
    orUnit->setObjectName(QStringLiteral("Label4"));
    QLayout* panel = edit(1)->parentWidget()->layout();
    for (int i = 0; i < panel->count(); ++i) {
        auto* row = qobject_cast<QHBoxLayout*>(panel->itemAt(i)->layout());
        if (row && row->indexOf(edit(1)) >= 0) {
            row->insertWidget(row->indexOf(edit(1)) + 1, orUnit);
            break;
        }
    }
}

void AllocationList::FormShow() {
    edit(1)->clear();
    edit(2)->setText(Fmt::showDate(Env::today().addDays(-30)));
    edit(3)->setText(Fmt::showDate(Env::today()));
    BitBtn3->click();
}

void AllocationList::applyFilter(DataSet* q, const QString& head) const {
    q->close();
    QStringList likes;
    for (const QString& c : cardColumns_) likes << QStringLiteral("%1 like :%1").arg(c);
    q->setSql(head + '(' + likes.join(QStringLiteral(" or ")) + QStringLiteral(" ) "));
    for (const QString& c : cardColumns_) q->setParam(c, '%' + edit(1)->text() + '%');
    if (!edit(2)->text().isEmpty()) {
        q->addSql(QStringLiteral(" and drq>= :rq0 "));
        q->setParam(QStringLiteral("rq0"), Fmt::parseDateTime(edit(2)->text()));
    }
    if (!edit(3)->text().isEmpty()) {
        q->addSql(QStringLiteral(" and drq<= :rq1 "));
        q->setParam(QStringLiteral("rq1"), wholeDayUpTo(Fmt::parseDateTime(edit(3)->text())));
    }
}

void AllocationList::search() {
    sumsOff();
    applyFilter(query(), QStringLiteral("select * from cl_zktofkb where "));
    query()->addSql(orderBy_);
    query()->open();
    if (!sumColumn_.isEmpty()) {
        DataSet* sum = dbhouse->qsum;
        applyFilter(
            sum,
            QStringLiteral("select sum(%1) as expr1001 from cl_zktofkb where ").arg(sumColumn_));
        sum->open();
        setCountText(Fmt::showFloat(sum->asFloat(QStringLiteral("expr1001"))));
        sum->close();
    }
    sumsOn();
}

void AllocationList::asQueryList(const QString& printTitle, const QString& sumColumn) {
    printTitle_ = printTitle;
    sumColumn_ = sumColumn;
    addButton(
        QStringLiteral("spSkinButton3"), QStringLiteral("打印列表"), [this] { print(); },
        spSkinButton1);
}

void AllocationList::print() {
    if (!hasRows()) return;
    PrintGridPreview(grid(), this,
                     printTitle_ + QStringLiteral("\r\n\r\n时间段：") + edit(2)->text() +
                         QStringLiteral(" 到 ") + edit(3)->text(),
                     0, QStringLiteral("s"));
}

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("主卡分配金额到副卡管理");
    s.query = kAllocationQuery;
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("主卡编号", "zkbh"),
                 col("主卡所在单位", "zkdw"),
                 col("分配前金额", "czqjez"),
                 col("分配金额", "czjez").summed(),
                 col("分配后金额", "czhjez"),
                 col("副卡编号", "fkbh"),
                 col("副卡单位", "fkdw"),
                 col("充值前金额", "czqjef"),
                 col("本次充值金额", "czjef").summed(),
                 col("充值后金额", "czhjef"),
                 col("备注", "bz"),
                 col("日期", "drq"),
                 col("经手人", "jsr")};
    s.filters = {TextFilter(QStringLiteral("输入油卡编号"), QStringLiteral("zkbh"))};
    s.dates = DateFilter{QStringLiteral("    日期从"), QStringLiteral("到"), QStringLiteral("drq")};
    s.footer = true;
    s.counted = false;
    s.canEdit = false;
    s.canDelete = false;
    s.addDialog = [](QWidget* owner) -> QDialog* {
        auto* d = new TFormxzztoc(owner);
        d->ini->click();
        return d;
    };
    return s;
}
}  // namespace

TFormztocgl::TFormztocgl(QWidget* parent)
    : AllocationList(parent, makeSpec(),
                     {QStringLiteral("zkbh"), QStringLiteral("zkdw"), QStringLiteral("fkbh"),
                      QStringLiteral("fkdw")},
                     QStringLiteral(" order by iid,zkbh ")) {
    spSkinButton3->setText(QStringLiteral("充值"));
    spSkinButton4 = addButton(
        QStringLiteral("spSkinButton4"), QStringLiteral("充值删除"), [this] { deleteRecord(); },
        spSkinButton3);
    auto* hint = new QLabel(QStringLiteral("提示：只有admin操作员具有删除权限！"));
    hint->setObjectName(QStringLiteral("Label5"));
    topRow()->insertWidget(topRow()->count() - 1, hint);
}

void TFormztocgl::deleteRecord() {
    if (!FuelCard::adminOnly()) return;
    if (!hasRows()) return;
    if (!Msg::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"), QStringLiteral("询问")))
        return;
    DataSet* q = query();
    const QString subNo = q->asString(QStringLiteral("fkbh"));
    const double given = q->asFloat(QStringLiteral("czjef"));
    const qint64 iid = q->asInteger(QStringLiteral("iid"));
    // Money of the sub-card may have been spent since: say what the delete would leave. An
    // allocation deleted meanwhile leaves nothing to ask about; the write says it is gone.
    if (const auto sub = FuelCard::read(subNo);
        sub && FuelDocument::there(QStringLiteral("cl_zktofkb"), iid)) {
        const double left = RoundToDigits(2, sub->balance - given);
        if (left < 0 && left < sub->balance && !FuelCard::confirmOverdraw(left)) return;
    }
    requeryOnRefusal(
        [&] {
            // The money goes back from the balances as stored now, and only when this delete
            // removed the row: another desk may have deleted it since the list read it. A card
            // deleted since has no balance to correct; the row still goes, and the other card
            // still gets its money.
            Transaction t;
            const auto row = TakeRow(QStringLiteral("cl_zktofkb"), iid,
                                     {QStringLiteral("zkbh"), QStringLiteral("fkbh"),
                                      QStringLiteral("czjez"), QStringLiteral("czjef")});
            if (!row) {
                Msg::show(kDeleteGone);
                return;
            }
            const QString mainCard = row->value(QStringLiteral("zkbh")).toString();
            const QString subCard = row->value(QStringLiteral("fkbh")).toString();
            if (const auto main = FuelCard::read(mainCard))
                FuelCard::setBalance(
                    mainCard, RoundToDigits(2, main->balance +
                                                   row->value(QStringLiteral("czjez")).toDouble()));
            if (const auto sub = FuelCard::read(subCard))
                FuelCard::setBalance(
                    subCard, RoundToDigits(
                                 2, sub->balance - row->value(QStringLiteral("czjef")).toDouble()));
            t.commit();
        },
        [this] { BitBtn3->click(); });
    BitBtn3->click();
}

}  // namespace tarvo
