// Reads one picture for the program and writes it back as the program's own picture.
//
// The program runs this in a process of its own and stops it when it takes too long: a picture
// comes from outside, and a few hundred bytes can ask a decoder for gigabytes or minutes. Here
// the picture is decoded once, within the limits of memory and processor time set below, and
// only what this reader makes of it goes back: never the bytes it was given.
//
// Usage:
//   tarvo-imgread store <file>           writes a baseline JPEG of at most 4096 x 4096
//   tarvo-imgread show <pixels> <file>   writes a PPM (P6) of at most <pixels> pixels that fits
//                                        in 4096 x 4096
// <file> "-" reads a JPEG from standard input. Only a plain file is opened, and only a whole
// picture is read: a decoder warning of damaged or missing data, or a read that runs out of
// data, makes it no picture. A JPEG is turned upright by its EXIF orientation.
// Exit codes: 0 written, 1 usage, 2 no whole picture within the limits, 3 writing failed; in the
// sanitizer build 86 undefined behaviour.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <QTransform>
#include <QtEndian>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace {

// A stored photo fits in this square (Photo::kStoredSide of the program).
constexpr int kSide = 4096;
constexpr qint64 kSquare = qint64(kSide) * kSide;
// A picture that claims more pixels than a 200-megapixel camera's photo is none
// (Photo::kMaxPixels).
constexpr qint64 kMaxPixels = 200'000'000;
// The whole process, libraries and picture included, within about a gigabyte of address space
// and a few seconds of processor time; the program's clock is the other limit.
constexpr rlim_t kMemoryBytes = rlim_t(1) << 30;
constexpr rlim_t kCpuSeconds = 4;
// Qt's readers refuse one image larger than this before they allocate it.
constexpr int kQtImageMb = 512;
// A GIF is read into memory whole; a photo as GIF is far smaller.
constexpr qint64 kMaxGifBytes = 64LL * 1024 * 1024;
constexpr int kQuality = 90;

void limitSelf() {
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's shadow memory alone takes far more address space than this; the build
    // makes this reader without it.
    const rlimit memory{kMemoryBytes, kMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{kCpuSeconds, kCpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

struct Fit {
    qint64 pixels;
    int side;
};

// The size that `size` is scaled down to (never up, the aspect kept) so as to fit.
QSize fitted(const QSize& size, Fit fit) {
    const double area = double(size.width()) * double(size.height());
    if (area <= 0) return size;
    double k = 1.0;
    if (area > double(fit.pixels)) k = std::sqrt(double(fit.pixels) / area);
    k = std::min({k, double(fit.side) / size.width(), double(fit.side) / size.height()});
    if (k >= 1.0) return size;
    // The small allowance keeps a side that the square's edge bounds at the edge exactly.
    return QSize(std::clamp(int(size.width() * k + 1e-6), 1, fit.side),
                 std::clamp(int(size.height() * k + 1e-6), 1, fit.side));
}

bool tooManyPixels(qint64 width, qint64 height) {
    return width <= 0 || height <= 0 || width > kMaxPixels / height;
}

// A plain file only, checked before anything is read: opening a FIFO or a device to read can
// wait for ever.
int openPlain(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// ---- JPEG, through libjpeg ----

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

extern "C" void jpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Every warning but two tells of damaged or missing data (a premature end, extraneous bytes,
// a bad code), after which the decoder goes on with made-up data: the picture is not whole.
// The two name metadata this reader does not use.
extern "C" void jpegEmit(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC) return;
    jpegFail(cinfo);
}

extern "C" void jpegSilent(j_common_ptr) {}

void installErrors(JpegError& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegFail;
    err.pub.emit_message = jpegEmit;
    err.pub.output_message = jpegSilent;
}

std::uint32_t exifNumber(const unsigned char* at, int bytes, bool little) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t b = at[little ? bytes - 1 - i : i];
        v = (v << 8) | b;
    }
    return v;
}

// The orientation tag of an EXIF block (1 to 8; 1 when there is none).
int exifOrientation(jpeg_saved_marker_ptr marker) {
    for (; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6 + 8 ||
            std::memcmp(marker->data, "Exif\0\0", 6) != 0)
            continue;
        const unsigned char* tiff = marker->data + 6;
        const size_t size = marker->data_length - 6;
        bool little;
        if (tiff[0] == 'I' && tiff[1] == 'I')
            little = true;
        else if (tiff[0] == 'M' && tiff[1] == 'M')
            little = false;
        else
            continue;
        const size_t ifd = exifNumber(tiff + 4, 4, little);
        if (ifd > size || size - ifd < 2) continue;
        const size_t entries = exifNumber(tiff + ifd, 2, little);
        for (size_t i = 0; i < entries; ++i) {
            const size_t entry = ifd + 2 + 12 * i;
            if (entry > size || size - entry < 12) break;
            if (exifNumber(tiff + entry, 2, little) != 0x0112) continue;
            const std::uint32_t value = exifNumber(tiff + entry + 8, 2, little);
            return value >= 1 && value <= 8 ? int(value) : 1;
        }
    }
    return 1;
}

// What a JPEG decodes to: RGB rows (malloc'd), the decoder's size and the EXIF orientation.
struct JpegPicture {
    jpeg_decompress_struct cinfo;
    JpegError err;
    unsigned char* rgb = nullptr;
    unsigned char* row = nullptr;  // one row of CMYK
    int width = 0, height = 0;
    QSize whole;
    int orientation = 1;
};

// Decodes with the decoder's own scaling (eighths) to no less than what `fit` asks, so that a
// large picture never exists whole. False when it is no whole picture. Plain C data only
// between setjmp and longjmp: all state lives in `p`.
bool decodeJpeg(FILE* in, Fit fit, JpegPicture* p) {
    installErrors(p->err);
    p->cinfo.err = &p->err.pub;
    if (setjmp(p->err.jump)) {
        jpeg_destroy_decompress(&p->cinfo);
        return false;
    }
    jpeg_create_decompress(&p->cinfo);
    jpeg_stdio_src(&p->cinfo, in);
    jpeg_save_markers(&p->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&p->cinfo, TRUE);
    if (tooManyPixels(p->cinfo.image_width, p->cinfo.image_height)) {
        jpeg_destroy_decompress(&p->cinfo);
        return false;
    }
    p->whole = QSize(int(p->cinfo.image_width), int(p->cinfo.image_height));
    p->orientation = exifOrientation(p->cinfo.marker_list);
    // libjpeg gives CMYK pictures only as CMYK.
    const bool cmyk =
        p->cinfo.jpeg_color_space == JCS_CMYK || p->cinfo.jpeg_color_space == JCS_YCCK;
    p->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const QSize target = fitted(p->whole, fit);
    const double k = std::max(double(target.width()) / p->whole.width(),
                              double(target.height()) / p->whole.height());
    p->cinfo.scale_num = static_cast<unsigned int>(std::clamp(int(std::ceil(k * 8 - 1e-9)), 1, 8));
    p->cinfo.scale_denom = 8;
    jpeg_start_decompress(&p->cinfo);
    p->width = int(p->cinfo.output_width);
    p->height = int(p->cinfo.output_height);
    const size_t stride = size_t(p->width) * 3;
    p->rgb = static_cast<unsigned char*>(std::malloc(stride * size_t(p->height)));
    if (cmyk) p->row = static_cast<unsigned char*>(std::malloc(size_t(p->width) * 4));
    if (!p->rgb || (cmyk && !p->row)) {
        jpeg_destroy_decompress(&p->cinfo);
        return false;
    }
    while (p->cinfo.output_scanline < p->cinfo.output_height) {
        unsigned char* out = p->rgb + size_t(p->cinfo.output_scanline) * stride;
        JSAMPROW row = cmyk ? p->row : out;
        jpeg_read_scanlines(&p->cinfo, &row, 1);
        if (!cmyk) continue;
        // Adobe's CMYK JPEGs hold the inks inverted; others hold them as they are.
        const bool inverted = p->cinfo.saw_Adobe_marker;
        for (int x = 0; x < p->width; ++x) {
            unsigned c = p->row[4 * x], m = p->row[4 * x + 1], y = p->row[4 * x + 2],
                     k4 = p->row[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k4 = 255 - k4;
            }
            out[3 * x] = static_cast<unsigned char>(c * k4 / 255);
            out[3 * x + 1] = static_cast<unsigned char>(m * k4 / 255);
            out[3 * x + 2] = static_cast<unsigned char>(y * k4 / 255);
        }
    }
    // Reads on to the end of the picture: a file cut after its last rows is cut all the same.
    jpeg_finish_decompress(&p->cinfo);
    jpeg_destroy_decompress(&p->cinfo);
    return true;
}

QImage upright(const QImage& image, int orientation) {
    switch (orientation) {
        case 2:
            return image.mirrored(true, false);
        case 3:
            return image.transformed(QTransform().rotate(180));
        case 4:
            return image.mirrored(false, true);
        case 5:
            return image.mirrored(false, true).transformed(QTransform().rotate(90));
        case 6:
            return image.transformed(QTransform().rotate(90));
        case 7:
            return image.mirrored(true, false).transformed(QTransform().rotate(90));
        case 8:
            return image.transformed(QTransform().rotate(270));
        default:
            return image;
    }
}

QImage readJpeg(FILE* in, Fit fit) {
    JpegPicture p;
    const bool ok = decodeJpeg(in, fit, &p);
    std::free(p.row);
    if (!ok) {
        std::free(p.rgb);
        return {};
    }
    QImage decoded(p.rgb, p.width, p.height, p.width * 3, QImage::Format_RGB888, std::free, p.rgb);
    if (decoded.isNull()) {
        std::free(p.rgb);
        return {};
    }
    const QSize target = fitted(p.whole, fit);
    QImage image = decoded.size() == target
                       ? decoded
                       : decoded.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return upright(image, p.orientation);
}

// ---- every other format, through Qt's readers ----

// Passes reads through and notes one that asks for more than is left: a reader that runs out
// of data fills the rest of the picture with whatever it likes, and says nothing.
class ReadWatch : public QIODevice {
  public:
    explicit ReadWatch(QIODevice* in) : in_(in) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool ranOut() const { return ranOut_; }
    qint64 size() const override { return in_->size(); }
    bool seek(qint64 pos) override { return in_->seek(pos) && QIODevice::seek(pos); }

  protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = in_->read(data, max);
        if (n < max) ranOut_ = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QIODevice* in_;
    bool ranOut_ = false;
};

// A PNG without its text chunks, which a photo has no use for: a few hundred kilobytes of
// compressed text inflate to gigabytes while the reader takes in the header. The chunks are
// walked by their lengths before anything is decoded; what follows a chunk cut short is kept
// as it is, for the reader to run out on.
class PngWithoutText : public QIODevice {
  public:
    explicit PngWithoutText(QIODevice* in) : in_(in) {
        const qint64 size = in->size();
        keep(0, std::min<qint64>(8, size));  // the signature
        qint64 pos = 8;
        while (pos < size) {
            char head[8];
            if (!in->seek(pos) || in->read(head, 8) != 8) break;
            const qint64 end = pos + 12 + qFromBigEndian<quint32>(head);
            const QByteArrayView type(head + 4, 4);
            if (type != "tEXt" && type != "zTXt" && type != "iTXt") keep(pos, std::min(end, size));
            pos = end;
        }
        if (pos < size) keep(pos, size);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return size_; }

  protected:
    qint64 readData(char* data, qint64 max) override {
        qint64 done = 0;
        while (done < max) {
            const qint64 at = pos() + done;
            // The piece that holds `at`: the last one starting at or before it.
            auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                          [](qint64 v, const Piece& p) { return v < p.at; });
            if (piece == pieces_.begin()) break;
            --piece;
            const qint64 within = at - piece->at;
            if (within >= piece->length) break;
            const qint64 n = std::min(max - done, piece->length - within);
            if (!in_->seek(piece->from + within)) break;
            const qint64 got = in_->read(data + done, n);
            if (got <= 0) break;
            done += got;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Piece {
        qint64 at, from, length;  // where it is shown, where it lies in the file, its length
    };
    void keep(qint64 from, qint64 to) {
        if (to <= from) return;
        if (!pieces_.empty() && pieces_.back().from + pieces_.back().length == from)
            pieces_.back().length += to - from;
        else
            pieces_.push_back({size_, from, to - from});
        size_ += to - from;
    }
    QIODevice* in_;
    std::vector<Piece> pieces_;
    qint64 size_ = 0;
};

// Where a GIF's first frame lies, and whether its data blocks end within the file.
struct GifFrame {
    QRect rect;
    bool whole = false;
};

GifFrame gifFirstFrame(const QByteArray& d) {
    const qsizetype n = d.size();
    auto u8 = [&](qsizetype at) -> int { return at < n ? static_cast<unsigned char>(d[at]) : -1; };
    auto le16 = [&](qsizetype at) -> int { return at + 1 < n ? u8(at) | (u8(at + 1) << 8) : -1; };
    auto colourTable = [](int flags) -> qsizetype {
        return (flags & 0x80) ? 3 * (qsizetype(2) << (flags & 7)) : 0;
    };
    if (n < 13) return {};
    qsizetype pos = 13 + colourTable(u8(10));
    // Sub-blocks up to an empty one; -1 when the file ends first.
    auto skipBlocks = [&](qsizetype at) -> qsizetype {
        for (int size = u8(at); size != 0; size = u8(at)) {
            if (size < 0) return -1;
            at += 1 + size;
        }
        return at + 1;
    };
    for (;;) {
        const int kind = u8(pos);
        if (kind == 0x21) {
            pos = skipBlocks(pos + 2);
            if (pos < 0) return {};
        } else if (kind == 0x2C) {
            GifFrame frame;
            const int left = le16(pos + 1), top = le16(pos + 3);
            const int width = le16(pos + 5), height = le16(pos + 7), flags = u8(pos + 9);
            if (flags < 0) return {};
            frame.rect = QRect(left, top, width, height);
            pos += 10 + colourTable(flags) + 1;  // the descriptor, its colours, the code size
            frame.whole = skipBlocks(pos) > 0;
            return frame;
        } else {
            return {};
        }
    }
}

// Qt draws the first frame of a GIF onto a screen it has cleared to 0, and every pixel it draws
// has an alpha of 255 or is its transparent white: a pixel of 0 left inside the frame means the
// frame's data ended before the frame did.
bool gifFrameDrawn(const QImage& screen, const QRect& frame) {
    if (screen.format() != QImage::Format_RGB32 && screen.format() != QImage::Format_ARGB32)
        return false;
    const QRect drawn = frame.intersected(screen.rect());
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            if (line[x] == 0) return false;
    }
    return true;
}

// The formats read besides JPEG: Qt's own and its GIF and icon plugins.
bool known(const QByteArray& format) {
    static const QList<QByteArray> formats{"png", "bmp", "gif", "ico", "cur",
                                           "pbm", "pgm", "ppm", "xbm", "xpm"};
    return formats.contains(format);
}

QImage readWithQt(int fd, Fit fit) {
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    const QByteArray format = QImageReader::imageFormat(&file);
    if (!known(format) || !file.seek(0)) return {};
    const bool gif = format == "gif";
    // A GIF is checked in memory after it is read, as a whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (gif) {
        if (file.size() > kMaxGifBytes) return {};
        bytes = file.readAll();
        buffer.open(QIODevice::ReadOnly);
    }
    std::optional<PngWithoutText> png;
    if (format == "png") png.emplace(&file);
    QIODevice* source = gif ? static_cast<QIODevice*>(&buffer) : &file;
    if (png) source = &*png;
    ReadWatch watch(source);
    QImageReader reader(&watch, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || tooManyPixels(claimed.width(), claimed.height())) return {};
    // A reader that can scale while it decodes (PNG) does so; the others scale afterwards. A
    // GIF is checked at its own size first.
    if (!gif && fitted(claimed, fit) != claimed) reader.setScaledSize(fitted(claimed, fit));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (gif) {
        const GifFrame frame = gifFirstFrame(bytes);
        if (!frame.whole || !gifFrameDrawn(image, frame.rect)) return {};
    } else if (watch.ranOut() && format != "xpm") {
        // The XPM reader reads on to the end of its text, and refuses one cut short itself.
        return {};
    }
    const QSize target = fitted(image.size(), fit);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage readPicture(const char* path, Fit fit) {
    if (std::strcmp(path, "-") == 0) return readJpeg(stdin, fit);
    const int fd = openPlain(path);
    if (fd < 0) return {};
    unsigned char head[3] = {};
    QImage image;
    if (pread(fd, head, sizeof head, 0) == 3 && head[0] == 0xFF && head[1] == 0xD8 &&
        head[2] == 0xFF) {
        FILE* in = fdopen(fd, "rb");
        if (!in) {
            ::close(fd);
            return {};
        }
        image = readJpeg(in, fit);
        std::fclose(in);
        return image;
    }
    image = readWithQt(fd, fit);
    ::close(fd);
    return image;
}

// The picture as RGB rows, any transparency over white, as a form shows it.
QImage opaque(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage rgb(argb.size(), QImage::Format_RGB888);
    if (argb.isNull() || rgb.isNull()) return {};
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
    return rgb;
}

// A baseline JPEG: one scan, Huffman coded, quick to show.
bool writeJpeg(const QImage& rgb, FILE* out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    installErrors(err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool writePpm(const QImage& rgb, FILE* out) {
    if (std::fprintf(out, "P6\n%d %d\n255\n", rgb.width(), rgb.height()) < 0) return false;
    const size_t bytes = size_t(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y)
        if (std::fwrite(rgb.constScanLine(y), 1, bytes, out) != bytes) return false;
    return true;
}

#ifdef TARVO_UBSAN
// The sanitizer build: undefined behaviour here ends the reader with an exit code of its own,
// which the program does not take for a refused picture (see kUndefinedBehaviour there).
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:exitcode=86";
}
#endif

int usage() {
    std::fputs("usage: tarvo-imgread store <file> | show <pixels> <file>\n", stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    limitSelf();
    const bool store = argc == 3 && std::strcmp(argv[1], "store") == 0;
    const bool show = argc == 4 && std::strcmp(argv[1], "show") == 0;
    if (!store && !show) return usage();
    Fit fit{kSquare, kSide};
    if (show) {
        char* end = nullptr;
        const long long pixels = std::strtoll(argv[2], &end, 10);
        if (!end || *end || pixels < 1) return usage();
        fit.pixels = std::min<qint64>(pixels, kSquare);
    }
    QCoreApplication app(argc, argv);
    // One thread: the processor time limit is the picture's alone, and so is the memory.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QImageReader::setAllocationLimit(kQtImageMb);

    const QImage image = readPicture(argv[argc - 1], fit);
    if (image.isNull()) return 2;
    const QImage rgb = opaque(image);
    if (rgb.isNull()) return 2;
    const bool written = store ? writeJpeg(rgb, stdout) : writePpm(rgb, stdout);
    return written && std::fflush(stdout) == 0 ? 0 : 3;
}
