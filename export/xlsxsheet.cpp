#include "export/xlsxsheet.h"

#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>
#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tarvo {

namespace {

// The sheet's XML goes to the compressors in pieces of about this size.
constexpr size_t kChunk = size_t(1) << 20;
// Sizes and offsets of a zip without its 64-bit extension.
constexpr quint64 kZipLimit = 0xFFFFFFFFu;

const char kSheetHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetData>";
const char kSheetTail[] = "</sheetData></worksheet>";

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

const char kRootRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

const char kWorkbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";

const char kWorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

const char kSheetName[] = "xl/worksheets/sheet1.xml";

QString tooLarge() {
    return QStringLiteral("The workbook would be larger than 4 GB.");
}

// Raw deflate of one piece of a stream, at the fastest level. A piece that is not the last ends
// on a byte boundary with an empty stored block, so that pieces deflated apart join into one
// stream. ISA-L's deflate is several times faster than zlib's fastest level here and packs the
// sheet's XML as tightly; the compressor's state and working memory are kept per thread.
bool deflateRaw(const char* data, size_t size, bool last, std::string& out) {
    struct Compressor {
        isal_zstream z;
        std::vector<uint8_t> level = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
    };
    thread_local const std::unique_ptr<Compressor> c = std::make_unique<Compressor>();
    if (size > UINT32_MAX / 2) return false;
    // Room for the piece stored as it is, should it not compress.
    size_t room = size + size / 64 + 1024;
    for (;;) {
        out.resize(room);
        isal_zstream& z = c->z;
        isal_deflate_stateless_init(&z);
        z.level = 1;
        z.level_buf = c->level.data();
        z.level_buf_size = static_cast<uint32_t>(c->level.size());
        z.flush = last ? NO_FLUSH : FULL_FLUSH;
        z.end_of_stream = last ? 1 : 0;
        z.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(data));
        z.avail_in = static_cast<uint32_t>(size);
        z.next_out = reinterpret_cast<uint8_t*>(out.data());
        z.avail_out = static_cast<uint32_t>(out.size());
        const int rc = isal_deflate_stateless(&z);
        if (rc == COMP_OK && z.avail_in == 0) {
            out.resize(out.size() - z.avail_out);
            return true;
        }
        if (rc != STATELESS_OVERFLOW || room > size * 2 + 65536) return false;
        room *= 2;
    }
}

quint32 crcOf(const char* data, size_t size) {
    return crc32_gzip_refl(0, reinterpret_cast<const unsigned char*>(data), size);
}

// One piece of the sheet on its way through a worker.
struct Job {
    std::string in;
    size_t size = 0;
    bool last = false;
    std::string out;
    uLong crc = 0;
    bool ok = false;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;

    void run() {
        ok = deflateRaw(in.data(), size, last, out);
        crc = crcOf(in.data(), size);
        const std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    }
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return done; });
    }
};

void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& b, quint64 v) {
    put16(b, quint32(v & 0xFFFF));
    put16(b, quint32((v >> 16) & 0xFFFF));
}

// Plain bytes of text: printable ASCII that needs no escape.
struct PlainTable {
    bool plain[256] = {};
    constexpr PlainTable() {
        for (int b = 0x20; b < 0x80; ++b) plain[b] = b != '&' && b != '<' && b != '>' && b != '_';
    }
};
constexpr PlainTable kPlain;

bool isHex(uchar c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the text after an underscore reads as an escaped character: "x", one to four hex
// digits, "_".
bool looksEscaped(const uchar* s, const uchar* e) {
    if (s == e || (*s != 'x' && *s != 'X')) return false;
    int digits = 0;
    for (++s; s < e && digits <= 4 && isHex(*s); ++s) ++digits;
    return digits >= 1 && digits <= 4 && s < e && *s == '_';
}

char* putEscaped(char* p, unsigned code) {
    static const char hex[] = "0123456789ABCDEF";
    *p++ = '_';
    *p++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4) *p++ = hex[(code >> shift) & 0xF];
    *p++ = '_';
    return p;
}

QByteArray attribute(const QString& s) {
    QByteArray out;
    for (const char c : s.toUtf8()) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (uchar(c) >= 0x20) out += c;  // controls have no place in an attribute
        }
    }
    return out;
}

}  // namespace

struct XlsxSheetWriter::Impl {
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 packed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };

    QIODevice* out;
    QString error;
    quint64 pos = 0;              // where the next byte goes
    QFileDevice* file = nullptr;  // `out` when it is a file on disk
    quint64 started = 0;          // the disk was started on the file up to here
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    std::vector<Entry> entries;
    QStringList formats;
    bool finished = false;

    // The sheet entry, written while the rows come.
    Entry sheet;
    uLong sheetCrc = 0;

    // The XML being produced, and the pieces in flight.
    std::string buf;
    size_t len = 0;
    std::vector<std::string> spare;
    std::deque<std::shared_ptr<Job>> jobs;
    QThreadPool pool;
    size_t maxJobs = 2;

    // The row under way: its number as digits, and the last cell written.
    int row = 0;
    char rowDigits[8] = {};
    int rowLen = 0;
    bool rowOpen = false;
    int lastCol = -1;
    // The letters of the column last referred to.
    int refCol = 0;
    char colLetters[3] = {'A'};
    int colLen = 1;

    explicit Impl(QIODevice* device) : out(device) {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate date = now.date();
        const QTime time = now.time();
        dosDate = quint16((std::clamp(date.year(), 1980, 2107) - 1980) << 9 | date.month() << 5 |
                          date.day());
        dosTime = quint16(time.hour() << 11 | time.minute() << 5 | time.second() / 2);
        // The thread reading the rows and the one making this XML each want a core; the
        // compressors take the rest of the cores this process may run on (Qt counts them from
        // its affinity mask), at least one, so that on a few cores they do not crowd the reader
        // out. A few pieces wait in line, so that a compressor is never idle for want of one.
        const int threads = std::max(QThread::idealThreadCount() - 2, 1);
        pool.setMaxThreadCount(threads);
        maxJobs = size_t(threads + 2);
        buf.resize(kChunk + 65536);
        if (!out || !out->isOpen() || !out->isWritable()) {
            error = QStringLiteral("The file is not open for writing.");
            return;
        }
        if (out->isSequential()) {
            error = QStringLiteral("The file cannot be written out of order.");
            return;
        }
        pos = quint64(out->pos());
        started = pos;
        file = qobject_cast<QFileDevice*>(out);
        if (file && file->handle() < 0) file = nullptr;
        addEntry("[Content_Types].xml",
                 QByteArray::fromRawData(kContentTypes, sizeof kContentTypes - 1));
        addEntry("_rels/.rels", QByteArray::fromRawData(kRootRels, sizeof kRootRels - 1));
        addEntry("xl/workbook.xml", QByteArray::fromRawData(kWorkbook, sizeof kWorkbook - 1));
        addEntry("xl/_rels/workbook.xml.rels",
                 QByteArray::fromRawData(kWorkbookRels, sizeof kWorkbookRels - 1));
        // The sheet's sizes and CRC are known only at the end: they are written over the zeros
        // of its header then.
        sheet.name = kSheetName;
        sheet.offset = pos;
        write(localHeader(sheet));
        append(kSheetHead, sizeof kSheetHead - 1);
    }

    ~Impl() {
        for (const auto& j : jobs) j->wait();
    }

    void fail(const QString& reason) {
        if (error.isEmpty()) error = reason.isEmpty() ? QStringLiteral("Write error.") : reason;
    }

    void write(const char* data, size_t size) {
        if (!error.isEmpty()) return;
        if (out->write(data, qint64(size)) != qint64(size)) return fail(out->errorString());
        pos += size;
        if (pos > kZipLimit) fail(tooLarge());
        // The disk starts on what is written at once, so that little is left to wait for when
        // the file is made durable.
        if (file && pos - started >= kChunk && file->flush()) {
            ::sync_file_range(file->handle(), off64_t(started), off64_t(pos - started),
                              SYNC_FILE_RANGE_WRITE);
            started = pos;
        }
    }
    void write(const QByteArray& b) { write(b.constData(), size_t(b.size())); }

    // What a local header and the central directory both say of an entry, from the version
    // needed on to the name's length.
    void putEntry(QByteArray& h, const Entry& e) const {
        put16(h, 20);  // version needed: deflate
        put16(h, 0);   // flags
        put16(h, 8);   // deflated
        put16(h, dosTime);
        put16(h, dosDate);
        put32(h, e.crc);
        put32(h, e.packed);
        put32(h, e.size);
        put16(h, quint32(e.name.size()));
    }

    QByteArray localHeader(const Entry& e) const {
        QByteArray h;
        put32(h, 0x04034b50);
        putEntry(h, e);
        put16(h, 0);
        h += e.name;
        return h;
    }

    void addEntry(const char* name, const QByteArray& data) {
        Entry e;
        e.name = name;
        e.offset = pos;
        e.size = quint64(data.size());
        e.crc = crcOf(data.constData(), size_t(data.size()));
        std::string packed;
        if (!deflateRaw(data.constData(), size_t(data.size()), true, packed))
            return fail(QStringLiteral("Compression failed."));
        e.packed = packed.size();
        write(localHeader(e));
        write(packed.data(), packed.size());
        entries.push_back(e);
    }

    // Room for `n` more bytes of XML.
    char* reserve(size_t n) {
        if (len + n > buf.size()) buf.resize(std::max(buf.size() * 2, len + n));
        return buf.data() + len;
    }
    void append(const char* s, size_t n) {
        std::memcpy(reserve(n), s, n);
        len += n;
    }

    // Hands the XML produced so far to a worker; waits for the oldest piece when too many are
    // in flight, so that memory stays bounded.
    void ship(bool last) {
        auto job = std::make_shared<Job>();
        job->in = std::move(buf);
        job->size = len;
        job->last = last;
        sheet.size += len;
        if (sheet.size > kZipLimit) fail(tooLarge());
        if (spare.empty()) {
            buf = std::string();
            buf.resize(kChunk + 65536);
        } else {
            buf = std::move(spare.back());
            spare.pop_back();
        }
        len = 0;
        pool.start([job] { job->run(); });
        jobs.push_back(std::move(job));
        while (jobs.size() > maxJobs) drainOne();
    }

    void drainOne() {
        const std::shared_ptr<Job> j = jobs.front();
        jobs.pop_front();
        j->wait();
        if (!j->ok) fail(QStringLiteral("Compression failed."));
        sheetCrc = crc32_combine(sheetCrc, j->crc, z_off_t(j->size));
        sheet.packed += j->out.size();
        write(j->out.data(), j->out.size());
        if (spare.size() < 2) spare.push_back(std::move(j->in));
    }

    bool accept(int col) {
        if (!error.isEmpty() || row < 1 || row > kMaxRows || col <= lastCol || col >= kMaxColumns)
            return false;
        if (!rowOpen) {
            char* p = reserve(32);
            std::memcpy(p, "<row r=\"", 8);
            p += 8;
            std::memcpy(p, rowDigits, size_t(rowLen));
            p += rowLen;
            *p++ = '"';
            *p++ = '>';
            len = size_t(p - buf.data());
            rowOpen = true;
        }
        return true;
    }

    // The letters of `col`: counted on from the previous column when it is the next one.
    void columnLetters(int col) {
        if (col == refCol) return;
        if (col == refCol + 1) {
            refCol = col;
            for (int i = colLen - 1; i >= 0; --i) {
                if (colLetters[i] != 'Z') {
                    ++colLetters[i];
                    return;
                }
                colLetters[i] = 'A';
            }
            std::memmove(colLetters + 1, colLetters, size_t(colLen));
            colLetters[0] = 'A';
            ++colLen;
            return;
        }
        refCol = col;
        if (col < 26) {
            colLen = 1;
            colLetters[0] = char('A' + col);
        } else if (col < 26 + 26 * 26) {
            const int c = col - 26;
            colLen = 2;
            colLetters[0] = char('A' + c / 26);
            colLetters[1] = char('A' + c % 26);
        } else {
            const int c = col - 26 - 26 * 26;
            colLen = 3;
            colLetters[0] = char('A' + c / 676);
            colLetters[1] = char('A' + c / 26 % 26);
            colLetters[2] = char('A' + c % 26);
        }
    }

    // `<c r="B7"` and the style.
    char* cellHead(char* p, int col, int style) {
        columnLetters(col);
        std::memcpy(p, "<c r=\"", 6);
        p += 6;
        for (int i = 0; i < colLen; ++i) *p++ = colLetters[i];
        std::memcpy(p, rowDigits, size_t(rowLen));
        p += rowLen;
        *p++ = '"';
        if (style > 0) {
            std::memcpy(p, " s=\"", 4);
            p = std::to_chars(p + 4, p + 16, style).ptr;
            *p++ = '"';
        }
        return p;
    }

    void cellDone(int col, char* p) {
        len = size_t(p - buf.data());
        lastCol = col;
        if (len >= kChunk) ship(false);
    }

    // Writes the text's characters, escaped, and returns false when it is not UTF-8. At most
    // kMaxChars UTF-16 units are kept, never half a character.
    bool escapeText(const uchar* s, const uchar* e, char*& p, const uchar*& stop) {
        int units = 0;
        while (s < e) {
            const uchar b = *s;
            if (b < 0x80) {
                if (units == kMaxChars) break;
                ++units;
                ++s;
                if (kPlain.plain[b]) {
                    *p++ = char(b);
                    continue;
                }
                switch (b) {
                    case '&':
                        std::memcpy(p, "&amp;", 5);
                        p += 5;
                        break;
                    case '<':
                        std::memcpy(p, "&lt;", 4);
                        p += 4;
                        break;
                    case '>':
                        std::memcpy(p, "&gt;", 4);
                        p += 4;
                        break;
                    case '_':
                        // A text that looks like an escaped character must read back as
                        // itself: its underscore is escaped. Some readers take one to four
                        // digits.
                        p = looksEscaped(s, e) ? putEscaped(p, '_') : (*p++ = '_', p);
                        break;
                    case '\t':
                    case '\n':
                        *p++ = char(b);
                        break;
                    case '\r':
                        // As a reference, or the reader would turn it into a line feed.
                        std::memcpy(p, "&#xD;", 5);
                        p += 5;
                        break;
                    default:
                        p = putEscaped(p, b);  // a control character XML cannot hold
                }
                continue;
            }
            int more;
            char32_t cp;
            if (b >= 0xC2 && b <= 0xDF) {
                more = 1;
                cp = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                more = 2;
                cp = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                more = 3;
                cp = b & 0x07;
            } else {
                return false;
            }
            if (e - s <= more) return false;
            for (int k = 1; k <= more; ++k) {
                if ((s[k] & 0xC0) != 0x80) return false;
                cp = cp << 6 | (s[k] & 0x3F);
            }
            if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
            if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
            const int u = more == 3 ? 2 : 1;
            if (units + u > kMaxChars) break;
            units += u;
            if (cp == 0xFFFE || cp == 0xFFFF) {
                p = putEscaped(p, unsigned(cp));
            } else {
                std::memcpy(p, s, size_t(more + 1));
                p += more + 1;
            }
            s += more + 1;
        }
        stop = s;
        return true;
    }

    void text(int col, QByteArrayView utf8) {
        if (utf8.isEmpty() || !accept(col)) return;
        QByteArray repaired;
        for (;;) {
            // Enough room for the longest escape of every character kept.
            const size_t scanned = std::min(size_t(utf8.size()), size_t(4 * kMaxChars));
            char* const start = reserve(7 * scanned + 96);
            char* p = cellHead(start, col, 0);
            static const char open[] = " t=\"inlineStr\"><is><t";
            std::memcpy(p, open, sizeof open - 1);
            p += sizeof open - 1;
            char* const attr = p;
            *p++ = '>';
            const auto* s = reinterpret_cast<const uchar*>(utf8.data());
            const uchar* stop = s;
            if (!escapeText(s, s + utf8.size(), p, stop)) {
                if (!repaired.isNull()) return;  // cannot happen: Qt writes valid UTF-8
                repaired = QString::fromUtf8(utf8).toUtf8();
                utf8 = repaired;
                continue;
            }
            const auto space = [](uchar c) {
                return c == ' ' || c == '\t' || c == '\n' || c == '\r';
            };
            if (space(s[0]) || space(stop[-1])) {
                static const char keep[] = " xml:space=\"preserve\"";
                std::memmove(attr + sizeof keep - 1, attr, size_t(p - attr));
                std::memcpy(attr, keep, sizeof keep - 1);
                p += sizeof keep - 1;
            }
            static const char close[] = "</t></is></c>";
            std::memcpy(p, close, sizeof close - 1);
            p += sizeof close - 1;
            return cellDone(col, p);
        }
    }

    void number(int col, double v, int style) {
        if (!std::isfinite(v)) {
            char t[16];
            const auto r = std::to_chars(t, t + sizeof t, v);
            return text(col, QByteArrayView(t, r.ptr - t));
        }
        value(col, v, style);
    }

    void integer(int col, qint64 v, int style) { value(col, v, style); }

    // A number cell: the shortest text that reads back as the same value.
    template <typename T>
    void value(int col, T v, int style) {
        if (!accept(col)) return;
        char* p = cellHead(reserve(128), col, style);
        std::memcpy(p, "><v>", 4);
        p = std::to_chars(p + 4, p + 40, v).ptr;
        std::memcpy(p, "</v></c>", 8);
        cellDone(col, p + 8);
    }

    void beginRow() {
        endRow();
        ++row;
        lastCol = -1;
        // The row number counted on in decimal.
        int i = rowLen - 1;
        while (i >= 0 && rowDigits[i] == '9') rowDigits[i--] = '0';
        if (i >= 0) {
            ++rowDigits[i];
        } else if (rowLen < int(sizeof rowDigits)) {
            std::memmove(rowDigits + 1, rowDigits, size_t(rowLen));
            rowDigits[0] = '1';
            ++rowLen;
        }
    }

    void endRow() {
        if (!rowOpen) return;
        append("</row>", 6);
        rowOpen = false;
        if (len >= kChunk) ship(false);
    }

    QByteArray styles() const {
        QByteArray x =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        const QByteArray n = QByteArray::number(formats.size());
        if (!formats.isEmpty()) {
            x += "<numFmts count=\"" + n + "\">";
            for (int i = 0; i < formats.size(); ++i)
                x += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"" +
                     attribute(formats[i]) + "\"/>";
            x += "</numFmts>";
        }
        // No theme part goes with the file, so the font names no theme colour or scheme.
        x += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/>"
             "<family val=\"2\"/></font></fonts>"
             "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
             "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
             "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
             "</borders>"
             "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
             "borderId=\"0\"/></cellStyleXfs>";
        x += "<cellXfs count=\"" + QByteArray::number(formats.size() + 1) +
             "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        for (int i = 0; i < formats.size(); ++i)
            x += "<xf numFmtId=\"" + QByteArray::number(164 + i) +
                 "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                 "applyNumberFormat=\"1\"/>";
        x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
             "builtinId=\"0\"/></cellStyles></styleSheet>";
        return x;
    }

    QString finish() {
        if (finished) return error;
        finished = true;
        endRow();
        append(kSheetTail, sizeof kSheetTail - 1);
        ship(true);
        while (!jobs.empty()) drainOne();
        if (!error.isEmpty()) return error;
        sheet.crc = quint32(sheetCrc);
        const quint64 end = pos;
        QByteArray sizes;
        put32(sizes, sheet.crc);
        put32(sizes, sheet.packed);
        put32(sizes, sheet.size);
        if (!out->seek(qint64(sheet.offset + 14))) return error = out->errorString();
        if (out->write(sizes) != sizes.size()) fail(out->errorString());
        if (!out->seek(qint64(end))) fail(out->errorString());
        if (!error.isEmpty()) return error;
        entries.push_back(sheet);
        addEntry("xl/styles.xml", styles());

        const quint64 directory = pos;
        QByteArray cd;
        for (const Entry& e : entries) {
            put32(cd, 0x02014b50);
            put16(cd, 20);  // made by: MS-DOS attributes
            putEntry(cd, e);
            put16(cd, 0);  // extra
            put16(cd, 0);  // comment
            put16(cd, 0);  // disk
            put16(cd, 0);  // internal attributes
            put32(cd, 0);  // external attributes
            put32(cd, e.offset);
            cd += e.name;
        }
        write(cd);
        QByteArray tail;
        put32(tail, 0x06054b50);
        put16(tail, 0);
        put16(tail, 0);
        put16(tail, quint32(entries.size()));
        put16(tail, quint32(entries.size()));
        put32(tail, quint64(cd.size()));
        put32(tail, directory);
        put16(tail, 0);
        write(tail);
        if (auto* file = qobject_cast<QFileDevice*>(out); file && error.isEmpty() && !file->flush())
            fail(file->errorString());
        return error;
    }
};

XlsxSheetWriter::XlsxSheetWriter(QIODevice* out) : d(std::make_unique<Impl>(out)) {}

XlsxSheetWriter::~XlsxSheetWriter() = default;

int XlsxSheetWriter::addNumberFormat(const QString& code) {
    if (code.isEmpty()) return 0;
    qsizetype i = d->formats.indexOf(code);
    if (i < 0) {
        d->formats << code;
        i = d->formats.size() - 1;
    }
    return int(i) + 1;
}

void XlsxSheetWriter::beginRow() {
    d->beginRow();
}

void XlsxSheetWriter::number(int col, double v, int style) {
    d->number(col, v, style);
}

void XlsxSheetWriter::integer(int col, qint64 v, int style) {
    d->integer(col, v, style);
}

void XlsxSheetWriter::text(int col, QByteArrayView utf8) {
    d->text(col, utf8);
}

void XlsxSheetWriter::endRow() {
    d->endRow();
}

QString XlsxSheetWriter::finish() {
    return d->finish();
}

}  // namespace tarvo
