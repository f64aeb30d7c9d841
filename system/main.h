#pragma once
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <memory>

#include "widgets/desk.h"

class QMdiArea;
class QMenu;
class QPushButton;
class QThread;

namespace tarvo {

// The main window: the menu tree, the button bar on the left, the child-window area and the
// status bar. It opens the database when first shown, starts the login and copies the
// database into the backup folder when it closes.
class TFormmain : public Desk {
    Q_OBJECT
  public:
    explicit TFormmain(QWidget* parent = nullptr);
    ~TFormmain() override;

    QMdiArea* mdiArea() const { return mdi_; }
    // A menu item (top-level menus by their menu action) by its Name; null when unknown.
    QAction* menuItem(const QString& name) const override;
    // Top-level menu actions in display order, the help menu last.
    QList<QAction*> topLevelItems() const;
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;

    // Opens a screen as the menu does: closes the other windows (unless told not to), then
    // creates the screen while its form variable is empty. Returns the new child screen, or
    // null (none made, or a modal one already gone).
    QWidget* openScreen(const QString& formClass, bool closeOthers = true) override;
    // The button bar's gate: refuses while the named menu item is disabled.
    void gate(const QString& itemName, const QString& formClass);

    // Puts every menu item back to its state at design (before rights are applied).
    void restoreDesignState();

    // The program's own start: the database opens, and the start-up reads, updates and settings
    // file follow, on a thread of its own at once; taking their results (and errors) and the
    // rest of the show-time work wait until the window has been painted once, so the operator
    // sees it sooner. Without this call all of it runs as the window is shown.
    void startAfterFirstPaint();
    // Runs the show-time work now if it is still waiting.
    void startNow();
    // Waits for the database being opened beside the window, if it is; its error is kept for
    // the show-time work.
    void waitForDatabase();

    QTimer* Timer1;
    QTimer* tgb;

  protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void buildMenu();
    void buildButtonBar(QWidget* panel);
    void FormShow();
    // The reads, updates and settings file of the start, once the database is open; the
    // results are taken by FormShow. Shows nothing.
    void startWork();
    void Timer1Timer();
    void tgbTimer();
    void FormClose();
    void N9Click();
    void recordLogin();
    void showChildCaption();

    QMdiArea* mdi_ = nullptr;
    QLabel* panels_[4] = {};
    bool shown_ = false;
    bool startAfterPaint_ = false;
    bool startPending_ = false;
    bool closed_ = false;
    bool databaseFailed_ = false;
    std::unique_ptr<QThread> opening_;
    std::exception_ptr openingError_;
    std::exception_ptr startError_;
    QString startFleet_;
    QString startCompany_;
    QString settingsError_;
    bool openedAside_ = false;
};

extern QPointer<TFormmain> Formmain;

// Asks every open form but the main window to close; list screens free themselves then.
void CloseOtherForms();

}  // namespace tarvo
