#pragma once
#include <QString>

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

// Whether row `iid` of `table` is still there. Throws DbError.
bool there(const QString& table, qint64 iid);

}  // namespace FuelDocument

}  // namespace tarvo
