#include "system/xgyhm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/messages.h"
#include "system/user.h"

namespace tarvo {

TFormxgyhm::TFormxgyhm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Formxgyhm"));
    setWindowTitle(QStringLiteral("修改用户名"));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("用户姓名"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setVisible(false);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(10);  // the size of userk.loginuser
    Edit1->setMinimumWidth(200);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        // A name with an invisible character or a line break is refused; the dialog stays.
        if (hasHiddenCharacters(Edit1->text())) {
            Msg::info(QStringLiteral("用户姓名不能含有换行、控制字符或不可见字符!"),
                      QStringLiteral("提示"));
            Edit1->setFocus();
            return;
        }
        done(6);
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(7); });
}

}  // namespace tarvo
