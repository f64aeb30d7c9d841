#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "compliance/sgcx.h"
#include "compliance/xgsg.h"
#include "compliance/xzsg.h"
#include "core/env.h"
#include "db/dbware.h"
#include "masterdata/vehiclephoto.h"
#include "support/files.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QDate kToday(2024, 6, 20);

qint64 addAccident(const QString& plate, const QString& date, double payout = 0) {
    Fixture::exec(QStringLiteral("insert into cl_sgb(wjclh, cphm, jsrxm, drq, bxpje, czy) "
                                 "values('W1',?,'张三',?,?,'old')"),
                  {plate, date, payout});
    return Fixture::scalar(QStringLiteral("select max(iid) from cl_sgb")).toLongLong();
}

void addPhoto(qint64 riid, const QByteArray& bytes) {
    Fixture::exec(QStringLiteral("insert into cl_sgzpb(riid, piczp) values(?,?)"), {riid, bytes});
}

QByteArray storedPhoto(qint64 riid) {
    return Fixture::scalar(QStringLiteral("select piczp from cl_sgzpb where riid=?"), {riid})
        .toByteArray();
}

QImage picture(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Writes a picture file and returns its bytes.
QByteArray writePicture(const QString& path, const QImage& image, const QString& format) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    if (format == QStringLiteral("jpg"))
        file.write(jpegOf(image, 75));
    else
        image.save(&file, qPrintable(format));
    file.close();
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QStringList row(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = Fixture::exec(sql, values);
    QStringList out;
    if (!q.next()) return out;
    for (int i = 0; i < q.record().count(); ++i) out << q.value(i).toString();
    return out;
}

void fill(AccidentDialog* d) {
    const QStringList values = {
        "W-7",  "京A1", "李四",   "2024-06-18 7:30:00", "路口",     "追尾", "已处理",
        "结案", "王五", "修理厂", "对方全责",           "1500.555", "备注"};
    for (int n = 1; n <= 13; ++n) d->setText(n, values[n - 1]);
}

void editRow(TFormsgcx& s, qint64 iid, std::function<void(TFormxgsg*)> fn) {
    QVERIFY(s.query()->locate(QStringLiteral("iid"), iid));
    s.grid()->setCurrentRow(s.query()->current());
    onModal<TFormxgsg>(fn);
    s.spSkinButton4->click();
}

}  // namespace

class AccidentsTest : public QObject {
    Q_OBJECT
  private slots:

    void addStoresPhoto_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("typed");  // the path typed instead of chosen
        QTest::newRow("jpeg chosen") << "jpg" << false;
        QTest::newRow("png chosen through the menu, encoded") << "png" << false;
        QTest::newRow("bitmap typed by hand, encoded") << "bmp" << true;
    }
    void addStoresPhoto() {
        QFETCH(QString, format);
        QFETCH(bool, typed);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        const QImage original = picture(64, 48, Qt::darkCyan);
        const QString path = f.dir() + QStringLiteral("crash.") + format;
        const QByteArray fileBytes = writePicture(path, original, format);
        TFormsgcx s;
        s.show();
        onModal<TFormxzsg>([&](TFormxzsg* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增事故"));
            QCOMPARE(d->text(4), QStringLiteral("2024-06-20"));
            fill(d);
            if (typed) {
                d->setText(14, path);
            } else {
                f.msgs.answers.push_back(path);
                if (format == QStringLiteral("png"))
                    d->N1->trigger();
                else
                    button(d, "BitBtn4")->click();
                QVERIFY(!d->Image1->pixmap().isNull());
            }
            QCOMPARE(d->text(14), path);
            button(d, "spSkinButton2")->click();
            // Ready for the next accident.
            QVERIFY(d->Image1->pixmap().isNull());
            QCOMPARE(d->text(14), QString());
            QCOMPARE(d->text(2), QString());
            QCOMPARE(d->text(4), QStringLiteral("2024-06-20"));
        });
        s.spSkinButton3->click();
        const QStringList stored =
            row(QStringLiteral("select iid, wjclh, cphm, jsrxm, drq, sfdd, sgsm, clqk, cljg, dsr, "
                               "xld, zrrd, bxpje, bz, "
                               "czy from cl_sgb"));
        QCOMPARE(stored.mid(1), (QStringList{"W-7", "京A1", "李四", "2024-06-18 07:30:00", "路口",
                                             "追尾", "已处理", "结案", "王五", "修理厂", "对方全责",
                                             "1500.56", "备注", "admin"}));
        const qint64 id = stored[0].toLongLong();
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgzpb")), 1);
        const QByteArray photo = storedPhoto(id);
        QVERIFY(Photo::isJpeg(photo));
        QVERIFY(photo != fileBytes);  // the program's own JPEG, never the file
        QCOMPARE(Photo::decode(photo).size(), original.size());
        QCOMPARE(s.query()->recordCount(), 1);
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
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const QString path = f.dir() + QStringLiteral("crash.jpg");
        writeNonPicture(path, kind);
        const QString message = QStringLiteral("“%1”不是有效的图片文件！").arg(path);
        TFormsgcx s;
        s.show();
        onModal<TFormxzsg>([&](TFormxzsg* d) {
            fill(d);
            f.msgs.answers.push_back(path);
            button(d, "BitBtn4")->click();
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(d->text(14), QString());
            QVERIFY(d->Image1->pixmap().isNull());
            d->setText(14, path);  // typed by hand
            button(d, "spSkinButton2")->click();
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(f.msgs.last(), message);
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgb")), 0);
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgzpb")), 0);
    }

    void editPhoto_data() {
        QTest::addColumn<bool>("hasPhoto");
        QTest::addColumn<QString>("action");  // what the operator does with the photo
        QTest::addColumn<int>("stored");      // 0 none, 1 the old photo, 2 the new one
        QTest::newRow("untouched: stored again") << true << "none" << 1;
        QTest::newRow("removed from the dialog: stays stored") << true << "remove" << 1;
        QTest::newRow("replaced") << true << "choose" << 2;
        QTest::newRow("none before, none after") << false << "none" << 0;
        QTest::newRow("none before, one chosen") << false << "choose" << 2;
        QTest::newRow("file that is no picture: refused") << true << "junk" << 1;
    }
    void editPhoto() {
        QFETCH(bool, hasPhoto);
        QFETCH(QString, action);
        QFETCH(int, stored);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        f.loginAs(QStringLiteral("admin"));
        const qint64 id =
            addAccident(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"));
        const qint64 other =
            addAccident(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"));
        const QByteArray oldPhoto = jpegOf(picture(10, 10, Qt::red));
        const QByteArray otherPhoto = jpegOf(picture(12, 12, Qt::green));
        if (hasPhoto) addPhoto(id, oldPhoto);
        addPhoto(other, otherPhoto);
        const QString newPath = f.dir() + QStringLiteral("new.jpg");
        writePicture(newPath, picture(20, 16, Qt::blue), "jpg");
        const QString junk = f.dir() + QStringLiteral("junk.jpg");
        {
            QFile file(junk);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no picture");
        }
        const QString shownFile = Env::programPath(QStringLiteral("dat/clsg.jpg"));
        TFormsgcx s;
        s.show();
        editRow(s, id, [&](TFormxgsg* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改事故"));
            QCOMPARE(d->text(2), QStringLiteral("京A1"));
            QCOMPARE(d->text(12), QStringLiteral("0"));
            QCOMPARE(d->text(14), hasPhoto ? shownFile : QString());
            QCOMPARE(d->Image1->pixmap().isNull(), !hasPhoto);
            if (action == QStringLiteral("remove")) d->N2->trigger();
            if (action == QStringLiteral("choose")) {
                f.msgs.answers.push_back(newPath);
                button(d, "BitBtn4")->click();
            }
            if (action == QStringLiteral("junk")) d->setText(14, junk);
            d->setText(5, QStringLiteral("新地点"));
            button(d, "spSkinButton2")->click();
        });
        if (action == QStringLiteral("junk")) {
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(row(QStringLiteral("select sfdd, czy from cl_sgb where iid=?"), {id}),
                     (QStringList{"", "old"}));
        } else {
            QCOMPARE(f.msgs.last(), QStringLiteral("修成功成功！"));
            QCOMPARE(row(QStringLiteral("select sfdd, czy from cl_sgb where iid=?"), {id}),
                     (QStringList{"新地点", "admin"}));
        }
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgzpb"), QStringLiteral("riid=?"), {id}),
                 stored ? 1 : 0);
        if (stored == 1) QCOMPARE(storedPhoto(id), oldPhoto);
        if (stored == 2) QCOMPARE(Photo::decode(storedPhoto(id)).size(), QSize(20, 16));
        QCOMPARE(storedPhoto(other), otherPhoto);
        // The file beside the program keeps the photo last shown.
        if (hasPhoto) {
            QFile file(shownFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), oldPhoto);
        }
    }

    // A save stores the photo its dialog shows, whatever happens meanwhile to the file it came
    // from: a second copy in the same program folder showing another accident through
    // "dat/clsg.jpg", or the chosen file written over.
    void editStoresItsOwnPhoto_data() {
        QTest::addColumn<bool>("chosen");  // a new photo chosen, else the stored one kept
        QTest::newRow("stored photo, another copy shows its own") << false;
        QTest::newRow("chosen photo, file written over") << true;
    }
    void editStoresItsOwnPhoto() {
        QFETCH(bool, chosen);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 a = addAccident(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"));
        const qint64 b = addAccident(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"));
        const QByteArray photoA = jpegOf(picture(10, 10, Qt::red));
        const QByteArray photoB = jpegOf(picture(12, 12, Qt::green));
        addPhoto(a, photoA);
        addPhoto(b, photoB);
        const QString newPath = f.dir() + QStringLiteral("new.jpg");
        writePicture(newPath, picture(20, 16, Qt::blue), "jpg");
        TFormsgcx s;
        s.show();
        editRow(s, a, [&](TFormxgsg* d) {
            if (chosen) {
                f.msgs.answers.push_back(newPath);
                button(d, "BitBtn4")->click();
                writePicture(newPath, picture(30, 30, Qt::yellow), "jpg");
            }
            // The other copy opens accident b, and so writes its photo over the shared file.
            TFormxgsg other(nullptr);
            other.recordId = b;
            other.showStoredPhoto(b);
            QCOMPARE(other.text(14), Env::programPath(QStringLiteral("dat/clsg.jpg")));
            d->setText(13, QStringLiteral("只改备注"));
            button(d, "spSkinButton2")->click();
        });
        QCOMPARE(f.msgs.last(), QStringLiteral("修成功成功！"));
        QCOMPARE(row(QStringLiteral("select bz from cl_sgb where iid=?"), {a}),
                 QStringList{QStringLiteral("只改备注")});
        if (chosen)
            QCOMPARE(Photo::decode(storedPhoto(a)).size(), QSize(20, 16));
        else
            QCOMPARE(storedPhoto(a), photoA);
        QCOMPARE(storedPhoto(b), photoB);
    }

    // A stored photo that cannot be shown: the dialog opens without picture and path, the file of
    // an earlier edit does not become its photo, and it stays stored.
    void storedPhotoNotShown_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("damaged") << QByteArray("damaged");
        QTest::newRow("jpeg claiming 30000 x 30000") << jpegClaiming(30000, 30000);
        QTest::newRow("jpeg claiming 20000 x 20000") << jpegClaiming(20000, 20000);
    }
    void storedPhotoNotShown() {
        QFETCH(QByteArray, bytes);
        Fixture f;
        const qint64 a = addAccident(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"));
        const qint64 b = addAccident(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"));
        addPhoto(a, jpegOf(picture(10, 10, Qt::red)));
        addPhoto(b, bytes);
        Env::setNow(QDateTime(QDate(2024, 6, 20), QTime(9, 0)));
        TFormsgcx s;
        s.show();
        editRow(s, a, [&](TFormxgsg* d) { button(d, "spSkinButton1")->click(); });
        editRow(s, b, [&](TFormxgsg* d) {
            QCOMPARE(d->text(14), QString());
            QVERIFY(d->Image1->pixmap().isNull());
            button(d, "spSkinButton2")->click();
        });
        QCOMPARE(f.msgs.last(), QStringLiteral("修成功成功！"));
        QCOMPARE(storedPhoto(b), bytes);
    }

    // A photo of 64 megapixels is taken, stored as a JPEG of at most 4096 x 4096 and shown
    // again in the edit dialog.
    void largePictureAccepted() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const QString path = f.dir() + QStringLiteral("crash.png");
        writeLargePng(path, 8000, 8000, qRgb(0, 128, 128));
        TFormsgcx s;
        s.show();
        onModal<TFormxzsg>([&](TFormxzsg* d) {
            fill(d);
            f.msgs.answers.push_back(path);
            d->N1->trigger();
            QCOMPARE(d->text(14), path);
            QVERIFY(!d->Image1->pixmap().isNull());
            button(d, "spSkinButton2")->click();
        });
        s.spSkinButton3->click();
        QCOMPARE(f.msgs.events.size(), 1);  // the open dialog, no message
        const qint64 id =
            Fixture::scalar(QStringLiteral("select max(iid) from cl_sgb")).toLongLong();
        const QByteArray stored = storedPhoto(id);
        QCOMPARE(Photo::decode(stored, Photo::kMaxPixels).size(), QSize(4096, 4096));
        editRow(s, id, [&](TFormxgsg* d) {
            QVERIFY(!d->Image1->pixmap().isNull());
            button(d, "spSkinButton1")->click();
        });
        QCOMPARE(storedPhoto(id), stored);
    }

    void checks_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no plate") << 2 << ""
                                  << "车牌号不能为空！";
        QTest::newRow("no driver") << 3 << ""
                                   << "驾驶员不能为空！";
        QTest::newRow("no date") << 4 << ""
                                 << "事故日期不能为空！";
        QTest::newRow("date that is none") << 4 << "2024-02-30"
                                           << "事故日期格式不对！";
        QTest::newRow("payout that is none") << 12 << "--"
                                             << "'--' is not a valid floating point value";
    }
    void checks() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        TFormsgcx s;
        s.show();
        onModal<TFormxzsg>([&](TFormxzsg* d) {
            fill(d);
            d->setText(field, text);
            button(d, "spSkinButton2")->click();
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(d->text(1), QStringLiteral("W-7"));
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgb")), 0);
    }

    void byteLimits_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("handling") << 7 << 250;
        QTest::newRow("outcome") << 8 << 200;
    }
    void byteLimits() {
        QFETCH(int, field);
        QFETCH(int, limit);
        Fixture f;
        TFormxzsg d(nullptr);
        QLineEdit* e = d.field(field);
        e->insert(QString(limit / 2 - 1, QChar(0x4E8B)));  // two bytes each
        e->insert(QStringLiteral("ab"));
        QCOMPARE(e->text().size(), limit / 2 + 1);
        e->insert(QStringLiteral("c"));
        QCOMPARE(e->text().size(), limit / 2 + 1);
    }

    void removeTakesPhotos() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        const qint64 a = addAccident(QStringLiteral("京A1"), QStringLiteral("2024-06-01 00:00:00"));
        const qint64 b = addAccident(QStringLiteral("京B2"), QStringLiteral("2024-06-02 00:00:00"));
        addPhoto(a, QByteArray("one"));
        addPhoto(a, QByteArray("two"));
        addPhoto(b, QByteArray("three"));
        TFormsgcx s;
        s.show();
        QVERIFY(s.query()->locate(QStringLiteral("iid"), a));
        s.grid()->setCurrentRow(s.query()->current());
        f.msgs.answers.push_back(true);
        s.spSkinButton5->click();
        QCOMPARE(f.msgs.events.first().text, QStringLiteral("您确定要删除京A1记录吗？"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgb")), 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgzpb")), 1);
        QCOMPARE(storedPhoto(b), QByteArray("three"));
    }

    void list() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        addAccident(QStringLiteral("京A1"), QStringLiteral("2023-06-25 00:00:00"), 1);  // too old
        addAccident(QStringLiteral("京A2"), QStringLiteral("2023-06-26 00:00:00"), 100.25);
        addAccident(QStringLiteral("沪A1"), QStringLiteral("2024-06-20 16:00:00"), 200);
        TFormsgcx s;
        s.show();
        QCOMPARE(s.windowTitle(), QStringLiteral("事故查询"));
        QCOMPARE(s.edit(2)->text(), QStringLiteral("2023-06-26"));
        QCOMPARE(s.edit(3)->text(), QStringLiteral("2024-06-20"));
        QCOMPARE(s.countText(), QStringLiteral("2"));
        QCOMPARE(s.grid()->footerText(11), QStringLiteral("300.25"));
        s.edit(1)->setText(QStringLiteral("京"));
        s.edit(2)->clear();
        s.spSkinButton1->click();
        QCOMPARE(s.grid()->footerText(11), QStringLiteral("101.25"));
        QCOMPARE(s.countText(), QStringLiteral("2"));  // written only at the opening
    }

    void failedSaveWritesNothing() {
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 0)));
        Fixture::exec(
            QStringLiteral("create trigger no_photo before insert on cl_sgzpb "
                           "begin select raise(abort, 'disk full'); end"));
        const QString path = f.dir() + QStringLiteral("crash.jpg");
        writePicture(path, picture(8, 8, Qt::red), "jpg");
        TFormsgcx s;
        s.show();
        onModal<TFormxzsg>([&](TFormxzsg* d) {
            fill(d);
            d->setText(14, path);
            button(d, "spSkinButton2")->click();
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(d->text(2), QStringLiteral("京A1"));
        });
        s.spSkinButton3->click();
        QCOMPARE(Fixture::count(QStringLiteral("cl_sgb")), 0);
    }
};

QTEST_MAIN(AccidentsTest)
#include "tst_accidents.moc"
