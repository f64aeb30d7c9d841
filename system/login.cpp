#include "system/login.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "system/app.h"
#include "system/main.h"
#include "widgets/password.h"

namespace tarvo {

Tloginfm::Tloginfm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("loginfm"));
    setWindowTitle(QStringLiteral("用户登录"));
    // The close button alone: without any, the window manager would offer them all.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    QFont f = font();
    f.setFamilies(serifFamilies());
    setFont(f);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border: no resizing
    auto* label1 = new QLabel(QStringLiteral("用户代码："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* label2 = new QLabel(QStringLiteral("口    令:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    setPasswordEcho(Edit2);
    lts = new QLabel(
        QStringLiteral("管理员代码：admin  初始口令：%1").arg(QLatin1String(kInitialAdminPassword)),
        this);
    lts->setObjectName(QStringLiteral("lts"));
    lts->setStyleSheet(QStringLiteral("color: blue;"));
    lts->setVisible(false);

    auto* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("spSkinButton3"));
    auto* quit = new QPushButton(QStringLiteral("退出"), this);
    quit->setObjectName(QStringLiteral("spSkinButton1"));
    BitBtn1 = new QPushButton(QStringLiteral("登陆"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setVisible(false);
    login->setAutoDefault(false);
    quit->setAutoDefault(false);

    grid->addWidget(label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(lts, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(quit);
    grid->addLayout(buttons, 3, 0, 1, 2);
    setMinimumWidth(320);

    connect(login, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(quit, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        Edit1->setFocus();
    });

    LoginFailureCount = 0;
    LoginSucceeded = false;
}

void Tloginfm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    runGuarded([this] { FormShow(); });
}

void Tloginfm::FormShow() {
    DataSet* q = dbhouse->q1;
    q->close();
    q->setSql(QStringLiteral("select * from userk where dm=:dm order by iid"));
    q->setParam(QStringLiteral("dm"), QStringLiteral("admin"));
    q->open();
    const QString stored = q->isEmpty() ? QString() : q->value(QStringLiteral("pd")).toString();
    q->close();
    // Whether the administrator still has the initial password takes a key derivation that is
    // slow on purpose: it runs beside the dialog, which paints at once, and the hint shows as
    // soon as the answer is there.
    lts->setVisible(false);
    if (!stored.isEmpty()) {
        auto promise = std::make_shared<QPromise<bool>>();
        auto* answer = new QFutureWatcher<bool>(this);
        connect(answer, &QFutureWatcher<bool>::finished, this, [this, answer] {
            if (answer->future().resultCount() > 0) lts->setVisible(answer->result());
            answer->deleteLater();
        });
        answer->setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start([promise, stored] {
            promise->addResult(passwordMatches(QLatin1String(kInitialAdminPassword), stored));
            promise->finish();
        });
    }
    LoginAttempted = false;
    Edit1->setText(Global->LastLoginCode);
    Edit1->setFocus();
    Timer1->start(Env::interval(500));
}

bool Tloginfm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == Edit1 && !Edit1->text().isEmpty()) Edit2->setFocus();
            if (o == Edit2 && !Edit1->text().isEmpty() && !Edit2->text().isEmpty())
                BitBtn1->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void Tloginfm::BitBtn1Click() {
    if (Edit2->text().isEmpty() || Edit1->text().isEmpty()) {
        Msg::show(QStringLiteral("请输和用户名和密码"));
        Edit1->setFocus();
        return;
    }
    if (!Fmt::isInt(Edit2->text()) || Edit2->text() != Edit2->text().trimmed()) {
        Msg::info(QStringLiteral("密码必须为数字值！"), QStringLiteral("提示"));
        Edit2->setFocus();
        return;
    }
    LoginSucceeded = false;
    LoginAttempted = true;
    OperatorCode.clear();

    // Whatever happens below, the attempt leaves its trace in the settings and the status bar.
    struct Finish {
        Tloginfm* self;
        ~Finish() {
            QApplication::restoreOverrideCursor();
            Global->LastLoginCode = self->Edit1->text();
            try {
                Global->SaveSettings();
            } catch (const Error& e) {
                Msg::error(e.text());
            }
            if (Formmain) {
                Formmain->setPanelText(1, CurrentUserCode);
                Formmain->setPanelText(3, Fmt::showDate(Env::today()));
            }
        }
    } finish{this};

    DataSet* q = dbhouse->userk;
    q->close();
    q->setSql(QStringLiteral("select * from userk where dm=:tj1 order by iid"));
    q->setParam(QStringLiteral("tj1"), Edit1->text());
    q->open();
    bool ok = false;
    if (q->isEmpty()) {
        Msg::show(QStringLiteral("用户或密码输入不对！"));
        q->close();
        ++LoginFailureCount;
    } else {
        LoginStoredPassword = q->value(QStringLiteral("pd")).toString();
        CurrentUserCode = q->asString(QStringLiteral("dm"));
        OperatorCode = CurrentUserCode;
        OperatorCodeCopy = CurrentUserCode;
        CurrentUserId = q->asString(QStringLiteral("userid"));
        ok = passwordMatches(Edit2->text(), LoginStoredPassword);
        if (!ok) {
            Msg::show(QStringLiteral("口令错误!,请核对后重新输入！"));
            ++LoginFailureCount;
        }
    }
    ApplyOperatorRights();
    if (ok) {
        LoginSucceeded = true;
        accept();
    } else if (LoginFailureCount > 2) {
        LoginSucceeded = false;
        reject();
    }
}

void Tloginfm::ApplyOperatorRights() {
    if (!Formmain) return;
    Formmain->restoreDesignState();
    DataSet* q = dbhouse->pub;
    q->close();
    q->setSql(QStringLiteral("select * from yhqxb where loginuser=:tjq1 order by iid"));
    q->setParam(QStringLiteral("tjq1"), CurrentUserCode);
    q->open();
    QList<QAction*> tops = Formmain->topLevelItems();
    if (!tops.isEmpty()) tops.removeLast();  // the help menu is never touched
    const int rows = q->recordCount();
    auto subItems = [](QAction* top) {
        QList<QAction*> out;
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (!a->isSeparator()) out << a;
        return out;
    };
    for (int r = 0; r < rows; ++r) {
        const QString name = q->valueAt(r, QStringLiteral("funcename")).toString();
        for (QAction* top : tops) {
            if (top->objectName() == name) top->setEnabled(true);
            for (QAction* a : subItems(top)) a->setEnabled(false);
        }
    }
    for (int r = 0; r < rows; ++r) {
        const QString name = q->valueAt(r, QStringLiteral("funcename")).toString();
        for (QAction* top : tops) {
            if (top->objectName() == name) top->setEnabled(true);
            for (QAction* a : subItems(top))
                if (a->objectName() == name) a->setEnabled(true);
        }
    }
    q->close();
    if (rows == 0) {
        // Without a single grant the design-time menu would hand out system maintenance to
        // anyone; such an operator gets what a grant set naming nothing gives: every item of
        // the function catalogue off.
        q->setSql(QStringLiteral("select funcename from scd order by iid"));
        q->open();
        QSet<QString> catalogue;
        for (int r = 0; r < q->recordCount(); ++r)
            catalogue.insert(q->valueAt(r, QStringLiteral("funcename")).toString());
        q->close();
        for (QAction* top : tops)
            for (QAction* a : subItems(top))
                if (catalogue.contains(a->objectName())) a->setEnabled(false);
    }
    if (QAction* a = Formmain->menuItem(QStringLiteral("s_tc"))) a->setEnabled(true);
    if (QAction* a = Formmain->menuItem(QStringLiteral("m_tcgl"))) a->setEnabled(true);
}

void Tloginfm::BitBtn2Click() {
    reject();
    Env::terminate();
}

void Tloginfm::done(int r) {
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    QDialog::done(r);
}

void Tloginfm::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
}

void Tloginfm::FormClose() {
    // Closing without an attempt ends the program: LoginSucceeded is still false, so the main
    // window closes itself once this dialog is gone.
    dbhouse->userk->close();
}

}  // namespace tarvo
