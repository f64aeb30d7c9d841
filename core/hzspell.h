#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tarvo {

// Pinyin codes: the first letter of the reading of each character of a name, so that operators
// find records by typing a few Latin letters. The rules work on the text as GBK bytes.

// True for a byte that starts a two-byte GBK character when another byte follows it.
bool IsGbkLeadByte(quint8 byte);

// The reading of the character of `count` bytes (1 or 2) at byte `pos` (from 0) of `gbk`: a
// syllable for a Chinese character, the character itself for a kept ASCII sign, the number or
// letter of a numbered symbol, full-width form or Greek letter, and empty for anything else.
// A character reaching past the end of the text is cut there.
QString GetCharSpell(const QByteArray& gbk, qsizetype pos, int count);
// The first letter of GetCharSpell, or empty.
QString GetCharInitial(const QByteArray& gbk, qsizetype pos, int count);

// The initials of all characters of a GBK text, in order.
QString GetPinyinInitials(const QByteArray& gbk);
// The same for a text that is not yet GBK; characters GBK cannot hold give nothing.
QString GetPinyinInitials(const QString& text);

namespace hzspell {

// The reading table (tools/gen_pinyin_table.py makes it): one entry per two-byte code, lead
// 0x81..0xFE by trail 0x40..0xFE, row by row; 0 for no reading, else a syllable number from 1.
inline constexpr int kSyllableCount = 526;
inline constexpr int kReadingRows = 0xFE - 0x81 + 1;
inline constexpr int kReadingColumns = 0xFE - 0x40 + 1;
extern const char* const kSyllables[kSyllableCount];
extern const quint16 kReadings[kReadingRows * kReadingColumns];

}  // namespace hzspell

}  // namespace tarvo
