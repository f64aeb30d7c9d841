#include "masterdata/cldacx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/vehiclephoto.h"
#include "masterdata/xgcl.h"
#include "masterdata/xzcl.h"
#include "masterdata/zhcxtj.h"

namespace tarvo {

TARVO_SCREEN(TFormcldacx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("车辆档案信息管理");
    s.query = QStringLiteral("qcldacx");
    s.columns = {
        {QStringLiteral("车牌号码"), QStringLiteral("cphm")},
        {QStringLiteral("车辆品牌"), QStringLiteral("clpp")},
        {QStringLiteral("车辆型号"), QStringLiteral("clxh")},
        {QStringLiteral("车辆颜色"), QStringLiteral("clys")},
        {QStringLiteral("车辆类型"), QStringLiteral("cllx")},
        {QStringLiteral("载重(吨)"), QStringLiteral("zzd")},
        {QStringLiteral("座位数"), QStringLiteral("zws")},
        {QStringLiteral("车辆油耗"), QStringLiteral("clyh")},
        {QStringLiteral("车辆里程"), QStringLiteral("Cslc")},
        {QStringLiteral("发动机号"), QStringLiteral("Fdjh")},
        {QStringLiteral("车架号"), QStringLiteral("Cjh")},
        {QStringLiteral("供应商名称"), QStringLiteral("Gysmc")},
        {QStringLiteral("购买价格"), QStringLiteral("Gmjg")},
        {QStringLiteral("购买日期"), QStringLiteral("Gmrq")},
        {QStringLiteral("驾驶员"), QStringLiteral("Jsyxm")},
        {QStringLiteral("所属部门"), QStringLiteral("Ssbm")},
        {QStringLiteral("当前状态"), QStringLiteral("Dqzt")},
        {QStringLiteral("所属车主"), QStringLiteral("Sscz")},
        {QStringLiteral("车主手机号码"), QStringLiteral("Czsjhm")},
        {QStringLiteral("所属车队"), QStringLiteral("Sscd")},
        {QStringLiteral("油卡编号"), QStringLiteral("Ykbh")},
        {QStringLiteral("备注"), QStringLiteral("Bz")},
    };
    // The search is the screen's own; the filters only make the fields.
    s.filters = {TextFilter(QStringLiteral("输入车牌号码"), QStringLiteral("cphm"), true),
                 TextFilter(QStringLiteral("输入油卡编号"), QStringLiteral("ykbh"))};
    s.openingSql = QStringLiteral("select * from cl_cldab  order by iid");
    s.searchCounts = true;
    s.exporter = ListSpec::Exporter::GridXls;
    s.returnCaption = QStringLiteral("退出");
    return s;
}
}  // namespace

TFormcldacx::TFormcldacx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The status box follows the two filter fields.
    auto* label = new QLabel(QStringLiteral("状态"));
    label->setObjectName(QStringLiteral("Label3"));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("可用"), QStringLiteral("出车"), QStringLiteral("维修"),
                         QStringLiteral("其它")});
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMinimumWidth(90);
    label->setBuddy(ComboBox1);
    addFilterControl(label, ComboBox1);

    spSkinButton7 = addButton(
        QStringLiteral("spSkinButton7"), QStringLiteral("高级查询"),
        [this] { spSkinButton7Click(); }, spSkinButton1);

    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(grid(), &DBGridEh::doubleClickedRow, this, guard([this] {
                if (hasRows()) BitBtn1->click();
            }));

    // The photo of the current vehicle beside the grid.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumWidth(240);
    Image1->setFrameShape(QFrame::StyledPanel);
    setSidePane(Image1);
    connect(query(), &DataSet::reset, this, [this] { showPhoto(); });
    connect(query(), &DataSet::currentChanged, this, [this] { showPhoto(); });
}

void TFormcldacx::showPhoto() {
    // A photo that cannot be read shows as none.
    QImage picture;
    if (hasRows()) {
        try {
            picture = Photo::decode(
                VehiclePhoto::read(query()->asString(QStringLiteral("cphm")).trimmed()));
        } catch (const Error&) {
        }
    }
    if (picture.isNull()) {
        Image1->clear();
        return;
    }
    const QSize box = Image1->contentsRect().size().expandedTo(QSize(200, 150));
    Image1->setPixmap(
        QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFormcldacx::search() {
    DataSet* q = query();
    q->close();
    q->setSql(QStringLiteral("select * from cl_cldab where cphm like :cphm"));
    q->setParam(QStringLiteral("cphm"), '%' + edit(1)->text() + '%');
    if (!edit(2)->text().isEmpty()) {
        q->addSql(QStringLiteral(" and ykbh= :ykbh"));
        q->setParam(QStringLiteral("ykbh"), edit(2)->text());
    }
    if (!ComboBox1->currentText().isEmpty()) {
        q->addSql(QStringLiteral(" and dqzt= :dqzt"));
        q->setParam(QStringLiteral("dqzt"), ComboBox1->currentText());
    }
    q->addSql(QStringLiteral(" order by iid"));
    q->open();
    showCount();
}

void TFormcldacx::spSkinButton7Click() {
    TFormzhcxtj dlg(this);
    if (execModal(&dlg) != 6) return;
    const QString column = TFormzhcxtj::columnOf(dlg.ComboBox1->currentText());
    if (column.isEmpty()) return;
    DataSet* q = query();
    q->close();
    q->setSql(QStringLiteral("select * from cl_cldab where %1 like :%1 order by iid").arg(column));
    q->setParam(column, dlg.Edit1->text() + '%');
    q->open();
}

void TFormcldacx::addRecord() {
    {
        TFormxzcl dlg(this);
        execModal(&dlg);
    }
    // Each save of the dialog left the list on all vehicles with the newest current.
    grid()->setCurrentRow(query()->current());
}

void TFormcldacx::editRecord() {
    BitBtn1->click();
}

void TFormcldacx::BitBtn1Click() {
    if (!hasRows()) return;
    {
        TFormxgcl dlg(this);
        dlg.fill(*query());
        execModal(&dlg);
    }
    if (query()->locate(QStringLiteral("iid"), SelectedRecordId))
        grid()->setCurrentRow(query()->current());
}

void TFormcldacx::deleteRecord() {
    // Vehicles are removed only by the system initialisation; the button stays without effect.
}

}  // namespace tarvo
