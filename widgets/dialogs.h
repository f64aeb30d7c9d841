#pragma once
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QVector>
#include <functional>
#include <optional>

#include "widgets/pickdialog.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvo {

// The common body of every add and edit dialog: fields Edit1…EditN with their labels, an
// optional ">>>" button beside a field that shows only while the field (or the button) has
// the focus, Enter to the next field, number fields that take only digits and signs, and the
// buttons "保存" (spSkinButton2, clicks the hidden BitBtn1 that holds the save) and "返回"
// (spSkinButton1).
class RecordDialog : public QDialog {
    Q_OBJECT
  public:
    enum FieldKind { Text, Number, Date, Combo };

    explicit RecordDialog(QWidget* owner, const QString& caption);

    // Adds EditN (N counts from 1 in the order of adding) with its label. Returns the field.
    QLineEdit* addField(const QString& label, FieldKind kind = Text);
    // Adds a field on the same row as the previous one (two columns of fields).
    QLineEdit* addFieldBeside(const QString& label, FieldKind kind = Text);
    // Adds a ">>>" button beside field n; its click runs fn (a pick dialog).
    QPushButton* addPickButton(int n, const QString& buttonName, std::function<void()> fn);
    // Adds a ">>>" button whose pick dialog (loaded with its own preload) copies `column` of
    // the chosen row into field n.
    template <typename Dialog>
    QPushButton* addPickInto(int n, const QString& buttonName, const QString& column) {
        return addPickButton(n, buttonName, [this, n, column] {
            pick<Dialog>(this, Dialog::preload(),
                         [this, n, column](DataSet& q) { setText(n, q.asString(column)); });
        });
    }
    // Adds a ">>>" button that puts a picked date into field n, then moves to field `next`
    // (0: stays).
    QPushButton* addDateButton(int n, const QString& buttonName, int next = 0);
    // Enter in field n moves to field `to`; to = 0 runs the save instead. Without such a
    // rule Enter moves to the next field on screen. A read-only, disabled or hidden field is
    // passed over: the focus goes on to the next one that takes typing.
    void setEnterTo(int n, int to);
    // Enter in field n does nothing.
    void noEnter(int n) { enterTo_[n] = -1; }
    // A drop-down list that takes the next field number: text(n)/setText(n) and Enter work
    // on it as on a line edit.
    QComboBox* addComboField(const QString& label, const QString& name, bool beside = false);
    // The hidden button that holds the save, where a screen names it otherwise.
    void setSaveButtonName(const QString& name);
    // Runs fn when field n loses the focus (its exit handler).
    void onExit(int n, std::function<void()> fn);
    // Dialogs whose buttons only answer (no save of their own): "保存" ends with `saveResult`,
    // "返回" with `returnResult`.
    void answerOnly(const QString& saveCaption, int saveResult, int returnResult);

    QLineEdit* field(int n) const;
    QString text(int n) const;
    void setText(int n, const QString& t);
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Empties fields 1..count (all when count is 0).
    void clearFields(int count = 0);

    // Checks used by saves, in the order the save runs them. Each shows its message and
    // returns false (or nothing) when the check fails.
    bool required(int n, const QString& message, bool focus = true);
    // A non-empty date field read as a date and time; an empty one gives an invalid value.
    std::optional<QDateTime> dateOf(int n, const QString& message, bool focus = false);
    // A number field; empty reads 0 (and is set to "0"); other text throws the conversion error.
    double numberOf(int n);

    QPushButton* saveButton() const { return save_; }
    QPushButton* returnButton() const { return back_; }
    QPushButton* BitBtn1 = nullptr;

    // Lays the fields and buttons out; called once the subclass added its fields.
    void finishLayout();

  protected:
    // The save itself; subclasses implement it. Runs under the error guard.
    virtual void BitBtn1Click() {
        if (saveResult_) done(saveResult_);
    }
    bool eventFilter(QObject* o, QEvent* e) override;
    QGridLayout* form() const { return grid_; }

  private:
    // The first field at or after field n in on-screen order that takes typing; none: 0.
    int editableFrom(int n, bool includeSelf) const;
    QLineEdit* makeField(const QString& label, FieldKind kind, int row, int column);
    void registerField(QLineEdit* e, FieldKind kind);

    QGridLayout* grid_;
    QVector<QLineEdit*> fields_;
    QVector<FieldKind> kinds_;
    QMap<QLineEdit*, QPushButton*> buttons_;
    QMap<int, int> enterTo_;
    QMap<int, std::function<void()>> onExit_;
    int saveResult_ = 0;
    QPushButton* save_;
    QPushButton* back_;
    int nextRow_ = 0;
};

// Esc leaves the dialog open, so that one key never throws away what was typed; the frame's
// close button and the dialog's own buttons still close it.
void keepOnEscape(QDialog* dialog);

// A field's ">>>": shown while the field has the focus and hidden when the focus leaves it for
// anything but the button. With `buttonExitHides` the button also shows while it has the
// focus itself and hides when it loses it. The connection holds only the two widgets and ends
// with the button, so that it never reaches a dialog that is being destroyed.
void showWhileFocused(QPushButton* button, QWidget* field, bool buttonExitHides = true);

// What an edit says when another copy deleted its record meanwhile: nothing is written. Said
// within the save, like any refusal there: the box waits for the rollback (Msg::setWriting).
inline const QString kRecordGone = QStringLiteral("该记录已被其他用户删除，保存失败！");
// Stops a save whose record is gone: kRecordGone is thrown as a deferred box, so that the
// write rolls back (nothing of the save stays) and the guard says it once the lock is free.
[[noreturn]] void recordGone();
// Runs `q`, an update of the record being edited by its key, within the save's Transaction;
// when no row matched, recordGone().
void updateRecord(DataSet* q);

// What a delete of a record a list shows says when another copy deleted it meanwhile (its
// number may since belong to a new document): nothing is written.
inline const QString kDeleteGone = QStringLiteral("该记录已被其他用户删除，删除失败！");
// Runs `write`, an action's write on a record a list shows. When the write is refused (its box
// deferred past the rollback: the record is gone, say), `requery` first shows the list as it is
// now; the refusal then goes on to the handler's guard, which shows it.
void requeryOnRefusal(const std::function<void()>& write, const std::function<void()>& requery);

struct DocumentKind;
// An action on a document a list shows, by the key and number the list read: `statements` run in
// one write, and only while row `iid` of the kind still holds `number` (it may be gone, and its
// number taken by a new document); otherwise `gone` is said and nothing is written. The list is
// queried again (`requery`) either way. Throws DbError.
void actOnListedDocument(const DocumentKind& kind, qint64 iid, const QString& number,
                         const QString& gone, const std::function<void()>& statements,
                         const std::function<void()>& requery);

// The Enter chain of a dialog that names none: `fields` in the order the screen shows them
// (line edits, drop-downs, time pickers). Enter in one moves the focus to the next that takes
// typing, as Tab would (its text selected), passing over read-only, disabled and hidden ones;
// in the last it does nothing. Enter never reaches the field itself, so an editable drop-down
// adds no item and keeps its text.
void defaultEnterChain(QWidget* dialog, const QList<QWidget*>& fields);

// Shows the date picker for a field: on OK the field gets the picked date ("yyyy-MM-dd").
// Returns true when a date was taken.
bool pickDateInto(QWidget* owner, QLineEdit* field);

}  // namespace tarvo
