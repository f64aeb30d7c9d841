#include "system/zxbz.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "system/mmts.h"
#include "widgets/password.h"

namespace tarvo {

TARVO_SCREEN(TFormzxbz, Child);

TFormzxbz::TFormzxbz(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Formzxbz"));
    setWindowTitle(QStringLiteral("在线技术支持"));
    Label1 = new QLabel(QStringLiteral("Tarvo企事业单位车辆派车管理软件\n\n"
                                       "使用中遇到问题，请与软件供应商的技术支持联系。\n"
                                       "联系时请说明软件版本和出现问题的操作步骤。"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn4 = new QPushButton(QStringLiteral("解决全部没有权限功能"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn4);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn4, &QPushButton::clicked, this, guard([this] { BitBtn4Click(); }));
}

void TFormzxbz::BitBtn4Click() {
    if (!isAdmin()) {
        Msg::show(QStringLiteral("您不是admin操作员，没有些功能！"));
        return;
    }
    DataSet* u = dbhouse->userk;
    u->close();
    u->setSql(QStringLiteral("select * from userk where dm=:tj1 order by iid"));
    u->setParam(QStringLiteral("tj1"), QStringLiteral("admin"));
    u->open();
    const QString stored = u->isEmpty() ? QString() : u->value(QStringLiteral("pd")).toString();
    u->close();

    TFormmmts dialog(this);
    if (execModal(&dialog) != 6) return;
    if (!passwordMatches(dialog.Edit1->text(), stored)) {
        Msg::show(QStringLiteral("密码不对！"));
        return;
    }
    {
        // A failure shows its error and never reports success.
        Transaction t;
        const char* const items[][2] = {
            {"m_xtwh", "系统维护"}, {"s_czygl", "操作员管理"}, {"s_sqgl", "操作授权管理"}};
        for (const auto& item : items) {
            const QString name = QString::fromUtf8(item[0]);
            DataSet* c = dbhouse->qcx;
            c->close();
            c->setSql(
                QStringLiteral("select count(*) as expr1001 from yhqxb where loginuser= :t0 and "
                               "funcename= :t1"));
            c->setParam(QStringLiteral("t0"), QStringLiteral("admin"));
            c->setParam(QStringLiteral("t1"), name);
            c->open();
            const qint64 held = c->asInteger(QStringLiteral("expr1001"));
            c->close();
            if (held != 0) continue;
            DataSet* q = dbhouse->qins;
            q->close();
            q->setSql(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname)") +
                      QStringLiteral(" values(:t0,:t1,:t2)"));
            q->setParam(QStringLiteral("t0"), QStringLiteral("admin"));
            q->setParam(QStringLiteral("t1"), name);
            q->setParam(QStringLiteral("t2"), QString::fromUtf8(item[1]));
            q->exec();
        }
        t.commit();
    }
    Msg::show(QStringLiteral("设置成功，请退出软件，再进入！"));
}

}  // namespace tarvo
