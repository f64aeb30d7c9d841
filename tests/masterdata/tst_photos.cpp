#include <sys/stat.h>
#include <zlib.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "masterdata/vehiclephoto.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

using namespace tarvo;

namespace {

// ---- pictures made here, so that each shows its fault without a fixture file ----

QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[3 * x] = uchar(x * 4);
            line[3 * x + 1] = uchar(y * 5);
            line[3 * x + 2] = 90;
        }
    }
    return image;
}

// Noise costs a decoder the most for its size.
QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    quint32 seed = 7;
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int i = 0; i < 3 * w; ++i) {
            seed = seed * 1664525u + 1013904223u;
            line[i] = uchar(seed >> 24);
        }
    }
    return image;
}

struct JpegKind {
    bool progressive = false;
    bool arithmetic = false;
    bool cmyk = false;
    int orientation = 0;  // an EXIF block with this orientation when not 0
};

extern "C" void failWriting(j_common_ptr) {
    qFatal("libjpeg cannot write a test picture");
}

// A JPEG written by libjpeg as a camera or an editor would write it. CMYK is written as Adobe
// writes it, the inks inverted, so that it reads back as the picture's colours.
QByteArray jpegOf(const QImage& source, JpegKind kind = {}) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = failWriting;
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = kind.cmyk ? 4 : 3;
    cinfo.in_color_space = kind.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (kind.progressive) jpeg_simple_progression(&cinfo);
    cinfo.arith_code = kind.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    if (kind.orientation) {
        // Exif, a big-endian TIFF header, one entry: orientation (0x0112), SHORT, 1 value.
        const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0,    'M',  'M', 0, 42, 0,
                                      0,   0,   8,   0,   1, 0x01, 0x12, 0,   3, 0,  0,
                                      0,   1,   0,   0,   0, 0,    0,    0,   0, 0};
        unsigned char block[sizeof exif];
        std::memcpy(block, exif, sizeof exif);
        block[6 + 8 + 2 + 8 + 1] = static_cast<unsigned char>(kind.orientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, block, sizeof block);
    }
    QByteArray cmykRow(image.width() * 4, '\0');
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar* rgb = image.constScanLine(int(cinfo.next_scanline));
        JSAMPROW row = const_cast<JSAMPROW>(rgb);
        if (kind.cmyk) {
            for (int x = 0; x < image.width(); ++x) {
                cmykRow[4 * x] = char(rgb[3 * x]);
                cmykRow[4 * x + 1] = char(rgb[3 * x + 1]);
                cmykRow[4 * x + 2] = char(rgb[3 * x + 2]);
                cmykRow[4 * x + 3] = char(255);
            }
            row = reinterpret_cast<JSAMPROW>(cmykRow.data());
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

// A picture that takes a decoder a second or more: arithmetic coding, many scans, noise.
const QByteArray& slowJpeg() {
    static const QByteArray bytes = jpegOf(noise(3000, 2000), {true, true});
    return bytes;
}

// The frame and scans of a progressive picture behind a junk byte and an FF 00 pair, which a
// decoder skips byte by byte as data where a marker should be; a reader that takes FF 00 for a
// marker with a length jumps over them to a small baseline picture after them.
QByteArray hiddenFrame() {
    const QByteArray hidden = jpegOf(noise(800, 600), {true, true}).mid(2);  // without SOI
    const QByteArray decoy = jpegOf(gradient(64, 48)).mid(2);
    const int length = int(std::min<qsizetype>(hidden.size() + 2, 0xFFFF));
    return QByteArray("\xFF\xD8\x01\xFF\x00", 5) + char(length >> 8) + char(length & 0xFF) +
           hidden + decoy;
}

QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body +
           be32(quint32(
               crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

QByteArray zlibOf(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), 9);
    packed.truncate(qsizetype(size));
    return packed;
}

// A PNG of one colour, its rows deflated as they are made. `bits` 8 or 16 a channel, RGB.
QByteArray plainPng(int width, int height, int bits, const QList<QByteArray>& before = {}) {
    z_stream z{};
    deflateInit(&z, 6);
    QByteArray packed;
    char out[65536];
    QByteArray row(1 + qsizetype(width) * 3 * bits / 8, '\x40');
    row[0] = 0;  // filter None
    for (int y = 0; y <= height; ++y) {
        QByteArray in = y < height ? row : QByteArray();
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            packed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray header = be32(quint32(width)) + be32(quint32(height));
    header += char(bits);
    header += QByteArray("\x02\x00\x00\x00", 4);  // RGB, no interlacing
    QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header);
    for (const QByteArray& chunk : before) png += chunk;
    return png + pngChunk("IDAT", packed) + pngChunk("IEND", {});
}

// A small PNG preceded by compressed text chunks that inflate to some 900 megabytes.
QByteArray pngWithHugeText() {
    const QByteArray text =
        pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlibOf(QByteArray(7'000'000, 'a')));
    return plainPng(64, 48, 8, QList<QByteArray>(130, text));
}

QByteArray le16(int v) {
    QByteArray b(2, 0);
    qToLittleEndian(quint16(v), b.data());
    return b;
}

// A GIF of one frame at the top left of its screen, of three-bit codes: `pixels` pixels of
// colour 0 (the whole frame when -1), with a clear code before the table would grow. `restore`
// puts a control block before the frame that asks for the screen under it to be restored after.
QByteArray gif(int screenW, int screenH, int frameW, int frameH, qint64 pixels = -1,
               bool restore = false) {
    QByteArray f = QByteArray("GIF89a") + le16(screenW) + le16(screenH);
    f += QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);  // two colours
    if (restore) f += QByteArray("\x21\xF9\x04\x0C\x00\x00\x00\x00", 8);
    f += char(0x2C) + le16(0) + le16(0) + le16(frameW) + le16(frameH) + char(0);
    if (pixels < 0) pixels = qint64(frameW) * frameH;
    QByteArray lzw;
    quint32 acc = 0;
    int bits = 0;
    auto code = [&](int c) {
        acc |= quint32(c) << bits;
        for (bits += 3; bits >= 8; bits -= 8) {
            lzw.append(char(acc & 0xFF));
            acc >>= 8;
        }
    };
    code(4);  // clear
    for (qint64 i = 0; i < pixels; ++i) {
        code(0);
        if (i % 2 == 1) code(4);
    }
    code(5);  // end
    if (bits) lzw.append(char(acc & 0xFF));
    f += char(2);
    for (qsizetype at = 0; at < lzw.size(); at += 255) {
        const QByteArray block = lzw.mid(at, 255);
        f += char(block.size()) + block;
    }
    return f + QByteArray("\x00\x3B", 2);
}

QByteArray ofImage(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) qFatal("cannot write %s", format);
    return bytes;
}

// What the program stores: a baseline JPEG of one scan, quick to show.
bool baselineOfOneScan(const QByteArray& jpeg) {
    return Photo::isJpeg(jpeg) && jpeg.count(QByteArray("\xFF\xDA", 2)) == 1 &&
           jpeg.contains(QByteArray("\xFF\xC0", 2)) && !jpeg.contains(QByteArray("\xFF\xC2", 2));
}

QByteArray readJpeg(const QString& path, QString* refusal) {
    try {
        return Photo::jpegFromFile(path);
    } catch (const Error& e) {
        *refusal = e.text();
        return {};
    }
}

// The time a reading may take, measured, with a margin for stopping the reader.
bool withinLimit(qint64 ms) {
    return ms < Photo::readLimitMs() + 1000;
}

}  // namespace

class PhotosTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TARVO_IMGREAD")) qputenv("TARVO_IMGREAD", TARVO_IMGREAD);
    }

    // Every chosen picture is decoded once by the reader within its limits. One that does not
    // decode whole within them is refused with the picture message; any other is stored as the
    // reader's own baseline JPEG of at most 4096 x 4096, never as the bytes of the file.
    void pictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("stored");  // invalid: refused
        QTest::addColumn<bool>("fifo");     // the path is a FIFO, not a file
        const QSize refused;
        const QByteArray jpeg = jpegOf(gradient(640, 480));
        QTest::newRow("frame hidden behind FF 00") << hiddenFrame() << refused << false;
        QTest::newRow("arithmetic progressive JPEG") << slowJpeg() << QSize(3000, 2000) << false;
        QTest::newRow("baseline JPEG 6000 x 4000, scaled while decoded")
            << jpegOf(gradient(6000, 4000)) << QSize(4096, 2730) << false;
        QTest::newRow("JPEG claiming 30000 x 30000") << [] {
            QByteArray b = jpegOf(gradient(8, 8));
            const qsizetype sof = b.indexOf(QByteArray("\xFF\xC0", 2));
            b.replace(sof + 5, 4, QByteArray("\x75\x30\x75\x30", 4));
            return b;
        }() << refused << false;
        QTest::newRow("JPEG cut short") << jpeg.left(jpeg.size() / 2) << refused << false;
        QTest::newRow("JPEG with trailing junk")
            << jpeg + QByteArray(4'000'000, '\x5A') << QSize(640, 480) << false;
        const QByteArray cmyk = jpegOf(gradient(640, 480), {.cmyk = true});
        QTest::newRow("CMYK JPEG") << cmyk << QSize(640, 480) << false;
        QTest::newRow("CMYK JPEG cut short") << cmyk.left(cmyk.size() * 2 / 3) << refused << false;
        QTest::newRow("PNG with huge compressed text")
            << pngWithHugeText() << QSize(64, 48) << false;
        QTest::newRow("16-bit PNG 6000 x 4000")
            << plainPng(6000, 4000, 16) << QSize(4096, 2730) << false;
        const QByteArray png = ofImage(gradient(64, 48), "png");
        QTest::newRow("PNG cut short") << png.left(png.size() - 20) << refused << false;
        QTest::newRow("interlaced PNG") << [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setProgressiveScanWrite(true);
            writer.write(gradient(60, 40));
            return bytes;
        }() << QSize(60, 40) << false;
        const QByteArray bmp = ofImage(gradient(64, 48), "bmp");
        QTest::newRow("BMP") << bmp << QSize(64, 48) << false;
        QTest::newRow("BMP cut short") << bmp.left(bmp.size() - 500) << refused << false;
        QTest::newRow("GIF") << gif(64, 48, 64, 48) << QSize(64, 48) << false;
        QTest::newRow("GIF whose frame data ends early")
            << gif(64, 48, 64, 48, 100) << refused << false;
        QTest::newRow("GIF cut short") << gif(64, 48, 64, 48).left(200) << refused << false;
        QTest::newRow("GIF of 11000 x 11000 restoring what its frame covers")
            << gif(11000, 11000, 11000, 11000, 10, true) << refused << false;
        for (const char* format : {"ico", "pbm", "pgm", "ppm", "xbm", "xpm"})
            QTest::addRow("%s", format)
                << ofImage(gradient(32, 24), format) << QSize(32, 24) << false;
        QTest::newRow("text") << QByteArray("no picture at all") << refused << false;
        QTest::newRow("FIFO named .jpg") << QByteArray() << refused << true;
    }
    void pictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, stored);
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("car.jpg"));
        if (fifo) {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        QElapsedTimer timer;
        timer.start();
        QString refusal;
        const QByteArray jpeg = readJpeg(path, &refusal);
        const qint64 chosen = timer.elapsed();
        QVERIFY2(withinLimit(chosen), qPrintable(QString::number(chosen)));
        if (!stored.isValid()) {
            QCOMPARE(refusal, QStringLiteral("“%1”不是有效的图片文件！").arg(path));
            return;
        }
        QCOMPARE(refusal, QString());
        QVERIFY(baselineOfOneScan(jpeg));
        QVERIFY(jpeg != bytes);
        QCOMPARE(Photo::decode(jpeg, Photo::kMaxPixels).size(), stored);
        QVERIFY(!Photo::decode(jpeg).isNull());
    }

    // A phone's portrait photo is landscape data with an EXIF orientation: it is stored and
    // shown upright (orientation 6: turned a quarter clockwise, its left side on top).
    void portraitStoredUpright() {
        QImage landscape(60, 40, QImage::Format_RGB32);
        landscape.fill(Qt::blue);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x) landscape.setPixel(x, y, qRgb(255, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("portrait.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegOf(landscape, {.orientation = 6}));
        file.close();

        const QImage shown = Photo::decode(Photo::jpegFromFile(path), Photo::kMaxPixels);
        QCOMPARE(shown.size(), QSize(40, 60));
        QVERIFY(qRed(shown.pixel(20, 5)) > 200 && qBlue(shown.pixel(20, 5)) < 60);
        QVERIFY(qBlue(shown.pixel(20, 55)) > 200 && qRed(shown.pixel(20, 55)) < 60);
    }

    // The reader is stopped at the time limit: a picture that takes longer is refused when
    // chosen and not shown when stored, and a stored one costs that time only once.
    void slowPictureStoppedAtTheLimit() {
        const int limit = Photo::readLimitMs();
        struct Restore {
            int ms;
            ~Restore() { Photo::setReadLimitMs(ms); }
        } restore{limit};
        Photo::setReadLimitMs(100);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("slow.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(slowJpeg());
        file.close();

        QElapsedTimer timer;
        timer.start();
        QString refusal;
        QVERIFY(readJpeg(path, &refusal).isEmpty());
        QCOMPARE(refusal, Photo::notAPicture(path));
        QVERIFY(Photo::decode(slowJpeg()).isNull());
        QVERIFY2(timer.elapsed() < 2 * 100 + 1500, qPrintable(QString::number(timer.elapsed())));
        timer.restart();
        QVERIFY(Photo::decode(slowJpeg()).isNull());
        QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_MAIN(PhotosTest)
#include "tst_photos.moc"
