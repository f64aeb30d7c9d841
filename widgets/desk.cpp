#include "widgets/desk.h"

#include <QAction>
#include <QPointer>

namespace tarvo {

namespace {
QPointer<Desk> g_current;
}  // namespace

std::function<void(Desk*)> Desk::dueReminders;

Desk::Desk(QWidget* parent) : QMainWindow(parent) {
    g_current = this;
}

Desk::~Desk() {
    if (g_current == this) g_current = nullptr;
}

Desk* Desk::current() {
    return g_current;
}

bool mayOpen(const QString& itemName) {
    const Desk* desk = Desk::current();
    if (!desk) return true;
    const QAction* a = desk->menuItem(itemName);
    return a && a->isEnabled();
}

}  // namespace tarvo
