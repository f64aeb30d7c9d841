#include "widgets/dialogs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <tuple>

#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "widgets/helpers.h"
#include "widgets/pickdate.h"

namespace tarvo {

RecordDialog::RecordDialog(QWidget* owner, const QString& caption) : QDialog(owner) {
    setWindowTitle(caption);
    // Without any caption button the window manager would offer them all; the close
    // button alone keeps minimise and maximise away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(8);
    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("spSkinButton2"));
    back_ = new QPushButton(QStringLiteral("返回"), this);
    back_->setObjectName(QStringLiteral("spSkinButton1"));
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    for (QPushButton* b : {save_, back_, BitBtn1}) b->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    keepOnEscape(this);
    installButtonRules();
}

QLineEdit* RecordDialog::makeField(const QString& label, FieldKind kind, int row, int column) {
    const int n = static_cast<int>(fields_.size()) + 1;
    auto* l = new QLabel(label, this);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("Edit%1").arg(n));
    e->setMinimumWidth(160);
    l->setBuddy(e);
    grid_->addWidget(l, row, column * 3, Qt::AlignRight);
    grid_->addWidget(e, row, column * 3 + 1);
    registerField(e, kind);
    return e;
}

void RecordDialog::setSaveButtonName(const QString& name) {
    BitBtn1->setObjectName(name);
}

void RecordDialog::registerField(QLineEdit* e, FieldKind kind) {
    fields_ << e;
    kinds_ << kind;
    if (kind == Number) installNumericFilter(e);
    e->installEventFilter(this);
}

QComboBox* RecordDialog::addComboField(const QString& label, const QString& name, bool beside) {
    const int n = static_cast<int>(fields_.size()) + 1;
    const int row = beside ? std::max(0, nextRow_ - 1) : nextRow_++;
    const int column = beside ? 1 : 0;
    auto* l = new QLabel(label, this);
    l->setObjectName(QStringLiteral("Label%1").arg(n));
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    l->setBuddy(c);
    grid_->addWidget(l, row, column * 3, Qt::AlignRight);
    grid_->addWidget(c, row, column * 3 + 1);
    registerField(c->lineEdit(), Combo);
    c->installEventFilter(this);  // Enter reaches the box itself, not always its line edit
    return c;
}

QLineEdit* RecordDialog::addField(const QString& label, FieldKind kind) {
    return makeField(label, kind, nextRow_++, 0);
}

QLineEdit* RecordDialog::addFieldBeside(const QString& label, FieldKind kind) {
    return makeField(label, kind, std::max(0, nextRow_ - 1), 1);
}

QPushButton* RecordDialog::addPickButton(int n, const QString& buttonName,
                                         std::function<void()> fn) {
    QLineEdit* e = field(n);
    auto* b = new QPushButton(QStringLiteral(">>>"), this);
    b->setObjectName(buttonName);
    b->setAutoDefault(false);
    b->setFixedWidth(36);
    // Hidden, it keeps its place: nothing shifts as the focus moves through the fields.
    keepPlaceWhenHidden(b);
    b->setVisible(false);
    int idx = grid_->indexOf(e), row = 0, col = 0, rs = 0, cs = 0;
    grid_->getItemPosition(idx, &row, &col, &rs, &cs);
    grid_->addWidget(b, row, col + 1);
    buttons_[e] = b;
    // Tab goes from the field onto its button, which then stays visible.
    if (QWidget* after = e->nextInFocusChain()) {
        setTabOrder(e, b);
        if (after != b) setTabOrder(b, after);
    }
    b->installEventFilter(this);
    connect(b, &QPushButton::clicked, this, guard(fn));
    return b;
}

QPushButton* RecordDialog::addDateButton(int n, const QString& buttonName, int next) {
    return addPickButton(n, buttonName, [this, n, next] {
        QPushButton* self = buttons_.value(field(n));
        // The button hides itself however the pick ends.
        struct Hide {
            QPushButton* b;
            ~Hide() {
                if (b) b->setVisible(false);
            }
        } hide{self};
        if (pickDateInto(this, field(n)) && next > 0) field(next)->setFocus();
    });
}

void RecordDialog::setEnterTo(int n, int to) {
    enterTo_[n] = to;
}

void RecordDialog::onExit(int n, std::function<void()> fn) {
    onExit_[n] = std::move(fn);
}

void RecordDialog::answerOnly(const QString& saveCaption, int saveResult, int returnResult) {
    save_->setText(saveCaption);
    saveResult_ = saveResult;
    disconnect(back_, &QPushButton::clicked, this, &QDialog::reject);
    connect(back_, &QPushButton::clicked, this, [this, returnResult] { done(returnResult); });
}

QLineEdit* RecordDialog::field(int n) const {
    if (n < 1 || n > fields_.size()) return nullptr;
    return fields_[n - 1];
}

QString RecordDialog::text(int n) const {
    return field(n) ? field(n)->text() : QString();
}

void RecordDialog::setText(int n, const QString& t) {
    if (field(n)) field(n)->setText(t);
}

void RecordDialog::clearFields(int count) {
    const int last = count > 0 ? std::min(count, fieldCount()) : fieldCount();
    // A drop-down keeps its choice: only the edits are emptied.
    for (int i = 1; i <= last; ++i)
        if (kinds_[i - 1] != Combo) field(i)->clear();
}

bool RecordDialog::required(int n, const QString& message, bool focus) {
    // A field of blanks is as empty as one without text.
    if (!text(n).trimmed().isEmpty()) return true;
    Msg::show(message);
    if (focus) field(n)->setFocus();
    return false;
}

std::optional<QDateTime> RecordDialog::dateOf(int n, const QString& message, bool focus) {
    const QString t = text(n);
    if (t.isEmpty()) return QDateTime();
    if (!Fmt::isDate(t)) {
        Msg::show(message);
        if (focus) field(n)->setFocus();
        return std::nullopt;
    }
    return Fmt::parseDateTime(t);
}

double RecordDialog::numberOf(int n) {
    if (text(n).isEmpty()) setText(n, QStringLiteral("0"));
    return Fmt::parseFloat(text(n));
}

void RecordDialog::finishLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border: no resizing
    outer->addLayout(grid_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save_);
    row->addWidget(back_);
    outer->addSpacing(6);
    outer->addLayout(row);
    // The first field's own name is its text at design; the dialog starts with them empty.
    if (!fields_.isEmpty()) fields_.first()->setFocus();
}

bool RecordDialog::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (auto* box = qobject_cast<QComboBox*>(o); box && e->type() == QEvent::KeyPress)
        edit = box->lineEdit();
    if (edit && fields_.contains(edit)) {
        QPushButton* b = buttons_.value(edit);
        if (e->type() == QEvent::FocusIn && b) b->setVisible(true);
        if (e->type() == QEvent::FocusOut && b && !b->hasFocus()) {
            // The focus may be on its way to the button: check once it has arrived.
            QMetaObject::invokeMethod(
                this,
                [b] {
                    if (!b->hasFocus()) b->setVisible(false);
                },
                Qt::QueuedConnection);
        }
        if (e->type() == QEvent::FocusOut) {
            const int n = static_cast<int>(fields_.indexOf(edit)) + 1;
            if (auto it = onExit_.constFind(n); it != onExit_.cend()) runGuarded(it.value());
        }
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const int n = static_cast<int>(fields_.indexOf(edit)) + 1;
                auto it = enterTo_.constFind(n);
                int to = 0;
                if (it != enterTo_.cend()) {
                    if (it.value() < 0) return true;
                    if (it.value() == 0) {
                        BitBtn1->click();
                        return true;
                    }
                    to = editableFrom(it.value(), true);
                } else {
                    to = editableFrom(n, false);
                }
                if (to > 0) field(to)->setFocus();
                return true;
            }
        }
    }
    auto* button = qobject_cast<QPushButton*>(o);
    if (button && e->type() == QEvent::FocusOut && buttons_.values().contains(button)) {
        QMetaObject::invokeMethod(
            this,
            [this, button] {
                QLineEdit* owner = buttons_.key(button);
                if (!button->hasFocus() && !(owner && owner->hasFocus())) button->setVisible(false);
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(o, e);
}

int RecordDialog::editableFrom(int n, bool includeSelf) const {
    // The place a field holds in the form; a drop-down's edit is placed through its box.
    auto place = [this](int k) {
        QWidget* w = field(k);
        if (grid_->indexOf(w) < 0 && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        int idx = grid_->indexOf(w), row = 0, col = 0, rs = 0, cs = 0;
        if (idx < 0) return std::tuple{INT_MAX, 0, k};
        grid_->getItemPosition(idx, &row, &col, &rs, &cs);
        return std::tuple{row, col, k};
    };
    // A drop-down whose text cannot be typed still takes a choice from the keyboard.
    auto takesTyping = [this](int k) {
        QLineEdit* e = field(k);
        if (auto* box = qobject_cast<QComboBox*>(e->parentWidget()))
            return box->isEnabled() && box->isVisibleTo(this);
        return !e->isReadOnly() && e->isEnabled() && e->isVisibleTo(this);
    };
    QVector<std::tuple<int, int, int>> order;
    for (int k = 1; k <= fieldCount(); ++k) order << place(k);
    std::sort(order.begin(), order.end());
    auto at = std::find_if(order.cbegin(), order.cend(),
                           [n](const auto& p) { return std::get<2>(p) == n; });
    if (at == order.cend()) return 0;
    if (!includeSelf) ++at;
    for (; at != order.cend(); ++at)
        if (takesTyping(std::get<2>(*at))) return std::get<2>(*at);
    return 0;
}

namespace {
class EscapeKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Escape) return false;
        k->accept();
        return true;
    }
};
}  // namespace

void keepOnEscape(QDialog* dialog) {
    dialog->installEventFilter(new EscapeKeeper(dialog));
}

void showWhileFocused(QPushButton* b, QWidget* field, bool buttonExitHides) {
    QObject::connect(qApp, &QApplication::focusChanged, b,
                     [b, field, buttonExitHides](QWidget* old, QWidget* now) {
                         if (now == field || (buttonExitHides && now == b))
                             b->setVisible(true);
                         else if (old == field || (buttonExitHides && old == b))
                             b->setVisible(now == b);
                     });
}

namespace {
class EnterChain : public QObject {
  public:
    EnterChain(QWidget* dialog, const QList<QWidget*>& fields)
        : QObject(dialog), dialog_(dialog), fields_(fields) {
        setObjectName(QStringLiteral("enterChain"));
        for (QWidget* w : fields_) {
            w->installEventFilter(this);
            // An editable drop-down or a time picker types through a line edit of its own.
            if (auto* inner = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                inner->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        auto* w = qobject_cast<QWidget*>(o);
        qsizetype at = fields_.indexOf(w);
        if (at < 0 && w) at = fields_.indexOf(w->parentWidget());
        if (at < 0) return false;
        for (qsizetype i = at + 1; i < fields_.size(); ++i) {
            if (takesTyping(fields_[i])) {
                // As Tab arrives: the text is selected, so typing replaces a value put there
                // (a computed distance, a fee of 0) instead of adding to it.
                fields_[i]->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }

  private:
    bool takesTyping(QWidget* w) const {
        if (!w->isEnabled() || !w->isVisibleTo(dialog_)) return false;
        if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return !s->isReadOnly();
        return true;
    }

    QWidget* dialog_;
    QList<QWidget*> fields_;
};
}  // namespace

void defaultEnterChain(QWidget* dialog, const QList<QWidget*>& fields) {
    new EnterChain(dialog, fields);
}

bool pickDateInto(QWidget* owner, QLineEdit* field) {
    return GetPickedDate(owner, field);
}

void recordGone() {
    throw DeferredBox(MsgEvent{MsgEvent::Message, kRecordGone, {}, {}, MsgEvent::Icon::None});
}

void updateRecord(DataSet* q) {
    q->exec();
    if (q->rowsAffected() == 0) recordGone();
}

void requeryOnRefusal(const std::function<void()>& write, const std::function<void()>& requery) {
    try {
        write();
    } catch (const DeferredBox&) {
        // Inside an outer write the list waits for that write's end as well.
        if (!Msg::writing()) runGuarded(requery);
        throw;
    }
}

void actOnListedDocument(const DocumentKind& kind, qint64 iid, const QString& number,
                         const QString& gone, const std::function<void()>& statements,
                         const std::function<void()>& requery) {
    requeryOnRefusal(
        [&] {
            Transaction t;
            if (!DocumentHolds(kind, iid, number)) {
                Msg::show(gone);  // deferred past the rollback
                return;
            }
            statements();
            t.commit();
        },
        requery);
    requery();
}

}  // namespace tarvo
