#include "masterdata/xzcl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/vehiclephoto.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxzcl::TFormxzcl(QWidget* owner)
    : VehicleDialog(owner, QStringLiteral("新增车辆信息"), QStringLiteral("油卡编号")) {
    ComboBox1->addItems({QStringLiteral("可用"), QStringLiteral("出车"), QStringLiteral("维修"),
                         QStringLiteral("其它")});
    ComboBox1->setEditText(QString());
    // Enter runs along the fields up to the fleet box, and from the card field to the remark.
    noEnter(20);
    connect(spSkinButton3, &QPushButton::clicked, this, [this] { clearPhoto(); });
    finishLayout();
}

void TFormxzcl::showEvent(QShowEvent* e) {
    VehicleDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormxzcl::FormShow() {
    clearAll();
    fillFleets();
}

void TFormxzcl::clearAll() {
    clearFields();
    ComboBox1->setEditText(QString());
    edit20->setEditText(QString());
    cb1->setChecked(false);
    clearPhoto();
}

void TFormxzcl::BitBtn1Click() {
    if (!checkFields()) return;
    normaliseFields();
    DataSet* cx = dbhouse->qcx;
    cx->close();
    cx->setSql(QStringLiteral("select count(*) as expr1001 from cl_cldab where cphm= :cphm"));
    cx->setParam(QStringLiteral("cphm"), text(1));
    cx->open();
    const qint64 same = cx->asInteger(QStringLiteral("expr1001"));
    cx->close();
    if (same != 0) {
        Msg::show(QStringLiteral("存在相同的车牌号码不能保存！"));
        field(1)->setFocus();
        return;
    }
    const Values v = readValues();
    // The picture is read and converted before anything is written, so that a file that is no
    // picture leaves no vehicle behind without its photo.
    const QByteArray photo = chosenPhoto();
    {
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->setSql(QStringLiteral(
            "insert into cl_cldab(Cphm,Clpp,Clxh,Cllx,Clys,Zzd,Zws,Clyh,Cslc,Fdjh,Cjh,Gysmc,Gmjg,"
            "Gmrq,Jsyxm,Ssbm,Dqzt,Sscz,Czsjhm,Sscd,Ykbh,Bz,Sfty,sclc) "
            "values(:cphm,:clpp,:clxh,:cllx,:clys,:zzd,:zws,:clyh,:cslc,:fdjh,:cjh,:gysmc,:gmjg,"
            ":gmrq,:jsyxm,:ssbm,:dqzt,:sscz,:czsjhm,:sscd,:ykbh,:bz,:sfty,:sclc)"));
        q->setParam(QStringLiteral("cphm"), v.cphm);
        bindValues(q, v);
        q->setParam(QStringLiteral("sclc"), v.cslc);
        q->exec();
        if (!photo.isEmpty()) VehiclePhoto::write(v.cphm, photo);
        t.commit();
    }
    // The vehicle list shows every vehicle with the new one current, whatever its filter was.
    ListScreen::reopen(QStringLiteral("qcldacx"),
                       QStringLiteral("select * from cl_cldab  order by iid"));
    DataSet* list = dbhouse->query(QStringLiteral("qcldacx"));
    list->setCurrent(list->recordCount() - 1);
    clearAll();
    field(1)->setFocus();
}

}  // namespace tarvo
