#pragma once
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tarvo {

// How dates, times and numbers are stored, shown and read back. Stored dates are text of one
// fixed width so that they compare and sort as text; on screen they follow the short forms
// "yyyy-MM-dd" and "H:mm:ss".
namespace Fmt {

// Stored forms. A date outside the years 1 to 9999 has no stored form (it would neither read
// back nor sort as text): it throws the conversion error instead.
QString dbDateTime(const QDateTime& t);  // "yyyy-MM-dd HH:mm:ss"
QString dbDate(const QDate& d);          // "yyyy-MM-dd 00:00:00"
// Whether a valid date lies within 0001-01-01 … 9999-12-31.
bool inRange(const QDate& d);
// A computed date passes through unchanged when in range; otherwise (or when invalid) the
// conversion error "'…' is not a valid date and time" is thrown, before anything is written.
QDateTime checkRange(const QDateTime& t);
// Reads a stored date-time; invalid when the text is not one.
QDateTime fromDb(const QString& text);

// Screen forms.
QString showDate(const QDate& d);          // "yyyy-MM-dd"
QString showTime(const QTime& t);          // "H:mm:ss"
QString showDateTime(const QDateTime& t);  // date alone at midnight, else date and time
QString showFloat(double v);               // up to 15 significant digits, no grouping
// A stored value as the screens show it: stored date-times in their screen form, reals as
// showFloat, everything else as text; null as empty text.
QString showValue(const QVariant& v);

// The same screen forms written as UTF-8 into `out`, for lists of many values: the same text
// without the QString. The number forms need kNumberRoom bytes of room and the date-time 19;
// each returns the bytes written.
constexpr int kNumberRoom = 340;
int writeFloat(char* out, double v);                // as showFloat
int writeFixed(char* out, double v, int decimals);  // as QString::number(v, 'f', decimals)
// A stored date-time "yyyy-MM-dd hh:mm:ss" as showValue shows it; -1 for text of any other
// shape (digits and marks elsewhere).
int writeStoredDateTime(char* out, QByteArrayView stored);

// Lenient parsing of typed text; throws ConvertError with the platform's texts on failure.
QDate parseDate(const QString& text);          // "'%1' is not a valid date"
QDateTime parseDateTime(const QString& text);  // "'%1' is not a valid date and time"
QTime parseTime(const QString& text);          // "'%1' is not a valid time"
double parseFloat(const QString& text);        // "'%1' is not a valid floating point value"
int parseInt(const QString& text);             // "'%1' is not a valid integer value"

// Non-throwing checks.
bool isDate(const QString& text);
bool isFloat(const QString& text);
bool isInt(const QString& text);

}  // namespace Fmt

// Rounds to `digits` decimals (none when digits <= 0), ties to even. The tie is judged on the
// shortest decimal text of the value, so 2.675 as typed is a tie (-> 2.68) although its binary
// double lies just below it.
double RoundToDigits(int digits, double value);

}  // namespace tarvo
