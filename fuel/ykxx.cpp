#include "fuel/ykxx.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/costledger.h"
#include "fuel/documents.h"
#include "fuel/xgye.h"
#include "fuel/xgykxx.h"
#include "fuel/xzjyjl.h"
#include "fuel/xzyk.h"
#include "widgets/dialogs.h"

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
        card.emplace(q->asString(QStringLiteral("yklx")), q->asFloat(QStringLiteral("dqye")),
                     q->asString(QStringLiteral("ykdw")));
    q->close();
    return card;
}

void setBalance(const QString& number, double balance) {
    if (checkMoney(std::abs(balance)) == MoneyCheck::TooLarge)
        throw Error(moneyRefusal(MoneyCheck::TooLarge, QStringLiteral("油卡余额")));
    DataSet* q = dbhouse->qup;
    q->close();
    q->setSql(QStringLiteral("update cl_ykxxb set dqye= :dqye where ykbh= :ykbh "));
    q->setParam(QStringLiteral("dqye"), balance);
    q->setParam(QStringLiteral("ykbh"), number);
    q->exec();
}

bool confirmOverdraw(double balance) {
    const QString text = QStringLiteral("删除后油卡余额将为负数（%1），是否继续删除？")
                             .arg(QString::number(balance, 'f', 2));
    // The record may have been a mistake, but the safe answer is the one Enter gives.
    return Msg::ask(text, QStringLiteral("询问"), true);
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
    d->recordId = query()->asInteger(QStringLiteral("iid"));
}

namespace {
// Runs one statement with a single text parameter.
void run(const QString& sql, const QString& name, const QVariant& value) {
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(sql);
    up->setParam(name, value);
    up->exec();
}
}  // namespace

void TFormykxx::deleteRecord() {
    if (!FuelCard::adminOnly()) return;
    if (!hasRows()) return;
    const QString number = query()->asString(QStringLiteral("ykbh"));
    if (!Msg::ask(QStringLiteral("您确定要删除") + number + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    requeryOnRefusal(
        [&] {
            // The card goes with its fuel records and top-ups and with everything they left
            // elsewhere (ledger rows, files, odometers), all or nothing. Only the card the list
            // showed: deleted by another desk since, or added again under its number, it is gone.
            Transaction t;
            if (!DocumentHolds(FuelDocument::kCardNo, iid, number)) {
                Msg::show(kDeleteGone);
                return;
            }
            DataSet* q = dbhouse->qcx;
            QVector<qint64> records;
            QStringList recordNos, plates, topUpNos;
            q->close();
            q->setSql(QStringLiteral(
                "select iid,cphm,djh from cl_jyjlb where ykbh= :ykbh order by iid "));
            q->setParam(QStringLiteral("ykbh"), number);
            q->open();
            for (q->first(); !q->eof(); q->next()) {
                records << q->asInteger(QStringLiteral("iid"));
                recordNos << q->asString(QStringLiteral("djh"));
                plates << q->asString(QStringLiteral("cphm"));
            }
            q->close();
            q->setSql(QStringLiteral("select djh from cl_ykczb where ykbh= :ykbh order by iid "));
            q->setParam(QStringLiteral("ykbh"), number);
            q->open();
            for (q->first(); !q->eof(); q->next()) topUpNos << q->asString(QStringLiteral("djh"));
            q->close();

            for (qint64 record : records) CostLedger::remove(record, CostLedger::kFuel);
            // An empty number names no record's files (opening rows have none).
            for (const QString& djh : recordNos)
                if (!djh.isEmpty())
                    run(QStringLiteral("delete from dd_ckwjbjy where xsdh= :xsdh "),
                        QStringLiteral("xsdh"), djh);
            for (const QString& djh : topUpNos)
                if (!djh.isEmpty())
                    run(QStringLiteral("delete from dd_ckwjb where xsdh= :xsdh "),
                        QStringLiteral("xsdh"), djh);
            for (const char* table : {"cl_jyjlb", "cl_ykczb", "cl_ykxxb"})
                run(QStringLiteral("delete from %1 where ykbh= :ykbh ").arg(QLatin1String(table)),
                    QStringLiteral("ykbh"), number);
            plates.removeDuplicates();
            for (const QString& plate : plates) FuelRecord::updateOdometer(plate);
            t.commit();
        },
        [this] { BitBtn3->click(); });
    BitBtn3->click();
}

void TFormykxx::N1Click() {
    if (!FuelCard::adminOnly()) return;
    if (!hasRows()) return;
    const QString number = query()->asString(QStringLiteral("ykbh"));
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    TFormxgye dlg(this);
    dlg.Edit1->setText(query()->asString(QStringLiteral("dqye")));
    if (execModal(&dlg) != 6) return;
    const double balance = typedMoney(dlg.Edit1->text());
    if (!acceptMoney(balance, true, QStringLiteral("当前余额"))) return;
    requeryOnRefusal(
        [&] {
            Transaction t;
            // The card the list showed, deleted by another desk since or added again under its
            // number, is not the card whose balance was corrected.
            if (!DocumentHolds(FuelDocument::kCardNo, iid, number)) {
                Msg::show(kRecordGone);
                return;
            }
            FuelCard::setBalance(number, balance);
            t.commit();
        },
        [this] { reopenQuery(); });
    reopenQuery();
}

}  // namespace tarvo
