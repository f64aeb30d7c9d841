#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "widgets/helpers.h"

namespace tarvo {

// A fuel record, top-up or allocation as a list read it. The list may show a record that
// another desk has deleted since, and a deleted record's number may already belong to the next
// document of its day; keys are never handed out twice. Every action on such a record names it
// by its key (and number) and asks, inside its own write, whether it is still there.
namespace FuelDocument {

// What the operator is told when the record is gone.
inline const QString kUploadGone = QStringLiteral("该记录已被其他用户删除，上传文件失败！");

// A card as the card list read it: its key and its number (cards are never renumbered, but a
// card deleted and added again under its number is another card).
inline constexpr DocumentKind kCardNo{"", "cl_ykxxb", "ykbh", 0};

// Whether row `iid` of the kind still holds `number`. A row read without a number (the opening
// top-up of a card) holds while its key is there, still without one. Throws DbError.
bool holds(const DocumentKind& kind, qint64 iid, const QString& number);

// Whether row `iid` of `table` is still there. Throws DbError.
bool there(const QString& table, qint64 iid);

// Deletes row `iid` of `table` and returns its `columns` as they were stored; none when the row
// was gone already. Within the caller's write: what hangs on the row (money, files, the ledger)
// moves by the values returned, and only when a row came back. Throws DbError.
std::optional<QVariantMap> take(const QString& table, qint64 iid, const QStringList& columns);

}  // namespace FuelDocument

}  // namespace tarvo
