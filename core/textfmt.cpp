#include "core/textfmt.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/errors.h"

namespace tarvo::Fmt {

namespace {

// y-M-d with one- or two-digit month and day, '-' or '/' between them.
const QRegularExpression& dateRe() {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,4})[-/](\d{1,2})[-/](\d{1,2})$)"));
    return re;
}

const QRegularExpression& timeRe() {
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    return re;
}

bool readDate(const QString& text, QDate& out) {
    const auto m = dateRe().match(text);
    if (!m.hasMatch()) return false;
    int y = m.captured(1).toInt();
    // Two-digit years read as the nearest century, as the short format did.
    if (m.captured(1).size() <= 2) y += 2000;
    out = QDate(y, m.captured(2).toInt(), m.captured(3).toInt());
    return out.isValid();
}

bool readTime(const QString& text, QTime& out) {
    const auto m = timeRe().match(text);
    if (!m.hasMatch()) return false;
    out = QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    return out.isValid();
}

bool readDateTime(const QString& raw, QDateTime& out) {
    const QString text = raw.trimmed();
    const int blank = text.indexOf(' ');
    QDate d;
    QTime t(0, 0);
    if (blank < 0) {
        if (!readDate(text, d)) return false;
    } else {
        if (!readDate(text.left(blank), d)) return false;
        if (!readTime(text.mid(blank + 1).trimmed(), t)) return false;
    }
    out = QDateTime(d, t);
    return true;
}

[[noreturn]] void fail(const char* pattern, const QString& text) {
    throw ConvertError(QString::fromLatin1(pattern).arg(text));
}

// A date out of range as the screens would show it, its year in plain digits.
QString rangeText(const QDate& d, const QTime& t) {
    if (!d.isValid()) return {};
    QString s = QStringLiteral("%1-%2-%3")
                    .arg(d.year())
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'));
    if (t.isValid() && t != QTime(0, 0)) s += ' ' + t.toString(QStringLiteral("H:mm:ss"));
    return s;
}

}  // namespace

bool inRange(const QDate& d) {
    return d.isValid() && d.year() >= 1 && d.year() <= 9999;
}

QDateTime checkRange(const QDateTime& t) {
    if (!t.isValid() || !inRange(t.date()))
        fail("'%1' is not a valid date and time", rangeText(t.date(), t.time()));
    return t;
}

QString dbDateTime(const QDateTime& t) {
    if (t.isValid() && !inRange(t.date()))
        fail("'%1' is not a valid date and time", rangeText(t.date(), t.time()));
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString dbDate(const QDate& d) {
    if (d.isValid() && !inRange(d)) fail("'%1' is not a valid date", rangeText(d, QTime(0, 0)));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + " 00:00:00";
}

QDateTime fromDb(const QString& text) {
    QDateTime t;
    if (readDateTime(text, t)) return t;
    return {};
}

QString showDate(const QDate& d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString showTime(const QTime& t) {
    return t.toString(QStringLiteral("H:mm:ss"));
}

QString showDateTime(const QDateTime& t) {
    if (!t.isValid()) return {};
    if (t.time() == QTime(0, 0)) return showDate(t.date());
    return showDate(t.date()) + ' ' + showTime(t.time());
}

QString showFloat(double v) {
    if (std::isnan(v) || std::isinf(v)) return QString::number(v);
    if (v == 0) return QStringLiteral("0");
    QString s = QString::number(v, 'g', 15);
    // Large or small magnitudes keep plain digits where the 15 digits allow it.
    if (s.contains('e')) {
        const double a = std::fabs(v);
        if (a >= 1e-5 && a < 1e15) {
            s = QString::number(v, 'f', 15 - 1 - static_cast<int>(std::floor(std::log10(a))));
            if (s.contains('.')) {
                while (s.endsWith('0')) s.chop(1);
                if (s.endsWith('.')) s.chop(1);
            }
        } else {
            s.replace(QStringLiteral("e+"), QStringLiteral("E+")).replace('e', 'E');
        }
    }
    return s;
}

QString showValue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return showFloat(v.toDouble());
        case QMetaType::QDateTime:
            return showDateTime(v.toDateTime());
        case QMetaType::QDate:
            return showDate(v.toDate());
        case QMetaType::QString: {
            const QString s = v.toString();
            // Stored date-times are exactly 19 characters; anything else is ordinary text.
            static const QRegularExpression stored(
                QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)"));
            if (s.size() == 19 && stored.match(s).hasMatch()) {
                // Read the fields directly: going through QDateTime consults the time zone for
                // every cell, which a long list feels.
                const QDate d(s.mid(0, 4).toInt(), s.mid(5, 2).toInt(), s.mid(8, 2).toInt());
                const QTime t(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt());
                if (d.isValid() && t.isValid())
                    return t == QTime(0, 0) ? showDate(d) : showDate(d) + ' ' + showTime(t);
            }
            return s;
        }
        default:
            return v.toString();
    }
}

int writeFloat(char* out, double v) {
    if (v == 0) {
        *out = '0';
        return 1;
    }
    // showFloat gives fifteen significant digits in plain notation in this range. The shortest
    // text that reads back as the same number is those digits whenever it has no more than
    // fifteen; anything else takes the long way.
    const double a = std::fabs(v);
    if (std::isfinite(v) && a >= 1e-5 && a < 1e15) {
        const auto r = std::to_chars(out, out + kNumberRoom, v, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            int significant = 0;
            bool leading = true;
            for (const char* c = out; c < r.ptr; ++c) {
                if (*c < '0' || *c > '9') continue;
                if (leading && *c == '0') continue;
                leading = false;
                ++significant;
            }
            if (significant <= 15) return static_cast<int>(r.ptr - out);
        }
    }
    const QByteArray s = showFloat(v).toUtf8();
    std::memcpy(out, s.constData(), static_cast<size_t>(s.size()));
    return static_cast<int>(s.size());
}

int writeFixed(char* out, double v, int decimals) {
    // The standard library's digits are Qt's except at an exact half, which Qt rounds up and the
    // library to even: values within a hair of one take Qt's way, as does a negative zero, which
    // Qt shows without its sign.
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (v == 0) v = 0;
    if (std::isfinite(v) && decimals >= 0 && decimals < 9) {
        const double x = std::fabs(v) * kScale[decimals];
        if (!(std::fabs(x - std::floor(x) - 0.5) < 1e-6)) {
            const auto r =
                std::to_chars(out, out + kNumberRoom, v, std::chars_format::fixed, decimals);
            if (r.ec == std::errc()) return static_cast<int>(r.ptr - out);
        }
    }
    const QByteArray s = QByteArray::number(v, 'f', decimals);
    const int n = static_cast<int>(std::min<qsizetype>(s.size(), kNumberRoom));
    std::memcpy(out, s.constData(), static_cast<size_t>(n));
    return n;
}

int writeStoredDateTime(char* out, QByteArrayView s) {
    if (s.size() != 19) return -1;
    auto digits = [&s](int at, int n) {
        int value = 0;
        for (int i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            value = value * 10 + (s[i] - '0');
        }
        return value;
    };
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    const int h = digits(11, 2), mi = digits(14, 2), se = digits(17, 2);
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':' || y < 0 ||
        mo < 0 || d < 0 || h < 0 || mi < 0 || se < 0)
        return -1;
    // Not a date: shown as it is. Midnight: the date alone. A time before ten: H:mm:ss.
    if (!QDate::isValid(y, mo, d) || h > 23 || mi > 59 || se > 59) {
        std::memcpy(out, s.data(), 19);
        return 19;
    }
    if (h == 0 && mi == 0 && se == 0) {
        std::memcpy(out, s.data(), 10);
        return 10;
    }
    if (h < 10) {
        std::memcpy(out, s.data(), 11);
        std::memcpy(out + 11, s.data() + 12, 7);
        return 18;
    }
    std::memcpy(out, s.data(), 19);
    return 19;
}

QDate parseDate(const QString& text) {
    QDateTime t;
    if (!readDateTime(text, t)) fail("'%1' is not a valid date", text);
    return t.date();
}

QDateTime parseDateTime(const QString& text) {
    QDateTime t;
    if (!readDateTime(text, t)) fail("'%1' is not a valid date and time", text);
    return t;
}

QTime parseTime(const QString& text) {
    QTime t;
    if (!readTime(text.trimmed(), t)) fail("'%1' is not a valid time", text);
    return t;
}

double parseFloat(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch()) fail("'%1' is not a valid floating point value", text);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || std::isinf(v)) fail("'%1' is not a valid floating point value", text);
    return v;
}

int parseInt(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?\d+$)"));
    const QString t = text.trimmed();
    bool ok = false;
    const int v = re.match(t).hasMatch() ? t.toInt(&ok) : 0;
    if (!ok) fail("'%1' is not a valid integer value", text);
    return v;
}

bool isDate(const QString& text) {
    QDateTime t;
    return readDateTime(text, t);
}

bool isFloat(const QString& text) {
    try {
        parseFloat(text);
        return true;
    } catch (const ConvertError&) {
        return false;
    }
}

bool isInt(const QString& text) {
    try {
        parseInt(text);
        return true;
    } catch (const ConvertError&) {
        return false;
    }
}

}  // namespace tarvo::Fmt

namespace tarvo {

double RoundToDigits(int digits, double value) {
    if (!std::isfinite(value) || value == 0) return value == 0 ? 0.0 : value;
    if (digits < 0) digits = 0;

    // The shortest text that reads back as this double: the decimal an operator typed or a
    // sum printed. Rounding that text avoids judging ties on binary noise.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return value;
    std::string text(buf, res.ptr);
    const bool negative = text.front() == '-';
    if (negative) text.erase(0, 1);
    const std::size_t point = text.find('.');
    const std::string whole = point == std::string::npos ? text : text.substr(0, point);
    const std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (frac.size() <= static_cast<std::size_t>(digits)) return value;

    std::string kept = whole + frac.substr(0, digits);
    const std::string dropped = frac.substr(digits);
    bool up = dropped[0] > '5';
    if (dropped[0] == '5') {
        const bool beyondHalf = dropped.find_first_not_of('0', 1) != std::string::npos;
        up = beyondHalf || (kept.back() - '0') % 2 == 1;
    }
    if (up) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[i] == '9'; --i) kept[i] = '0';
        if (i >= 0)
            ++kept[i];
        else
            kept.insert(kept.begin(), '1');
    }
    if (digits > 0) kept.insert(kept.size() - digits, ".");

    double result = 0;
    std::from_chars(kept.data(), kept.data() + kept.size(), result);
    // A value rounded to nothing is plain zero, never "-0".
    if (result == 0) return 0.0;
    return negative ? -result : result;
}

}  // namespace tarvo
