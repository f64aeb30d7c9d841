#pragma once
#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace tarvo {

// A kind of document number: prefix + today as YYMMDD + CurrentUserId + serial. The serial is
// zero-padded to `width` and grows wider once a day's numbers outrun it.
struct DocumentKind {
    const char* prefix;
    const char* table;
    const char* column;
    int width;
};

inline constexpr DocumentKind kDispatchNo{"PC", "x_pcdjb", "djh", 4};
inline constexpr DocumentKind kTopUpNo{"CZ", "cl_ykczb", "djh", 4};
inline constexpr DocumentKind kFuelNo{"JY", "cl_jyjlb", "djh", 4};
inline constexpr DocumentKind kRepairOrderNo{"WB", "s_yprkhzb", "djh", 4};
inline constexpr DocumentKind kInspectionNo{"NJ", "cl_yjjlb", "njh", 5};
inline constexpr DocumentKind kRepaymentNo{"HK", "x_hkb", "zddh", 5};
inline constexpr DocumentKind kDebtNo{"QK", "x_khqkmxb", "zddh", 5};

// Proposes the next number of a kind for today and the logged-in operator: one more than the
// numerically highest serial stored with the same prefix, day and operator. Stored numbers
// whose tail is not all digits (typed by hand) are skipped. Reads only, on dbhouse->qlsh; the
// caller stores the number with its record. Throws DbError.
QString NextDocumentNo(const DocumentKind& kind);

// Where a save stores its document. Settled inside the save's open write transaction
// (Transaction), so that no other copy of the program can store the same number before the
// commit: one login is often used on several desks at once, and each dialog proposed its
// number when it opened.
struct DocumentSlot {
    QString number;           // the number to store the document under
    bool renumbered = false;  // the number shown was taken by another document meanwhile
    bool ownStored = false;   // the row the dialog saved or opened is still there: update it
    // The dialog opened a stored document that is no longer there: its key is gone or now
    // holds another document. The save stores it again as a new one.
    bool storedAgain = false;
};

// `shown`: the number the dialog shows, as it read it with its document (the number fields
// take no typing); `ownIid`: the key of the row the dialog opened (0 for a new document). The
// row is the dialog's own only while its key still holds that number: a key freed by a delete
// may be handed to another document, which a save must never overwrite. The document keeps its
// number unless a row other than its own holds it; then it takes the next free number of the
// kind. Throws DbError.
DocumentSlot ClaimDocumentNo(const DocumentKind& kind, const QString& shown, qint64 ownIid);

// Deletes row `iid` of `table` within the caller's write and returns its `columns` as they were
// stored; none when the row was gone already. What hangs on the row (money, files, the ledger)
// then moves by the values returned, and only when a row came back: two desks deleting one row
// move it once. Throws DbError.
std::optional<QVariantMap> TakeRow(const QString& table, qint64 iid, const QStringList& columns);

// Whether a stored row of the kind other than row `ownIid` (0: none) holds `number`.
bool DocumentNoTaken(const DocumentKind& kind, const QString& number, qint64 ownIid = 0);

// Whether row `iid` of the kind is still there and still holds `number`. A list can show a
// document that another desk deleted meanwhile, and a freed number can be taken by the next
// new document: an action (delete, return, repayment, file) asks this inside its own write and
// writes nothing when it is false. A row stored without a number holds an empty one. Throws
// DbError.
bool DocumentHolds(const DocumentKind& kind, qint64 iid, const QString& number);

// What the operator is told when a document went under another number: `label` is what the
// dialog calls its number field.
QString DocumentNoTakenText(const QString& label, const QString& number);
// What the operator is told when the document a correction dialog opened was gone at the save
// and has been stored again as a new one under `number`.
QString DocumentStoredAgainText(const QString& number);

// The upper bound of a date window: a date typed alone means the whole of that day.
QDateTime wholeDayUpTo(const QDateTime& to);

QString NextDispatchNo();
QString NextTopUpNo();
QString NextFuelNo();
QString NextRepairOrderNo();
QString NextInspectionNo();
QString NextRepaymentNo();
QString NextDebtNo();

// The key filter of number fields: anything but '-', '.', '0'..'9', Backspace (8) and Esc (27)
// becomes character 0, which the field ignores. Enter (13) is dropped as well; callers move
// the focus on Enter first. Position and count of signs and points are not checked.
void FilterNumericKey(QChar& key);

// True when a key press must not reach a number field: a typed character that the filter
// drops, or Enter. Keys without typed text (arrows, Delete, Tab, Ctrl shortcuts) pass.
bool dropsNumericKey(const QKeyEvent* event);

// Makes `edit` a number field: typed characters go through FilterNumericKey, and input
// methods are off. On Enter, `onEnter` runs (the dialog's move to the next field) and the key
// is then swallowed, so it never reaches the field or the dialog's default button.
void installNumericFilter(QLineEdit* edit, std::function<void()> onEnter = {});

}  // namespace tarvo

namespace tarvo {

// The fleet of a plate as the vehicle file holds it, also kept in CurrentFleet: the record
// screens stamp their rows with it just before a save. Empty for an unknown plate.
QString fleetOf(const QString& plate);

}  // namespace tarvo
