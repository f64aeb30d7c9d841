#include "fuel/kjytj.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "fuel/dcykxx.h"
#include "widgets/pickdialog.h"

namespace tarvo {

TARVO_SCREEN(TFormkjytj, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("卡加油统计");
    s.query = QStringLiteral("qcljytj");
    s.columns = {GridColumn(QStringLiteral("油卡编号"), QStringLiteral("ykbh")),
                 GridColumn(QStringLiteral("油卡所在单位"), QStringLiteral("yqzmc")),
                 GridColumn(QStringLiteral("油卡类型"), QStringLiteral("yklx")),
                 GridColumn(QStringLiteral("加油量"), QStringLiteral("expr1001")).summed(),
                 GridColumn(QStringLiteral("加油费用"), QStringLiteral("expr1002")).summed()};
    s.filters = {TextFilter(QStringLiteral("油卡编号"), QStringLiteral("ykbh"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("加油日期从"), QStringLiteral("到"), QStringLiteral("jydrq")};
    s.defaultDays = 30;
    s.searchBase = QStringLiteral(
        "select ykbh,yqzmc,yklx,sum(jyl) as expr1001,sum(je) as expr1002 from cl_jyjlb "
        "where 1=1 ");
    s.orderBy = QString();
    s.counted = false;
    s.canAdd = s.canEdit = s.canDelete = false;
    s.footer = true;
    s.cellClickSelects = false;
    return s;
}
}  // namespace

TFormkjytj::TFormkjytj(QWidget* parent)
    : FuelTotalsScreen(parent, makeSpec(), QStringLiteral("加油明细记录"), QStringLiteral("ykbh"),
                       QStringLiteral(" order by iid,ykbh ")) {
    ComboBox2 = fleetBox();
    ComboBox3 = new QComboBox;
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->addItems({QStringLiteral("所有"), QStringLiteral("主卡"), QStringLiteral("副卡"),
                         QStringLiteral("单卡")});
    auto* typeLabel = new QLabel(QStringLiteral("油卡类型"));
    typeLabel->setObjectName(QStringLiteral("LabelType"));
    addFilterControl(typeLabel, ComboBox3);
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("所有"), QStringLiteral("现金"), QStringLiteral("油卡")});
    auto* kindLabel = new QLabel(QStringLiteral("是否油卡"));
    kindLabel->setObjectName(QStringLiteral("LabelKind"));
    addFilterControl(kindLabel, ComboBox1);
    kindLabel->setVisible(false);
    ComboBox1->setVisible(false);
    connect(pickButton, &QPushButton::clicked, this, guard([this] {
                pick<TFormdcykxx>(this, TFormdcykxx::preload(), [this](DataSet& q) {
                    edit(1)->setText(q.asString(QStringLiteral("ykbh")));
                });
            }));
}

void TFormkjytj::search() {
    sumsOff();
    // Only card fuellings count here.
    ComboBox1->setCurrentText(QStringLiteral("油卡"));
    buildSearch();  // card and dates
    query()->addSql(QStringLiteral(" and fkfs= :fkfs "));
    query()->setParam(QStringLiteral("fkfs"), ComboBox1->currentText());
    addChoice(ComboBox2, QStringLiteral("sscd"));
    addChoice(ComboBox3, QStringLiteral("yklx"));
    query()->addSql(QStringLiteral(" group by ykbh,yqzmc,yklx order by ykbh "));
    openSummary();
}

}  // namespace tarvo
