#pragma once
#include <QString>

namespace tarvo {

// Amounts of money as operators type them. Every amount is rounded to cents once, as typed,
// before it is checked or written, so that a record, its ledger row and a card balance all
// move by the same figure.

// At or above this a double no longer holds every cent of an amount exactly.
inline constexpr double kMoneyLimit = 1e10;

enum class MoneyCheck { Ok, Negative, Zero, TooLarge };

// Parses typed money (empty text reads as 0) and rounds it to cents. Bad text, a lone sign
// or point, and values that are not finite throw the platform's conversion error.
double typedMoney(const QString& text);

// Checks a rounded amount: negative is always refused; zero only when zeroAllowed is false;
// amounts from kMoneyLimit up are refused because their cents are no longer exact.
MoneyCheck checkMoney(double amount, bool zeroAllowed = true);

// True when the amount passes checkMoney; otherwise shows the refusal naming `caption`.
bool acceptMoney(double amount, bool zeroAllowed, const QString& caption);

// A refusal in the program's usual words, naming the field: "充值金额不能为负数！" and so on.
// Empty for MoneyCheck::Ok.
QString moneyRefusal(MoneyCheck check, const QString& caption);

}  // namespace tarvo
