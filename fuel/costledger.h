#pragma once
#include <QDateTime>
#include <QString>

namespace tarvo {

// The cost ledger cl_xhmxb: one row per fuel record, fee, fine, inspection and policy. The
// source tables number their rows independently, so a row is named by the pair of the source
// record's key (riid) and its category (Fylb); every writer goes through here by that pair.
// Callers run these inside the transaction of their own save or delete. Throw DbError.
namespace CostLedger {

inline const QString kFuel = QStringLiteral("加油费");
inline const QString kFee = QStringLiteral("规费费用");
inline const QString kFine = QStringLiteral("违章罚款");
inline const QString kInspection = QStringLiteral("年检费用");
inline const QString kInsurance = QStringLiteral("投保费用");

// The source record's values as the ledger repeats them; the operator is OperatorCode.
struct Entry {
    Entry(QString plate_, QDateTime date_, double amount_, QString person_, QString fleet_)
        : plate(std::move(plate_)),
          date(std::move(date_)),
          amount(amount_),
          person(std::move(person_)),
          fleet(std::move(fleet_)) {}
    QString plate;
    QDateTime date;
    double amount;  // as entered, not rounded
    QString person;
    QString fleet;
};

// Rewrites the row of (riid, category) with the entry; a source record whose row is missing
// gets one, so that each record keeps exactly one row. A source record that is gone gets none.
void write(qint64 riid, const QString& category, const Entry& entry);
// Removes the row of (riid, category) and nothing of other categories.
void remove(qint64 riid, const QString& category);

}  // namespace CostLedger
}  // namespace tarvo
