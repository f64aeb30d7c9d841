#include "support/files.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "masterdata/vehiclephoto.h"

namespace tarvo::test {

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
        const QByteArray whole = Photo::encodeJpeg(photo, 90);
        if (whole.size() <= 500) qFatal("the photo is too small to cut");
        file.write(whole.left(500));
    }
}

}  // namespace tarvo::test
