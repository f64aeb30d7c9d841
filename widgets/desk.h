#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;

namespace tarvo {

// The main window as the screens see it: the menu items that carry the operator's rights, and
// screens opened by class name. The main window (system/main) is the one desk; the screens
// reach it through this, so that nothing below the program's own screens includes it.
class Desk : public QMainWindow {
    Q_OBJECT
  public:
    explicit Desk(QWidget* parent = nullptr);
    ~Desk() override;

    // A menu item (top-level menus by their menu action) by its Name; null when unknown.
    virtual QAction* menuItem(const QString& name) const = 0;
    // Opens a screen as the menu does; see TFormmain::openScreen.
    virtual QWidget* openScreen(const QString& formClass, bool closeOthers = true) = 0;

    // The desk made last that still exists; null when there is none.
    static Desk* current();

    // Due-date pop-ups after login; set by the reminder module once it exists.
    static std::function<void(Desk*)> dueReminders;
};

// Whether the operator may open the screen of a menu item: the item is enabled after the
// rights pass. Other routes to a screen's work (the "新增" of a pick, an import) ask this, so
// that they hold the same rights as the menu. An unknown item is refused. Without a main
// window (a dialog run on its own) there is no menu and so nothing to refuse by.
bool mayOpen(const QString& itemName);

}  // namespace tarvo
