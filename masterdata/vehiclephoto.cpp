#include "masterdata/vehiclephoto.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "db/dbware.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace tarvo {

namespace {

bool isJpegData(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// caller's setjmp with the library's message. Warnings are dropped instead of going to stderr.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;  // the data ended before the picture did (the rest is drawn grey)
};

extern "C" void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

extern "C" void jpegSilent(j_common_ptr) {}

// Warnings are counted and otherwise dropped; the one that says the data ended early is noted.
extern "C" void jpegEmit(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    ++err->pub.num_warnings;
    if (err->pub.msg_code == JWRN_JPEG_EOF || err->pub.msg_code == JWRN_HIT_MARKER)
        err->truncated = true;
}

void installErrors(JpegError& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegSilent;
    err.pub.emit_message = jpegEmit;
    err.message[0] = '\0';
    err.truncated = false;
}

// Plain C data only between setjmp and longjmp: nothing with a destructor lives in these two.
bool encodeRgb(const unsigned char* rgb, int width, int height, int stride, int quality,
               unsigned char** out, unsigned long* outSize, char* message) {
    jpeg_compress_struct cinfo;
    JpegError err;
    installErrors(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        std::strncpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) *
                                                      static_cast<size_t>(stride));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// How much memory one picture may take while it is read, for Qt's readers and for the
// decoder's whole-picture buffers of a progressive JPEG.
constexpr int kReadMemoryMb = 1024;
// A JPEG file is read into memory whole; a photo is never anywhere near this large.
constexpr qint64 kMaxJpegFileBytes = 256LL * 1024 * 1024;
// A progressive JPEG goes over its picture once per scan; real ones have about ten.
constexpr int kMaxJpegScans = 100;

// The size that `size` is scaled down to so as to have at most `pixels` pixels, aspect kept.
QSize fitPixels(const QSize& size, qint64 pixels) {
    const double area = double(size.width()) * double(size.height());
    if (area <= double(pixels) || area <= 0) return size;
    const double k = std::sqrt(double(pixels) / area);
    return QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k)));
}

bool tooLarge(qint64 width, qint64 height) {
    return width <= 0 || height <= 0 || width * height > Photo::kMaxPixels;
}

enum class JpegRead { Ok, NoPicture, NotRgb };

// Stops a progressive JPEG that keeps adding scans.
extern "C" void jpegProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::strncpy(err->message, "too many scans", JMSG_LENGTH_MAX);
        std::longjmp(err->jump, 1);
    }
}

// Decodes into a buffer of RGB rows that the caller frees, reduced by the decoder's own scaling
// (eighths) to no fewer pixels than `pixels`, or to the whole picture when that is smaller. The
// size claimed in the header is checked before anything is decoded. NotRgb: a picture whose
// colours libjpeg does not convert to RGB (CMYK). `truncated` tells whether the data ended
// before the picture did.
JpegRead decodeRgb(const unsigned char* data, unsigned long size, qint64 pixels,
                   unsigned char** out, int* width, int* height, bool* truncated) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    installErrors(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegRead::NoPicture;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = long(kReadMemoryMb) * 1024 * 1024;
    progress.progress_monitor = jpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (tooLarge(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegRead::NoPicture;
    }
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&cinfo);
        return JpegRead::NotRgb;
    }
    cinfo.out_color_space = JCS_RGB;
    const double area = double(cinfo.image_width) * double(cinfo.image_height);
    const double k = area > double(pixels) ? std::sqrt(double(pixels) / area) : 1.0;
    cinfo.scale_num = static_cast<unsigned int>(std::clamp(int(std::ceil(k * 8)), 1, 8));
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *out = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
    if (!*out) {
        jpeg_destroy_decompress(&cinfo);
        return JpegRead::NoPicture;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = *out + static_cast<size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *truncated = err.truncated;
    return JpegRead::Ok;
}

bool indexed(QImage::Format format) {
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
           format == QImage::Format_Indexed8;
}

// Scales an image down to `target`. Qt's smooth scaling keeps a picture of one or eight bits
// in its palette and dithers it; such a picture is first thinned to twice the target and made a
// picture of full colour, so that it is smoothed like any other.
QImage shrink(QImage image, const QSize& target) {
    if (image.isNull() || image.size() == target) return image;
    if (indexed(image.format())) {
        const QSize step(std::min(image.width(), 2 * target.width()),
                         std::min(image.height(), 2 * target.height()));
        if (step != image.size())
            image = image.scaled(step, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
        if (image.isNull()) return image;
    }
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Pictures through Qt's readers: the claimed size is checked first, and a reader that can
// scale while it decodes (PNG, JPEG) does so; one that cannot decodes within Qt's allocation
// limit and is scaled afterwards.
QImage readWithQt(QIODevice& in, const QByteArray& format, qint64 pixels) {
    QImageReader reader(&in, format);
    reader.setDecideFormatFromContent(true);
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        if (tooLarge(claimed.width(), claimed.height())) return {};
        const QSize target = fitPixels(claimed, pixels);
        // The reader would scale a paletted picture as shrink() avoids.
        if (target != claimed && !indexed(reader.imageFormat())) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() || tooLarge(image.width(), image.height())) return {};
    return shrink(image, fitPixels(image.size(), pixels));
}

QImage readJpeg(const QByteArray& bytes, qint64 pixels, bool whole) {
    unsigned char* rgb = nullptr;
    int width = 0, height = 0;
    bool truncated = false;
    const JpegRead result = decodeRgb(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                      static_cast<unsigned long>(bytes.size()), pixels, &rgb,
                                      &width, &height, &truncated);
    if (result == JpegRead::NotRgb) {
        // CMYK pictures do not convert to RGB in libjpeg; Qt's reader handles them.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        return readWithQt(buffer, QByteArrayLiteral("jpeg"), pixels);
    }
    if (result != JpegRead::Ok || (whole && truncated)) {
        std::free(rgb);
        return {};
    }
    QImage image(width, height, QImage::Format_RGB888);
    if (!image.isNull())
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), rgb + static_cast<size_t>(y) * width * 3,
                        static_cast<size_t>(width) * 3);
    std::free(rgb);
    return shrink(image, fitPixels(image.size(), pixels));
}

}  // namespace

namespace Photo {

bool isJpeg(const QByteArray& bytes) {
    return isJpegData(bytes);
}

QByteArray encodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) throw Error(QStringLiteral("JPEG error: empty picture"));
    // Transparent areas become white, as a picture box on a white form shows them.
    QImage rgb(image.size(), QImage::Format_RGB888);
    if (rgb.isNull()) throw Error(QStringLiteral("JPEG error: out of memory"));
    rgb.fill(Qt::white);
    if (image.hasAlphaChannel()) {
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        if (argb.isNull()) throw Error(QStringLiteral("JPEG error: out of memory"));
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uchar* dst = rgb.scanLine(y);
            for (int x = 0; x < argb.width(); ++x) {
                const int a = qAlpha(src[x]);
                dst[3 * x] = static_cast<uchar>((qRed(src[x]) * a + 255 * (255 - a)) / 255);
                dst[3 * x + 1] = static_cast<uchar>((qGreen(src[x]) * a + 255 * (255 - a)) / 255);
                dst[3 * x + 2] = static_cast<uchar>((qBlue(src[x]) * a + 255 * (255 - a)) / 255);
            }
        }
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull()) throw Error(QStringLiteral("JPEG error: out of memory"));
    }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeRgb(rgb.constBits(), rgb.width(), rgb.height(),
                              static_cast<int>(rgb.bytesPerLine()), quality, &out, &size, message);
    QByteArray bytes;
    if (ok && out) bytes = QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(size));
    std::free(out);
    if (!ok) throw Error(QStringLiteral("JPEG error: ") + QString::fromLocal8Bit(message));
    return bytes;
}

QImage read(QIODevice& in, qint64 pixels, bool whole) {
    // Qt's readers refuse, before they allocate, a picture that needs more memory than this.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kReadMemoryMb);
        return true;
    }();
    Q_UNUSED(limited);
    if (!in.isOpen() || !in.isReadable()) return {};
    if (!isJpegData(in.peek(3))) return readWithQt(in, QByteArray(), pixels);
    if (auto* buffer = qobject_cast<QBuffer*>(&in)) return readJpeg(buffer->data(), pixels, whole);
    if (in.size() > kMaxJpegFileBytes) return {};
    return readJpeg(in.readAll(), pixels, whole);
}

QImage decode(const QByteArray& bytes, qint64 pixels) {
    // What is stored is JPEG data, shown as far as it goes.
    if (!isJpegData(bytes)) return {};
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, pixels, false);
}

QString notAPicture(const QString& path) {
    return QStringLiteral("“%1”不是有效的图片文件！").arg(QDir::toNativeSeparators(path));
}

QByteArray jpegFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(notAPicture(path));
    if (isJpegData(file.peek(3))) {
        if (file.size() > kMaxJpegFileBytes) throw Error(notAPicture(path));
        QByteArray bytes = file.readAll();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Read through at the decoder's smallest scale: a file cut off would be stored and
        // shown half grey.
        if (read(buffer, 1, true).isNull()) throw Error(notAPicture(path));
        return bytes;
    }
    const QImage image = read(file, kStoredPixels, true);
    if (image.isNull()) throw Error(notAPicture(path));
    try {
        return encodeJpeg(image);
    } catch (const Error&) {
        throw Error(notAPicture(path));
    }
}

QImage loadFile(const QString& path, qint64 pixels) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return read(file, pixels, true);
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
