#include "compliance/sygsmc.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"

namespace tarvo {

TARVO_SCREEN(TFormsygsmc, Modal);

TFormsygsmc::TFormsygsmc(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("提前天数弹出到期设置"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);  // a fixed frame with close only

    Label1 = new QLabel(QStringLiteral("使用本软件单位名称："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1->setVisible(false);
    Edit1->setVisible(false);
    Label2 = new QLabel(QStringLiteral("提前天数弹出到期提示："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setAttribute(Qt::WA_InputMethodEnabled, false);
    Edit2->installEventFilter(this);
    Label2->setBuddy(Edit2);
    spSkinButton1 = new QPushButton(QStringLiteral("保存"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton2 = new QPushButton(QStringLiteral("返回"), this);
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton2"));
    for (QPushButton* b : {spSkinButton1, spSkinButton2}) b->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0, Qt::AlignRight);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0, Qt::AlignRight);
    fields->addWidget(Edit2, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spSkinButton1);
    buttons->addWidget(spSkinButton2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(fields);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(spSkinButton1, &QPushButton::clicked, this, guard([this] { spSkinButton1Click(); }));
    connect(spSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormsygsmc::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormsygsmc::FormShow() {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select gsmc from cl_sygsmcb order by iid "));
    q->open();
    Edit1->setText(q->asString(QStringLiteral("gsmc")));
    q->close();
    Edit2->setText(Global->ReminderDaysAhead);
}

// Only digits, Backspace and Esc are typed into the days; Tab still moves on.
bool TFormsygsmc::eventFilter(QObject* o, QEvent* e) {
    if (o == Edit2 && e->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        if (typed.size() == 1) {
            const QChar c = typed.front();
            const bool typedKey = c >= QChar(' ') || c == QChar('\r');
            if (typedKey && !(c >= '0' && c <= '9')) return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFormsygsmc::spSkinButton1Click() {
    if (Edit1->text().isEmpty()) Edit1->setText(Env::kAppTitle);
    if (Edit2->text().isEmpty()) Edit2->setText(QStringLiteral("0"));
    {
        // The name is never left missing: delete and insert go together.
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("delete from cl_sygsmcb"));
        up->exec();
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral("insert into  cl_sygsmcb(gsmc) values(:gsmc)"));
        ins->setParam(QStringLiteral("gsmc"), Edit1->text());
        ins->exec();
        t.commit();
    }
    // Kept in memory; the settings file gets it with the next writing of the settings.
    Global->ReminderDaysAhead = Edit2->text();
    Msg::show(QStringLiteral("保存成功"));
}

}  // namespace tarvo
