#include "fuel/xgye.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo {

TFormxgye::TFormxgye(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("修改当前油卡余额"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* label = new QLabel(QStringLiteral("当前余额"), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label->setBuddy(Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(6); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(7); });

    auto* field = new QHBoxLayout;
    field->addWidget(label);
    field->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(field);
    outer->addLayout(buttons);
}

}  // namespace tarvo
