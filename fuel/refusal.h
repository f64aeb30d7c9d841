#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/messages.h"
#include "db/dataset.h"

namespace tarvo {

// What an edit says when another copy deleted its record meanwhile: nothing is written.
inline const QString kRecordGone = QStringLiteral("该记录已被其他用户删除，保存失败！");

// A check made within a write, on what another copy may have changed since the dialog read
// it. A box must not wait for the operator while the write lock is held (every other copy's
// save would wait behind it and fail), so the check throws this instead: the write rolls back
// and the message is shown after.
struct Refusal {
    QString text;
    QPointer<QWidget> focus = {};  // the field to go back to, if any
};

// Runs `write` in one write transaction, committed unless it throws a Refusal. Returns the
// refusal, not yet shown, once the write is rolled back; nullopt when written.
template <typename F>
std::optional<Refusal> writeUnlessRefused(F&& write) {
    try {
        Transaction t;
        write();
        t.commit();
    } catch (const Refusal& r) {
        return r;
    }
    return std::nullopt;
}

// The same, showing the refusal's message after the rollback; false when refused.
template <typename F>
bool writeOrRefuse(F&& write) {
    const std::optional<Refusal> refused = writeUnlessRefused(std::forward<F>(write));
    if (!refused) return true;
    Msg::show(refused->text);
    if (refused->focus) refused->focus->setFocus();
    return false;
}

}  // namespace tarvo
