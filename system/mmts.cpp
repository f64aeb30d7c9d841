#include "system/mmts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/password.h"

namespace tarvo {

TFormmmts::TFormmmts(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Formmmts"));
    setWindowTitle(QStringLiteral("输入密码"));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("输入admin操作员密码"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    setPasswordEcho(Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(6); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(7); });
}

}  // namespace tarvo
