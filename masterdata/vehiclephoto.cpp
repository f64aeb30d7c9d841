#include "masterdata/vehiclephoto.h"

#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/helperprogram.h"
#include "db/dbware.h"

namespace tarvo {

namespace {

bool isJpegData(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// ---- the reader ----

// The reader's own limit is four seconds of processor time (a photo of 200 megapixels takes under
// two); the clock allows for a busy machine and stops a reader that waits on something instead.
int g_readLimitMs = 8000;

// More output than a picture of kStoredPixels as PPM is no output of the reader's.
constexpr qsizetype kMaxReaderOutput = 3 * Photo::kStoredPixels + 64;

// Runs the reader with `input` on its standard input; what it wrote when it ended well within
// the time limit.
std::optional<QByteArray> runReader(const QStringList& arguments, const QByteArray& input) {
#ifdef __SANITIZE_ADDRESS__
    constexpr bool kShowErrors = true;
#else
    constexpr bool kShowErrors = false;
#endif
    const HelperRun run = runHelper(helperProgram("tarvo-imgread", "TARVO_IMGREAD"), arguments,
                                    input, g_readLimitMs, kMaxReaderOutput, kShowErrors);
#ifdef __SANITIZE_ADDRESS__
    // Undefined behaviour in the reader is a fault of this program, not a refused picture.
    constexpr int kUndefinedBehaviour = 86;
    if (run.ended && run.exitCode == kUndefinedBehaviour)
        qFatal("tarvo-imgread: undefined behaviour");
#endif
    if (!run.ended || run.exitCode != 0) return std::nullopt;
    return run.out;
}

// Only a plain file is given to the reader; a FIFO, a device or a folder is refused at once,
// without waiting on it (the reader checks again when it opens the file).
bool plainFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return plain;
}

// The reader's PPM: "P6\n<width> <height>\n255\n", then the rows of RGB.
QImage fromPpm(const QByteArray& ppm) {
    const qsizetype a = ppm.indexOf('\n');
    const qsizetype b = a < 0 ? -1 : ppm.indexOf('\n', a + 1);
    const qsizetype c = b < 0 ? -1 : ppm.indexOf('\n', b + 1);
    if (c < 0 || ppm.left(a) != "P6" || ppm.mid(b + 1, c - b - 1) != "255") return {};
    const QList<QByteArray> size = ppm.mid(a + 1, b - a - 1).split(' ');
    if (size.size() != 2) return {};
    bool okW = false, okH = false;
    const int width = size[0].toInt(&okW), height = size[1].toInt(&okH);
    if (!okW || !okH || width < 1 || height < 1 || width > Photo::kStoredSide ||
        height > Photo::kStoredSide || ppm.size() - (c + 1) != qsizetype(width) * height * 3)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    const char* rows = ppm.constData() + c + 1;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}

qint64 shownPixels(qint64 pixels) {
    return std::clamp<qint64>(pixels, 1, Photo::kStoredPixels);
}

// Pictures shown lately, by the hash of their bytes and the pixels asked for; a picture that
// could not be shown is kept as a null image, so that it costs its time limit only once.
struct Shown {
    QMutex lock;
    QCache<QByteArray, QImage> images{64 * 1024};  // cost in kilobytes
};

Shown& shown() {
    static Shown cache;
    return cache;
}

}  // namespace

namespace Photo {

bool isJpeg(const QByteArray& bytes) {
    return isJpegData(bytes);
}

QImage decode(const QByteArray& bytes, qint64 pixels) {
    // What is stored is JPEG data.
    if (!isJpegData(bytes)) return {};
    pixels = shownPixels(pixels);
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1) + ' ' +
                           QByteArray::number(pixels);
    {
        QMutexLocker locker(&shown().lock);
        if (const QImage* image = shown().images.object(key)) return *image;
    }
    const std::optional<QByteArray> ppm =
        runReader({QStringLiteral("show"), QString::number(pixels), QStringLiteral("-")}, bytes);
    const QImage image = ppm ? fromPpm(*ppm) : QImage();
    QMutexLocker locker(&shown().lock);
    shown().images.insert(key, new QImage(image), qsizetype(image.sizeInBytes() / 1024) + 1);
    return image;
}

QString notAPicture(const QString& path) {
    return QStringLiteral("“%1”不是有效的图片文件！").arg(QDir::toNativeSeparators(path));
}

QByteArray jpegFromFile(const QString& path) {
    if (!plainFile(path)) throw Error(notAPicture(path));
    const std::optional<QByteArray> jpeg =
        runReader({QStringLiteral("store"), QFileInfo(path).absoluteFilePath()}, {});
    if (!jpeg || !isJpegData(*jpeg)) throw Error(notAPicture(path));
    return *jpeg;
}

int readLimitMs() {
    return g_readLimitMs;
}

void setReadLimitMs(int ms) {
    g_readLimitMs = ms;
}

}  // namespace Photo

namespace VehiclePhoto {

QByteArray read(const QString& plate) {
    DataSet* q = dbhouse->qdctp;
    struct Close {
        DataSet* q;
        ~Close() { q->close(); }
    } close{q};
    q->close();
    q->setSql(QStringLiteral("select * from cl_cltpb where cphm= :cphm2"));
    q->setParam(QStringLiteral("cphm2"), plate);
    q->open();
    return q->isEmpty() ? QByteArray() : q->asBytes(QStringLiteral("cltp"));
}

void write(const QString& plate, const QByteArray& jpeg) {
    remove(plate);
    DataSet* q = dbhouse->qup;
    q->setSql(QStringLiteral("insert into cl_cltpb(cphm,cltp) values(:cphm,:cltp)"));
    q->setParam(QStringLiteral("cphm"), plate);
    q->setParam(QStringLiteral("cltp"), jpeg);
    q->exec();
}

void remove(const QString& plate) {
    DataSet* q = dbhouse->qup;
    q->setSql(QStringLiteral("delete from cl_cltpb where cphm= :cphm"));
    q->setParam(QStringLiteral("cphm"), plate);
    q->exec();
}

}  // namespace VehiclePhoto

}  // namespace tarvo
