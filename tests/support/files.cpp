#include "support/files.h"

#include <zlib.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>


namespace tarvo::test {

QByteArray jpegOf(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPG", quality)) qFatal("cannot write a JPEG");
    return bytes;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray zipEntry(const QString& zip, const QString& entry) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) return {};
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

QString pdfText(const QString& pdf, bool layout) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) return {};
    QStringList args{pdf, QStringLiteral("-")};
    if (layout) args.prepend(QStringLiteral("-layout"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

void writeNonPicture(const QString& path, const QString& kind) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    if (kind == QLatin1String("text")) file.write("not a picture at all");
    if (kind == QLatin1String("cut")) {
        QImage photo(200, 150, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x * 7 + y) % 256, (x * y) % 256, (y * 13) % 256));
        const QByteArray whole = jpegOf(photo, 90);
        if (whole.size() <= 500) qFatal("the photo is too small to cut");
        file.write(whole.left(500));
    }
    if (kind == QLatin1String("huge")) file.write(jpegClaiming(30000, 30000));
}

QByteArray jpegClaiming(int width, int height) {
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray bytes = jpegOf(photo, 90);
    // The frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0) qFatal("no frame header");
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

void writeLargePng(const QString& path, int width, int height, QRgb colour) {
    auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToBigEndian(v, b.data());
        return b;
    };
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type, 4) + data;
        return be32(quint32(data.size())) + body +
               be32(quint32(
                   crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    // RGB, 8 bits a channel; the first row gives the colour once and repeats it (filter Sub),
    // every later row repeats the row above (filter Up).
    const QByteArray header =
        be32(quint32(width)) + be32(quint32(height)) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray first(1 + 3 * width, 0), next(1 + 3 * width, 0);
    first[0] = 1;
    first[1] = char(qRed(colour));
    first[2] = char(qGreen(colour));
    first[3] = char(qBlue(colour));
    next[0] = 2;
    z_stream z{};
    if (deflateInit(&z, 1) != Z_OK) qFatal("deflateInit");
    QByteArray packed;
    char out[65536];
    for (int y = 0; y < height; ++y) {
        QByteArray& row = y == 0 ? first : next;
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            packed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    writeFile(path, QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) +
                        chunk("IDAT", packed) + chunk("IEND", {}));
}

}  // namespace tarvo::test
