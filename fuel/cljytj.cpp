#include "fuel/cljytj.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "masterdata/dcclxx.h"

namespace tarvo {

TARVO_SCREEN(TFormcljytj, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("车辆加油统计");
    s.query = QStringLiteral("qcljytj");
    s.columns = {GridColumn(QStringLiteral("车牌号码"), QStringLiteral("cphm")),
                 GridColumn(QStringLiteral("加油量(升)"), QStringLiteral("expr1001")).summed(),
                 GridColumn(QStringLiteral("加油金额"), QStringLiteral("expr1002")).summed()};
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("加油日期从"), QStringLiteral("到"), QStringLiteral("jydrq")};
    s.defaultDays = 30;
    s.searchBase = QStringLiteral(
        "select cphm,sum(jyl) as expr1001,sum(je) as expr1002 from cl_jyjlb where 1=1 ");
    s.orderBy = QString();
    s.counted = false;
    s.canAdd = s.canEdit = s.canDelete = false;
    s.footer = true;
    s.cellClickSelects = false;
    return s;
}

QVector<GridColumn> detailColumns() {
    static const char* const cols[][2] = {
        {"车牌号码", "Cphm"},       {"油卡编号", "Ykbh"},
        {"油卡所在单位", "Yqzmc"},  {"油卡类型", "yklx"},
        {"加油时间", "Jydrq"},      {"付款方式", "Fkfs"},
        {"油料标号", "Ylbh"},       {"单价", "Dj"},
        {"加油量", "Jyl"},          {"加油前卡余额", "jyqkye"},
        {"加油金额", "Je"},         {"加油后卡余额", "jyhkye"},
        {"本次里程表读数", "Bclc"}, {"上次里程表读数", "Sclc"},
        {"车辆行程数", "scxc"},     {"上次百公里油耗升", "scbglyh"},
        {"加油人", "jyJsr"},        {"备注", "Bz"},
        {"所属车队", "sscd"}};
    QVector<GridColumn> out;
    for (const auto& c : cols)
        out << GridColumn(QString::fromUtf8(c[0]), QString::fromLatin1(c[1]));
    return out;
}
}  // namespace

FuelTotalsScreen::FuelTotalsScreen(QWidget* parent, ListSpec spec, const QString& detailTitle,
                                   QString key, QString detailOrder)
    : FuelStatsScreen(parent, std::move(spec), QStringLiteral("提示：请先点击＂查询＂按钮！"),
                      "ComboBox2"),
      key_(std::move(key)),
      detailOrder_(std::move(detailOrder)),
      detail_(dbhouse->query(QStringLiteral("qjycx"))) {
    // BitBtn3 is the pick beside Edit1 here; the pattern's hidden refresh is not used.
    ListScreen::BitBtn3->setObjectName(QString());
    pickButton = new QPushButton(QStringLiteral(">>>"));
    pickButton->setObjectName(QStringLiteral("BitBtn3"));
    pickButton->setFixedWidth(36);
    pickButton->setAutoDefault(false);
    addFilterControl(nullptr, pickButton);
    if (auto* row =
            qobject_cast<QHBoxLayout*>(edit(1)->parentWidget()->layout()->itemAt(0)->layout())) {
        row->removeWidget(pickButton);
        row->insertWidget(row->indexOf(edit(1)) + 1, pickButton);
    }
    spSkinButton3 = addButton(
        QStringLiteral("spSkinButton3"), QStringLiteral("导出下面明细"), [this] { exportDetail(); },
        spSkinButton6);

    auto* group = new QGroupBox(detailTitle, this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    DBGrid2 = new DBGridEh(group);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setRowSelect(true);
    DBGrid2->setDataSet(detail_);
    DBGrid2->setColumns(detailColumns());
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(DBGrid2);
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    outer->insertWidget(outer->indexOf(grid()) + 1, group, 1);

    connect(grid(), &DBGridEh::cellClicked, this, guard([this](int row, int) {
                if (hasRows()) showDetail(row);
            }));
}

void FuelTotalsScreen::openSummary() {
    query()->open();
    showDetail(0);
    sumsOn();
}

void FuelTotalsScreen::showDetail(int row) {
    detail_->close();
    // An empty summary has no group: a blank key would list every record without a plate or
    // card (all cash fuellings for the card key).
    if (!query()->hasRow(row)) return;
    detail_->setSql(QStringLiteral("select * from cl_jyjlb where %1= :%1 ").arg(key_) +
                    detailOrder_);
    detail_->setParam(key_, query()->valueAt(row, key_));
    detail_->open();
}

void FuelTotalsScreen::exportDetail() {
    if (!detail_->isOpen() || !detail_->hasRow(0)) return;
    ExportDBGridToXls(detail_, DBGrid2);
}

void FuelTotalsScreen::closeEvent(QCloseEvent* e) {
    detail_->close();
    FuelStatsScreen::closeEvent(e);
}

TFormcljytj::TFormcljytj(QWidget* parent)
    : FuelTotalsScreen(parent, makeSpec(), QStringLiteral("加油记录明细"), QStringLiteral("cphm"),
                       QStringLiteral(" order by iid ")) {
    spSkinButton6->setText(QStringLiteral("导出汇总"));
    ComboBox2 = fleetBox();
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("所有"), QStringLiteral("现金"), QStringLiteral("油卡")});
    auto* kindLabel = new QLabel(QStringLiteral("是否油卡"));
    kindLabel->setObjectName(QStringLiteral("LabelKind"));
    addFilterControl(kindLabel, ComboBox1);
    connect(pickButton, &QPushButton::clicked, this, guard([this] {
                TFormdcclxx::run(this, TFormdcclxx::kAvailable, [this](DataSet& q) {
                    edit(1)->setText(q.asString(QStringLiteral("cphm")));
                });
            }));
}

void TFormcljytj::search() {
    sumsOff();
    buildSearch();  // plate and dates
    addChoice(ComboBox1, QStringLiteral("fkfs"));
    addChoice(ComboBox2, QStringLiteral("sscd"));
    query()->addSql(QStringLiteral(" group by cphm order by cphm "));
    openSummary();
}

}  // namespace tarvo
