#include "core/errors.h"

#include "core/messages.h"

namespace tarvo {

bool runGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const Error& e) {
        Msg::error(e.text());
    } catch (const std::exception& e) {
        Msg::error(QString::fromUtf8(e.what()));
    }
    return false;
}

}  // namespace tarvo
