#include "export/xls.h"

#include <iconv.h>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tarvo {

namespace {

constexpr quint16 kBof = 0x0009;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kInteger = 0x0002;
constexpr quint16 kNumber = 0x0003;
constexpr quint16 kLabel = 0x0004;
constexpr quint16 kFormat = 0x001E;
constexpr quint16 kFormatCount = 0x001F;
constexpr quint16 kCodePage = 0x0042;
constexpr quint16 kXf = 0x0043;

// Labels are GBK; a reader that is not told so would take them for its own code page.
constexpr quint16 kCodePageGbk = 936;
constexpr int kMaxText = 255;  // the length of a label or format is one byte
constexpr int kMaxIndex = 0xFFFF;
// A label is converted with room for one more character than it holds, so that a text that
// does not fit shows itself by filling that room.
constexpr int kTextRoom = kMaxText + 2;
// A cell names its XF record in six bits; 63 would announce an IXFE record before it.
constexpr int kMaxXf = 62;

// The built-in number formats every file carries, byte for byte as Excel 2.x programs expect
// them from this system.
const std::array<const char*, 21> kBuiltInFormats = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    R"x(/"$/"#,##0_);//(/"$/"#,##0//))x",
    R"x(/"$/"#,##0_);[Red]//(/"$/"#,##0//))x",
    R"x(/"$/"#,##0.00_);//(/"$/"#,##0.00//))x",
    R"x(/"$/"#,##0.00_);[Red]//(/"$/"#,##0.00//))x",
    "0%",
    "0.00%",
    "0.00E+00",
    "m/d/yy",
    "d//-mmm//-yy",
    "d//-mmm",
    "mmm//-yy",
    "h:mm// AM/PM",
    "h:mm:ss// AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy// h:mm",
};

// The attribute bytes of the cells written next: the protection bits of the first byte are kept
// apart from the XF index that shares it.
std::array<quint8, 3> g_attributes = {0, 0, 0};
quint8 g_protection = 0;
quint8 g_xf = 0;

constexpr qint64 kBufferBytes = XlsBuffer::kBytes;
XlsBuffer* g_buffer = nullptr;  // the buffer records go to without QIODevice::write

void put(QIODevice* h, const char* data, qint64 len) {
    if (h == g_buffer)
        g_buffer->append(data, len);
    else
        h->write(data, len);
}

// Builds one cell record in place so that each cell costs a single write: straight in the buffer
// when the device is the buffer in use, else on the stack. The largest record, a label of 255
// bytes, takes 4 + 8 + 255 bytes, and its conversion two more. The fields go in a few copies of
// several bytes each, not byte by byte: this runs for every cell of a sheet.
class Record {
  public:
    static constexpr int kMaxBytes = 4 + 8 + kTextRoom;
    // The type and body length, the cell's place and the cell attributes.
    Record(QIODevice* h, quint16 type, int length, int row, int col)
        : h_(h), start_(h == g_buffer ? g_buffer->room(kMaxBytes) : own_.data()) {
        const quint8 head[11] = {lo(type),
                                 hi(type),
                                 lo(static_cast<quint16>(length)),
                                 hi(static_cast<quint16>(length)),
                                 lo(static_cast<quint16>(row)),
                                 hi(static_cast<quint16>(row)),
                                 lo(static_cast<quint16>(col)),
                                 hi(static_cast<quint16>(col)),
                                 g_attributes[0],
                                 g_attributes[1],
                                 g_attributes[2]};
        std::memcpy(start_, head, sizeof head);
        p_ = start_ + sizeof head;
    }
    void word(quint16 v) {
        const quint8 b[2] = {lo(v), hi(v)};
        chars(reinterpret_cast<const char*>(b), 2);
    }
    void byte(quint8 v) { *p_++ = static_cast<char>(v); }
    void chars(const char* p, int n) {
        std::memcpy(p_, p, static_cast<size_t>(n));
        p_ += n;
    }
    void number(double v) {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        bits = qToLittleEndian(bits);
        chars(reinterpret_cast<const char*>(&bits), 8);
    }
    // Where the body continues, for text converted in place; taken by skip().
    char* at() const { return p_; }
    void skip(int n) { p_ += n; }
    // The body length, once known only after the body.
    void setLength(int length) {
        start_[2] = static_cast<char>(length & 0xFF);
        start_[3] = static_cast<char>(length >> 8);
    }
    void write() const {
        if (h_ == g_buffer)
            g_buffer->advance(p_ - start_);
        else
            h_->write(start_, p_ - start_);
    }

  private:
    static quint8 lo(quint16 v) { return static_cast<quint8>(v & 0xFF); }
    static quint8 hi(quint16 v) { return static_cast<quint8>(v >> 8); }

    QIODevice* h_;
    std::array<char, kMaxBytes> own_;
    char* start_;
    char* p_;
};

bool inRange(int row, int col) {
    return row >= 0 && row <= kMaxIndex && col >= 0 && col <= kMaxIndex;
}

// The longest head of GBK text that fits in n bytes without splitting a two-byte character.
QByteArray cutGbk(const QByteArray& gbk, int n) {
    if (gbk.size() <= n) return gbk;
    int end = 0;
    while (end < gbk.size()) {
        const int step = static_cast<quint8>(gbk[end]) >= 0x81 ? 2 : 1;
        if (end + step > n) break;
        end += step;
    }
    return gbk.left(end);
}

// Converts UTF-8 to GBK with `cd` into dst, as far as dst holds; a character GBK lacks becomes
// '?'. Returns the bytes written.
int iconvToGbk(iconv_t cd, const char* in, qsizetype inSize, char* dst, qsizetype dstSize) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t srcLeft = static_cast<size_t>(inSize);
    char* const start = dst;
    size_t dstLeft = static_cast<size_t>(dstSize);
    while (srcLeft > 0 && dstLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // full: the rest would be cut anyway
        if (errno != EILSEQ && errno != EINVAL) break;
        // Skip the whole UTF-8 sequence of the character GBK cannot hold.
        const auto lead = static_cast<quint8>(*src);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, srcLeft);
        src += len;
        srcLeft -= len;
        *dst++ = '?';
        --dstLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return static_cast<int>(dst - start);
}

// UTF-8 text to GBK through the C library; a character GBK lacks becomes '?'.
QByteArray utf8ToGbk(QByteArrayView utf8) {
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<quint8>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return utf8.toByteArray();

    static thread_local iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return QByteArray(QString::fromUtf8(utf8).size(), '?');

    // The output is sized for every input: GBK never takes more than two bytes a character.
    QByteArray out(utf8.size() * 2 + 4, Qt::Uninitialized);
    out.truncate(iconvToGbk(cd, utf8.data(), utf8.size(), out.data(), out.size()));
    return out;
}

// GBK of one character of the Basic Multilingual Plane, asked of the C library once per
// character and remembered: a conversion call costs far more than the lookup, and a list
// repeats the same few hundred characters. 0 means not asked yet, kNoGbk that GBK lacks it,
// 0x01nn the single byte nn, anything else the two bytes.
constexpr quint16 kNoGbk = 0xFFFF;  // no GBK pair ends in 0xFF
quint16 gbkOf(char32_t cp, iconv_t cd) {
    static thread_local std::array<quint16, 0x10000> known{};
    quint16& k = known[cp];
    if (k != 0) return k;
    char utf8[3];
    size_t n = 0;
    if (cp < 0x800) {
        utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
    } else {
        utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    char out[8];
    char* src = utf8;
    char* dst = out;
    size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool ok = iconv(cd, &src, &n, &dst, &dstLeft) != static_cast<size_t>(-1) && n == 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const auto got = dst - out;
    if (ok && got == 1)
        k = static_cast<quint16>(0x0100 | static_cast<quint8>(out[0]));
    else if (ok && got == 2)
        k = static_cast<quint16>((static_cast<quint8>(out[0]) << 8) | static_cast<quint8>(out[1]));
    else
        k = kNoGbk;
    return k;
}

// Well-formed UTF-8 to GBK through the characters remembered above, into `dst` until the next
// character would not fit; a character GBK lacks becomes '?'. Returns the bytes written, or -1
// for text that is not well-formed UTF-8 (left to the C library's own rules).
int utf8ToGbkFast(QByteArrayView utf8, char* dst, int room, iconv_t cd) {
    const auto* s = reinterpret_cast<const quint8*>(utf8.data());
    const qsizetype size = utf8.size();
    int n = 0;
    for (qsizetype i = 0; i < size;) {
        const quint8 lead = s[i];
        if (lead < 0x80) {
            if (n + 1 > room) break;
            dst[n++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (lead >= 0xC2 && lead < 0xE0 && i + 1 < size && (s[i + 1] & 0xC0) == 0x80) {
            cp = ((lead & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < size && (s[i + 1] & 0xC0) == 0x80 &&
                   (s[i + 2] & 0xC0) == 0x80) {
            cp = ((lead & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) return -1;
            i += 3;
        } else {
            return -1;  // four bytes (never in GBK) or not UTF-8: the long way
        }
        const quint16 k = gbkOf(cp, cd);
        if (k == kNoGbk || k < 0x0200) {
            if (n + 1 > room) break;
            dst[n++] = k == kNoGbk ? '?' : static_cast<char>(k & 0xFF);
        } else {
            if (n + 2 > room) break;
            dst[n++] = static_cast<char>(k >> 8);
            dst[n++] = static_cast<char>(k & 0xFF);
        }
    }
    return n;
}

bool writeLabel(QIODevice* h, int row, int col, const QByteArray& gbk) {
    if (!inRange(row, col)) return true;
    const QByteArray bytes = cutGbk(gbk, kMaxText);
    const int n = static_cast<int>(bytes.size());
    Record r(h, kLabel, 8 + n, row, col);
    r.byte(static_cast<quint8>(n));
    r.chars(bytes.constData(), n);
    r.write();
    return bytes.size() == gbk.size();
}

}  // namespace

XlsBuffer::XlsBuffer(QIODevice* target)
    : target_(target), outer_(g_buffer), buf_(new char[kBufferBytes]) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    g_buffer = this;
}

XlsBuffer::~XlsBuffer() {
    flush();
    g_buffer = outer_;
}

bool XlsBuffer::flush() {
    if (used_ == 0) return true;
    const bool ok = target_->write(buf_.get(), used_) == used_;
    used_ = 0;
    return ok;
}

void XlsBuffer::append(const char* data, qint64 len) {
    if (used_ + len > kBufferBytes) flush();
    if (len > kBufferBytes) {
        target_->write(data, len);
        return;
    }
    std::memcpy(buf_.get() + used_, data, static_cast<size_t>(len));
    used_ += len;
}

qint64 XlsBuffer::writeData(const char* data, qint64 len) {
    append(data, len);
    return len;
}

XlsHandle XlsCreate(const QString& fileName, QString* error) {
    auto file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
        if (error) *error = file->errorString();
        return nullptr;
    }
    XlsWriteBOF(file.get(), 5, 0x0010);
    g_attributes = {0, 0, 0};
    g_protection = g_xf = 0;
    XlsWriteCodePage(file.get(), kCodePageGbk);
    XlsWriteFormatCount(file.get(), static_cast<quint16>(kBuiltInFormats.size()));
    for (const char* f : kBuiltInFormats) XlsWriteFormat(file.get(), QByteArray(f));
    return file;
}

bool XlsClose(XlsHandle& handle, QString* error) {
    if (!handle) return false;
    XlsWriteEOF(handle.get());
    const bool ok = handle->commit();
    if (!ok && error) *error = handle->errorString();
    handle.reset();
    return ok;
}

void XlsSetProtection(bool hidden, bool locked) {
    g_protection = static_cast<quint8>((hidden ? 0x80 : 0) | (locked ? 0x40 : 0));
    g_attributes[0] = g_protection | g_xf;
}

void XlsSetFontFormat(int font, int format) {
    g_attributes[1] = static_cast<quint8>(((font & 0x03) << 6) | (format & 0x3F));
    g_xf = static_cast<quint8>(format >= 0 && format <= kMaxXf ? format : 0);
    g_attributes[0] = g_protection | g_xf;
}

void XlsSetCellStyle(bool shaded, bool bottomBorder, bool topBorder, bool rightBorder,
                     bool leftBorder, int alignment) {
    g_attributes[2] = static_cast<quint8>((alignment & 0x07) | (shaded ? 0x80 : 0) |
                                          (bottomBorder ? 0x40 : 0) | (topBorder ? 0x20 : 0) |
                                          (rightBorder ? 0x10 : 0) | (leftBorder ? 0x08 : 0));
}

void XlsWriteInteger(QIODevice* h, int row, int col, qint64 value) {
    if (value < 0 || value > 0xFFFF) {
        XlsWriteNumber(h, row, col, static_cast<double>(value));
        return;
    }
    if (!inRange(row, col)) return;
    Record r(h, kInteger, 9, row, col);
    r.word(static_cast<quint16>(value));
    r.write();
}

void XlsWriteNumber(QIODevice* h, int row, int col, double value) {
    if (!inRange(row, col)) return;
    Record r(h, kNumber, 15, row, col);
    r.number(value);
    r.write();
}

bool XlsWriteLabel(QIODevice* h, int row, int col, const QString& text) {
    return XlsWriteLabelUtf8(h, row, col, text.toUtf8());
}

bool XlsWriteLabelUtf8(QIODevice* h, int row, int col, QByteArrayView utf8) {
    if (!inRange(row, col)) return true;
    static thread_local iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        bool ascii = true;
        for (char c : utf8) ascii = ascii && static_cast<quint8>(c) < 0x80;
        if (!ascii) return writeLabel(h, row, col, utf8ToGbk(utf8));
    }
    // A label holds 255 bytes: the text is converted straight into the record, no further than
    // the room that shows whether it would have held more.
    Record r(h, kLabel, 8, row, col);
    char* const gbk = r.at() + 1;
    // Most labels are ASCII, which GBK keeps as it is: copied up to the first other byte.
    const qsizetype size = utf8.size();
    const qsizetype head = std::min<qsizetype>(size, kTextRoom);
    const auto* s = reinterpret_cast<const quint8*>(utf8.data());
    int got = 0;
    while (got < head && s[got] < 0x80) {
        gbk[got] = static_cast<char>(s[got]);
        ++got;
    }
    const bool ascii = got == head;
    if (!ascii) {
        const int rest = utf8ToGbkFast(utf8.sliced(got), gbk + got, kTextRoom - got, cd);
        got = rest >= 0 ? got + rest : iconvToGbk(cd, utf8.data(), size, gbk, kTextRoom);
    }
    // The conversion stops only where the next character would not fit: within the label's
    // bytes the whole text was converted.
    const bool whole = got <= kMaxText;
    // Whole characters only.
    int n = 0;
    if (ascii) {
        n = std::min(got, kMaxText);  // one byte a character
    } else {
        while (n < got) {
            const int step = static_cast<quint8>(gbk[n]) >= 0x81 ? 2 : 1;
            if (n + step > std::min(got, kMaxText)) break;
            n += step;
        }
    }
    r.byte(static_cast<quint8>(n));
    r.skip(n);
    r.setLength(8 + n);
    r.write();
    return whole;
}

QString XlsShortenedNotice(int cells) {
    return QStringLiteral(
               "导出完成，但有%1个单元格的文字超过了xls文件每格255字节的上限，只保存了前面的部分。"
               "导出为Excel工作簿（xlsx）可保留完整的文字。")
        .arg(cells);
}

void XlsWriteBOF(QIODevice* h, quint16 version, quint16 kind) {
    XlsWriteRecordHeader(h, kBof, 4);
    XlsWriteWord(h, version);
    XlsWriteWord(h, kind);
}

void XlsWriteEOF(QIODevice* h) {
    XlsWriteRecordHeader(h, kEof, 0);
}

void XlsWriteCodePage(QIODevice* h, quint16 codePage) {
    XlsWriteRecordHeader(h, kCodePage, 2);
    XlsWriteWord(h, codePage);
}

void XlsWriteFormatCount(QIODevice* h, quint16 count) {
    XlsWriteRecordHeader(h, kFormatCount, 2);
    XlsWriteWord(h, count);
}

void XlsWriteFormat(QIODevice* h, const QByteArray& text) {
    const QByteArray bytes = text.left(kMaxText);
    XlsWriteRecordHeader(h, kFormat, static_cast<quint16>(1 + bytes.size()));
    XlsWriteByte(h, static_cast<quint8>(bytes.size()));
    XlsWriteChars(h, bytes);
}

void XlsWriteXF(QIODevice* h, int font, int format) {
    XlsWriteRecordHeader(h, kXf, 4);
    XlsWriteByte(h, static_cast<quint8>(font));
    XlsWriteByte(h, 0);
    XlsWriteByte(h, static_cast<quint8>(format & 0x3F));  // unlocked, not hidden
    XlsWriteByte(h, 0);                                   // general alignment, no borders
}

void XlsWriteXFs(QIODevice* h, int count) {
    for (int i = 0; i < std::min(count, kMaxXf + 1); ++i) XlsWriteXF(h, 0, i);
}

void XlsWriteRecordHeader(QIODevice* h, quint16 type, quint16 length) {
    XlsWriteWord(h, type);
    XlsWriteWord(h, length);
}

void XlsWriteWord(QIODevice* h, quint16 value) {
    const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    put(h, b, 2);
}

void XlsWriteByte(QIODevice* h, quint8 value) {
    const char b = static_cast<char>(value);
    put(h, &b, 1);
}

void XlsWriteDouble(QIODevice* h, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(bits >> (8 * i));
    put(h, b, 8);
}

void XlsWriteChars(QIODevice* h, const QByteArray& bytes) {
    put(h, bytes.constData(), bytes.size());
}

const QStringList& XlsBuiltInFormats() {
    static const QStringList formats{QStringLiteral("General"), QStringLiteral("0"),
                                     QStringLiteral("0.00"), QStringLiteral("#,##0"),
                                     QStringLiteral("#,##0.00")};
    return formats;
}

int XlsFormatIndex(const QString& format, QStringList& extra, int firstExtra) {
    if (format.isEmpty()) return 0;
    if (const qsizetype i = XlsBuiltInFormats().indexOf(format); i >= 0) return static_cast<int>(i);
    if (!extra.contains(format)) extra << format;
    const int index = firstExtra + static_cast<int>(extra.indexOf(format));
    return index <= kMaxXf ? index : 0;  // a cell names its format, and its XF, in six bits
}

}  // namespace tarvo
