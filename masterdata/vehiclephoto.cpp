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
#include <limits>
#include <vector>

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
// A file that is judged or decoded from memory is read into memory whole; a photo is never
// anywhere near this large.
constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;
// A progressive JPEG goes over its picture once per scan; real ones have about ten.
constexpr int kMaxJpegScans = 100;
// Blocks of 8 x 8 the JPEG decoder may visit over all scans and the output: a decoder visits
// some 20 to 50 million a second, so this keeps the slowest reading to a few seconds. A baseline
// photo of 200 megapixels needs under 20 million, a progressive one of the usual ten scans 25.
constexpr qint64 kMaxJpegBlockVisits = 64'000'000;
// What a GIF's first frame may leave of its screen uncovered: the rest of a screen larger than
// this is no picture but an allocation (Qt draws the frame on the whole screen).
constexpr qint64 kMaxBareScreenPixels = Photo::kStoredPixels;
// An interlaced PNG is decoded whole and slowly (seven passes over the picture); one of more
// pixels than this (8000 x 8000) would take seconds and the best part of a gigabyte.
constexpr qint64 kMaxInterlacedPixels = 64'000'000;

// How far a picture is scaled down: at most `pixels` pixels and at most `side` on either side.
struct Fit {
    qint64 pixels;
    int side;
};

// The size that `size` is scaled down to so as to fit, aspect kept.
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

bool tooLarge(qint64 width, qint64 height) {
    return width <= 0 || height <= 0 || width * height > Photo::kMaxPixels;
}

// Bounds-checked reads of little- and big-endian numbers; -1 past the end.
struct Bytes {
    const QByteArray& d;
    qint64 u8(qint64 at) const {
        return at >= 0 && at < d.size() ? static_cast<unsigned char>(d[at]) : -1;
    }
    qint64 le16(qint64 at) const {
        return at >= 0 && at + 2 <= d.size() ? u8(at) | u8(at + 1) << 8 : -1;
    }
    qint64 le32(qint64 at) const {
        return at >= 0 && at + 4 <= d.size() ? le16(at) | le16(at + 2) << 16 : -1;
    }
    qint64 be16(qint64 at) const {
        return at >= 0 && at + 2 <= d.size() ? u8(at) << 8 | u8(at + 1) : -1;
    }
    qint64 be32(qint64 at) const {
        return at >= 0 && at + 4 <= d.size() ? be16(at) << 16 | be16(at + 2) : -1;
    }
};

// What the header of a JPEG says its reading costs. The markers are walked to the end of the
// data (entropy-coded data never holds a marker), so every scan is counted before decoding.
struct JpegCost {
    qint64 width = 0, height = 0;
    int scans = 0;
    bool sequential = false;  // baseline or extended Huffman coding, not progressive
    bool affordable = false;
};

JpegCost jpegCost(const QByteArray& data) {
    const Bytes b{data};
    JpegCost c;
    struct Component {
        int id, h, v;
        qint64 blocks;
    };
    std::vector<Component> comps;
    int hmax = 1, vmax = 1;
    qint64 visits = 0, blocks = 0;
    qint64 pos = 2;
    const qint64 size = data.size();
    while (pos + 1 < size) {
        if (b.u8(pos) != 0xFF) {
            // Bytes where a marker must be: the decoder skips them to the next marker, and so
            // does the count.
            const char* at = static_cast<const char*>(
                std::memchr(data.constData() + pos, 0xFF, size_t(size - pos)));
            if (!at) break;
            pos = at - data.constData();
            continue;
        }
        const qint64 m = b.u8(pos + 1);
        if (m == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (m == 0xD9) break;                         // end of image
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
            pos += 2;
            continue;
        }
        const qint64 length = b.be16(pos + 2);
        if (length < 2) return c;
        const qint64 body = pos + 4;
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (!comps.empty()) return c;  // a second frame
            c.sequential = m == 0xC0 || m == 0xC1;
            c.height = b.be16(body + 1);
            c.width = b.be16(body + 3);
            const qint64 n = b.u8(body + 5);
            if (c.width <= 0 || c.height <= 0 || n <= 0 || length < 8 + 3 * n) return c;
            for (qint64 i = 0; i < n; ++i) {
                const int sampling = int(b.u8(body + 6 + 3 * i + 1));
                const int h = sampling >> 4, v = sampling & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4) return c;
                comps.push_back({int(b.u8(body + 6 + 3 * i)), h, v, 0});
                hmax = std::max(hmax, h);
                vmax = std::max(vmax, v);
            }
            for (Component& comp : comps) {
                const qint64 w = (c.width * comp.h + hmax - 1) / hmax;
                const qint64 h = (c.height * comp.v + vmax - 1) / vmax;
                comp.blocks = ((w + 7) / 8) * ((h + 7) / 8);
                blocks += comp.blocks;
            }
        } else if (m == 0xDA) {
            if (comps.empty()) return c;
            ++c.scans;
            if (c.scans > kMaxJpegScans) return c;
            const qint64 n = b.u8(body);
            if (n < 1 || n > 4 || length < 6 + 2 * n) return c;
            if (n == 1) {
                const qint64 id = b.u8(body + 1);
                auto it = std::find_if(comps.begin(), comps.end(),
                                       [id](const Component& x) { return x.id == id; });
                if (it == comps.end()) return c;
                visits += it->blocks;
            } else {
                // An interleaved scan visits every block of its components' MCUs.
                const qint64 mcus = ((c.width + 8 * hmax - 1) / (8 * hmax)) *
                                    ((c.height + 8 * vmax - 1) / (8 * vmax));
                qint64 perMcu = 0;
                for (qint64 i = 0; i < n; ++i) {
                    const qint64 id = b.u8(body + 1 + 2 * i);
                    auto it = std::find_if(comps.begin(), comps.end(),
                                           [id](const Component& x) { return x.id == id; });
                    if (it == comps.end()) return c;
                    perMcu += it->h * it->v;
                }
                visits += mcus * perMcu;
            }
            // Skip the entropy-coded data: a marker there is FF followed by neither 00 (a
            // stuffed FF) nor a restart marker.
            pos = body + length - 2;
            while (pos + 1 < size) {
                const char* at = static_cast<const char*>(
                    std::memchr(data.constData() + pos, 0xFF, size_t(size - pos - 1)));
                if (!at) {
                    pos = size;
                    break;
                }
                pos = at - data.constData();
                const qint64 next = b.u8(pos + 1);
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
                    pos += 2;
                else
                    break;
            }
            continue;
        }
        pos += 2 + length;
    }
    if (comps.empty() || tooLarge(c.width, c.height)) return c;
    visits += blocks;  // the output pass
    // A progressive JPEG, or one of several scans, is held whole as coefficients (64 of two
    // bytes a block) until its last scan is read.
    const bool buffered = !c.sequential || c.scans > 1;
    if (buffered && blocks * 128 > qint64(kReadMemoryMb) * 1024 * 1024) return c;
    c.affordable = visits <= kMaxJpegBlockVisits;
    return c;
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
// (eighths) to no less than `target` on either side, or to the whole picture when that is
// smaller. NotRgb: a picture whose colours libjpeg does not convert to RGB (CMYK). `truncated`
// tells whether the data ended before the picture did.
JpegRead decodeRgb(const unsigned char* data, unsigned long size, Fit fit, unsigned char** out,
                   int* width, int* height, bool* truncated) {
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
    const QSize whole(int(cinfo.image_width), int(cinfo.image_height));
    const QSize target = fitted(whole, fit);
    const double k =
        std::max(double(target.width()) / whole.width(), double(target.height()) / whole.height());
    cinfo.scale_num = static_cast<unsigned int>(std::clamp(int(std::ceil(k * 8 - 1e-9)), 1, 8));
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
// picture of full colour, so that it is smoothed like any other. A picture with alpha is
// premultiplied in place first: the scaling would otherwise make a premultiplied copy as large as
// the picture.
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
    if (image.format() == QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// What the header of a picture for Qt's readers says: the reader to use (empty: no picture
// this program reads), and whether the data holds the whole picture. Qt's readers allocate
// the whole picture from the size in the header and some fill what the data does not reach
// (BMP, XBM, GIF), so a few bytes could cost a gigabyte and be taken for a picture.
struct Judged {
    QByteArray format;
    bool cut = false;
    bool scales = false;  // Qt's reader scales the picture while it decodes it
};

bool startsWith(const QByteArray& head, const char* magic) {
    return head.startsWith(QByteArray(magic));
}

// Skips blanks and comments of a PNM header and reads one number; -1 when there is none.
qint64 pnmNumber(const QByteArray& d, qint64& pos) {
    while (pos < d.size()) {
        const char ch = d[pos];
        if (ch == '#') {
            while (pos < d.size() && d[pos] != '\n' && d[pos] != '\r') ++pos;
        } else if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' ||
                   ch == '\f') {
            ++pos;
        } else {
            break;
        }
    }
    qint64 value = 0;
    const qint64 start = pos;
    while (pos < d.size() && d[pos] >= '0' && d[pos] <= '9' && value < (1LL << 40))
        value = value * 10 + (d[pos++] - '0');
    return pos == start ? -1 : value;
}

Judged judgePnm(const QByteArray& head, qint64 fileSize) {
    const char kind = head[1];
    qint64 pos = 2;
    const qint64 w = pnmNumber(head, pos), h = pnmNumber(head, pos);
    const qint64 maxval = (kind == '1' || kind == '4') ? 1 : pnmNumber(head, pos);
    if (tooLarge(w, h) || maxval <= 0 || maxval > 65535) return {};
    const qint64 sample = maxval > 255 ? 2 : 1;
    qint64 needed = 0;  // the least data the picture takes
    switch (kind) {
        case '1':
            needed = w * h;
            break;  // a digit a pixel, blanks optional
        case '2':
            needed = 2 * w * h - 1;
            break;  // a digit and a blank a value
        case '3':
            needed = 6 * w * h - 1;
            break;
        case '4':
            needed = (w + 7) / 8 * h + 1;
            break;  // binary, after one blank
        case '5':
            needed = w * h * sample + 1;
            break;
        case '6':
            needed = 3 * w * h * sample + 1;
            break;
        default:
            return {};
    }
    return {QByteArrayLiteral("ppm"), fileSize - pos < needed};
}

Judged judgeBmp(const QByteArray& d, qint64 fileSize, QIODevice& in, QByteArray* whole) {
    const Bytes b{d};
    const qint64 offset = b.le32(10), info = b.le32(14);
    qint64 w = 0, h = 0, bpp = 0, compression = 0;
    if (info == 12) {
        w = b.le16(18);
        h = b.le16(20);
        bpp = b.le16(24);
    } else if (info >= 40) {
        w = qint32(quint32(b.le32(18)));
        h = qint32(quint32(b.le32(22)));
        bpp = b.le16(28);
        compression = b.le32(30);
    } else {
        return {};
    }
    const bool topDown = h < 0;
    h = std::abs(h);
    if (tooLarge(w, h) || offset < 14 + info || bpp <= 0) return {};
    if (compression == 0 || compression == 3) {
        const qint64 row = (w * bpp + 31) / 32 * 4;
        return {QByteArrayLiteral("bmp"), offset + row * h > fileSize};
    }
    if ((compression != 1 && compression != 2) || topDown) return {};
    // Run-length coded rows: walked to the end of the picture or of the data.
    if (fileSize > kMaxFileBytes) return {};
    *whole = in.readAll();
    const Bytes r{*whole};
    const bool four = compression == 2;
    qint64 pos = offset, y = 0;
    while (y < h) {
        const qint64 count = r.u8(pos), value = r.u8(pos + 1);
        if (value < 0) return {QByteArrayLiteral("bmp"), true};
        pos += 2;
        if (count > 0) {
            continue;             // a run of one colour
        } else if (value == 0) {  // end of row
            ++y;
        } else if (value == 1) {
            // End of picture: what follows its last row begun is left undrawn, and nothing
            // but the last row may be.
            return {QByteArrayLiteral("bmp"), y < h - 1};
        } else if (value == 2) {  // a jump right and down
            if (r.u8(pos + 1) < 0) return {QByteArrayLiteral("bmp"), true};
            y += r.u8(pos + 1);
            pos += 2;
        } else {  // pixels as they are, padded to a word
            const qint64 bytes = four ? (value + 1) / 2 : value;
            pos += bytes + (bytes & 1);
            if (pos > whole->size()) return {QByteArrayLiteral("bmp"), true};
        }
    }
    return {QByteArrayLiteral("bmp"), false};
}

// Counts the pixels a GIF frame's LZW data gives without producing them: each code stands for
// a string one longer than the string of the code before it.
qint64 lzwPixels(const QByteArray& d, qint64 pos, qint64 wanted, bool* terminated) {
    const Bytes b{d};
    const qint64 minSize = b.u8(pos++);
    *terminated = false;
    if (minSize < 1 || minSize > 11) return 0;
    const int clear = 1 << minSize, end = clear + 1;
    std::vector<qint64> length(4096, 1);
    int next = clear + 2, codeSize = int(minSize) + 1, prev = -1;
    quint32 acc = 0;
    int bits = 0;
    qint64 pixels = 0;
    for (;;) {
        const qint64 block = b.u8(pos++);
        if (block < 0) return pixels;  // the data ends inside the frame
        if (block == 0) {
            *terminated = true;
            return pixels;
        }
        for (qint64 i = 0; i < block; ++i) {
            const qint64 byte = b.u8(pos + i);
            if (byte < 0) return pixels;
            acc |= quint32(byte) << bits;
            bits += 8;
            while (bits >= codeSize && pixels < wanted) {
                const int code = int(acc & ((1u << codeSize) - 1));
                acc >>= codeSize;
                bits -= codeSize;
                if (code == clear) {
                    next = clear + 2;
                    codeSize = int(minSize) + 1;
                    prev = -1;
                    continue;
                }
                if (code == end) return pixels;
                qint64 n = 0;
                if (code < next)
                    n = length[size_t(code)];
                else if (code == next && prev >= 0)
                    n = length[size_t(prev)] + 1;
                else
                    return pixels;  // a code the decoder does not know
                if (prev >= 0 && next < 4096) {
                    length[size_t(next)] = length[size_t(prev)] + 1;
                    ++next;
                    if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
                }
                prev = code;
                pixels += n;
            }
        }
        pos += block;
        if (pixels >= wanted) {
            // The rest of the frame's blocks is not needed; the frame is whole.
            *terminated = true;
            return pixels;
        }
    }
}

Judged judgeGif(QIODevice& in, qint64 fileSize, QByteArray* whole) {
    if (fileSize > kMaxFileBytes) return {};
    *whole = in.readAll();
    const Bytes b{*whole};
    const qint64 sw = b.le16(6), sh = b.le16(8), flags = b.u8(10);
    if (tooLarge(sw, sh) || flags < 0) return {};
    qint64 pos = 13 + ((flags & 0x80) ? 3 * (2LL << (flags & 7)) : 0);
    const Judged cut{QByteArrayLiteral("gif"), true};
    for (;;) {
        const qint64 kind = b.u8(pos);
        if (kind == 0x21) {  // an extension: its label, then blocks up to an empty one
            pos += 2;
            for (qint64 block = b.u8(pos); block != 0; block = b.u8(pos)) {
                if (block < 0) return cut;
                pos += 1 + block;
            }
            ++pos;
        } else if (kind == 0x2C) {  // the first frame
            const qint64 left = b.le16(pos + 1), top = b.le16(pos + 3);
            const qint64 fw = b.le16(pos + 5), fh = b.le16(pos + 7), local = b.u8(pos + 9);
            if (local < 0) return cut;
            if (tooLarge(fw, fh)) return {};
            const bool covers = left == 0 && top == 0 && fw >= sw && fh >= sh;
            if (!covers && sw * sh > kMaxBareScreenPixels) return cut;
            pos += 10 + ((local & 0x80) ? 3 * (2LL << (local & 7)) : 0);
            bool terminated = false;
            const qint64 pixels = lzwPixels(*whole, pos, fw * fh, &terminated);
            return {QByteArrayLiteral("gif"), pixels < fw * fh || !terminated};
        } else {
            return kind < 0 ? cut : Judged{};  // the trailer or junk before any frame
        }
    }
}

Judged judgeIco(QIODevice& in, qint64 fileSize, QByteArray* whole, const QByteArray& format) {
    if (fileSize > kMaxFileBytes) return {};
    *whole = in.readAll();
    const Bytes b{*whole};
    if (b.le16(4) < 1) return {};
    // Qt reads the first image of the directory: its data must lie in the file and, as icons
    // are, be at most 256 x 256.
    const qint64 size = b.le32(6 + 8), offset = b.le32(6 + 12);
    if (size < 0 || offset < 0) return {format, true};
    const bool cut = offset + size > whole->size();
    qint64 w = 0, h = 0;
    if (whole->mid(offset, 8) == QByteArray("\x89PNG\r\n\x1A\n", 8)) {
        w = b.be32(offset + 16);
        h = b.be32(offset + 20);
    } else {
        w = b.le32(offset + 4);
        h = b.le32(offset + 8) / 2;
    }
    if (w < 0 || h < 0) return {format, true};
    if (w == 0 || h == 0 || w > 256 || h > 256) return {};
    return {format, cut};
}

Judged judgeXbm(QIODevice& in, qint64 fileSize, QByteArray* whole) {
    if (fileSize > kMaxFileBytes) return {};
    *whole = in.readAll();
    // "#define name_width 8", "#define name_height 8", then a value "0x.." for every 8 pixels
    // of a row.
    auto define = [&](const char* suffix) -> qint64 {
        const qsizetype at = whole->indexOf(suffix);
        if (at < 0) return -1;
        qint64 pos = at + qsizetype(std::strlen(suffix));
        return pnmNumber(*whole, pos);
    };
    const qint64 w = define("_width"), h = define("_height");
    if (tooLarge(w, h)) return {};
    const qsizetype brace = whole->indexOf('{');
    if (brace < 0) return {QByteArrayLiteral("xbm"), true};
    qint64 values = 0;
    const qint64 wanted = (w + 7) / 8 * h;
    for (qsizetype at = whole->indexOf("0x", brace); at >= 0 && values < wanted;
         at = whole->indexOf("0x", at + 2))
        ++values;
    return {QByteArrayLiteral("xbm"), values < wanted};
}

Judged judgeXpm(const QByteArray& head, qint64 fileSize) {
    // The first string holds "width height colours characters-per-pixel".
    const qsizetype quote = head.indexOf('"', std::max<qsizetype>(0, head.indexOf('{')));
    if (quote < 0) return {};
    qint64 pos = quote + 1;
    const qint64 w = pnmNumber(head, pos), h = pnmNumber(head, pos);
    const qint64 colours = pnmNumber(head, pos), chars = pnmNumber(head, pos);
    if (tooLarge(w, h) || colours <= 0 || chars <= 0 || chars > 8) return {};
    return {QByteArrayLiteral("xpm"), w * h * chars > fileSize};
}

Judged judge(QIODevice& in, QByteArray* whole) {
    const QByteArray head = in.peek(64 * 1024);
    const qint64 fileSize = in.size();
    if (startsWith(head, "\x89PNG\r\n\x1A\n")) {
        // libpng reads only what the picture needs and stops with an error where the data
        // ends. Qt scales a picture without interlacing row by row while it decodes it; an
        // interlaced one is decoded whole in seven passes and only then scaled.
        const Bytes b{head};
        const qint64 w = b.be32(16), h = b.be32(20);
        const bool interlaced = b.u8(28) != 0;
        if (tooLarge(w, h) || (interlaced && w * h > kMaxInterlacedPixels)) return {};
        return {QByteArrayLiteral("png"), false, !interlaced};
    }
    if (startsWith(head, "GIF87a") || startsWith(head, "GIF89a"))
        return judgeGif(in, fileSize, whole);
    if (startsWith(head, "BM")) return judgeBmp(head, fileSize, in, whole);
    if (head.size() >= 6 && head[0] == 0 && head[1] == 0 && head[3] == 0 &&
        (head[2] == 1 || head[2] == 2))
        return judgeIco(in, fileSize, whole, head[2] == 1 ? "ico" : "cur");
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
        QByteArray(" \t\r\n#").contains(head[2]))
        return judgePnm(head, fileSize);
    if (head.contains("/* XPM */")) return judgeXpm(head, fileSize);
    if (head.trimmed().startsWith("#define") && head.contains("_width"))
        return judgeXbm(in, fileSize, whole);
    return {};
}

// Pictures through Qt's readers, each of a format this program knows: the header is judged
// first, and a reader that can scale while it decodes (PNG without interlacing) does so; one
// that cannot decodes within Qt's allocation limit and is scaled afterwards.
QImage readWithQt(QIODevice& in, Fit fit, bool whole) {
    QByteArray data;
    const Judged judged = judge(in, &data);
    if (judged.format.isEmpty() || (whole && judged.cut)) return {};
    QBuffer buffer(&data);
    if (!data.isEmpty()) buffer.open(QIODevice::ReadOnly);
    QImageReader reader(data.isEmpty() ? &in : static_cast<QIODevice*>(&buffer), judged.format);
    reader.setDecideFormatFromContent(false);
    const QSize claimed = reader.size();
    if (claimed.isValid()) {
        if (tooLarge(claimed.width(), claimed.height())) return {};
        const QSize target = fitted(claimed, fit);
        // Only a reader that scales while it decodes is asked to: the others would scale the
        // whole picture afterwards, a paletted one as shrink() avoids and one with alpha
        // through a second copy of the whole picture.
        if (judged.scales && target != claimed && !indexed(reader.imageFormat()))
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull() || tooLarge(image.width(), image.height())) return {};
    const QSize target = fitted(image.size(), fit);
    return shrink(std::move(image), target);
}

QImage readJpeg(const QByteArray& bytes, Fit fit, bool whole) {
    if (!jpegCost(bytes).affordable) return {};
    unsigned char* rgb = nullptr;
    int width = 0, height = 0;
    bool truncated = false;
    const JpegRead result =
        decodeRgb(reinterpret_cast<const unsigned char*>(bytes.constData()),
                  static_cast<unsigned long>(bytes.size()), fit, &rgb, &width, &height, &truncated);
    if (result == JpegRead::NotRgb) {
        // CMYK pictures do not convert to RGB in libjpeg; Qt's reader handles them.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, QByteArrayLiteral("jpeg"));
        const QSize claimed = reader.size();
        if (claimed.isValid() && fitted(claimed, fit) != claimed)
            reader.setScaledSize(fitted(claimed, fit));
        QImage image = reader.read();
        if (image.isNull()) return {};
        const QSize target = fitted(image.size(), fit);
        return shrink(std::move(image), target);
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
    const QSize target = fitted(image.size(), fit);
    return shrink(std::move(image), target);
}

QImage readFit(QIODevice& in, Fit fit, bool whole) {
    // Qt's readers refuse, before they allocate, a picture that needs more memory than this.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kReadMemoryMb);
        return true;
    }();
    Q_UNUSED(limited);
    if (!in.isOpen() || !in.isReadable()) return {};
    if (!isJpegData(in.peek(3))) return readWithQt(in, fit, whole);
    if (auto* buffer = qobject_cast<QBuffer*>(&in)) return readJpeg(buffer->data(), fit, whole);
    if (in.size() > kMaxFileBytes) return {};
    return readJpeg(in.readAll(), fit, whole);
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
    return readFit(in, Fit{pixels, std::numeric_limits<int>::max()}, whole);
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
    const Fit stored{kStoredPixels, kStoredSide};
    if (isJpegData(file.peek(3))) {
        if (file.size() > kMaxFileBytes) throw Error(notAPicture(path));
        QByteArray bytes = file.readAll();
        const JpegCost cost = jpegCost(bytes);
        if (!cost.affordable) throw Error(notAPicture(path));
        if (cost.sequential && cost.scans == 1 && cost.width <= kStoredSide &&
            cost.height <= kStoredSide) {
            // Read through at the decoder's smallest scale: a file cut off would be stored and
            // shown half grey.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            if (read(buffer, 1, true).isNull()) throw Error(notAPicture(path));
            return bytes;
        }
        const QImage image = readJpeg(bytes, stored, true);
        if (image.isNull()) throw Error(notAPicture(path));
        try {
            return encodeJpeg(image);
        } catch (const Error&) {
            throw Error(notAPicture(path));
        }
    }
    const QImage image = readFit(file, stored, true);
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
