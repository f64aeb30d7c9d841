#include "db/collation.h"

#include <sqlite3.h>
#include <QCollator>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "core/hzspell.h"

namespace tarvo {

namespace {

// Qt's collator follows the locale only when it is built with ICU; without it the order falls
// back to the pinyin initials of the program's own table, then to code points.
bool localeCollates(const QCollator& c) {
    QStringList sample{QStringLiteral("保养"), QStringLiteral("安装"), QStringLiteral("补胎")};
    std::sort(sample.begin(), sample.end(), c);
    return sample.join(QLatin1Char(' ')) == QStringLiteral("安装 保养 补胎");
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

int collate(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return comparePinyin(QStringView(static_cast<const char16_t*>(a), lengthA / 2),
                         QStringView(static_cast<const char16_t*>(b), lengthB / 2));
}

}  // namespace

int comparePinyin(QStringView a, QStringView b) {
    static thread_local const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    static thread_local const bool byLocale = localeCollates(collator);
    if (a == b) return 0;
    if (byLocale) return sign(collator.compare(a, b));
    const int byInitials = sign(GetPinyinInitials(a.toString())
                                    .compare(GetPinyinInitials(b.toString()), Qt::CaseInsensitive));
    return byInitials != 0 ? byInitials : sign(a.compare(b));
}

void registerCollations(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    if (!handle) return;
    // Native-order UTF-16, so that the text reaches QCollator without a copy.
    sqlite3_create_collation_v2(handle, "PINYIN", SQLITE_UTF16_ALIGNED, nullptr, collate, nullptr);
}

}  // namespace tarvo
