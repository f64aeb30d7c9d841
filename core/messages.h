#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

class QDialog;
class QWidget;

namespace tarvo {

// Every message box, question, input box and file or folder dialog of the program goes through
// here, so that tests can read each text and answer it without a blocking box.
struct MsgEvent {
    enum Kind { Message, Info, Warning, Error, Question, Input, OpenFile, SaveFile, Folder };
    Kind kind = Message;
    QString text;     // the message, prompt or file filter
    QString caption;  // the box's caption or dialog title
    QString initial;  // default text, folder or file name
    // The icon the box shows.
    enum class Icon { None, Information, Question, Warning, Critical };
    Icon icon = Icon::None;
};

// A box asked for while the write lock was held (see Msg::setWriting).
class DeferredBox : public std::runtime_error {
  public:
    explicit DeferredBox(MsgEvent e)
        : std::runtime_error(e.text.toStdString()), event(std::move(e)) {}
    MsgEvent event;
};

namespace Msg {

// A plain message with the program's title as caption.
void show(const QString& text);
// An OK box with its own caption.
void info(const QString& text, const QString& caption);
void warning(const QString& text, const QString& caption);
// The box a failed statement or conversion shows.
void error(const QString& text, const QString& caption = QStringLiteral("错误"));
// A yes/no question; true for yes. With defaultNo, Enter alone answers No, for questions where
// a doubtful value must not slip through.
bool ask(const QString& text, const QString& caption, bool defaultNo = false);
// An OK/cancel question; true for OK. Some questions carry the information icon.
bool confirm(const QString& text, const QString& caption,
             MsgEvent::Icon icon = MsgEvent::Icon::Question);
// An input box; returns false when cancelled.
bool input(const QString& caption, const QString& prompt, QString& value);

// File and folder choosers; empty text when cancelled. `selectedFilter` receives the chosen
// filter line, where given.
QString openFile(const QString& caption, const QString& dir, const QString& filter);
QString saveFile(const QString& caption, const QString& dir, const QString& filter,
                 QString* selectedFilter = nullptr);
QString folder(const QString& caption, const QString& dir);

// The test hook: called for every event instead of showing a box. For questions the answer is
// read as a bool, for inputs and file dialogs as text (an invalid QVariant means cancel).
using Hook = std::function<QVariant(const MsgEvent&)>;
void setHook(Hook hook);
bool hooked();

// Set while this copy holds the database's write lock. No box may wait for the operator then,
// since every other copy's save would wait behind it and fail: a box asked for meanwhile is
// refused by throwing it as a DeferredBox, so that the write rolls back and the guard shows
// the box once the lock is gone.
void setWriting(bool on);
bool writing();
// Shows a deferred box as it was asked for (a question or dialog, which cannot wait for its
// answer, as an error box with its text).
void replay(const MsgEvent& event);

}  // namespace Msg

// Rules for the push buttons of every window, installed once (every modal dialog, list screen
// and the main window make sure of it):
// - Enter on a focused button clicks it, as Space does. Buttons stay without an implicit
//   default, so Enter in a field is the field's own.
// - A ">>>" button keeps its place while hidden, so nothing moves as it shows and hides.
void installButtonRules();

// A widget that keeps its place in the layout while hidden, so that nothing around it moves as
// it shows and hides (the ">>>" buttons beside fields).
void keepPlaceWhenHidden(QWidget* w);

// Shows a dialog modally and returns its modal result (1 OK, 2 cancel, 6 yes, 7 no as the
// screens use them). Tests queue handlers that drive the dialog instead of blocking.
int execModal(QDialog* dialog);

namespace Modal {
using Handler = std::function<void(QDialog*)>;
// The next execModal calls these in turn; while the queue is set, a dialog left open by its
// handler is rejected.
void push(Handler handler);
void clear();
bool hooked();
void setHooked(bool on);
}  // namespace Modal

}  // namespace tarvo
