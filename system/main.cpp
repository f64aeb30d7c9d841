#include "system/main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStatusBar>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <utility>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "system/app.h"
#include "system/login.h"
#include "system/xtbf.h"

namespace tarvo {

QPointer<TFormmain> Formmain;

namespace {

// The menu tree in display order. A row without a caption of its own below a top-level row is
// one of its items; "-" is a separator.
struct MenuRow {
    int level;  // 0 top-level, 1 item
    const char* name;
    const char* caption;
    bool designEnabled;
    const char* opens;  // form class, or empty
};

const MenuRow kMenu[] = {
    {0, "m_jcsjgl", "基础数据管理", true, ""},
    {1, "s_bmmcgl", "编码名称管理", false, "TFormbmmc"},
    {1, "s_sscdgl", "所属车队管理", false, "TFormsscdcx"},
    {1, "s_bmxxsz", "部门信息设置", false, "TFormgsbmcx"},
    {1, "s_ygxx", "员工/驾驶员信息", false, "TFormygcx"},
    {1, "s_wldwxx", "往来单位信息", false, "TFormwlcx"},
    {1, "N37", "-", true, ""},
    {1, "s_cldagl", "车辆档案管理", false, "TFormcldacx"},
    {1, "N1", "-", true, ""},
    {1, "N5", "维修单位设置", true, "TFormkhcx"},
    {1, "N7", "配件信息设置", true, "TFormspxxcx"},
    {1, "N20", "维修项目设置", true, "TFormwxxmgl"},
    {0, "m_rccl", "日常处理", true, ""},
    {1, "N21", "派车登记管理", false, "TFormpcgl"},
    {1, "N22", "交车管理", false, "TFormjcgl"},
    {1, "N23", "-", true, ""},
    {1, "s_jygl", "车辆加油管理", false, "TFormjyjlcx"},
    {1, "s_gfgl", "规费管理", false, "TFormgfglcx"},
    {1, "s_wzjl", "违章记录", false, "TFormwzjlcx"},
    {1, "s_sgjl", "事故记录", false, "TFormsgcx"},
    {1, "s_njjl", "年检记录", false, "TFormnjcx"},
    {1, "s_bxjl", "保险记录", false, "TFormbxcx"},
    {1, "N11", "-", true, ""},
    {1, "N12", "油卡信息", false, "TFormykxx"},
    {1, "N15", "主卡和单卡充值", false, "TFormykczcx"},
    {1, "N16", "主卡分配副卡金额管理", false, "TFormztocgl"},
    {1, "N17", "主卡分配金额查询", false, "TFormzkcx"},
    {1, "N18", "副卡充值金额查询", false, "TFormfkcx"},
    {1, "N8", "-", true, ""},
    {1, "N19", "维修登记管理", true, "TFormrkgl"},
    {0, "m_dqgl", "到期管理", true, ""},
    {1, "s_dqtx", "到期提醒", false, "TFormdqts"},
    {0, "m_cxcjbb", "查询统计报表管理", true, ""},
    {1, "s_clyhtj", "车辆油耗统计", false, "TFormcyhtj"},
    {1, "s_clfymxcx", "车辆加油统计", false, "TFormcljytj"},
    {1, "s_clfyhztj", "卡加油统计(给车加油统计)", false, "TFormkjytj"},
    {0, "m_xtwh", "系统维护", true, ""},
    {1, "s_czygl", "操作员管理", true, "Tuserfm"},
    {1, "s_sqgl", "操作授权管理", true, "Tyhsqglfm"},
    {1, "s_sjbf", "数据备份恢复", true, "TFormxtbf"},
    {1, "N3", "-", true, ""},
    {1, "s_csh", "系统初始化", true, "TFormcsh"},
    {0, "m_tcgl", "退出管理", true, ""},
    {1, "s_tc", "退出", true, ""},
    {0, "About", "帮助", true, ""},
    {1, "N9", "帮助", true, ""},
    {1, "N4", "在线帮助", true, "TFormzxbz"},
    {1, "N2", "-", true, ""},
    {1, "N6", "提前提醒天数设置", true, "TFormsygsmc"},
    {1, "N13", "-", true, ""},
    {1, "N14", "导入基础数据信息", true, "TFormdyzl"},
};

struct ButtonRow {
    const char* name;
    const char* caption;
    int top;
    const char* item;   // the menu item that gates it
    const char* opens;  // form class; empty: clicks the item
};

const ButtonRow kButtons[] = {
    {"spSkinSpeedButton13", "派车登记", 16, "N21", "TFormpcgl"},
    {"spSkinSpeedButton14", "交车登记", 62, "N22", "TFormjcgl"},
    {"spSkinSpeedButton1", "车辆加油", 108, "s_jygl", "TFormjyjlcx"},
    {"spSkinSpeedButton11", "油卡信息管理", 153, "N12", "TFormykxx"},
    {"spSkinSpeedButton2", "主卡和单卡充值", 198, "N15", "TFormykczcx"},
    {"spSkinSpeedButton12", "主卡分配副卡金额", 242, "N16", "TFormztocgl"},
    {"spSkinSpeedButton4", "维修登记", 287, "N19", "TFormrkgl"},
    {"spSkinSpeedButton3", "违章记录", 335, "s_wzjl", ""},
    {"spSkinSpeedButton5", "年检记录", 378, "s_njjl", ""},
    {"spSkinSpeedButton6", "保险记录", 426, "s_bxjl", ""},
    {"spSkinSpeedButton7", "到期提醒", 474, "s_dqtx", ""},
    {"spSkinSpeedButton8", "车辆油耗统计", 520, "s_clyhtj", "TFormcyhtj"},
    {"spSkinSpeedButton9", "车辆加油统计", 566, "s_clfymxcx", "TFormcljytj"},
    {"spSkinSpeedButton10", "卡加油统计", 615, "s_clfyhztj", "TFormkjytj"},
};

// Widens the button bar's scroll area by its scroll bar while that shows, so the buttons
// are never cut.
class BarWidthFollower : public QObject {
  public:
    explicit BarWidthFollower(QScrollArea* area) : QObject(area), area_(area) {}

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            auto* bar = static_cast<QWidget*>(o);
            area_->setFixedWidth(140 + (e->type() == QEvent::Show ? bar->sizeHint().width() : 0));
        }
        return false;
    }

  private:
    QScrollArea* area_;
};

// Child windows of the area show the arrow: the frame would otherwise fall back to the
// background's hand whenever it leaves a resize edge.
class ChildCursorKeeper : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Polished, the child is whole (while it is being added it is not a frame yet).
        if (e->type() == QEvent::ChildPolished) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child())) {
                sub->setCursor(Qt::ArrowCursor);
                // The frame and the menu bar of a maximised screen show the program's icon,
                // not the toolkit's.
                sub->setWindowIcon(QApplication::windowIcon());
                sub->installEventFilter(this);
            }
        } else if (e->type() == QEvent::CursorChange) {
            auto* sub = qobject_cast<QMdiSubWindow*>(o);
            if (sub && !sub->testAttribute(Qt::WA_SetCursor)) sub->setCursor(Qt::ArrowCursor);
        }
        return false;
    }
};

// Fits a caption into a bar button's width in the button's own font, shrinking the font
// where the text would be cut.
void fitCaption(QPushButton* b) {
    QFont f = b->font();
    const int room = b->width() - 8;
    const int wide = QFontMetrics(f).horizontalAdvance(b->text());
    if (wide <= room) return;
    // Text grows with the size: start from the size that should fit, then make sure.
    f.setPixelSize(std::max(9, f.pixelSize() * room / wide));
    while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(b->text()) > room)
        f.setPixelSize(f.pixelSize() - 1);
    b->setFont(f);
}

const char* const kDesignEnabled = "designEnabled";
const char* const kManual = "Tarvo车辆管理系统操作说明.doc";

}  // namespace

TFormmain::TFormmain(QWidget* parent) : Desk(parent) {
    setObjectName(QStringLiteral("Formmain"));
    setWindowTitle(Env::kAppTitle);
    Formmain = this;
    installButtonRules();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // On a screen too short for the whole bar it scrolls, so the window still fits.
    auto* barScroll = new QScrollArea(central);
    barScroll->setObjectName(QStringLiteral("spSkinPanel1_scroll"));
    barScroll->setFrameShape(QFrame::NoFrame);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroll->setWidgetResizable(true);
    barScroll->setFixedWidth(140);
    barScroll->verticalScrollBar()->installEventFilter(new BarWidthFollower(barScroll));
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("sbimg"));
    mdi_->setBackground(QColor(0xdf, 0xe8, 0xf1));
    // A screen larger than the area scrolls instead of hiding its edges.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The hand belongs to the background only; child screens keep their own cursors.
    mdi_->viewport()->setCursor(Qt::PointingHandCursor);
    mdi_->viewport()->installEventFilter(new ChildCursorKeeper(mdi_));
    // A maximised screen has no frame of its own: its caption shows in the main window's.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { showChildCaption(); });
    row->addWidget(barScroll);
    row->addWidget(mdi_, 1);
    setCentralWidget(central);

    buildMenu();

    // From here on text is measured.
    waitForFontConfig();
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sb1"));
    setStatusBar(bar);
    const char* texts[4] = {"当前操作员：", "", "日期：", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(QString::fromUtf8(texts[i]), bar);
        panels_[i]->setObjectName(QStringLiteral("sb1_panel%1").arg(i));
        panels_[i]->setFixedWidth(160);
        if (i % 2 == 0) panels_[i]->setAlignment(Qt::AlignCenter);
        bar->addWidget(panels_[i]);
    }
    // Choosing a face and measuring text need the list of installed fonts, which is read beside
    // the start (see prepareApplication); everything above but the status bar does without, so
    // the bar's buttons, fitted to their captions, come last.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("spSkinPanel1"));
    panel->setFixedWidth(140);
    panel->setMinimumHeight(kButtons[std::size(kButtons) - 1].top + 33 + 4);
    buildButtonBar(panel);
    barScroll->setWidget(panel);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, guard([this] { Timer1Timer(); }));
    tgb = new QTimer(this);
    tgb->setObjectName(QStringLiteral("tgb"));
    tgb->setSingleShot(true);
    connect(tgb, &QTimer::timeout, this, guard([this] { tgbTimer(); }));
}

TFormmain::~TFormmain() {
    waitForDatabase();
    // The child windows are freed after this part of the window: they must not call back.
    mdi_->disconnect(this);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) sub->disconnect(this);
    if (Formmain == this) Formmain = nullptr;
}

void TFormmain::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* current = nullptr;
    for (const MenuRow& r : kMenu) {
        const QString name = QLatin1String(r.name);
        const QString caption = QString::fromUtf8(r.caption);
        QAction* a = nullptr;
        if (r.level == 0) {
            current = bar->addMenu(caption);
            current->setObjectName(name + QStringLiteral("_menu"));
            a = current->menuAction();
        } else if (caption == QLatin1String("-")) {
            a = current->addSeparator();
        } else {
            a = current->addAction(caption);
            const QString opens = QLatin1String(r.opens);
            if (name == QLatin1String("s_tc")) {
                connect(a, &QAction::triggered, this, [this] { close(); });
            } else if (name == QLatin1String("N9")) {
                a->setShortcut(Qt::Key_F1);
                a->setShortcutContext(Qt::ApplicationShortcut);
                a->setVisible(false);
                addAction(a);  // a hidden item still answers F1 through the window
                connect(a, &QAction::triggered, this, guard([this] { N9Click(); }));
            } else if (!opens.isEmpty()) {
                connect(a, &QAction::triggered, this, guard([this, opens] { openScreen(opens); }));
            }
        }
        a->setObjectName(name);
        a->setProperty(kDesignEnabled, r.designEnabled);
        a->setEnabled(r.designEnabled);
    }
}

void TFormmain::buildButtonBar(QWidget* panel) {
    QFont font;
    font.setFamilies(serifFamilies());
    font.setPixelSize(16);
    font.setBold(true);
    panel->setFont(font);  // the buttons take it from here
    for (const ButtonRow& b : kButtons) {
        auto* btn = new QPushButton(QString::fromUtf8(b.caption), panel);
        btn->setObjectName(QLatin1String(b.name));
        btn->setGeometry(4, b.top, 131, 33);
        fitCaption(btn);
        btn->setFocusPolicy(Qt::NoFocus);
        const QString item = QLatin1String(b.item);
        const QString opens = QLatin1String(b.opens);
        connect(btn, &QPushButton::clicked, this, guard([this, item, opens] {
                    if (!opens.isEmpty()) {
                        gate(item, opens);
                        return;
                    }
                    QAction* a = menuItem(item);
                    if (a && a->isEnabled()) {
                        a->trigger();
                    } else {
                        Msg::show(QStringLiteral("您没有此权限，请和管理员联系！"));
                    }
                }));
    }
    // The debt screens are reached only through these two, which nothing shows.
    const std::pair<const char*, const char*> hidden[] = {{"BitBtn1", "TFormkhqkcx"},
                                                          {"BitBtn2", "TFormqktj"}};
    for (const auto& [name, opens] : hidden) {
        auto* btn = new QPushButton(panel);
        btn->setObjectName(QLatin1String(name));
        btn->setVisible(false);
        const QString form = QLatin1String(opens);
        connect(btn, &QPushButton::clicked, this, guard([this, form] { openScreen(form); }));
    }
}

QAction* TFormmain::menuItem(const QString& name) const {
    for (QAction* top : menuBar()->actions()) {
        if (top->objectName() == name) return top;
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions())
                if (a->objectName() == name) return a;
    }
    return nullptr;
}

QList<QAction*> TFormmain::topLevelItems() const {
    return menuBar()->actions();
}

void TFormmain::restoreDesignState() {
    for (QAction* top : menuBar()->actions()) {
        top->setEnabled(top->property(kDesignEnabled).toBool());
        if (QMenu* m = top->menu())
            for (QAction* a : m->actions()) a->setEnabled(a->property(kDesignEnabled).toBool());
    }
}

void TFormmain::setPanelText(int panel, const QString& text) {
    if (panel >= 0 && panel < 4) panels_[panel]->setText(text);
}

QString TFormmain::panelText(int panel) const {
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void CloseOtherForms() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == Formmain.data() || !w->isVisible()) continue;
        w->close();
    }
    if (Formmain) {
        for (QMdiSubWindow* sub : Formmain->mdiArea()->subWindowList()) sub->close();
    }
}

QWidget* TFormmain::openScreen(const QString& formClass, bool closeOthers) {
    if (!Screens::known(formClass)) return nullptr;  // not built in this version
    const ScreenKind kind = Screens::kind(formClass);
    if (closeOthers) CloseOtherForms();
    QPointer<QWidget>& var = Screens::variable(formClass);
    if (kind == ScreenKind::Modal) {
        auto* dlg = qobject_cast<QDialog*>(Screens::create(formClass, this));
        if (!dlg) return nullptr;
        var = dlg;
        struct Free {
            QDialog* d;
            ~Free() { delete d; }
        } free{dlg};
        execModal(dlg);
        return nullptr;
    }
    // A screen that CloseOtherForms has just closed is only freed later; its variable counts
    // as empty already, so that the screen opens afresh. One that refused to close stays.
    if (var && var->isHidden()) var = nullptr;
    if (var) return nullptr;
    QWidget* w = Screens::create(formClass, nullptr);
    if (!w) return nullptr;
    var = w;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A fixed size takes effect with the layout: before the frame is made, so that the frame
    // takes the screen's whole size (the area scrolls where that is more than it shows).
    if (w->layout()) w->layout()->activate();
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // List screens have no caption buttons of their own; they close with their "返回".
    if (kind == ScreenKind::List) sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    // A screen of fixed size has a fixed frame: neither minimise nor maximise.
    if (kind == ScreenKind::Child && w->layout() &&
        w->layout()->sizeConstraint() == QLayout::SetFixedSize &&
        (sub->windowFlags() & Qt::WindowMinMaxButtonsHint))
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The child's own close frees the frame around it as well.
    connect(w, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    // Once the frame is gone and the area has let go of it, the caption of whatever is in
    // front then (if anything) shows.
    connect(
        sub, &QObject::destroyed, this, [this] { showChildCaption(); }, Qt::QueuedConnection);
    if (kind == ScreenKind::List) {
        sub->move(ChildFormLeft, ChildFormTop);
        sub->showMaximized();
    } else {
        sub->move(ChildFormLeft, ChildFormTop);
        sub->show();
    }
    w->setFocus();
    showChildCaption();
    return w;
}

// As a maximised child window shows on the original platform: "program - [screen]" while a
// maximised screen is in front, the program's own title otherwise. The screen in front is
// the current one, which stays current while a dialog above the main window has the focus.
void TFormmain::showChildCaption() {
    QString title = Env::kAppTitle;
    QMdiSubWindow* sub = mdi_->currentSubWindow();
    if (sub && sub->isMaximized() && sub->widget() && !sub->widget()->windowTitle().isEmpty())
        title += QStringLiteral(" - [%1]").arg(sub->widget()->windowTitle());
    if (windowTitle() != title) setWindowTitle(title);
}

void TFormmain::gate(const QString& itemName, const QString& formClass) {
    QAction* a = menuItem(itemName);
    if (!a || !a->isEnabled()) {
        Msg::show(QStringLiteral("您没有此权限，请和管理员联系！"));
        return;
    }
    openScreen(formClass);
}

void TFormmain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    if (startAfterPaint_) {
        startPending_ = true;
        // A window that is never painted (minimised at once, say) must still start.
        QTimer::singleShot(200, this, [this] { startNow(); });
        return;
    }
    runGuarded([this] { FormShow(); });
}

void TFormmain::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    // Right after this paint has reached the screen.
    if (startPending_) QTimer::singleShot(0, this, [this] { startNow(); });
}

void TFormmain::startAfterFirstPaint() {
    startAfterPaint_ = true;
    if (openedAside_ || !dbhouse) return;
    openedAside_ = true;
    // Opening the file, checking it and bringing its indexes up to date, then the reads,
    // updates and the settings file of the start, take a while and need nothing of the window:
    // they run beside the window's making and first paint, and the window takes their results
    // once painted. The connection belongs to the thread using it, so it goes there and comes
    // back.
    QThread* owner = thread();
    opening_.reset(QThread::create([this, owner] {
        try {
            dbhouse->connectDatabase();
        } catch (...) {
            openingError_ = std::current_exception();
        }
        if (!openingError_) startWork();
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.isValid() && db.driver()) db.driver()->moveToThread(owner);
    }));
    if (QSqlDatabase::contains(QSqlDatabase::defaultConnection)) {
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        if (db.driver()) db.driver()->moveToThread(opening_.get());
    }
    opening_->start();
}

void TFormmain::waitForDatabase() {
    if (!opening_) return;
    opening_->wait();
    opening_.reset();
}

void TFormmain::startNow() {
    if (!startPending_) return;
    startPending_ = false;
    if (closed_) return;  // closed before it was ever painted: nothing to start
    // Qt's own dialogs speak Chinese (the program's own start has installed it already).
    loadQtTranslation();
    runGuarded([this] { FormShow(); });
}

void TFormmain::startWork() {
    try {
        // Buffers of its own: this may run on the thread that opened the database.
        DataSet q(QStringLiteral("start"));
        DataSet up(QStringLiteral("startup"));
        q.setSql(QStringLiteral("select * from cl_sscdb order by iid"));
        q.open();
        startFleet_ = q.asString(QStringLiteral("sscd"));
        q.close();
        q.setSql(QStringLiteral("select * from cl_sygsmcb order by iid"));
        q.open();
        startCompany_ = q.asString(QStringLiteral("gsmc"));

        // Leave that has ended frees its vehicle again.
        q.close();
        q.setSql(
            QStringLiteral("select * from cl_bsjb where jssj< :rq0 and wjbz= :wjbz order by iid"));
        q.setParam(QStringLiteral("rq0"), Env::now());
        q.setParam(QStringLiteral("wjbz"), QStringLiteral("否"));
        q.open();
        {
            Transaction t;
            for (int r = 0; r < q.recordCount(); ++r) {
                up.setSql(QStringLiteral("update cl_bsjb set wjbz= :wjbz where iid= :iid"));
                up.setParam(QStringLiteral("wjbz"), QStringLiteral("是"));
                up.setParam(QStringLiteral("iid"), q.valueAt(r, QStringLiteral("iid")));
                up.exec();
                up.setSql(QStringLiteral("update cl_cldab set dqzt= :dqzt where cphm= :cphm"));
                up.setParam(QStringLiteral("dqzt"), QStringLiteral("可用"));
                up.setParam(QStringLiteral("cphm"), q.valueAt(r, QStringLiteral("cphm")));
                up.exec();
            }
            t.commit();
        }
        q.close();
    } catch (...) {
        startError_ = std::current_exception();
        return;
    }
    if (Global->AutoBackupPath.isEmpty())
        Global->AutoBackupPath = Env::programPath(QStringLiteral("backup"));
    try {
        Global->SaveSettings();
    } catch (const Error& e) {
        settingsError_ = e.text();
    } catch (...) {
        startError_ = std::current_exception();
    }
}

void TFormmain::FormShow() {
    // Every window after this one, the login included, carries the program's icon. Decoding it
    // waits until the window is up: the first paint does not need it.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvo/tarvo.png")));
    setWindowIcon(QApplication::windowIcon());
    try {
        if (openedAside_) {
            waitForDatabase();
            if (openingError_) std::rethrow_exception(std::exchange(openingError_, nullptr));
        } else {
            dbhouse->connectDatabase();
        }
    } catch (const Error&) {
        databaseFailed_ = true;
        Msg::show(QStringLiteral("data error"));
        Env::terminate();
        return;
    }
    if (!openedAside_) startWork();
    if (startError_) std::rethrow_exception(std::exchange(startError_, nullptr));
    CurrentFleet = startFleet_;
    CompanyName = startCompany_;
    CompanyNameCopy = CompanyName;
    // The settings stay in memory; the login must still come.
    if (!settingsError_.isEmpty()) Msg::error(settingsError_);
    setWindowTitle(Env::kAppTitle);
    Timer1->start(Env::interval(1000));
}

void TFormmain::Timer1Timer() {
    Timer1->stop();
    {
        Tloginfm dlg(this);
        execModal(&dlg);
    }
    if (!LoginSucceeded) {
        close();
        return;
    }
    recordLogin();
    tgb->start(Env::interval(3000));
}

void TFormmain::recordLogin() {
    DataSet* q = dbhouse->pub;
    q->close();
    q->setSql(QStringLiteral("insert into yhczrz (yhmc, sbsj, drq) values (:yhmc, :sbsj, :drq)"));
    q->setParam(QStringLiteral("yhmc"), CurrentUserCode);
    q->setParam(QStringLiteral("sbsj"), Env::now());
    q->setParam(QStringLiteral("drq"), Env::today());
    q->exec();
}

void TFormmain::tgbTimer() {
    tgb->stop();
    if (dueReminders) dueReminders(this);
}

void TFormmain::N9Click() {
    const QString path = Env::programPath(QString::fromUtf8(kManual));
    if (QFileInfo::exists(path)) Env::openUrl(QUrl::fromLocalFile(path));
}

void TFormmain::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        N9Click();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TFormmain::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        closed_ = true;
        CloseOtherForms();
        FormClose();
    }
    e->accept();
    QMainWindow::closeEvent(e);
}

void TFormmain::FormClose() {
    waitForDatabase();
    if (databaseFailed_ || !dbhouse) return;
    try {
        dbhouse->disconnectDatabase();
        const QString folder = Global->AutoBackupPath;
        if (folder.isEmpty()) return;
        QDir dir(folder);
        if (!dir.exists()) QDir().mkdir(folder);  // one level only, as configured
        if (!dir.exists()) return;
        const QString source = Env::programPath(QLatin1String(Env::kDatabaseFile));
        const QString target = dir.filePath(Env::now().toString(QStringLiteral("yyyyMMdd")) +
                                            QStringLiteral("qelvdemo.mdb"));
        if (!QFileInfo::exists(source)) return;
        // Never onto the live file itself; a failed copy leaves the day's earlier copy intact.
        BackupFiles::copyDatabase(source, target);
    } catch (...) {
        // Nothing may stop the program from ending.
    }
}

}  // namespace tarvo
