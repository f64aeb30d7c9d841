/*
 * Covers the vehicle records list TFormcldacx and its plain search and advanced query
 * (TFormzhcxtj). It also covers the add dialog TFormxzcl and the edit dialog TFormxgcl, whose
 * fields are addressed by index through VehicleDialog. The photo handling through Photo and
 * cl_cltpb is tested, as are the pick buttons that fill dialog fields. Tests seed cl_cldab with
 * addBought, open the list and register a dialog handler with onModal or Modal::push. Then they
 * click the list button that opens the dialog: spSkinButton3 for adding, spSkinButton4 through
 * editRow for editing. Stored rows are read back with Fixture::exec and Fixture::scalar.
 * f.msgs.answers supplies, in order, the replies to file choosers and questions.
 */
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/env.h"
#include "db/dbware.h"
#include "masterdata/cldacx.h"
#include "masterdata/dcbm.h"
#include "masterdata/dcycr.h"
#include "masterdata/vehiclephoto.h"
#include "masterdata/xgcl.h"
#include "masterdata/xzcl.h"
#include "masterdata/zhcxtj.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/records.h"
#include "widgets/pickdate.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A vehicle as the vehicle dialog stores one: in use, a 解放 without km yet, bought on
// 2024-01-02, unless the test says otherwise.
qint64 addBought(Vehicle v) {
    // Only fields the test left invalid are defaulted, so any of them can be overridden per
    // vehicle.
    if (!v.status.isValid()) v.status = QStringLiteral("可用");
    if (!v.startReading.isValid()) v.startReading = 0;
    if (!v.reading.isValid()) v.reading = 0;
    if (!v.brand.isValid()) v.brand = QStringLiteral("解放");
    v.more.insert({{"Sfty", "否"}, {"Gmrq", "2024-01-02 00:00:00"}});
    // Returns the id addVehicle gives; tests compare it with the iid column.
    return addVehicle(v);
}

// Stores the bytes as given, so a test can place damaged or oversized photo data directly.
void addPhoto(const QString& plate, const QByteArray& bytes) {
    Fixture::exec(QStringLiteral("insert into cl_cltpb(cphm, cltp) values(?,?)"), {plate, bytes});
}

QByteArray storedPhoto(const QString& plate) {
    return Fixture::scalar(QStringLiteral("select cltp from cl_cltpb where cphm=?"), {plate})
        .toByteArray();
}

// A solid-colour image. Tests tell images apart after decoding by their sizes.
QImage picture(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QStringList plates(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("cphm")).toString();
    return out;
}

// Fills the fields the add dialog requires: plate in field 1, brand in 2, purchase date in 14,
// plus the status box. addChecks empties each in turn.
void fillRequired(VehicleDialog* d, const QString& plate) {
    d->setText(1, plate);
    d->setText(2, QStringLiteral("解放"));
    d->setText(14, QStringLiteral("2024-03-05"));
    d->ComboBox1->setEditText(QStringLiteral("可用"));
}

// Opens the edit dialog of the list's row with this plate and runs fn in it.
void editRow(TFormcldacx& list, const QString& plate, std::function<void(TFormxgcl*)> fn) {
    // The plate must be found before the grid is moved. The grid's current row is set to the
    // located record, because the edit opens on that row.
    QVERIFY(list.query()->locate(QStringLiteral("cphm"), plate));
    list.grid()->setCurrentRow(list.query()->current());
    onModal<TFormxgcl>(fn);
    list.spSkinButton4->click();
}

}  // namespace

class VehiclesTest : public QObject {
    Q_OBJECT
  private slots:

    void search_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("status");  // index in the status box, -1 none
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing entered") << ""
                                         << "" << -1 << QStringList{"京A123", "沪B234", "京C345"};
        // 23 lies inside A123 and B234, so the plate is matched anywhere in its text.
        QTest::newRow("middle of a plate") << "23"
                                           << "" << -1 << QStringList{"京A123", "沪B234"};
        QTest::newRow("plate in other case") << "a1"
                                             << "" << -1 << QStringList{"京A123"};
        QTest::newRow("card exactly") << ""
                                      << "Y01" << -1 << QStringList{"京A123"};
        // Y0 is only a prefix of Y01, and the card is compared whole, so nothing matches.
        QTest::newRow("card prefix is no match") << ""
                                                 << "Y0" << -1 << QStringList{};
        // Index 2 in the status box selects 维修, matching only 京C345.
        QTest::newRow("status 维修") << ""
                                     << "" << 2 << QStringList{"京C345"};
        // All conditions must hold together, and Y02 belongs to a plate that does not start with
        // 京, so nothing is left.
        QTest::newRow("all three") << "京"
                                   << "Y02" << 0 << QStringList{};
    }
    void search() {
        QFETCH(QString, plate);
        QFETCH(QString, card);
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        Fixture f;
        addBought({.plate = "京A123", .card = "Y01"});
        addBought({.plate = "沪B234", .status = "出车", .card = "Y02"});
        addBought({.plate = "京C345", .status = "维修", .card = "Y03"});
        TFormcldacx s;
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("车辆档案信息管理"));
        // Before any search the list shows every vehicle in entry order.
        QCOMPARE(plates(s.query()), (QStringList{"京A123", "沪B234", "京C345"}));
        QCOMPARE(s.countText(), QStringLiteral("3"));
        s.edit(1)->setText(plate);
        s.edit(2)->setText(card);
        s.ComboBox1->setCurrentIndex(status);
        s.spSkinButton1->click();
        QCOMPARE(plates(s.query()), expected);
        QCOMPARE(s.countText(), QString::number(expected.size()));
    }

    void advancedQuery_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        const QStringList searched{"京A1"};  // what the list showed before
        // 东风 matches 东风 and 东风天龙 as a prefix, while 风 in the middle below finds nothing.
        QTest::newRow("brand prefix") << "车辆品牌"
                                      << "东风" << 6 << QStringList{"京A2", "京A3"};
        QTest::newRow("brand middle finds nothing") << "车辆品牌"
                                                    << "风" << 6 << QStringList{};
        // 139 is the start of the mobile number set on 京A3 below.
        QTest::newRow("owner's mobile") << "车主手机"
                                        << "139" << 6 << QStringList{"京A3"};
        // With no caption chosen, the list keeps what the earlier 查询 found.
        QTest::newRow("empty entry") << ""
                                     << "东风" << 6 << searched;
        QTest::newRow("cancelled") << "车辆品牌"
                                   << "东风" << 7 << searched;
        // A raw column name that is not one of the offered captions leaves the list as it was.
        QTest::newRow("a column outside the list") << "cphm"
                                                   << "京" << 6 << searched;
        QTest::newRow("statement text as a caption") << "clpp like '%' or 1=1 --"
                                                     << "" << 6 << searched;
        // A quote in the value runs without error and simply matches nothing.
        QTest::newRow("quote in the value") << "车辆品牌"
                                            << "东'" << 6 << QStringList{};
    }
    void advancedQuery() {
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        Fixture f;
        addBought({.plate = "京A1"});
        addBought({.plate = "京A2", .brand = "东风"});
        addBought({.plate = "京A3", .brand = "东风天龙"});
        Fixture::exec(QStringLiteral("update cl_cldab set Czsjhm='13900000000' where Cphm='京A3'"));
        TFormcldacx s;
        s.show();
        s.edit(1)->setText(QStringLiteral("A1"));
        s.spSkinButton1->click();
        onModal<TFormzhcxtj>([&](TFormzhcxtj* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("高级查询条件"));
            QCOMPARE(d->ComboBox1->count(), 11);
            // A caption the dialog does not offer is added to the box so it can be selected; the
            // eleven offered ones are counted first.
            if (d->ComboBox1->findText(caption) < 0) d->ComboBox1->addItem(caption);
            d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(caption));
            d->Edit1->setText(value);
            // Result 6 presses BitBtn1; any other value presses BitBtn2.
            button(d, result == 6 ? "BitBtn1" : "BitBtn2")->click();
        });
        s.spSkinButton7->click();
        QCOMPARE(plates(s.query()), expected);
        QCOMPARE(s.countText(), QStringLiteral("1"));  // the count of the last 查询
    }

    void addChecks_data() {
        QTest::addColumn<int>("field");  // the field emptied or changed; 17 the status box
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no plate") << 1 << ""
                                  << "车牌号码不能为空！";
        QTest::newRow("no brand") << 2 << ""
                                  << "车牌品牌不能为空！";
        QTest::newRow("no date") << 14 << ""
                                 << "购入日期不能为空！";
        QTest::newRow("no status") << 17 << ""
                                   << "当前状态不能为空！";
        // Month 13 passes the empty check but fails the date format check.
        QTest::newRow("date that is none") << 14 << "2024-13-01"
                                           << "购入日期格式不对！";
        // Surrounding blanks are trimmed and letter case is ignored, so this equals the stored
        // 京A12345.
        QTest::newRow("existing plate, other case, blanks") << 1 << "  京a12345 "
                                                            << "存在相同的车牌号码不能保存！";
        // Field 9 holds a number, and the text 1-2 is refused with this message.
        QTest::newRow("number that is none") << 9 << "1-2"
                                             << "'1-2' is not a valid floating point value";
    }
    void addChecks() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        addBought({.plate = "京A12345"});
        TFormcldacx s;
        s.show();
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京B1"));
            d->setText(3, QStringLiteral("CA1091"));
            if (field == 17)
                d->ComboBox1->setEditText(text);
            else
                d->setText(field, text);
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(d->text(3), QStringLiteral("CA1091"));  // the fields stay
        });
        s.spSkinButton3->click();
        // Only the seeded vehicle exists, so none of the refused saves stored anything.
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab")), 1);
    }

    void addSavesAndStaysOpen() {
        Fixture f;
        addBought({.plate = "京A1"});
        // Two fleets in cl_sscdb become the two entries of the edit20 box.
        Fixture::exec(QStringLiteral("insert into cl_sscdb(sscd) values('一队'),('二队')"));
        TFormcldacx s;
        s.show();
        // The search leaves the list empty, so that the later checks can show the filter is
        // dropped after adding.
        s.edit(1)->setText(QStringLiteral("none"));
        s.spSkinButton1->click();
        QVERIFY(s.query()->isEmpty());
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增车辆信息"));
            QCOMPARE(d->edit20->count(), 2);
            QCOMPARE(d->edit20->itemText(1), QStringLiteral("二队"));
            // The blanks around the plate are trimmed before storing, as the select on 京B2 proves.
            fillRequired(d, QStringLiteral(" 京B2 "));
            // One value in field 9 is stored in both Cslc and sclc, columns 4 and 6 of the select
            // below.
            d->setText(9, QStringLiteral("1200.5"));
            d->edit20->setEditText(QStringLiteral("二队"));
            d->setText(22, QStringLiteral("备注一"));
            button(d, "spSkinButton1")->click();
            QCOMPARE(d->text(1), QString());  // emptied for the next vehicle
            QCOMPARE(d->ComboBox1->currentText(), QString());
            // The fleet box keeps its two entries after the fields are emptied.
            QCOMPARE(d->edit20->count(), 2);
            fillRequired(d, QStringLiteral("京B3"));
            button(d, "spSkinButton1")->click();
        });
        s.spSkinButton3->click();
        QVERIFY(f.msgs.events.isEmpty());  // no message confirms an add
        QSqlQuery q = Fixture::exec(QStringLiteral(
            "select Cphm, Zzd, Zws, Clyh, Cslc, Gmjg, sclc, Gmrq, Sfty, Sscd, Bz, Fdjh "
            "from cl_cldab where Cphm='京B2'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("京B2"));
        // Zzd, Zws, Clyh and Gmjg default to zero when left empty.
        for (int c : {1, 2, 3, 5}) QCOMPARE(q.value(c).toDouble(), 0.0);
        QCOMPARE(q.value(4).toDouble(), 1200.5);
        QCOMPARE(q.value(6).toDouble(), 1200.5);
        // The date typed as 2024-03-05 is stored with a midnight time.
        QCOMPARE(q.value(7).toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(q.value(8).toString(), QStringLiteral("否"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("二队"));
        QCOMPARE(q.value(10).toString(), QStringLiteral("备注一"));
        QVERIFY(!q.value(11).isNull());  // an empty field is stored as empty text
        // Saving without a picture writes no photo row.
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 0);
        // The list dropped its filter and stands on the newest vehicle.
        QCOMPARE(plates(s.query()), (QStringList{"京A1", "京B2", "京B3"}));
        QCOMPARE(s.grid()->currentRow(), 2);
        QCOMPARE(s.query()->asString(QStringLiteral("cphm")), QStringLiteral("京B3"));
    }

    void photoRoundTrip_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("jpeg") << "jpg";
        QTest::newRow("png encoded") << "png";
        QTest::newRow("bmp encoded") << "bmp";
    }
    void photoRoundTrip() {
        QFETCH(QString, format);
        Fixture f;
        const QImage original = picture(64, 48, Qt::darkCyan);
        const QString path = f.dir() + QStringLiteral("car.") + format;
        if (format == QStringLiteral("jpg")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Written with jpegOf at quality 75 rather than QImage::save, giving bytes the
            // program's own encoding will not reproduce.
            file.write(jpegOf(original, 75));
        } else {
            QVERIFY(original.save(path, qPrintable(format)));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fileBytes = file.readAll();

        TFormcldacx s;
        s.show();
        // The answer is taken by the file chooser that BitBtn1 opens.
        f.msgs.answers.push_back(path);
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京P1"));
            button(d, "BitBtn1")->click();
            // Edit23 holds the chosen path, and Image1 previews the picture.
            QCOMPARE(d->Edit23->text(), path);
            QVERIFY(!d->Image1->pixmap().isNull());
            button(d, "spSkinButton1")->click();
            // The preview is cleared after the save, ready for the next vehicle.
            QVERIFY(d->Image1->pixmap().isNull());
        });
        s.spSkinButton3->click();
        const QByteArray stored = storedPhoto(QStringLiteral("京P1"));
        QVERIFY(Photo::isJpeg(stored));
        QVERIFY(stored != fileBytes);  // the program's own JPEG, never the file
        // A 64 x 48 picture keeps its size after re-encoding.
        QCOMPARE(Photo::decode(stored).size(), original.size());

        // Shown again beside the list and in the edit dialog; an edit without a picture keeps it.
        auto* pane = child<QLabel>(&s, QStringLiteral("Image1"));
        QVERIFY(!pane->pixmap().isNull());
        editRow(s, QStringLiteral("京P1"), [&](TFormxgcl* d) {
            QCOMPARE(d->Image1->pixmap().size(), original.size());
            // The edit dialog shows the stored photo but an empty path. Saving with that empty
            // path leaves the stored bytes unchanged, as checked below.
            QCOMPARE(d->Edit23->text(), QString());
            button(d, "spSkinButton1")->click();
        });
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(storedPhoto(QStringLiteral("京P1")), stored);
    }

    // The picture chosen is the one stored, even when its file is replaced before the save.
    void chosenPictureHeldUntilSaved() {
        Fixture f;
        const QString path = f.dir() + QStringLiteral("car.jpg");
        const auto writeFile = [&](const QImage& image) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpegOf(image, 75));
        };
        writeFile(picture(64, 48, Qt::darkCyan));
        TFormcldacx s;
        s.show();
        f.msgs.answers.push_back(path);
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京P2"));
            button(d, "BitBtn1")->click();
            // The file is replaced by a 20 x 10 picture after choosing but before saving; the
            // stored photo still decodes to 64 x 48.
            writeFile(picture(20, 10, Qt::red));
            button(d, "spSkinButton1")->click();
        });
        s.spSkinButton3->click();
        QCOMPARE(Photo::decode(storedPhoto(QStringLiteral("京P2"))).size(), QSize(64, 48));
    }

    void failedSaveWritesNothing_data() {
        QTest::addColumn<bool>("refusedByDatabase");
        QTest::newRow("file is no picture") << false;
        QTest::newRow("photo row refused") << true;
    }
    void failedSaveWritesNothing() {
        QFETCH(bool, refusedByDatabase);
        Fixture f;
        const QString path = f.dir() + QStringLiteral("car.jpg");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (refusedByDatabase) {
            file.write(jpegOf(picture(8, 8, Qt::red)));
            // SQLite trigger that aborts every insert into cl_cltpb, so the photo write fails
            // after the vehicle fields are valid.
            Fixture::exec(
                QStringLiteral("create trigger no_photo before insert on cl_cltpb "
                               "begin select raise(abort, 'disk full'); end"));
        } else {
            file.write("not a picture at all");
        }
        file.close();
        TFormcldacx s;
        s.show();
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京F1"));
            // A path typed into Edit23 skips the chooser's check, so the problem only shows at
            // save time.
            d->Edit23->setText(path);  // typed by hand
            button(d, "spSkinButton1")->click();
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            // The fields keep their values after the failed save.
            QCOMPARE(d->text(1), QStringLiteral("京F1"));
        });
        s.spSkinButton3->click();
        // Neither table gained a row, so the vehicle row is not kept when its photo fails.
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 0);
    }

    // A file that is no picture, or a JPEG cut short, is refused when chosen (the field keeps
    // nothing) and when typed by hand (the save stops); nothing is written.
    void picturesRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("jpeg cut short") << "cut";
        QTest::newRow("jpeg claiming 30000 x 30000") << "huge";
    }
    void picturesRefused() {
        QFETCH(QString, kind);
        Fixture f;
        const QString path = f.dir() + QStringLiteral("car.jpg");
        // writeNonPicture produces the file for each kind named in the data rows.
        writeNonPicture(path, kind);
        const QString message = QStringLiteral("“%1”不是有效的图片文件！").arg(path);
        TFormcldacx s;
        s.show();
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京G1"));
            // Queued inside the handler, just before BitBtn1 opens the chooser in this dialog.
            f.msgs.answers.push_back(path);
            button(d, "BitBtn1")->click();
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(d->Edit23->text(), QString());
            QVERIFY(d->Image1->pixmap().isNull());
            d->Edit23->setText(path);  // typed by hand
            button(d, "spSkinButton1")->click();
            // The typed path hits the same check at save time, now reported as an error with the
            // same text.
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(f.msgs.last(), message);
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 0);
    }

    // A photo of 64 megapixels is taken: shown when chosen, stored as a JPEG of at most
    // 4096 x 4096, and shown again beside the list and in the edit dialog.
    void largePictureAccepted() {
        Fixture f;
        const QString path = f.dir() + QStringLiteral("car.png");
        // 8000 x 8000 is 64,000,000 pixels in a teal colour whose green channel is 128.
        writeLargePng(path, 8000, 8000, qRgb(0, 128, 128));
        TFormcldacx s;
        s.show();
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            fillRequired(d, QStringLiteral("京L1"));
            f.msgs.answers.push_back(path);
            button(d, "BitBtn1")->click();
            QCOMPARE(d->Edit23->text(), path);
            QVERIFY(!d->Image1->pixmap().isNull());
            button(d, "spSkinButton1")->click();
        });
        s.spSkinButton3->click();
        QCOMPARE(f.msgs.events.size(), 1);  // the open dialog, no message
        const QByteArray stored = storedPhoto(QStringLiteral("京L1"));
        QVERIFY(Photo::isJpeg(stored));
        // Decoding with Photo::kMaxPixels gives the whole stored image, which the square picture
        // reaches at 4096 x 4096.
        const QImage whole = Photo::decode(stored, Photo::kMaxPixels);
        QCOMPARE(whole.size(), QSize(4096, 4096));
        // The green channel near the centre stays within 8 of 128, allowing for JPEG loss.
        QVERIFY(qAbs(qGreen(whole.pixel(2000, 2000)) - 128) < 8);
        QVERIFY(!child<QLabel>(&s, QStringLiteral("Image1"))->pixmap().isNull());
        editRow(s, QStringLiteral("京L1"), [&](TFormxgcl* d) {
            QVERIFY(!d->Image1->pixmap().isNull());
            button(d, "spSkinButton2")->click();
        });
    }

    // A stored photo that cannot be shown leaves the frames empty and stays stored.
    void storedPhotoNotShown_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("damaged") << QByteArray("damaged");
        // Headers claiming 30000 x 30000 and 20000 x 20000 pixels. Neither is shown, and both are
        // kept byte for byte.
        QTest::newRow("jpeg claiming 30000 x 30000") << jpegClaiming(30000, 30000);
        QTest::newRow("jpeg claiming 20000 x 20000") << jpegClaiming(20000, 20000);
    }
    void storedPhotoNotShown() {
        QFETCH(QByteArray, bytes);
        Fixture f;
        addBought({.plate = "京N1"});
        addPhoto(QStringLiteral("京N1"), bytes);
        TFormcldacx s;
        s.show();
        QVERIFY(child<QLabel>(&s, QStringLiteral("Image1"))->pixmap().isNull());
        editRow(s, QStringLiteral("京N1"), [&](TFormxgcl* d) {
            QVERIFY(d->Image1->pixmap().isNull());
            button(d, "spSkinButton1")->click();
        });
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        // Saving the edit left the undisplayable bytes untouched.
        QCOMPARE(storedPhoto(QStringLiteral("京N1")), bytes);
    }

    void editChangesPlate_data() {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedAs");  // A's plate afterwards
        QTest::newRow("new plate") << "京C3"
                                   << "修改成功！"
                                   << "京C3";
        // 京b2 equals vehicle B's plate when case is ignored, so the change is refused and A keeps
        // 京A1.
        QTest::newRow("other vehicle's plate, other case") << "京b2"
                                                           << "存在相同的车牌号码不能保存！"
                                                           << "京A1";
        // A's own plate in another case is accepted. The blank is trimmed and the case is stored
        // as typed.
        QTest::newRow("own plate in other case") << " 京a1"
                                                 << "修改成功！"
                                                 << "京a1";
    }
    void editChangesPlate() {
        QFETCH(QString, plate);
        QFETCH(QString, message);
        QFETCH(QString, storedAs);
        Fixture f;
        const qint64 a = addBought({.plate = "京A1"});
        const qint64 b = addBought({.plate = "京B2", .status = "维修", .brand = "东风"});
        const QByteArray photoA = jpegOf(picture(10, 10, Qt::red));
        const QByteArray photoB = jpegOf(picture(20, 20, Qt::blue));
        addPhoto(QStringLiteral("京A1"), photoA);
        addPhoto(QStringLiteral("京B2"), photoB);
        TFormcldacx s;
        s.show();
        editRow(s, QStringLiteral("京A1"), [&](TFormxgcl* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改车辆"));
            d->setText(1, plate);
            d->setText(3, QStringLiteral("新型号"));
            button(d, "spSkinButton1")->click();
        });
        QCOMPARE(f.msgs.last(), message);
        QCOMPARE(Fixture::scalar(QStringLiteral("select Cphm from cl_cldab where iid=?"), {a})
                     .toString(),
                 storedAs);
        // A's photo is found under the plate A ends up with, and there are still only two photo
        // rows.
        QCOMPARE(storedPhoto(storedAs), photoA);
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 2);
        QSqlQuery q = Fixture::exec(
            QStringLiteral("select Cphm, Clpp, Clxh, Dqzt from cl_cldab where iid=?"), {b});
        QVERIFY(q.next());
        // Vehicle B's plate, brand and status are untouched by the edit of A.
        QCOMPARE(q.value(0).toString() + q.value(1).toString() + q.value(2).toString() +
                     q.value(3).toString(),
                 QStringLiteral("京B2东风维修"));
        QCOMPARE(storedPhoto(QStringLiteral("京B2")), photoB);
    }

    void editKeepsOdometerOnceFuelled_data() {
        QTest::addColumn<bool>("fuelled");
        QTest::addColumn<double>("sclc");
        // Without fuel records, sclc follows the edited initial mileage from 100 to 120.
        QTest::newRow("no fuel record: follows the initial mileage") << false << 120.0;
        QTest::newRow("fuel records: reading kept") << true << 250.0;
    }
    void editKeepsOdometerOnceFuelled() {
        QFETCH(bool, fuelled);
        QFETCH(double, sclc);
        Fixture f;
        const qint64 iid =
            addBought({.plate = "京K1", .startReading = 100, .reading = 250, .card = "Y9"});
        Fixture::exec(QStringLiteral("update cl_cldab set Sfty='是', Sscd='一队' where iid=?"),
                      {iid});
        if (fuelled)
            Fixture::exec(QStringLiteral("insert into cl_jyjlb(Cphm, Bclc) values('京k1', 250)"));
        TFormcldacx s;
        s.show();
        editRow(s, QStringLiteral("京K1"), [&](TFormxgcl* d) {
            // The fill from the list's row.
            QCOMPARE(d->text(9), QStringLiteral("100"));
            QCOMPARE(d->text(14), QStringLiteral("2024-01-02"));
            QCOMPARE(d->text(21), QStringLiteral("Y9"));
            QCOMPARE(d->edit20->currentText(), QStringLiteral("一队"));
            QCOMPARE(d->ComboBox1->currentText(), QStringLiteral("可用"));
            QVERIFY(d->cb1->isChecked());
            QCOMPARE(child<QLabel>(d, QStringLiteral("Label21"))->text(),
                     QStringLiteral("油车编号"));
            QVERIFY(d->Image1->pixmap().isNull());
            d->setText(9, QStringLiteral("120"));
            button(d, "spSkinButton1")->click();
        });
        QSqlQuery q = Fixture::exec(
            QStringLiteral("select Cslc, sclc, Sfty from cl_cldab where iid=?"), {iid});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 120.0);
        QCOMPARE(q.value(1).toDouble(), sclc);
        QCOMPARE(q.value(2).toString(), QStringLiteral("是"));
    }

    void editPhotoButtons() {
        Fixture f;
        addBought({.plate = "京E1"});
        const QByteArray old = jpegOf(picture(10, 10, Qt::red));
        addPhoto(QStringLiteral("京E1"), old);
        const QString path = f.dir() + QStringLiteral("new.png");
        QVERIFY(picture(30, 20, Qt::green).save(path, "png"));
        TFormcldacx s;
        s.show();
        editRow(s, QStringLiteral("京E1"), [&](TFormxgcl* d) {
            // With no path, spSkinButton4 asks for a picture location first.
            button(d, "spSkinButton4")->click();
            QCOMPARE(f.msgs.last(), QStringLiteral("请先选择图片位置！"));
            f.msgs.clear();
            d->Edit23->setText(f.dir() + QStringLiteral("missing.jpg"));
            // A path to a missing file shows nothing and leaves the stored photo unchanged.
            button(d, "spSkinButton4")->click();
            QVERIFY(f.msgs.events.isEmpty());
            QCOMPARE(storedPhoto(QStringLiteral("京E1")), old);

            f.msgs.answers.push_back(path);
            button(d, "BitBtn1")->click();
            QCOMPARE(d->Image1->pixmap().size(), QSize(30, 20));
            // After a picture is chosen, spSkinButton4 stores it at once and confirms, replacing
            // the 10 x 10 photo with the 30 x 20 one.
            button(d, "spSkinButton4")->click();
            QCOMPARE(f.msgs.last(), QStringLiteral("车辆图片保存成功！"));
            QCOMPARE(Photo::decode(storedPhoto(QStringLiteral("京E1"))).size(), QSize(30, 20));

            // spSkinButton3 clears the preview and the path and removes the stored photo row.
            button(d, "spSkinButton3")->click();
            QVERIFY(d->Image1->pixmap().isNull());
            QCOMPARE(d->Edit23->text(), QString());
            QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 0);
        });
    }

    // In the edit dialog, a typed picture path is not stored by spSkinButton1: the save reports
    // success and cl_cltpb stays empty. Only spSkinButton4 stored a photo in editPhotoButtons.
    void saveWithNewPictureStoresNoPicture() {
        Fixture f;
        addBought({.plate = "京S1"});
        const QString path = f.dir() + QStringLiteral("new.bmp");
        QVERIFY(picture(12, 12, Qt::yellow).save(path, "bmp"));
        TFormcldacx s;
        s.show();
        editRow(s, QStringLiteral("京S1"), [&](TFormxgcl* d) {
            d->Edit23->setText(path);
            button(d, "spSkinButton1")->click();
        });
        QCOMPARE(f.msgs.last(), QStringLiteral("修改成功！"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 0);
    }

    // spSkinButton5 with a vehicle listed raises no message and leaves both the vehicle and its
    // photo in place.
    void deleteRemovesNothing() {
        Fixture f;
        addBought({.plate = "京D1"});
        addPhoto(QStringLiteral("京D1"), jpegOf(picture(4, 4, Qt::red)));
        TFormcldacx s;
        s.show();
        s.spSkinButton5->click();
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_cltpb")), 1);
    }

    void pickButtonsFillTheirFields_data() {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("colour from the code list") << "BitBtn5" << 5 << "白色";
        QTest::newRow("supplier") << "BitBtn6" << 12 << "一汽销售";
        QTest::newRow("driver") << "BitBtn7" << 15 << "张三";
        QTest::newRow("department") << "BitBtn8" << 16 << "运输部";
        QTest::newRow("purchase date") << "BitBtn11" << 14 << "2023-07-09";
        QTest::newRow("fuel card") << "BitBtn9" << 21 << "Y001";
    }
    void pickButtonsFillTheirFields() {
        QFETCH(QString, buttonName);
        QFETCH(int, field);
        QFETCH(QString, expected);
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_ygb(Ygxm) values('张三')"));
        Fixture::exec(QStringLiteral("insert into cl_bmb(bmmc) values('运输部')"));
        Fixture::exec(QStringLiteral("insert into cl_xtbmb(bmmc) values('白色')"));
        Fixture::exec(QStringLiteral("insert into cl_wldwb(Gsmc) values('一汽销售')"));
        // Seeds the fuel card that BitBtn9's picker offers.
        addFuelCard({.number = "Y001", .retired = {}});
        TFormcldacx s;
        s.show();
        onModal<TFormxzcl>([&](TFormxzcl* d) {
            // The date picker is answered by selecting a date in its calendar and finishing with
            // done(1); the field shows it as yyyy-MM-dd.
            if (buttonName == QStringLiteral("BitBtn11"))
                onModal<TBrDateForm>([](TBrDateForm* p) {
                    p->Calendar->setSelectedDate(QDate(2023, 7, 9));
                    p->done(1);
                });
            else
                Modal::push([](QDialog* p) { p->done(6); });
            child<QPushButton>(d, buttonName)->click();
            QCOMPARE(d->text(field), expected);
        });
        s.spSkinButton3->click();
    }
};

QTEST_MAIN(VehiclesTest)
#include "tst_vehicles.moc"
