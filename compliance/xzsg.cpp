#include "compliance/xzsg.h"

#include <QAction>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QValidator>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/money.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcycr.h"
#include "masterdata/vehiclephoto.h"
#include "widgets/helpers.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

namespace {

// Pictures that can be stored as JPEG; metafiles cannot be converted and are not offered.
const QString kPictureFilter = QStringLiteral(
    "All (*.jpg *.jpeg *.bmp *.ico);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
    "Bitmaps (*.bmp);;Icons (*.ico)");

// A field that takes at most `limit` bytes of GBK text: ASCII takes one byte, every other
// character two (what GBK cannot hold is not counted any shorter).
class GbkLimit : public QValidator {
  public:
    GbkLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        int bytes = 0;
        for (QChar c : input) bytes += c.unicode() < 0x80 ? 1 : 2;
        return bytes <= limit_ ? Acceptable : Invalid;
    }

  private:
    int limit_;
};

}  // namespace

AccidentDialog::AccidentDialog(QWidget* owner, const QString& caption)
    : RecordDialog(owner, caption) {
    addField(QStringLiteral("文件号--处理号"));      // 1 wjclh
    addField(QStringLiteral("车牌号"));              // 2 cphm
    addField(QStringLiteral("驾驶员"));              // 3 jsrxm
    addField(QStringLiteral("事故日期"), Date);      // 4 drq
    addField(QStringLiteral("事发地点"));            // 5 sfdd
    addField(QStringLiteral("事故说明"));            // 6 sgsm
    addField(QStringLiteral("处理情况"));            // 7 clqk
    addField(QStringLiteral("处理结果"));            // 8 cljg
    addField(QStringLiteral("  定损人"));            // 9 dsr
    addField(QStringLiteral("修理地点"));            // 10 xld
    addField(QStringLiteral("责任认定"));            // 11 zrrd
    addField(QStringLiteral("保险赔金额"), Number);  // 12 bxpje
    addField(QStringLiteral("    备注"));            // 13 bz
    addField(QStringLiteral("照片位置"));            // 14 the photo file
    field(7)->setValidator(new GbkLimit(250, field(7)));
    field(8)->setValidator(new GbkLimit(200, field(8)));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);

    addPickButton(2, QStringLiteral("BitBtn2"), [this] {
        // Accidents are recorded for every vehicle, whatever its status.
        TFormdcclxx::run(this, QString(),
                         [this](DataSet& q) { setText(2, q.asString(QStringLiteral("cphm"))); });
    });
    addPickInto<TFormdcycr>(3, QStringLiteral("BitBtn5"), QStringLiteral("ygxm"));
    addDateButton(4, QStringLiteral("BitBtn3"), 5);
    addPickButton(14, QStringLiteral("BitBtn4"), [this] { choosePhoto(); });

    auto* photoLabel = new QLabel(QStringLiteral("    照片"), this);
    photoLabel->setObjectName(QStringLiteral("Label15"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(280, 210);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setScaledContents(true);
    Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    form()->addWidget(photoLabel, 0, 3, Qt::AlignLeft);
    form()->addWidget(Image1, 1, 3, 9, 1, Qt::AlignTop);

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = menu->addAction(QStringLiteral("选择照片"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = menu->addAction(QStringLiteral("删除照片"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, guard([this] { choosePhoto(); }));
    // Only what the dialog shows is emptied; the stored photo stays.
    connect(N2, &QAction::triggered, this, [this] { holdPhoto({}, {}, {}); });
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(Image1->mapToGlobal(at)); });
}

void AccidentDialog::showPicture(const QImage& image) {
    if (image.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(image));
}

void AccidentDialog::holdPhoto(const QString& path, const QByteArray& jpeg, const QImage& image) {
    photoPath_ = path;
    photo_ = jpeg;
    setText(14, path);
    showPicture(image);
}

void AccidentDialog::choosePhoto() {
    const QString path = Msg::openFile(QString(), QString(), kPictureFilter);
    if (path.isEmpty()) return;
    // What is shown is read back from the bytes a save will store.
    QByteArray jpeg;
    QImage image;
    try {
        jpeg = Photo::jpegFromFile(path);
        image = Photo::decode(jpeg);
    } catch (const Error&) {
    }
    if (image.isNull()) {
        // The field keeps what it named before: a file that is no picture is never stored.
        Msg::show(Photo::notAPicture(path));
        return;
    }
    holdPhoto(path, jpeg, image);
}

std::optional<AccidentDialog::Values> AccidentDialog::readValues() {
    if (text(12).isEmpty()) setText(12, QStringLiteral("0"));
    if (!required(2, QStringLiteral("车牌号不能为空！"), false) ||
        !required(3, QStringLiteral("驾驶员不能为空！"), false) ||
        !required(4, QStringLiteral("事故日期不能为空！"), false))
        return std::nullopt;
    const std::optional<QDateTime> drq = dateOf(4, QStringLiteral("事故日期格式不对！"));
    if (!drq) return std::nullopt;
    Values v;
    for (int n = 1; n <= 13; ++n) v.texts << text(n);
    v.drq = *drq;
    v.bxpje = typedMoney(text(12));
    if (!acceptMoney(v.bxpje, true, QStringLiteral("保险赔金额"))) {
        return std::nullopt;
    }
    const QString path = text(14);
    if (!path.isEmpty() && path == photoPath_ && !photo_.isEmpty())
        v.photo = photo_;
    else if (!path.isEmpty() && QFileInfo(path).isFile())
        v.photo = Photo::jpegFromFile(path);
    return v;
}

void AccidentDialog::bindAccident(DataSet* q, const Values& v) {
    static const char* columns[] = {"wjclh", "cphm", "jsrxm", "drq",  "sfdd",  "sgsm", "clqk",
                                    "cljg",  "dsr",  "xld",   "zrrd", "bxpje", "bz"};
    for (int i = 0; i < 13; ++i) q->setParam(QLatin1String(columns[i]), v.texts[i]);
    q->setParam(QStringLiteral("drq"), v.drq);
    q->setParam(QStringLiteral("bxpje"), v.bxpje);
    q->setParam(QStringLiteral("czy"), OperatorCode);
}

void AccidentDialog::writePhoto(qint64 riid, const QByteArray& photo) {
    if (photo.isEmpty()) return;
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral("delete from cl_sgzpb where riid= :riid "));
    up->setParam(QStringLiteral("riid"), riid);
    up->exec();
    up->close();
    up->setSql(QStringLiteral("insert into cl_sgzpb(riid,piczp) values(:riid,:piczp)"));
    up->setParam(QStringLiteral("riid"), riid);
    up->setParam(QStringLiteral("piczp"), photo);
    up->exec();
}

TFormxzsg::TFormxzsg(QWidget* owner) : AccidentDialog(owner, QStringLiteral("新增事故")) {
    auto* hint1 = new QLabel(QStringLiteral("提示：右键可选择"), this);
    hint1->setObjectName(QStringLiteral("Label16"));
    auto* hint2 = new QLabel(QStringLiteral("照片！"), this);
    hint2->setObjectName(QStringLiteral("Label17"));
    form()->addWidget(hint1, 10, 3, Qt::AlignLeft);
    form()->addWidget(hint2, 11, 3, Qt::AlignLeft);
    finishLayout();
    startEntry();
}

void TFormxzsg::startEntry() {
    clearFields();
    holdPhoto({}, {}, {});
    setText(4, Fmt::showDate(Env::today()));
}

void TFormxzsg::BitBtn1Click() {
    const std::optional<Values> v = readValues();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_sgb(wjclh,cphm,jsrxm,drq,sfdd,sgsm,clqk,cljg,dsr,xld,zrrd,bxpje,bz,"
            "czy ) values(:wjclh,:cphm,:jsrxm,:drq,:sfdd,:sgsm,:clqk,:cljg,:dsr,:xld,:zrrd,"
            ":bxpje,:bz,:czy)"));
        bindAccident(ins, *v);
        ins->exec();
        writePhoto(ins->lastInsertId(), v->photo);
        t.commit();
    }
    startEntry();
    ListScreen::reopen(QStringLiteral("qsgcx"),
                       QStringLiteral("select * from cl_sgb   order by iid "));
}

}  // namespace tarvo
