#include "masterdata/vehiclephoto.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/dbware.h"
#include "core/errors.h"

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
    if (err->pub.msg_code == JWRN_JPEG_EOF) err->truncated = true;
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

// Decodes into a buffer of RGB rows that the caller frees; false when the data is no JPEG that
// converts to RGB. `truncated` tells whether the data ended before the picture did.
bool decodeRgb(const unsigned char* data, unsigned long size, unsigned char** pixels, int* width,
               int* height, bool* truncated) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    installErrors(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) * 3;
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *pixels = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
    if (!*pixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = *pixels + static_cast<size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *truncated = err.truncated;
    return true;
}

// A JPEG as an image; `whole` refuses one whose data ends before the picture does.
QImage decodeJpeg(const QByteArray& bytes, bool whole) {
    if (!isJpegData(bytes)) return {};
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool truncated = false;
    if (decodeRgb(reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<unsigned long>(bytes.size()), &pixels, &width, &height, &truncated)) {
        if (whole && truncated) {
            std::free(pixels);
            return {};
        }
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), pixels + static_cast<size_t>(y) * width * 3,
                        static_cast<size_t>(width) * 3);
        std::free(pixels);
        return image;
    }
    std::free(pixels);
    // CMYK pictures do not convert to RGB in libjpeg; Qt's reader handles them.
    return QImage::fromData(bytes, "JPEG");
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
    rgb.fill(Qt::white);
    if (image.hasAlphaChannel()) {
        QImage argb = image.convertToFormat(QImage::Format_ARGB32);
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

QImage decode(const QByteArray& bytes) {
    // What is stored is shown as far as it goes.
    return decodeJpeg(bytes, false);
}

QString notAPicture(const QString& path) {
    return QStringLiteral("“%1”不是有效的图片文件！").arg(QDir::toNativeSeparators(path));
}

QByteArray jpegFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(notAPicture(path));
    const QByteArray bytes = file.readAll();
    if (isJpeg(bytes)) {
        // A cut-off file would be stored and shown half grey.
        if (decodeJpeg(bytes, true).isNull()) throw Error(notAPicture(path));
        return bytes;
    }
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw Error(notAPicture(path));
    return encodeJpeg(image);
}

QImage loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return isJpeg(bytes) ? decodeJpeg(bytes, true) : QImage::fromData(bytes);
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
