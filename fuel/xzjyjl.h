#pragma once
#include <QDateTime>
#include <QVariant>
#include <optional>

#include "widgets/dialogs.h"

class QComboBox;

namespace tarvo {

// What the fuel screens share about a fuel record's effects elsewhere: the card it was paid
// with and the vehicle's last odometer reading.
namespace FuelRecord {

// Shown when the card named by a record is not in the card table.
inline const QString kUnknownCard = QStringLiteral("没有查询到您需要的记录!");

struct Card {
    Card(QString unit_, double balance_, QString type_)
        : unit(std::move(unit_)), balance(balance_), type(std::move(type_)) {}
    QString unit;
    double balance;
    QString type;
};

// The stored card of a number (its first row); none when the number is unknown.
std::optional<Card> card(const QString& number);

// Moves money on a card from its stored balance: stored + delta, rounded to cents. An unknown
// card throws Error with kUnknownCard. Returns the stored balance before the move.
double moveCardMoney(const QString& number, double delta);

// What a record stores of the card that pays it: the balances around the payment, and the
// card's unit and type as stored.
struct Payment {
    QVariant before = 0, after = 0;
    QString unit, type;
};

// Takes `amount` from the stored card and tells what the record keeps of it. Without a card
// (cash) nothing moves and the record keeps the given unit and type.
Payment pay(const std::optional<Card>& card, const QString& number, double amount,
            const QString& unit, const QString& type);

// Sets the vehicle's odometer to the reading of its newest fuelling (by date, then by key),
// so that a back-dated record never turns it back; with no fuelling left, to the reading the
// vehicle came with. Every change of fuel records calls this for each plate it touched.
void updateOdometer(const QString& plate);

}  // namespace FuelRecord

// Records fuellings, one after another, until "返回".
class TFormxzjyjl : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzjyjl(QWidget* owner);

    QComboBox* ComboBox1;
    QPushButton* BitBtn7;  // card pick
    QPushButton* BitBtn8;  // 计算油耗
    QPushButton* BitBtn9;  // 计算加油量

  protected:
    void BitBtn1Click() override;  // the save (BitBtn5)
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void vehiclePicked();
    // The reading before this fuelling: the newest record of the plate dated before the date
    // shown, or without one the vehicle's own reading; none without a date or for a plate that
    // is no vehicle's.
    std::optional<QString> lookUpPreviousReading();
    void readPreviousReading();
    // Shows a looked-up previous reading (and so the distance and consumption from it).
    void showPreviousReading(const QString& reading);
    // A previous reading other than the last one looked up is the operator's own.
    bool previousReadingTyped() const;
    void ComboBox1Change();
    // The computations; `loud` lets a conversion error show (buttons and exits).
    void litres(bool loud);
    void distance();
    void consumption();
    void resetForNext();
    bool quiet_ = false;  // fields written by the save compute nothing
    QString lookedUp_;    // the previous reading as last looked up
};

}  // namespace tarvo
