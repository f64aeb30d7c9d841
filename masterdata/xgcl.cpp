#include "masterdata/xgcl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/vehiclephoto.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgcl::TFormxgcl(QWidget* owner)
    : VehicleDialog(owner, QStringLiteral("修改车辆"), QStringLiteral("油车编号")) {
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    for (int n : {8, 9, 13}) installNumericFilter(field(n));
    spSkinButton4 = new QPushButton(QStringLiteral("保存图片"), this);
    spSkinButton4->setObjectName(QStringLiteral("spSkinButton4"));
    spSkinButton4->setAutoDefault(false);
    photoButtons()->insertWidget(1, spSkinButton4);
    // The path's ">>>" shows only while the path field (or the button itself) has the focus.
    picButton->setVisible(false);
    showWhileFocused(picButton, Edit23);
    connect(spSkinButton4, &QPushButton::clicked, this, guard([this] { spSkinButton4Click(); }));
    connect(spSkinButton3, &QPushButton::clicked, this, guard([this] { spSkinButton3Click(); }));
    finishLayout();
}

void TFormxgcl::fill(const DataSet& row) {
    fillFleets();
    const char* columns[] = {"cphm", "clpp", "clxh", "cllx",  "clys", "zzd",  "zws",   "clyh",
                             "cslc", "fdjh", "cjh",  "gysmc", "gmjg", "gmrq", "jsyxm", "ssbm"};
    for (int n = 1; n <= 16; ++n) setText(n, row.asString(QLatin1String(columns[n - 1])));
    ComboBox1->setEditText(row.asString(QStringLiteral("dqzt")));
    setText(18, row.asString(QStringLiteral("sscz")));
    setText(19, row.asString(QStringLiteral("Czsjhm")));
    edit20->setEditText(row.asString(QStringLiteral("sscd")));
    setText(21, row.asString(QStringLiteral("ykbh")));
    setText(22, row.asString(QStringLiteral("bz")));
    Edit23->clear();
    cb1->setChecked(row.asString(QStringLiteral("sfty")) == QStringLiteral("是"));
    iid_ = row.asInteger(QStringLiteral("iid"));
    // A missing or damaged photo shows as an empty picture, without a message.
    QImage picture;
    try {
        picture = Photo::decode(VehiclePhoto::read(row.asString(QStringLiteral("cphm")).trimmed()));
    } catch (const Error&) {
    }
    showPicture(picture);
}

std::optional<QString> TFormxgcl::storedPlate() const {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select cphm from cl_cldab where iid= :iid"));
    q->setParam(QStringLiteral("iid"), iid_);
    q->open();
    std::optional<QString> plate;
    if (!q->isEmpty()) plate = q->asString(QStringLiteral("cphm"));
    q->close();
    return plate;
}

QString TFormxgcl::plateToWrite() const {
    const std::optional<QString> plate = storedPlate();
    if (!plate) recordGone();
    return *plate;
}

void TFormxgcl::BitBtn1Click() {
    if (!checkFields()) return;
    normaliseFields();
    // The row is addressed by its key. A changed plate must not become another vehicle's.
    const std::optional<QString> shown = storedPlate();
    if (shown && text(1).compare(*shown, Qt::CaseInsensitive) != 0) {
        DataSet* cx = dbhouse->qcx;
        cx->close();
        cx->setSql(QStringLiteral(
            "select count(*) as expr1001 from cl_cldab where cphm= :cphm and iid<> :iid"));
        cx->setParam(QStringLiteral("cphm"), text(1));
        cx->setParam(QStringLiteral("iid"), iid_);
        cx->open();
        const qint64 same = cx->asInteger(QStringLiteral("expr1001"));
        cx->close();
        if (same != 0) {
            Msg::show(QStringLiteral("存在相同的车牌号码不能保存！"));
            field(1)->setFocus();
            return;
        }
    }
    const Values v = readValues();
    {
        Transaction t;
        // A vehicle another copy deleted meanwhile gets neither its row nor a photo back.
        const QString before = plateToWrite();
        DataSet* q = dbhouse->qins;
        // The last odometer reading belongs to the fuel records once there are any; until then
        // it follows the initial mileage.
        q->setSql(QStringLiteral(
            "update cl_cldab set Cphm= :cphm,Clpp= :clpp,Clxh= :clxh,Cllx= :cllx,Clys= :clys,"
            "Zzd= :zzd,Zws= :zws,Clyh= :clyh,Cslc= :cslc,Fdjh= :fdjh,Cjh= :cjh,Gysmc= :gysmc,"
            "Gmjg= :gmjg,Gmrq= :gmrq,Jsyxm= :jsyxm,Ssbm= :ssbm,Dqzt= :dqzt,Sscz= :sscz,"
            "Czsjhm= :czsjhm,Sscd= :sscd,Ykbh= :ykbh,Bz= :bz,Sfty= :sfty,"
            "sclc= case when exists(select 1 from cl_jyjlb where cl_jyjlb.Cphm=cl_cldab.Cphm) "
            "then sclc else :sclc end where iid= :iid"));
        q->setParam(QStringLiteral("cphm"), v.cphm);
        bindValues(q, v);
        q->setParam(QStringLiteral("sclc"), v.cslc);
        q->setParam(QStringLiteral("iid"), iid_);
        updateRecord(q);
        if (v.cphm != before) {
            // The photo follows its vehicle to the new plate.
            DataSet* up = dbhouse->qup;
            up->setSql(QStringLiteral("update cl_cltpb set cphm= :cphm where cphm= :oldcphm"));
            up->setParam(QStringLiteral("cphm"), v.cphm);
            up->setParam(QStringLiteral("oldcphm"), before);
            up->exec();
        }
        t.commit();
    }
    // The list keeps its filter: its statement runs again as it stands.
    if (!dbhouse->query(QStringLiteral("qcldacx"))->sql().isEmpty())
        ListScreen::requery(QStringLiteral("qcldacx"));
    Msg::show(QStringLiteral("修改成功！"));
    accept();
}

void TFormxgcl::spSkinButton4Click() {
    const QString path = Edit23->text();
    if (path.isEmpty()) {
        Msg::show(QStringLiteral("请先选择图片位置！"));
        return;
    }
    const QByteArray photo = chosenPhoto();
    if (photo.isEmpty()) return;
    {
        Transaction t;
        VehiclePhoto::write(plateToWrite(), photo);
        t.commit();
    }
    Msg::show(QStringLiteral("车辆图片保存成功！"));
}

void TFormxgcl::spSkinButton3Click() {
    clearPhoto();
    Transaction t;
    VehiclePhoto::remove(plateToWrite());
    t.commit();
}

}  // namespace tarvo
