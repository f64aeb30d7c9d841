#include "core/hzspell.h"

#include <iconv.h>
#include <algorithm>
#include <array>
#include <cerrno>

namespace tarvo {

namespace {

using hzspell::kReadingColumns;
using hzspell::kReadings;
using hzspell::kSyllables;

constexpr quint8 kFirstLead = 0x81;
constexpr quint8 kFirstTrail = 0x40;
constexpr quint8 kLastLead = 0xFE;
constexpr quint8 kLastTrail = 0xFE;

// Every byte as a one-character string, so that single-character readings need no storage of
// their own.
constexpr std::array<char, 256> kBytes = [] {
    std::array<char, 256> a{};
    for (int i = 0; i < 256; ++i) a[i] = static_cast<char>(i);
    return a;
}();

QLatin1StringView byteText(quint8 b) {
    return QLatin1StringView(&kBytes[b], 1);
}

// The ASCII signs that stay in a code. The others (blank, ' , / ; = \ _ ` { } | ~) are mostly
// separators an operator types between the parts of a name.
bool isKeptAscii(quint8 b) {
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
    switch (b) {
        case '!':
        case '"':
        case '#':
        case '$':
        case '%':
        case '&':
        case '(':
        case ')':
        case '*':
        case '+':
        case '-':
        case '.':
        case ':':
        case '<':
        case '>':
        case '?':
        case '@':
        case '[':
        case ']':
        case '^':
            return true;
        default:
            return false;
    }
}

constexpr std::array<const char*, 21> kNumbers = {"",   "1",  "2",  "3",  "4",  "5",  "6",
                                                  "7",  "8",  "9",  "10", "11", "12", "13",
                                                  "14", "15", "16", "17", "18", "19", "20"};

// Row 0xA2: numbered symbols (small and capital roman numerals, numbers with a full stop, in
// parentheses, in circles, and parenthesised ideographic numbers), as their number.
QLatin1StringView numberedSymbol(quint8 trail) {
    struct Run {
        quint8 first, last;
    };
    static constexpr Run kRuns[] = {{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8},
                                    {0xD9, 0xE2}, {0xE5, 0xEE}, {0xF1, 0xFC}};
    for (const Run& r : kRuns) {
        if (trail >= r.first && trail <= r.last) {
            return QLatin1StringView(kNumbers[trail - r.first + 1]);
        }
    }
    return {};
}

// Row 0xA3: full-width forms of ASCII; only those whose ASCII twin a code may hold.
QLatin1StringView fullWidthForm(quint8 trail) {
    const bool kept = trail == 0xA8 || trail == 0xA9 || (trail >= 0xB0 && trail <= 0xB9) ||
                      (trail >= 0xC1 && trail <= 0xDB) || trail == 0xDD ||
                      (trail >= 0xE1 && trail <= 0xFA);
    return kept ? byteText(static_cast<quint8>(trail - 0x80)) : QLatin1StringView();
}

// Row 0xA6: Greek capitals, then small letters, in alphabet order.
QLatin1StringView greekLetter(quint8 trail) {
    static constexpr std::array<const char*, 24> kGreek = {
        "a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
        "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    if (trail >= 0xA1 && trail <= 0xB8) return QLatin1StringView(kGreek[trail - 0xA1]);
    if (trail >= 0xC1 && trail <= 0xD8) return QLatin1StringView(kGreek[trail - 0xC1]);
    return {};
}

QLatin1StringView twoByteSpell(quint8 lead, quint8 trail) {
    switch (lead) {
        case 0xA2:
            return numberedSymbol(trail);
        case 0xA3:
            return fullWidthForm(trail);
        case 0xA6:
            return greekLetter(trail);
        default:
            break;
    }
    // 0xFF is no GBK byte and has no place in the table: as a trail it would read the next
    // row's first entry, as a lead (or a trail in the last row) past the table's end.
    if (lead > kLastLead || trail > kLastTrail) return {};
    const quint16 n = kReadings[(lead - kFirstLead) * kReadingColumns + (trail - kFirstTrail)];
    return n == 0 ? QLatin1StringView() : QLatin1StringView(kSyllables[n - 1]);
}

QLatin1StringView spell(const QByteArray& gbk, qsizetype pos, int count) {
    if (pos < 0 || pos >= gbk.size() || count <= 0) return {};
    const auto b1 = static_cast<quint8>(gbk[pos]);
    if (count >= 2 && pos + 1 < gbk.size()) {
        const auto b2 = static_cast<quint8>(gbk[pos + 1]);
        if (b1 >= kFirstLead && b2 >= kFirstTrail) return twoByteSpell(b1, b2);
    }
    return b1 < 0x80 && isKeptAscii(b1) ? byteText(b1) : QLatin1StringView();
}

// Opens the converter for typed texts: GB18030, which agrees with GBK on every two-byte code
// and also gives the ideographs at FE50..FEA0, which glibc's GBK leaves out, their codes
// (among them code points of extensions A and B). Any character GBK lacks becomes a four-byte
// sequence, whose pairs have trails below 0x40 and so read as nothing. GBK where GB18030 is
// missing.
iconv_t openConverter() {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    return cd != reinterpret_cast<iconv_t>(-1) ? cd : iconv_open("GBK", "UTF-8");
}

// The text in GBK's two-byte codes. A character GBK cannot hold gives no letter.
QByteArray toGbk(const QString& text) {
    // A lone surrogate is no character; UTF-8 would make it a '?', which a code keeps.
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            whole += c;
            whole += text[++i];
        } else if (!c.isSurrogate()) {
            whole += c;
        }
    }
    QByteArray in = whole.toUtf8();
    static thread_local iconv_t cd = openConverter();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter only ASCII, which GBK shares, can be read.
        QByteArray ascii;
        for (char c : in) {
            if (static_cast<quint8>(c) < 0x80) ascii += c;
        }
        return ascii;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // GB18030 takes at most twice a character's UTF-8 bytes (two become four at worst).
    QByteArray out(in.size() * 2 + 1, Qt::Uninitialized);
    char* src = in.data();
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno != EILSEQ) break;
        // Skip the whole UTF-8 sequence of the character.
        const auto lead = static_cast<quint8>(*src);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, srcLeft);
        src += len;
        srcLeft -= len;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(dst - out.data());
    return out;
}

}  // namespace

bool IsGbkLeadByte(quint8 byte) {
    return byte >= kFirstLead;
}

QString GetCharSpell(const QByteArray& gbk, qsizetype pos, int count) {
    return spell(gbk, pos, count);
}

QString GetCharInitial(const QByteArray& gbk, qsizetype pos, int count) {
    return spell(gbk, pos, count).left(1);
}

QString GetPinyinInitials(const QByteArray& gbk) {
    QString result;
    result.reserve(gbk.size());
    qsizetype pos = 0;
    while (pos < gbk.size()) {
        const int count =
            IsGbkLeadByte(static_cast<quint8>(gbk[pos])) && pos + 1 < gbk.size() ? 2 : 1;
        const QLatin1StringView s = spell(gbk, pos, count);
        if (!s.isEmpty()) result += s.front();
        pos += count;
    }
    return result;
}

QString GetPinyinInitials(const QString& text) {
    return GetPinyinInitials(toGbk(text));
}

}  // namespace tarvo
