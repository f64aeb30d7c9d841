#include "masterdata/vehicledialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcbm.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "masterdata/vehiclephoto.h"
#include "widgets/pickdialog.h"

namespace tarvo {

namespace {

// Empty fields are stored as empty text, never as null.
QString text0(const QString& t) {
    return t.isNull() ? QStringLiteral("") : t;
}

// The picture dialog offers the pictures that can be stored.
const QString kPictureFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp *.png *.ico);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;PNG (*.png);;Icons (*.ico)");

}  // namespace

VehicleDialog::VehicleDialog(QWidget* owner, const QString& caption, const QString& cardLabel)
    : RecordDialog(owner, caption) {
    // The save sits on "保存" itself here, and BitBtn1 is the photo path's button.
    saveButton()->setObjectName(QStringLiteral("spSkinButton1"));
    returnButton()->setObjectName(QStringLiteral("spSkinButton2"));
    setSaveButtonName(QString());

    const QStringList labels = {
        QStringLiteral("车牌号码"), QStringLiteral("车辆品牌"), QStringLiteral("车辆型号"),
        QStringLiteral("车辆类型"), QStringLiteral("车辆颜色"), QStringLiteral("载重吨"),
        QStringLiteral("座位数"),   QStringLiteral("车辆油耗"), QStringLiteral("初始里程"),
        QStringLiteral("发动机号"), QStringLiteral("车架号"),   QStringLiteral("供应商"),
        QStringLiteral("购入价格"), QStringLiteral("购入日期"), QStringLiteral("驾驶员"),
        QStringLiteral("所属部门"), QStringLiteral("当前状态"), QStringLiteral("所属车主"),
        QStringLiteral("车主手机"), QStringLiteral("所属车队"), cardLabel,
        QStringLiteral("备注")};
    // Two columns of fields; the status and the fleet are boxes that count as fields 17 and 20.
    for (int i = 0; i < labels.size(); ++i) {
        const bool beside = i % 2 == 1;
        if (i == 16)
            ComboBox1 = addComboField(labels[i], QStringLiteral("ComboBox1"), beside);
        else if (i == 19)
            edit20 = addComboField(labels[i], QStringLiteral("edit20"), beside);
        else if (beside)
            addFieldBeside(labels[i]);
        else
            addField(labels[i]);
    }
    for (QComboBox* box : {ComboBox1, edit20}) box->setMinimumWidth(160);

    cb1 = new QCheckBox(QStringLiteral("是否停用"), this);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setVisible(false);

    auto pickCode = [this](int n) {
        return [this, n] {
            pick<TFormdcpub>(this, QStringLiteral("select * from cl_xtbmb order by iid"),
                             [&](DataSet& q) { setText(n, q.asString(QStringLiteral("bmmc"))); });
        };
    };
    addPickButton(2, QStringLiteral("BitBtn2"), pickCode(2));
    addPickButton(3, QStringLiteral("BitBtn3"), pickCode(3));
    addPickButton(4, QStringLiteral("BitBtn4"), pickCode(4));
    addPickButton(5, QStringLiteral("BitBtn5"), pickCode(5));
    addPickButton(12, QStringLiteral("BitBtn6"), [this] {
        pick<TFormdcdwxx>(this, QStringLiteral("select * from cl_wldwb order by iid"),
                          [&](DataSet& q) { setText(12, q.asString(QStringLiteral("Gsmc"))); });
    });
    addPickButton(15, QStringLiteral("BitBtn7"), [this] {
        pick<TFormdcycr>(this, QStringLiteral("select * from cl_ygb order by iid"),
                         [&](DataSet& q) { setText(15, q.asString(QStringLiteral("ygxm"))); });
    });
    addPickButton(16, QStringLiteral("BitBtn8"), [this] {
        pick<TFormdcbm>(this, QStringLiteral("select * from cl_bmb order by iid"),
                        [&](DataSet& q) { setText(16, q.asString(QStringLiteral("bmmc"))); });
    });
    addPickButton(21, QStringLiteral("BitBtn9"), [this] {
        // The card pick belongs to the fuel screens, which build on this one: it is reached
        // through the registry by its class name.
        std::unique_ptr<QWidget> w(Screens::create(QStringLiteral("TFormdcykxx"), this));
        auto* dialog = qobject_cast<PickDialog*>(w.get());
        if (!dialog) return;
        runPick(dialog, dialog->spec().buffer,
                QStringLiteral("select * from cl_ykxxb order by iid"),
                [&](DataSet& q) { setText(21, q.asString(QStringLiteral("ykbh"))); });
    });
    addDateButton(14, QStringLiteral("BitBtn11"), 15);

    auto* photoBox = new QGroupBox(QStringLiteral("车辆图片信息"), this);
    photoBox->setObjectName(QStringLiteral("GroupBox1"));
    auto* box = new QVBoxLayout(photoBox);
    auto* pathRow = new QHBoxLayout;
    auto* pathLabel = new QLabel(QStringLiteral("图片位置"), photoBox);
    Edit23 = new QLineEdit(photoBox);
    Edit23->setObjectName(QStringLiteral("Edit23"));
    pathLabel->setBuddy(Edit23);
    picButton = new QPushButton(QStringLiteral(">>>"), photoBox);
    picButton->setObjectName(QStringLiteral("BitBtn1"));
    picButton->setAutoDefault(false);
    picButton->setFixedWidth(36);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(Edit23, 1);
    pathRow->addWidget(picButton);
    box->addLayout(pathRow);
    Image1 = new QLabel(photoBox);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(280, 210);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setScaledContents(true);
    box->addWidget(Image1, 0, Qt::AlignHCenter);
    photoButtons_ = new QHBoxLayout;
    spSkinButton3 = new QPushButton(QStringLiteral("删除图片"), photoBox);
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton3"));
    spSkinButton3->setAutoDefault(false);
    photoButtons_->addStretch();
    photoButtons_->addWidget(spSkinButton3);
    box->addLayout(photoButtons_);
    box->addStretch();
    form()->addWidget(photoBox, 0, 6, 11, 1);

    connect(picButton, &QPushButton::clicked, this, guard([this] { choosePicture(); }));
}

bool VehicleDialog::checkFields() {
    if (!required(1, QStringLiteral("车牌号码不能为空！"))) return false;
    if (!required(2, QStringLiteral("车牌品牌不能为空！"))) return false;
    if (!required(14, QStringLiteral("购入日期不能为空！"))) return false;
    if (!required(17, QStringLiteral("当前状态不能为空！"))) return false;
    return dateOf(14, QStringLiteral("购入日期格式不对！")).has_value();
}

void VehicleDialog::normaliseFields() {
    for (int n : {13, 6, 7, 8, 9})
        if (text(n).isEmpty()) setText(n, QStringLiteral("0"));
    setText(1, text(1).trimmed());
    setText(2, text(2).trimmed());
}

VehicleDialog::Values VehicleDialog::readValues() {
    Values v;
    v.cphm = text0(text(1));
    v.clpp = text0(text(2));
    v.clxh = text0(text(3));
    v.cllx = text0(text(4));
    v.clys = text0(text(5));
    v.zzd = numberOf(6);
    v.zws = numberOf(7);
    v.clyh = numberOf(8);
    v.cslc = numberOf(9);
    v.fdjh = text0(text(10));
    v.cjh = text0(text(11));
    v.gysmc = text0(text(12));
    v.gmjg = numberOf(13);
    v.gmrq = Fmt::parseDateTime(text(14));
    v.jsyxm = text0(text(15));
    v.ssbm = text0(text(16));
    v.dqzt = text0(text(17));
    v.sscz = text0(text(18));
    v.czsjhm = text0(text(19));
    v.sscd = text0(text(20));
    v.ykbh = text0(text(21));
    v.bz = text0(text(22));
    v.sfty = cb1->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
    return v;
}

void VehicleDialog::bindValues(DataSet* q, const Values& v) {
    q->setParam(QStringLiteral("clpp"), v.clpp);
    q->setParam(QStringLiteral("clxh"), v.clxh);
    q->setParam(QStringLiteral("cllx"), v.cllx);
    q->setParam(QStringLiteral("clys"), v.clys);
    q->setParam(QStringLiteral("zzd"), v.zzd);
    q->setParam(QStringLiteral("zws"), v.zws);
    q->setParam(QStringLiteral("clyh"), v.clyh);
    q->setParam(QStringLiteral("cslc"), v.cslc);
    q->setParam(QStringLiteral("fdjh"), v.fdjh);
    q->setParam(QStringLiteral("cjh"), v.cjh);
    q->setParam(QStringLiteral("gysmc"), v.gysmc);
    q->setParam(QStringLiteral("gmjg"), v.gmjg);
    q->setParam(QStringLiteral("gmrq"), v.gmrq);
    q->setParam(QStringLiteral("jsyxm"), v.jsyxm);
    q->setParam(QStringLiteral("ssbm"), v.ssbm);
    q->setParam(QStringLiteral("dqzt"), v.dqzt);
    q->setParam(QStringLiteral("sscz"), v.sscz);
    q->setParam(QStringLiteral("czsjhm"), v.czsjhm);
    q->setParam(QStringLiteral("sscd"), v.sscd);
    q->setParam(QStringLiteral("ykbh"), v.ykbh);
    q->setParam(QStringLiteral("bz"), v.bz);
    q->setParam(QStringLiteral("sfty"), v.sfty);
}

void VehicleDialog::fillFleets() {
    const QString typed = edit20->currentText();
    edit20->clear();
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_sscdb order by iid"));
    q->open();
    for (int r = 0; q->hasRow(r); ++r)
        edit20->addItem(q->valueAt(r, QStringLiteral("sscd")).toString());
    q->close();
    edit20->setEditText(typed);
}

void VehicleDialog::clearPhoto() {
    Edit23->clear();
    heldPath_.clear();
    heldPhoto_.clear();
    showPicture({});
}

void VehicleDialog::showPicture(const QImage& image) {
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
}

void VehicleDialog::choosePicture() {
    const QString path = Msg::openFile(QString(), QString(), kPictureFilter);
    if (path.isEmpty()) return;
    // The bytes to store are made now and held, so that a save stores the picture shown even
    // when the file changes or goes meanwhile.
    QByteArray photo;
    try {
        photo = Photo::jpegFromFile(path);
    } catch (const Error&) {
        // The field keeps what it named before: a file that is no picture is never stored.
        Msg::show(Photo::notAPicture(path));
        return;
    }
    Edit23->setText(path);
    heldPath_ = path;
    heldPhoto_ = photo;
    showPicture(Photo::decode(photo));
}

QByteArray VehicleDialog::chosenPhoto() const {
    const QString path = Edit23->text();
    if (!heldPath_.isEmpty() && path == heldPath_) return heldPhoto_;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    // A path typed by hand is read as it stands at the save.
    return Photo::jpegFromFile(path);
}

}  // namespace tarvo
