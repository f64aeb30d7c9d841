#include "fuel/ykxx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/dbware.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "fuel/xgye.h"
#include "fuel/xgykxx.h"
#include "fuel/xzyk.h"

namespace tarvo {

TARVO_SCREEN(TFormykxx, List);

namespace FuelCard {

std::optional<Stored> read(const QString& number) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_ykxxb where ykbh= :ykbh  order by iid "));
    q->setParam(QStringLiteral("ykbh"), number);
    q->open();
    std::optional<Stored> card;
    if (!q->isEmpty())
        card.emplace(q->asString(QStringLiteral("yklx")), q->asFloat(QStringLiteral("dqye")));
    q->close();
    return card;
}

void setBalance(const QString& number, double balance) {
    DataSet* q = dbhouse->qup;
    q->close();
    q->setSql(QStringLiteral("update cl_ykxxb set dqye= :dqye where ykbh= :ykbh "));
    q->setParam(QStringLiteral("dqye"), balance);
    q->setParam(QStringLiteral("ykbh"), number);
    q->exec();
}

bool adminOnly() {
    if (isAdmin()) return true;
    Msg::show(QStringLiteral("您不是admin操作员，没有此功能！"));
    return false;
}

}  // namespace FuelCard

namespace {
const QString kAllCards = QStringLiteral("select * from cl_ykxxb  order by iid ");

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("油卡信息管理");
    s.query = FuelCard::kCardQuery;
    s.columns = {GridColumn(QStringLiteral("油卡编号"), QStringLiteral("Ykbh"), 110),
                 GridColumn(QStringLiteral("发卡日期"), QStringLiteral("Fkrq"), 90),
                 GridColumn(QStringLiteral("经手人"), QStringLiteral("Jsr"), 80),
                 GridColumn(QStringLiteral("油卡所在单位"), QStringLiteral("Ykdw"), 160),
                 GridColumn(QStringLiteral("当前余额"), QStringLiteral("Dqye"), 90),
                 GridColumn(QStringLiteral("备注"), QStringLiteral("bz"), 160),
                 GridColumn(QStringLiteral("油卡类型"), QStringLiteral("yklx"), 70)};
    s.footer = true;  // "合计：" only
    // The search is the screen's own; the filter only makes the field.
    s.filters = {TextFilter(QStringLiteral("输入油卡编号"), QStringLiteral("ykbh"))};
    s.openingSql = kAllCards;
    s.returnCaption = QStringLiteral("退出");
    s.addDialog = [](QWidget* owner) -> QDialog* { return new TFormxzyk(owner); };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormxgykxx(owner); };
    s.editFill = {{1, QStringLiteral("ykbh")}, {2, QStringLiteral("fkrq")},
                  {3, QStringLiteral("jsr")},  {4, QStringLiteral("ykdw")},
                  {5, QStringLiteral("dqye")}, {6, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("ykbh");
    // The card goes with its fuel records and top-ups, all or nothing.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_jyjlb where ykbh= :ykbh ")),
                 DeleteStatement(QStringLiteral("delete from cl_ykczb where ykbh= :ykbh ")),
                 DeleteStatement(QStringLiteral("delete from cl_ykxxb where ykbh= :ykbh "))};
    return s;
}
}  // namespace

TFormykxx::TFormykxx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    auto* after = new QLabel(QStringLiteral("或油卡单位"));
    after->setObjectName(QStringLiteral("Label2"));
    addFilterControl(after, nullptr);
    // The count is kept but not shown.
    findChild<QWidget*>(QStringLiteral("sb1"))->setVisible(false);

    // The hidden refresh is BitBtn1 here, and it shows every card.
    BitBtn3->setObjectName(QStringLiteral("BitBtn1"));
    disconnect(BitBtn3, &QPushButton::clicked, this, nullptr);
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));

    N1 = new QAction(QStringLiteral("修改当前余额"), grid());
    N1->setObjectName(QStringLiteral("N1"));
    grid()->addAction(N1);
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(N1, &QAction::triggered, this, guard([this] { N1Click(); }));
}

void TFormykxx::BitBtn1Click() {
    sumsOff();
    openDefault();
    showCount();
    sumsOn();
}

void TFormykxx::search() {
    sumsOff();
    DataSet* q = query();
    q->close();
    q->setSql(QStringLiteral(
        "select * from cl_ykxxb where ykbh like :ykbh or ykdw like :ykdw order by iid "));
    const QString value = '%' + edit(1)->text() + '%';
    q->setParam(QStringLiteral("ykbh"), value);
    q->setParam(QStringLiteral("ykdw"), value);
    q->open();
    sumsOn();
}

void TFormykxx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    auto* d = static_cast<TFormxgykxx*>(dialog);
    // A type that is not in the list leaves none chosen.
    d->cbyk->setCurrentIndex(d->cbyk->findText(query()->asString(QStringLiteral("yklx"))));
    d->cb1->setChecked(query()->asString(QStringLiteral("sfty")) == QStringLiteral("是"));
}

void TFormykxx::deleteRecord() {
    if (!FuelCard::adminOnly()) return;
    ListScreen::deleteRecord();
}

void TFormykxx::N1Click() {
    if (!FuelCard::adminOnly()) return;
    if (!hasRows()) return;
    const QString number = query()->asString(QStringLiteral("ykbh"));
    TFormxgye dlg(this);
    dlg.Edit1->setText(query()->asString(QStringLiteral("dqye")));
    if (execModal(&dlg) != 6) return;
    const double balance = Fmt::parseFloat(dlg.Edit1->text());
    {
        Transaction t;
        if (!FuelCard::read(number)) {
            Msg::show(FuelCard::kNotFound);
            return;
        }
        FuelCard::setBalance(number, balance);
        t.commit();
    }
    reopenQuery();
}

}  // namespace tarvo
