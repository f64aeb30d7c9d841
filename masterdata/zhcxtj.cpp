#include "masterdata/zhcxtj.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace tarvo {

namespace {

// Caption → column of cl_cldab, in the order the list offers them.
const std::pair<const char*, const char*> kColumns[] = {
    {"车辆品牌", "clpp"}, {"车辆型号", "clxh"},   {"车辆类型", "cllx"}, {"发动机号", "fdjh"},
    {"车架号", "cjh"},    {"供应商", "gysmc"},    {"所属部门", "ssbm"}, {"驾驶员", "jsyxm"},
    {"所属车主", "sscz"}, {"车主手机", "czsjhm"},
};

}  // namespace

TFormzhcxtj::TFormzhcxtj(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("高级查询条件"));
    // Without any caption button the window manager would offer them all; the close
    // button alone keeps minimise and maximise away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    for (const auto& [caption, column] : kColumns) ComboBox1->addItem(QString::fromUtf8(caption));
    ComboBox1->addItem(QString());
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setMaxVisibleItems(11);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* fields = new QGridLayout;
    auto* l1 = new QLabel(QStringLiteral("条件选择"), this);
    l1->setObjectName(QStringLiteral("Label1"));
    l1->setBuddy(ComboBox1);
    auto* l2 = new QLabel(QStringLiteral("指定内容"), this);
    l2->setObjectName(QStringLiteral("Label2"));
    l2->setBuddy(Edit1);
    fields->addWidget(l1, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    fields->addWidget(l2, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border: no resizing
    outer->addLayout(fields);
    outer->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(6); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(7); });
}

QString TFormzhcxtj::columnOf(const QString& caption) {
    for (const auto& [c, column] : kColumns)
        if (caption == QString::fromUtf8(c)) return QString::fromLatin1(column);
    return {};
}

}  // namespace tarvo
