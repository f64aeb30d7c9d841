#include "masterdata/vehiclephoto.h"

#include <QFile>
#include <QImageReader>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dbware.h"
#include "core/errors.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace tarvo {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// caller's setjmp with the library's message. Warnings are dropped instead of going to stderr.
struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

extern "C" void jpegSilent(j_common_ptr) {}

void installErrors(JpegError& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = jpegSilent;
    err.message[0] = '\0';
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
// converts to RGB.
bool decodeRgb(const unsigned char* data, unsigned long size, unsigned char** pixels, int* width,
               int* height) {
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
    return true;
}

QString notAPicture(const QString& path) {
    return QStringLiteral("'%1' is not a valid picture").arg(path);
}

}  // namespace

namespace Photo {

bool isJpeg(const QByteArray& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 &&
           static_cast<unsigned char>(bytes[2]) == 0xFF;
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
    if (!isJpeg(bytes)) return {};
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (decodeRgb(reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<unsigned long>(bytes.size()), &pixels, &width, &height)) {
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

QByteArray jpegFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(notAPicture(path));
    const QByteArray bytes = file.readAll();
    if (isJpeg(bytes)) {
        if (decode(bytes).isNull()) throw Error(notAPicture(path));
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
    return isJpeg(bytes) ? decode(bytes) : QImage::fromData(bytes);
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
