#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "widgets/dialogs.h"
#include "widgets/listscreen.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// One edit of a master-data list: the record it is opened on, the list and its "修改", and
// what is done in the dialog once another copy has deleted the record.
struct Edit {
    QString list;        // the list screen's class
    const char* button;  // its "修改"
    QString table;
    QString insert;      // the record
    QStringList photos;  // tables that must hold no row of the record afterwards
    // Changes a field and saves; `picture` is a picture file to choose.
    std::function<void(RecordDialog*, const QString& picture)> save;
};

void typeAndSave(RecordDialog* d, int field, const QString& text) {
    d->setText(field, text);
    d->saveButton()->click();
}

Edit edit(const QString& kind) {
    if (kind == "code list")
        return {"TFormbmmc",
                "spSkinButton4",
                "cl_xtbmb",
                "insert into cl_xtbmb(pyzjh, bmmc) values('hs', '黑色')",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 1, QStringLiteral("白色")); }};
    if (kind == "department")
        return {"TFormgsbmcx",
                "spSkinButton4",
                "cl_bmb",
                "insert into cl_bmb(pyzjh, bmmc) values('scb', '生产部')",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 3, QStringLiteral("张三")); }};
    if (kind == "employee")
        return {"TFormygcx",
                "spSkinButton4",
                "cl_ygb",
                "insert into cl_ygb(pyzjh, Ygxm, Bmmc, Sfty) values('zs', '张三', '生产部', '否')",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 12, QStringLiteral("12345")); }};
    if (kind == "partner firm")
        return {"TFormwlcx",
                "spSkinButton4",
                "cl_wldwb",
                "insert into cl_wldwb(Gsmc, Pyzjh, Sfty) values('宏达', 'hd', '否')",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 2, QStringLiteral("hdgs")); }};
    const QString vehicle = QStringLiteral(
        "insert into cl_cldab(Cphm, Clpp, Dqzt, Gmrq, Cslc, sclc, Sfty) "
        "values('京A1', '解放', '可用', '2024-01-02 00:00:00', 0, 0, '否')");
    if (kind == "vehicle")
        return {"TFormcldacx",
                "spSkinButton4",
                "cl_cldab",
                vehicle,
                {"cl_cltpb"},
                [](RecordDialog* d, const QString&) {
                    d->setText(1, QStringLiteral("京B2"));
                    button(d, "spSkinButton1")->click();
                }};
    if (kind == "vehicle, 保存图片" || kind == "vehicle, 删除图片")
        return {
            "TFormcldacx",
            "spSkinButton4",
            "cl_cldab",
            vehicle,
            {"cl_cltpb"},
            [kind](RecordDialog* d, const QString& picture) {
                d->findChild<QLineEdit*>(QStringLiteral("Edit23"))->setText(picture);
                button(d, kind.endsWith("保存图片") ? "spSkinButton4" : "spSkinButton3")->click();
            }};
    if (kind == "repair shop")
        return {"TFormkhcx",
                "BitBtn3",
                "wx_khmcb",
                "insert into wx_khmcb(khmc, pyzjh, khdh, khdz) values('顺达汽修', 'sdqx', '1', '')",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 3, QStringLiteral("333")); }};
    if (kind == "repair item")
        return {"TFormwxxmgl",
                "spSkinButton2",
                "w_wxxmb",
                "insert into w_wxxmb(wxxm, gsje) values('换机油', 50)",
                {},
                [](RecordDialog* d, const QString&) { typeAndSave(d, 2, QStringLiteral("80")); }};
    return {"TFormspxxcx",
            "spSkinButton2",
            "jf_spmcb",
            "insert into jf_spmcb(spmc, xhgg, pyzjh, dw, dj) values('机油', '5W30', 'jy', '桶', 9)",
            {},
            [](RecordDialog* d, const QString&) { typeAndSave(d, 4, QStringLiteral("12")); }};
}

}  // namespace

class DeletedEditsTest : public QObject {
    Q_OBJECT
  private slots:

    // An edit saved after another copy deleted its record writes nothing: the record does not
    // come back (nor a photo of it) and the operator is told, instead of a success or silence.
    void editOfADeletedRecordWritesNothing_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"code list", "department", "employee", "partner firm", "vehicle", "vehicle, 保存图片",
              "vehicle, 删除图片", "repair shop", "repair item", "goods"})
            QTest::newRow(kind) << QString::fromUtf8(kind);
    }
    void editOfADeletedRecordWritesNothing() {
        QFETCH(QString, kind);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        const Edit e = edit(kind);
        Fixture::exec(e.insert);
        const qint64 iid =
            Fixture::scalar(QStringLiteral("select iid from %1").arg(e.table)).toLongLong();
        const QString picture = f.dir() + QStringLiteral("new.png");
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(image.save(picture, "png"));

        std::unique_ptr<ListScreen> list = openScreen<ListScreen>(e.list);
        QCOMPARE(list->query()->recordCount(), 1);
        clickRow(list->grid(), 0);
        bool opened = false;
        Modal::push([&](QDialog* dialog) {
            auto* d = qobject_cast<RecordDialog*>(dialog);
            QVERIFY(d);
            opened = true;
            {
                // Deleted from the list of another copy meanwhile.
                OtherCopy other(f.dbPath());
                other.exec(QStringLiteral("delete from %1 where iid=?").arg(e.table), {iid});
            }
            e.save(d, picture);
        });
        button(list.get(), e.button)->click();
        QVERIFY(opened);
        QCOMPARE(Fixture::count(e.table), 0);
        for (const QString& t : e.photos) QCOMPARE(Fixture::count(t), 0);
        QCOMPARE(f.msgs.texts(), QStringList{kRecordGone});
    }
};

QTEST_MAIN(DeletedEditsTest)
#include "tst_deletededits.moc"
