#include <iconv.h>

#include <QTest>
#include <algorithm>
#include <cstring>

#include "core/hzspell.h"

using namespace tarvo;

namespace {

QByteArray code(quint16 c) {
    QByteArray b;
    b += static_cast<char>(c >> 8);
    b += static_cast<char>(c & 0xFF);
    return b;
}

quint16 entry(quint8 lead, quint8 trail) {
    return hzspell::kReadings[(lead - 0x81) * hzspell::kReadingColumns + (trail - 0x40)];
}

// The character a converter gives a two-byte code; 0 when none.
char32_t decodeChar(iconv_t cd, quint8 lead, quint8 trail) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    char32_t out[2] = {};
    char* src = in;
    char* dst = reinterpret_cast<char*>(out);
    size_t srcLeft = 2, dstLeft = sizeof out;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0 ||
        sizeof out - dstLeft != sizeof(char32_t))
        return 0;
    return out[0];
}

}  // namespace

class TestHzSpell : public QObject {
    Q_OBJECT
  private slots:
    void initialsOfText_data();
    void initialsOfText();
    void initialsOfBytes_data();
    void initialsOfBytes();
    void spellOfCharacter_data();
    void spellOfCharacter();
    void readingTable();
    void everyChineseCharacter();
    void gb18030Ideographs_data();
    void gb18030Ideographs();
};

void TestHzSpell::initialsOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");

    QTest::newRow("name") << u"张三"_qs << u"zs"_qs;
    QTest::newRow("firm") << u"上海大众"_qs << u"shdz"_qs;
    QTest::newRow("model") << u"解放牌CA1091"_qs << u"jfpCA1091"_qs;
    QTest::newRow("case kept") << u"车辆Ab1"_qs << u"clAb1"_qs;
    QTest::newRow("blank dropped") << u"张 三"_qs << u"zs"_qs;
    QTest::newRow("underscore dropped") << u"a_b"_qs << u"ab"_qs;
    QTest::newRow("sign and point kept") << u"李-1.5"_qs << u"l-1.5"_qs;
    QTest::newRow("empty") << QString() << QString();

    // Characters with several readings read as the system has always stored them.
    QTest::newRow("polyphones") << u"行长曾都还"_qs << u"hzcdh"_qs;
    QTest::newRow("rare and first") << u"亍啊"_qs << u"ca"_qs;

    QTest::newRow("every kept sign") << u"!\"#$%&()*+-.:<>?@[]^"_qs << u"!\"#$%&()*+-.:<>?@[]^"_qs;
    QTest::newRow("every dropped sign") << u" ',/;=\\_`{}|~"_qs << QString();
    QTest::newRow("controls") << u"a\tb\r\nc\u007F\u0001"_qs << u"abc"_qs;

    QTest::newRow("full-width parentheses") << u"（测）"_qs << u"(c)"_qs;
    QTest::newRow("full-width letters and digit") << u"Ａｂ１"_qs << u"Ab1"_qs;
    QTest::newRow("full-width brackets and Z") << u"［Ｚｚ］"_qs << u"[Zz]"_qs;
    // Unlike their ASCII twins: only parentheses, brackets, digits and letters carry over.
    QTest::newRow("full-width signs") << u"！＃－．＿＼｛"_qs << QString();

    QTest::newRow("circled number") << u"①号"_qs << u"1h"_qs;
    QTest::newRow("numbers past nine") << u"⑩⒛⑽Ⅻⅹ"_qs << u"12111"_qs;
    QTest::newRow("ideographic number") << u"㈠㈩"_qs << u"11"_qs;

    QTest::newRow("greek small") << u"αβ"_qs << u"ab"_qs;
    QTest::newRow("greek capitals") << u"ΘΦΨΩ"_qs << u"tppo"_qs;

    // Neither Chinese nor in a row with its own rule.
    QTest::newRow("pinyin letters") << u"āé"_qs << QString();
    QTest::newRow("kana and box drawing") << u"あア─"_qs << QString();
    QTest::newRow("cyrillic") << u"Жж"_qs << QString();

    // GBK cannot hold these, so they give nothing, and do not upset what follows.
    QTest::newRow("emoji") << u"a😀张"_qs << u"az"_qs;
    QTest::newRow("hangul") << u"한b"_qs << u"b"_qs;
    QTest::newRow("lone surrogates")
        << (QString(QChar(0xD800)) + u"c"_qs + QChar(0xDC00) + u"😀"_qs + QChar(0xD83D)) << u"c"_qs;

    QTest::newRow("mixed") << u"京A·12345 (东风) 王五_2号车"_qs << u"jA12345(df)ww2hc"_qs;
}

void TestHzSpell::initialsOfText() {
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(GetPinyinInitials(text), initials);
}

void TestHzSpell::initialsOfBytes_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("initials");

    QTest::newRow("name") << (code(0xD5C5) + code(0xC8FD)) << u"zs"_qs;
    QTest::newRow("lead at the end") << (code(0xD5C5) + "\xB0") << u"z"_qs;
    QTest::newRow("lone lead") << QByteArray("\xB0") << QString();
    // The byte after a lead belongs to it even when no GBK character ends in it.
    QTest::newRow("trail below 0x40") << QByteArray(
                                             "\xB0"
                                             "1A")
                                      << u"A"_qs;
    QTest::newRow("trail 0x7F") << QByteArray(
                                       "\xB0\x7F"
                                       "A")
                                << u"A"_qs;
    QTest::newRow("trail 0xFF") << QByteArray(
                                       "\xB0\xFF"
                                       "A")
                                << u"A"_qs;
    QTest::newRow("last lead, trail 0xFF") << QByteArray("\xFE\xFF") << QString();
    QTest::newRow("0xFF as lead") << QByteArray("\xFF\xB0\xA1") << QString();
    QTest::newRow("0x80 is no lead") << (QByteArray("\x80") + code(0xB0A1)) << u"a"_qs;
    // Pairing runs from the left: a stray lead takes the next lead as its trail (81B0 is 伆, wu),
    // and the character's own trail is left alone at the end.
    QTest::newRow("lead before a character") << (QByteArray("\x81") + code(0xB0A1)) << u"w"_qs;
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << u"ab"_qs;
    QTest::newRow("high control bytes") << QByteArray("\x80\x81") << QString();
    QTest::newRow("user-defined area") << (code(0xAAA1) + code(0xF8A1) + "x") << u"x"_qs;
}

void TestHzSpell::initialsOfBytes() {
    QFETCH(QByteArray, gbk);
    QFETCH(QString, initials);
    QCOMPARE(GetPinyinInitials(gbk), initials);
}

void TestHzSpell::spellOfCharacter_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("spell");
    QTest::addColumn<QString>("initial");

    // The readings the table is known by.
    QTest::newRow("啊") << code(0xB0A1) << 0 << 2 << u"a"_qs << u"a"_qs;
    QTest::newRow("车") << code(0xB3B5) << 0 << 2 << u"che"_qs << u"c"_qs;
    QTest::newRow("辆") << code(0xC1BE) << 0 << 2 << u"liang"_qs << u"l"_qs;
    QTest::newRow("张") << code(0xD5C5) << 0 << 2 << u"zhang"_qs << u"z"_qs;
    QTest::newRow("行") << code(0xD0D0) << 0 << 2 << u"hang"_qs << u"h"_qs;
    QTest::newRow("长") << code(0xB3A4) << 0 << 2 << u"zhang"_qs << u"z"_qs;
    QTest::newRow("曾") << code(0xD4F8) << 0 << 2 << u"ceng"_qs << u"c"_qs;
    QTest::newRow("都") << code(0xB6BC) << 0 << 2 << u"dou"_qs << u"d"_qs;
    QTest::newRow("还") << code(0xBBB9) << 0 << 2 << u"hai"_qs << u"h"_qs;
    QTest::newRow("亍") << code(0xD8A1) << 0 << 2 << u"chu"_qs << u"c"_qs;

    QTest::newRow("small roman ten") << code(0xA2AA) << 0 << 2 << u"10"_qs << u"1"_qs;
    QTest::newRow("twenty with stop") << code(0xA2C4) << 0 << 2 << u"20"_qs << u"2"_qs;
    QTest::newRow("twenty in parentheses") << code(0xA2D8) << 0 << 2 << u"20"_qs << u"2"_qs;
    QTest::newRow("capital roman twelve") << code(0xA2FC) << 0 << 2 << u"12"_qs << u"1"_qs;
    QTest::newRow("A2 gap") << code(0xA2AB) << 0 << 2 << QString() << QString();
    QTest::newRow("A2 gap E3") << code(0xA2E3) << 0 << 2 << QString() << QString();
    QTest::newRow("A2 low trail") << code(0xA2A0) << 0 << 2 << QString() << QString();
    QTest::newRow("A2 end") << code(0xA2FD) << 0 << 2 << QString() << QString();

    QTest::newRow("full-width left bracket") << code(0xA3DB) << 0 << 2 << u"["_qs << u"["_qs;
    QTest::newRow("full-width backslash") << code(0xA3DC) << 0 << 2 << QString() << QString();
    QTest::newRow("full-width A") << code(0xA3C1) << 0 << 2 << u"A"_qs << u"A"_qs;
    QTest::newRow("full-width z") << code(0xA3FA) << 0 << 2 << u"z"_qs << u"z"_qs;
    QTest::newRow("full-width brace") << code(0xA3FB) << 0 << 2 << QString() << QString();
    QTest::newRow("A3 trail 0x48") << code(0xA348) << 0 << 2 << QString() << QString();

    QTest::newRow("theta") << code(0xA6A8) << 0 << 2 << u"th"_qs << u"t"_qs;
    QTest::newRow("small psi") << code(0xA6D7) << 0 << 2 << u"ps"_qs << u"p"_qs;
    QTest::newRow("small omega") << code(0xA6D8) << 0 << 2 << u"o"_qs << u"o"_qs;
    QTest::newRow("past capital omega") << code(0xA6B9) << 0 << 2 << QString() << QString();
    QTest::newRow("vertical form") << code(0xA6E0) << 0 << 2 << QString() << QString();

    QTest::newRow("trail 0xFF") << code(0xB0FF) << 0 << 2 << QString() << QString();
    QTest::newRow("second of two")
        << (code(0xD5C5) + code(0xC8FD)) << 2 << 2 << u"san"_qs << u"s"_qs;
    QTest::newRow("ASCII") << QByteArray("xA") << 1 << 1 << u"A"_qs << u"A"_qs;
    QTest::newRow("ASCII counted as two") << QByteArray("A1") << 0 << 2 << u"A"_qs << u"A"_qs;
    QTest::newRow("lead counted as one") << code(0xB0A1) << 0 << 1 << QString() << QString();
    QTest::newRow("count past the end") << QByteArray("\xB0") << 0 << 2 << QString() << QString();
    QTest::newRow("count 0") << QByteArray("A") << 0 << 0 << QString() << QString();
    QTest::newRow("position past the end") << QByteArray("A") << 1 << 1 << QString() << QString();
    QTest::newRow("negative position") << QByteArray("A") << -1 << 1 << QString() << QString();
}

void TestHzSpell::spellOfCharacter() {
    QFETCH(QByteArray, gbk);
    QFETCH(int, pos);
    QFETCH(int, count);
    QFETCH(QString, spell);
    QFETCH(QString, initial);
    QCOMPARE(GetCharSpell(gbk, pos, count), spell);
    QCOMPARE(GetCharInitial(gbk, pos, count), initial);
}

// The generated table: a rerun with another ICU or a broken script must not slip through.
void TestHzSpell::readingTable() {
    for (int i = 1; i < hzspell::kSyllableCount; ++i) {
        QVERIFY2(std::strcmp(hzspell::kSyllables[i - 1], hzspell::kSyllables[i]) < 0,
                 hzspell::kSyllables[i]);
    }
    for (int i = 0; i < hzspell::kSyllableCount; ++i) {
        const size_t len = std::strlen(hzspell::kSyllables[i]);
        QVERIFY(len >= 1 && len <= 6);
    }
    QVERIFY(std::all_of(std::begin(hzspell::kReadings), std::end(hzspell::kReadings),
                        [](quint16 e) { return e <= hzspell::kSyllableCount; }));

    // Every character of GB2312 (rows 0xB0..0xF7) has a reading; row 0xD7 ends at 0xF9.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        const int last = lead == 0xD7 ? 0xF9 : 0xFE;
        for (int trail = 0xA1; trail <= last; ++trail) {
            QVERIFY2(entry(lead, trail) != 0, qPrintable(QString::number(lead << 8 | trail, 16)));
        }
    }
    QCOMPARE(entry(0xD7, 0xFA), 0);

    // Symbols, kana, pinyin letters and box drawing have none: the table holds Chinese only.
    for (int lead : {0xA1, 0xA4, 0xA5, 0xA7, 0xA8, 0xA9}) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (lead == 0xA9 && trail == 0x96) continue;  // 〇, the ideographic zero
            QVERIFY2(entry(lead, trail) == 0, qPrintable(QString::number(lead << 8 | trail, 16)));
        }
    }
    QCOMPARE(QString::fromLatin1(hzspell::kSyllables[entry(0xA9, 0x96) - 1]), u"ling"_qs);

    for (quint16 c : {0x96FE, 0x9F48, 0xFE42, 0xFE4F}) QVERIFY(entry(c >> 8, c & 0xFF) != 0);
}

// A Chinese character, in whichever block. Iteration and closing marks, the Suzhou numerals and
// the radicals (components, not characters) are not.
static bool isIdeograph(char32_t c) {
    if (c == 0 || QChar::script(c) != QChar::Script_Han) return false;
    if (c == U'\u3005' || c == U'\u3006' || (c >= U'\u3021' && c <= U'\u3029')) return false;
    return c < 0x2E80 || c > 0x2FDF;
}

// Every two-byte code that GBK or GB18030 decodes to a Chinese character has a reading, the
// rare ones of Japanese origin and those GB18030 places in the extension blocks too, and a typed
// name holding that character gets the same initial as its bytes.
void TestHzSpell::everyChineseCharacter() {
    iconv_t gbk = iconv_open("UTF-32LE", "GBK");
    iconv_t gb18030 = iconv_open("UTF-32LE", "GB18030");
    QVERIFY(gbk != reinterpret_cast<iconv_t>(-1) && gb18030 != reinterpret_cast<iconv_t>(-1));
    QStringList unread, mistyped;
    int han = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (lead == 0xA2 || lead == 0xA3 || lead == 0xA6) continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char32_t c = decodeChar(gbk, lead, trail);
            if (!isIdeograph(c)) c = decodeChar(gb18030, lead, trail);
            if (!isIdeograph(c)) continue;
            ++han;
            const QString at = QString::number(lead << 8 | trail, 16);
            const QString initial = GetCharInitial(code(lead << 8 | trail), 0, 2);
            if (initial.isEmpty()) unread << at;
            if (GetPinyinInitials(QString::fromUcs4(&c, 1)) != initial) mistyped << at;
        }
    }
    iconv_close(gbk);
    iconv_close(gb18030);
    QVERIFY2(unread.isEmpty(), qPrintable(unread.join(u' ')));
    QVERIFY2(mistyped.isEmpty(), qPrintable(mistyped.join(u' ')));
    QVERIFY(han > 20900);
}

// The ideographs at FE50..FEA0, which glibc's GBK does not decode: by their bytes and typed.
void TestHzSpell::gb18030Ideographs_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("unified, 龴") << code(0xFE59) << u"龴"_qs << u"y"_qs;
    QTest::newRow("extension A, 㑳") << code(0xFE55) << u"㑳"_qs << u"z"_qs;
    QTest::newRow("extension B, 𠂇") << code(0xFE51) << u"𠂇"_qs << u"z"_qs;
    QTest::newRow("in a name") << (code(0xD5C5) + code(0xFE6F) + "A") << u"张䁖A"_qs << u"zlA"_qs;
    // A radical of that row is a component, not a character.
    QTest::newRow("radical ⺁") << code(0xFE50) << u"⺁"_qs << QString();
}

void TestHzSpell::gb18030Ideographs() {
    QFETCH(QByteArray, gbk);
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(GetPinyinInitials(gbk), initials);
    QCOMPARE(GetPinyinInitials(text), initials);
}

QTEST_GUILESS_MAIN(TestHzSpell)
#include "tst_hzspell.moc"
