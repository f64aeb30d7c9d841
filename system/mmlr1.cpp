#include "system/mmlr1.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/dialogfm.h"
#include "widgets/helpers.h"
#include "widgets/password.h"

namespace tarvo {

namespace {
// The caption of the two checks on the confirmation.
const QString kConfirmCaption = QStringLiteral("密码确认");
}  // namespace

Tmmlr1_fm::Tmmlr1_fm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("mmlr1_fm"));
    setWindowTitle(QStringLiteral("密码录入框"));
    auto* grid = new QGridLayout(this);
    auto addRow = [&](int row, const QString& label, const char* labelName, const char* name) {
        auto* l = new QLabel(label, this);
        l->setObjectName(QLatin1String(labelName));
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    Edit1 = addRow(0, QStringLiteral("请输入你的旧密码:"), "Label1", "Edit1");
    Edit2 = addRow(1, QStringLiteral("请确认你的新密码:"), "Label2", "Edit2");
    Edit3 = addRow(2, QStringLiteral("请确认你的新密码:"), "Label3", "Edit3");
    auto* hint = new QLabel(QStringLiteral("提示：密码为数字,且最长不超过7位！"), this);
    hint->setObjectName(QStringLiteral("Label4"));
    auto* hint2 = new QLabel(
        QStringLiteral("注：admin操作员的初始密码为%1").arg(QLatin1String(kInitialAdminPassword)),
        this);
    hint2->setObjectName(QStringLiteral("Label5"));
    grid->addWidget(hint, 3, 0, 1, 2);
    grid->addWidget(hint2, 4, 0, 1, 2);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    installPasswordKeys(Edit1, [this] {
        if (!Edit1->text().isEmpty()) Edit2->setFocus();
    });
    installPasswordKeys(Edit2, [this] {
        if (!Edit2->text().isEmpty()) Edit3->setFocus();
    });
    setPasswordEcho(Edit3);
    Edit3->setMaxLength(7);
    installNumericFilter(Edit3, [this] { BitBtn1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    Edit1->setFocus();
}

void Tmmlr1_fm::BitBtn1Click() {
    if (Edit1->text().isEmpty()) {
        Msg::info(QStringLiteral("请重输新密码！"), QStringLiteral("系统"));
        Edit1->setFocus();
        return;
    }
    if (Edit2->text().isEmpty()) {
        Msg::info(QStringLiteral("请输入新确认密码！"), QStringLiteral("系统"));
        Edit2->setFocus();
        return;
    }
    if (Edit3->text().isEmpty()) {
        Msg::info(QStringLiteral("请重输确认密码！"), kConfirmCaption);
        Edit3->setFocus();
        return;
    }
    if (Edit2->text() != Edit3->text()) {
        Msg::info(QStringLiteral("新密码与确认密码不相符,请重输！"), kConfirmCaption);
        Edit3->setFocus();
        return;
    }
    EnteredOldPassword = Edit1->text();
    EnteredNewPassword = Edit3->text();
    done(1);
}

}  // namespace tarvo
