#pragma once
#include <QString>
#include <optional>

#include "widgets/listscreen.h"

class QAction;

namespace tarvo {

// What the card screens share: the card types, the stored card of a number, the
// administrator's operations.
namespace FuelCard {

inline const QString kMain = QStringLiteral("主卡");
inline const QString kSub = QStringLiteral("副卡");
inline const QString kSingle = QStringLiteral("单卡");
inline const QString kNotFound = QStringLiteral("没有查询到您需要的记录!");
// The list queries of the card and top-up screens.
inline const QString kCardQuery = QStringLiteral("qykcx");
inline const QString kTopUpQuery = QStringLiteral("qykczcx");

struct Stored {
    Stored(QString type_, double balance_, QString unit_ = {})
        : type(std::move(type_)), balance(balance_), unit(std::move(unit_)) {}
    QString type;
    double balance;
    QString unit;
};

// The card of a number as stored now (its first row); none for an unknown number. Read it
// inside the transaction that writes the balance.
std::optional<Stored> read(const QString& number);
// Writes a card's balance. A balance from kMoneyLimit up throws Error: its cents would no
// longer be exact.
void setBalance(const QString& number, double balance);
// Asks whether a delete that would leave a card at `balance` (below zero) goes ahead; the
// answer offered first is No. True for yes.
bool confirmOverdraw(double balance);
// Operations reserved to the administrator: false after the refusal for anyone else.
bool adminOnly();

}  // namespace FuelCard

// The fuel cards: search, add, edit, the administrator's delete and balance correction.
class TFormykxx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormykxx(QWidget* parent = nullptr);

    QAction* N1;  // grid pop-up: 修改当前余额

  protected:
    void search() override;
    void deleteRecord() override;
    void fillEditDialog(QDialog* dialog) override;

  private:
    void BitBtn1Click();  // the hidden refresh: every card
    void N1Click();
};

}  // namespace tarvo
