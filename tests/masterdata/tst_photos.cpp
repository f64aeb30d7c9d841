#include <zlib.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "core/errors.h"
#include "masterdata/vehiclephoto.h"

using namespace tarvo;

namespace {

// Pictures are written here by hand, byte by byte, so that one of gigapixels is a file of a few
// hundred kilobytes and no picture of that size is ever held by the suite.

class Bits {
  public:
    void put(unsigned bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = (acc_ << 1) | ((bits >> i) & 1);
            if (++n_ < 8) continue;
            out_.append(char(acc_));
            if (acc_ == 0xFF) out_.append('\0');  // a stuffed FF
            acc_ = 0;
            n_ = 0;
        }
    }
    QByteArray done() {
        while (n_) put(1, 1);
        return out_;
    }

  private:
    QByteArray out_;
    unsigned acc_ = 0;
    int n_ = 0;
};

QByteArray be16(int v) {
    QByteArray b(2, 0);
    qToBigEndian(quint16(v), b.data());
    return b;
}

QByteArray segment(int marker, const QByteArray& body) {
    return QByteArray(1, char(0xFF)) + char(marker) + be16(int(body.size()) + 2) + body;
}

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

// A grey JPEG (YCbCr 2x2/1x1/1x1) with every coefficient but DC zero. Sequential: one
// interleaved scan. Progressive: a DC scan and then `acScans` AC scans, band after band and
// component after component, each band refined bit by bit as a real encoder does, every one of
// them covering its component whole.
QByteArray greyJpeg(int width, int height, bool progressive, int acScans = 0) {
    QByteArray f("\xFF\xD8", 2);
    f += segment(0xDB, QByteArray(1, 0) + QByteArray(64, 1));
    QByteArray frame = bytesOf({8}) + be16(height) + be16(width) + char(3);
    frame += bytesOf({1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0});
    f += segment(progressive ? 0xC2 : 0xC0, frame);
    // DC table 0: "0" for a difference of zero. AC table 0: 15 symbols of four bits, EOB runs
    // for a progressive scan; the first of them (0x00) ends a block in a sequential one.
    QByteArray tables = bytesOf({0x00, 1}) + QByteArray(15, 0) + char(0);
    tables += bytesOf({0x10, 0, 0, 0, 15}) + QByteArray(12, 0);
    for (int i = 0; i < 15; ++i) tables.append(char(i << 4));
    f += segment(0xC4, tables);
    const qint64 mcus = qint64((width + 15) / 16) * ((height + 15) / 16);
    const QByteArray allComponents = bytesOf({3, 1, 0x00, 2, 0x00, 3, 0x00});
    Bits first;
    if (progressive) {
        f += segment(0xDA, allComponents + bytesOf({0, 0, 0}));
        for (qint64 i = 0; i < mcus * 6; ++i) first.put(0, 1);
    } else {
        f += segment(0xDA, allComponents + bytesOf({0, 63, 0}));
        for (qint64 i = 0; i < mcus * 6; ++i) first.put(0b00000, 5);  // DC "0", EOB "0000"
    }
    f += first.done();
    const qint64 lumaBlocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    const qint64 chromaBlocks = qint64((width + 15) / 16) * ((height + 15) / 16);
    int done = 0;
    for (int band = 1; band <= 63 && done < acScans; ++band)
        for (int c = 1; c <= 3 && done < acScans; ++c)
            for (int al = 13; al >= 0 && done < acScans; --al, ++done) {
                const int ah = al == 13 ? 0 : al + 1;
                f += segment(0xDA, bytesOf({1, c, 0x00, band, band, ah << 4 | al}));
                Bits scan;
                for (qint64 left = c == 1 ? lumaBlocks : chromaBlocks; left > 0;) {
                    const qint64 run = std::min<qint64>(left, 32767);
                    int n = 0;
                    while ((2LL << n) <= run) ++n;
                    scan.put(unsigned(n), 4);
                    if (n) scan.put(unsigned(run - (1LL << n)), n);
                    left -= run;
                }
                f += scan.done();
            }
    return f + QByteArray("\xFF\xD9", 2);
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray length(4, 0), crc(4, 0);
    qToBigEndian(quint32(data.size()), length.data());
    qToBigEndian(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
        crc.data());
    return length + body + crc;
}

// A PNG of one grey, interlaced (Adam7) or not, of one bit a pixel so that a picture of
// hundreds of megapixels deflates quickly.
QByteArray greyPng(int width, int height, bool interlaced) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    const QList<Pass> passes =
        interlaced ? QList<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                 {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : QList<Pass>{{0, 0, 1, 1}};
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK) qFatal("deflateInit");
    QByteArray packed;
    char out[65536];
    auto feed = [&](QByteArray row, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    };
    for (const Pass& p : passes) {
        const int w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const int h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w == 0 || h == 0) continue;
        const QByteArray row(1 + (w + 7) / 8, '\0');  // filter None, every pixel black
        for (int y = 0; y < h; ++y) feed(row, Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&z);
    QByteArray header(8, 0);
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header += bytesOf({1, 0, 0, 0, interlaced ? 1 : 0});
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", packed) + pngChunk("IEND", {});
}

QByteArray le16(int v) {
    QByteArray b(2, 0);
    qToLittleEndian(quint16(v), b.data());
    return b;
}

// A GIF with a screen and one frame at its top left; its LZW data gives `pixels` pixels of
// colour 0 (all of the frame when -1), nine-bit codes with a clear code before the table grows.
QByteArray gif(int screenW, int screenH, int frameW, int frameH, qint64 pixels = -1) {
    QByteArray f = QByteArray("GIF89a") + le16(screenW) + le16(screenH) + bytesOf({0x80, 0, 0});
    f += bytesOf({0, 0, 0, 255, 255, 255});  // two colours
    f += bytesOf({0x2C}) + le16(0) + le16(0) + le16(frameW) + le16(frameH) + char(0);
    if (pixels < 0) pixels = qint64(frameW) * frameH;
    QByteArray lzw;
    quint32 acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= quint32(c) << bits;
        for (bits += 3; bits >= 8; bits -= 8) {  // codes of three bits (minimum size 2)
            lzw.append(char(acc & 0xFF));
            acc >>= 8;
        }
    };
    code(4);  // clear
    for (qint64 i = 0; i < pixels; ++i) {
        code(0);
        if (i % 2 == 1) code(4);  // clear again before the codes would grow past three bits
    }
    code(5);  // end
    if (bits) lzw.append(char(acc & 0xFF));
    f += char(2);
    for (qsizetype at = 0; at < lzw.size(); at += 255) {
        const QByteArray block = lzw.mid(at, 255);
        f += char(block.size()) + block;
    }
    return f + bytesOf({0, 0x3B});
}

QByteArray bmpHeader(qint32 width, qint32 height, int bpp, int compression) {
    QByteArray info(40, 0);
    qToLittleEndian(quint32(40), info.data());
    qToLittleEndian(width, info.data() + 4);
    qToLittleEndian(height, info.data() + 8);
    qToLittleEndian(quint16(1), info.data() + 12);
    qToLittleEndian(quint16(bpp), info.data() + 14);
    qToLittleEndian(quint32(compression), info.data() + 16);
    const int palette = bpp <= 8 ? 4 << bpp : 0;
    QByteArray file("BM");
    file += QByteArray(12, 0);
    qToLittleEndian(quint32(14 + 40 + palette), file.data() + 10);
    return file + info + QByteArray(palette, 0);
}

// An XBM; `cut` keeps that many bytes of it.
QByteArray xbm(int width, int height, qsizetype cut = -1) {
    QByteArray f = "#define car_width " + QByteArray::number(width) + "\n#define car_height " +
                   QByteArray::number(height) + "\nstatic char car_bits[] = {\n";
    for (qint64 i = 0; i < qint64(width + 7) / 8 * height; ++i) {
        if (cut >= 0 && f.size() >= cut) return f.left(cut);
        f += "0x55,";
    }
    return f + "};\n";
}

QByteArray ofImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) qFatal("cannot write %s", format);
    return bytes;
}

QImage photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 4 % 256, y * 5 % 256, 90));
    return image;
}

// The markers of a stored photo: a baseline JPEG of one scan shows quickly.
bool baselineOfOneScan(const QByteArray& jpeg) {
    return jpeg.count(QByteArray("\xFF\xDA", 2)) == 1 && jpeg.contains(QByteArray("\xFF\xC0", 2)) &&
           !jpeg.contains(QByteArray("\xFF\xC2", 2));
}

}  // namespace

class PhotosTest : public QObject {
    Q_OBJECT
  private slots:

    // Every picture is judged from its header before it is decoded: one whose reading costs
    // seconds or a gigabyte, or whose data ends before the picture does, is refused quickly
    // with the picture message, both when chosen and when stored; any other is stored as a
    // baseline JPEG that fits in 4096 x 4096.
    void pictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("stored");  // invalid: refused
        const QSize refused;
        QTest::newRow("progressive JPEG 14000 x 14000 of 99 scans")
            << greyJpeg(14000, 14000, true, 98) << refused;
        QTest::newRow("progressive JPEG 4800 x 3200 of 10 scans")
            << greyJpeg(4800, 3200, true, 9) << QSize(4096, 2730);
        QTest::newRow("progressive JPEG 640 x 480, re-encoded")
            << greyJpeg(640, 480, true, 9) << QSize(640, 480);
        QTest::newRow("baseline JPEG 6000 x 4000")
            << greyJpeg(6000, 4000, false) << QSize(4096, 2730);
        QTest::newRow("baseline JPEG cut short") << greyJpeg(640, 480, false).left(200) << refused;
        QTest::newRow("BMP claiming 14000 x -14000 in 154 bytes")
            << (bmpHeader(14000, -14000, 24, 0) + QByteArray(100, '\x7F')) << refused;
        QTest::newRow("BMP cut in its rows") << ofImage(photo(64, 48), "bmp").left(5000) << refused;
        QTest::newRow("run-length BMP ending at its first row")
            << (bmpHeader(14000, 14000, 8, 1) + bytesOf({10, 1, 0, 0, 0, 1})) << refused;
        QTest::newRow("BMP whole") << ofImage(photo(64, 48), "bmp") << QSize(64, 48);
        QTest::newRow("XBM of 14000 x 14000 cut at 75 bytes") << xbm(14000, 14000, 75) << refused;
        QTest::newRow("XBM whole") << xbm(20, 10) << QSize(20, 10);
        QTest::newRow("GIF of a 14000 x 14000 screen holding a 1 x 1 frame")
            << gif(14000, 14000, 1, 1) << refused;
        QTest::newRow("GIF whose frame data ends early") << gif(64, 48, 64, 48, 100) << refused;
        QTest::newRow("GIF whole") << gif(64, 48, 64, 48) << QSize(64, 48);
        QTest::newRow("interlaced PNG 14000 x 14000") << greyPng(14000, 14000, true) << refused;
        QTest::newRow("interlaced PNG 600 x 400") << greyPng(600, 400, true) << QSize(600, 400);
        QTest::newRow("PNG 9000 x 3000") << greyPng(9000, 3000, false) << QSize(4096, 1365);
        for (const char* format : {"ico", "pbm", "pgm", "ppm", "xpm"})
            QTest::addRow("%s whole", format) << ofImage(photo(32, 24), format) << QSize(32, 24);
        QTest::newRow("PPM claiming 14000 x 14000 in 20 bytes")
            << QByteArray("P6\n14000 14000\n255\n\x01") << refused;
    }
    void pictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("car.pic"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        QElapsedTimer timer;
        timer.start();
        QByteArray jpeg;
        QString refusal;
        try {
            jpeg = Photo::jpegFromFile(path);
        } catch (const Error& e) {
            refusal = e.text();
        }
        if (!stored.isValid()) {
            QCOMPARE(refusal, QStringLiteral("“%1”不是有效的图片文件！").arg(path));
            QVERIFY(Photo::loadFile(path).isNull());
            // Refused from the header, before any decoding worth the name.
            QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
            return;
        }
        QCOMPARE(refusal, QString());
        QVERIFY(baselineOfOneScan(jpeg));
        QCOMPARE(Photo::decode(jpeg, Photo::kMaxPixels).size(), stored);
        QVERIFY(!Photo::loadFile(path).isNull());
        QVERIFY(!Photo::decode(jpeg).isNull());
    }

    // A photo stored before pictures were judged, whose showing would take seconds, is not
    // shown (the frames stay empty), and quickly.
    void costlyStoredPhotoNotShown() {
        const QByteArray stored = greyJpeg(14000, 14000, true, 98);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(Photo::decode(stored).isNull());
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    // A baseline JPEG that fits is stored byte for byte.
    void smallJpegKeptAsItIs() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("car.jpg"));
        const QByteArray bytes = Photo::encodeJpeg(photo(4096, 300), 80);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(Photo::jpegFromFile(path), bytes);
    }
};

QTEST_MAIN(PhotosTest)
#include "tst_photos.moc"
