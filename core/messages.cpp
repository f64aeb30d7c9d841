#include "core/messages.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

#include "core/env.h"

namespace tarvo {

namespace {
Msg::Hook g_hook;
std::deque<Modal::Handler> g_handlers;
bool g_modalHooked = false;
bool g_writing = false;

// Refuses a box while the write lock is held (see Msg::setWriting).
void refuseWhileWriting(MsgEvent::Kind kind, const QString& text, const QString& caption = {}) {
    if (g_writing) throw DeferredBox(MsgEvent{kind, text, caption, {}, MsgEvent::Icon::None});
}

class ButtonEnter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::HideToParent) {
            // The layout learns of the hiding only later, so the place is still kept.
            auto* b = qobject_cast<QPushButton*>(o);
            if (b && b->text() == QLatin1String(">>>") && !b->sizePolicy().retainSizeWhenHidden())
                keepPlaceWhenHidden(b);
            return false;
        }
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
        if (k->modifiers() & ~Qt::KeypadModifier) return false;
        auto* b = qobject_cast<QPushButton*>(o);
        // Default and auto-default buttons (message boxes, Qt's own dialogs) answer Enter
        // themselves.
        if (!b || b->autoDefault() || b->isDefault()) return false;
        // A held key must not save twice.
        if (b->isEnabled() && b->isVisible() && !k->isAutoRepeat()) b->click();
        return true;
    }
};

QWidget* parentWindow() {
    return QApplication::activeWindow();
}

QVariant hookAnswer(MsgEvent::Kind kind, const QString& text, const QString& caption,
                    const QString& initial = {}, MsgEvent::Icon icon = MsgEvent::Icon::None) {
    return g_hook(MsgEvent{kind, text, caption, initial, icon});
}

// A message box at least as wide as its caption, so that the title bar never cuts it.
QMessageBox::StandardButton showBox(
    QMessageBox::Icon icon, const QString& caption, const QString& text,
    QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
    QMessageBox box(icon, caption, text, buttons, parentWindow());
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // Room for the caption, the frame's icon and its buttons.
    const int width = box.fontMetrics().horizontalAdvance(caption) + 120;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

namespace Msg {

void setHook(Hook hook) {
    g_hook = std::move(hook);
}
bool hooked() {
    return static_cast<bool>(g_hook);
}
void setWriting(bool on) {
    g_writing = on;
}
bool writing() {
    return g_writing;
}
void replay(const MsgEvent& e) {
    switch (e.kind) {
        case MsgEvent::Message:
            show(e.text);
            return;
        case MsgEvent::Info:
            info(e.text, e.caption);
            return;
        case MsgEvent::Warning:
            warning(e.text, e.caption);
            return;
        case MsgEvent::Error:
            error(e.text, e.caption);
            return;
        default:
            // A question or dialog inside a write is a fault of the program; its text still
            // tells the operator what was asked.
            error(e.text.isEmpty() ? QStringLiteral("保存尚未结束，请稍后再试！") : e.text);
            return;
    }
}

void show(const QString& text) {
    refuseWhileWriting(MsgEvent::Message, text);
    const QString caption = Env::kAppTitle;
    if (g_hook) {
        hookAnswer(MsgEvent::Message, text, caption, {}, MsgEvent::Icon::Information);
        return;
    }
    showBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

void info(const QString& text, const QString& caption) {
    refuseWhileWriting(MsgEvent::Info, text, caption);
    if (g_hook) {
        hookAnswer(MsgEvent::Info, text, caption, {}, MsgEvent::Icon::Information);
        return;
    }
    showBox(QMessageBox::Information, caption, text, QMessageBox::Ok);
}

void warning(const QString& text, const QString& caption) {
    refuseWhileWriting(MsgEvent::Warning, text, caption);
    if (g_hook) {
        hookAnswer(MsgEvent::Warning, text, caption, {}, MsgEvent::Icon::Warning);
        return;
    }
    showBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
}

void error(const QString& text, const QString& caption) {
    refuseWhileWriting(MsgEvent::Error, text, caption);
    if (g_hook) {
        hookAnswer(MsgEvent::Error, text, caption, {}, MsgEvent::Icon::Critical);
        return;
    }
    showBox(QMessageBox::Critical, caption, text, QMessageBox::Ok);
}

bool ask(const QString& text, const QString& caption, bool defaultNo) {
    refuseWhileWriting(MsgEvent::Question, text, caption);
    if (g_hook)
        return hookAnswer(MsgEvent::Question, text, caption, {}, MsgEvent::Icon::Question).toBool();
    return showBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                   defaultNo ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

bool confirm(const QString& text, const QString& caption, MsgEvent::Icon icon) {
    refuseWhileWriting(MsgEvent::Question, text, caption);
    if (g_hook) return hookAnswer(MsgEvent::Question, text, caption, {}, icon).toBool();
    const QMessageBox::Icon shown =
        icon == MsgEvent::Icon::Information ? QMessageBox::Information : QMessageBox::Question;
    return showBox(shown, caption, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

bool input(const QString& caption, const QString& prompt, QString& value) {
    refuseWhileWriting(MsgEvent::Input, prompt, caption);
    if (g_hook) {
        const QVariant v = hookAnswer(MsgEvent::Input, prompt, caption, value);
        if (!v.isValid()) return false;
        value = v.toString();
        return true;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = typed;
    return ok;
}

QString openFile(const QString& caption, const QString& dir, const QString& filter) {
    refuseWhileWriting(MsgEvent::OpenFile, caption, caption);
    if (g_hook) return hookAnswer(MsgEvent::OpenFile, filter, caption, dir).toString();
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QString saveFile(const QString& caption, const QString& dir, const QString& filter,
                 QString* selectedFilter) {
    refuseWhileWriting(MsgEvent::SaveFile, caption, caption);
    if (g_hook) {
        const QVariant v = hookAnswer(MsgEvent::SaveFile, filter, caption, dir);
        // A hook may answer "path|filter line" to choose a filter as well.
        const QString answer = v.toString();
        const int bar = answer.indexOf('|');
        if (selectedFilter) *selectedFilter = bar >= 0 ? answer.mid(bar + 1) : QString();
        return bar >= 0 ? answer.left(bar) : answer;
    }
    // Our own overwrite question follows, so the dialog must not ask as well.
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString folder(const QString& caption, const QString& dir) {
    refuseWhileWriting(MsgEvent::Folder, caption, caption);
    if (g_hook) return hookAnswer(MsgEvent::Folder, QString(), caption, dir).toString();
    return QFileDialog::getExistingDirectory(parentWindow(), caption, dir);
}

}  // namespace Msg

namespace Modal {
void push(Handler handler) {
    g_modalHooked = true;
    g_handlers.push_back(std::move(handler));
}
void clear() {
    g_handlers.clear();
}
bool hooked() {
    return g_modalHooked;
}
void setHooked(bool on) {
    g_modalHooked = on;
    if (!on) g_handlers.clear();
}
}  // namespace Modal

void installButtonRules() {
    static ButtonEnter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new ButtonEnter(qApp);
    qApp->installEventFilter(filter);
}

void keepPlaceWhenHidden(QWidget* w) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
}

int execModal(QDialog* dialog) {
    refuseWhileWriting(MsgEvent::Question, dialog->windowTitle());
    installButtonRules();
    if (!g_modalHooked) return dialog->exec();
    Modal::Handler handler;
    if (!g_handlers.empty()) {
        handler = std::move(g_handlers.front());
        g_handlers.pop_front();
    }
    dialog->setResult(0);
    dialog->show();
    QApplication::processEvents();
    if (handler) handler(dialog);
    if (dialog->isVisible()) dialog->reject();
    return dialog->result();
}

}  // namespace tarvo
