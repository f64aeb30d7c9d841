#include "widgets/dialogfm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/errors.h"
#include "core/messages.h"
#include "widgets/password.h"

namespace tarvo {

namespace {

constexpr int kPasswordLength = 7;

class PasswordKeyFilter : public QObject {
  public:
    PasswordKeyFilter(QLineEdit* edit, std::function<void()> onEnter)
        : QObject(edit), onEnter_(std::move(onEnter)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (onEnter_) runGuarded(onEnter_);
            return true;
        }
        for (QChar c : key->text()) {
            if (c >= u'0' && c <= u'9') continue;
            // Control characters (Backspace, Esc, Tab, shortcuts) are keys the field or the
            // dialog handles itself; pasted text meets the validator instead.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
            Msg::show(QStringLiteral("密码为数字且最大长度为7位"));
            return true;
        }
        return false;
    }

  private:
    std::function<void()> onEnter_;
};

}  // namespace

void installPasswordKeys(QLineEdit* edit, std::function<void()> onEnter) {
    setPasswordEcho(edit);
    edit->setMaxLength(kPasswordLength);
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(kPasswordLength)), edit));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->installEventFilter(new PasswordKeyFilter(edit, std::move(onEnter)));
}

TDialogfm::TDialogfm(QWidget* owner, const QString& code) : QDialog(owner) {
    setObjectName(QStringLiteral("Dialogfm"));
    setWindowTitle(QStringLiteral("对话输入框"));
    auto* grid = new QGridLayout(this);
    Label2 = new QLabel(QStringLiteral("用户代号：") + code, this);
    Label2->setObjectName(QStringLiteral("Label2"));
    l1 = new QLabel(QStringLiteral("请输入密码"), this);
    l1->setObjectName(QStringLiteral("l1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1 = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    grid->addWidget(Label2, 0, 0, 1, 2);
    grid->addWidget(l1, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label1, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    installPasswordKeys(Edit1, [this] {
        if (!Edit1->text().isEmpty()) BitBtn1->click();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(1); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(2); });
    Edit1->setFocus();
}

}  // namespace tarvo
