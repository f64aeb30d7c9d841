#include "core/screens.h"

#include <QHash>
#include <QStringList>

namespace tarvo::Screens {

namespace {
struct Entry {
    ScreenKind kind = ScreenKind::List;
    Factory factory;
    QPointer<QWidget> variable;
};

QHash<QString, Entry>& registry() {
    static QHash<QString, Entry> r;
    return r;
}
}  // namespace

bool add(const QString& formClass, ScreenKind kind, Factory factory) {
    Entry& e = registry()[formClass];
    e.kind = kind;
    e.factory = std::move(factory);
    return true;
}

bool known(const QString& formClass) {
    auto it = registry().constFind(formClass);
    return it != registry().cend() && it->factory;
}

QStringList classes() {
    QStringList out;
    for (auto it = registry().cbegin(); it != registry().cend(); ++it)
        if (it->factory) out << it.key();
    out.sort();
    return out;
}

ScreenKind kind(const QString& formClass) {
    return registry().value(formClass).kind;
}

QWidget* create(const QString& formClass, QWidget* owner) {
    auto it = registry().find(formClass);
    if (it == registry().end() || !it->factory) return nullptr;
    return it->factory(owner);
}

QPointer<QWidget>& variable(const QString& formClass) {
    return registry()[formClass].variable;
}

}  // namespace tarvo::Screens
