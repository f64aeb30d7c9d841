#pragma once
#include <QString>
#include <functional>

#include "core/messages.h"

namespace tarvo {

// What a delete says when the document the list shows is no longer there: another desk
// deleted it, and its number may since belong to a new document. Nothing is written. (A save
// of such a document says kRecordGone.)
inline const QString kDeleteGone = QStringLiteral("该记录已被其他用户删除，删除失败！");
// The same for clearing a dispatch's return data.
inline const QString kClearReturnGone =
    QStringLiteral("该记录已被其他用户删除，清除交车数据失败！");

// Runs the write of an action on a listed document, then `refresh` queries the list again. A
// write that finds its document gone refuses with a box, which the write defers until its
// rollback; the list is queried again then too, so that it stops showing the document, and the
// box follows.
inline void writeThenRefresh(const std::function<void()>& write,
                             const std::function<void()>& refresh) {
    try {
        write();
    } catch (const DeferredBox&) {
        refresh();
        throw;
    }
    refresh();
}

}  // namespace tarvo
