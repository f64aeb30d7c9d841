#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace tarvo {

// How the main window shows a screen.
enum class ScreenKind {
    List,   // child window, maximised
    Child,  // child window at its own size (administration screens)
    Modal,  // modal dialog owned by the main window
};

// The registry of screens: each screen's unit adds itself with one line, and the main window
// opens screens by their class name. The registry also holds each screen's form variable,
// which empties itself when the screen is freed.
namespace Screens {

using Factory = std::function<QWidget*(QWidget* owner)>;

bool add(const QString& formClass, ScreenKind kind, Factory factory);
bool known(const QString& formClass);
// Every registered screen class, sorted.
QStringList classes();
ScreenKind kind(const QString& formClass);
QWidget* create(const QString& formClass, QWidget* owner);

// The form variable of a screen class.
QPointer<QWidget>& variable(const QString& formClass);
template <typename T>
T* instance(const QString& formClass) {
    return qobject_cast<T*>(variable(formClass).data());
}

}  // namespace Screens

template <typename T>
QWidget* makeScreen(QWidget* owner) {
    return new T(owner);
}

}  // namespace tarvo

// One line in a screen's .cpp: TARVO_SCREEN(TFormbmmc, List)
#define TARVO_SCREEN(Class, Kind)                                                \
    static const bool Class##_registered =                                       \
        ::tarvo::Screens::add(QStringLiteral(#Class), ::tarvo::ScreenKind::Kind, \
                              [](QWidget* owner) -> QWidget* { return new Class(owner); })
