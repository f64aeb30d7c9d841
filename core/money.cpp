#include "core/money.h"

#include "core/messages.h"
#include "core/textfmt.h"

namespace tarvo {

double typedMoney(const QString& text) {
    if (text.trimmed().isEmpty()) return 0;
    return RoundToDigits(2, Fmt::parseFloat(text));
}

MoneyCheck checkMoney(double amount, bool zeroAllowed) {
    if (amount < 0) return MoneyCheck::Negative;
    if (amount == 0 && !zeroAllowed) return MoneyCheck::Zero;
    // Not a number is no amount at all; infinity is past any limit.
    if (!(amount < kMoneyLimit)) return MoneyCheck::TooLarge;
    return MoneyCheck::Ok;
}

bool acceptMoney(double amount, bool zeroAllowed, const QString& caption) {
    const MoneyCheck check = checkMoney(amount, zeroAllowed);
    if (check == MoneyCheck::Ok) return true;
    Msg::show(moneyRefusal(check, caption));
    return false;
}

QString moneyRefusal(MoneyCheck check, const QString& caption) {
    switch (check) {
        case MoneyCheck::Negative:
            return QStringLiteral("%1不能为负数！").arg(caption);
        case MoneyCheck::Zero:
            return QStringLiteral("%1不能为零！").arg(caption);
        case MoneyCheck::TooLarge:
            return QStringLiteral("%1不能大于9999999999.99！").arg(caption);
        case MoneyCheck::Ok:
            break;
    }
    return {};
}

}  // namespace tarvo
