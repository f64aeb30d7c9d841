/*
 * Provides the screen on which operators' rights are granted and revoked. The operator box lists
 * the codes in userk, the first list shows top-level functions from fcd, the second shows the
 * sub-functions of the chosen one from scd (matched by ownerename), and the third shows the chosen
 * operator's grants from yhqxb. When focus enters a list, that list becomes the active one: this
 * decides which of the four buttons work and which caption turns red. SB1 or a double click then
 * grants from the active list, while SB3, SB4 and a double click in the grants list revoke. Every
 * write goes through writeGrants, which first checks, inside the same transaction, that the
 * operator still exists, and resets the screen when the operator is gone.
 */
#include "system/yhsqgl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"

namespace tarvo {

TARVO_SCREEN(Tyhsqglfm, Child);

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QListWidget* makeList(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    // The three lists share the room beside the button bar of a 1024x768 screen: each is as
    // wide as the longest caption of the catalogue needs (twelve characters and a little),
    // not the toolkit's default width, with which the screen would not fit.
    const int text = l->fontMetrics().horizontalAdvance(QString(13, QChar(0x4E2D)));  // 中
    const int bar = l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
    // The width is the text, plus the vertical scroll bar, plus the frame on both sides, plus 4
    // pixels of slack, so that a long caption is not hidden behind the scroll bar.
    l->setFixedWidth(text + bar + 2 * l->frameWidth() + 4);
    l->setMinimumHeight(300);
    return l;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // With auto-default off, a button never becomes the default button, so Enter typed in the
    // operator box or a list does not press it.
    b->setAutoDefault(false);
    return b;
}

// These words end the message shown by writeGrants when the operator has vanished; they tell
// whether a grant or a revoke was refused.
const QString kGrantFailed = QStringLiteral("授权失败");
const QString kRevokeFailed = QStringLiteral("撤消失败");

void setColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// How long a hint stays on screen. The rights screen sets it for the whole program: 4000 ms
// while it is open, 1000 ms once it has closed; before that Qt's own timing holds.
class HintPause : public QObject {
  public:
    // A negative value leaves every hint to Qt; hintPause() starts here, and only the rights
    // screen sets a duration.
    int ms = -1;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Returning false hands the event on, so Qt shows its own hint in every case the filter
        // does not take over.
        if (ms < 0 || e->type() != QEvent::ToolTip || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        auto* help = static_cast<QHelpEvent*>(e);
        // A widget with its own toolTipDuration keeps Qt's timing; only widgets left at the
        // default of -1 get the screen's pause.
        QString text = w->toolTipDuration() < 0 ? w->toolTip() : QString();
        QRect area;
        // A cell of a grid or list has its own hint.
        if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
            view && view->viewport() == w) {
            const QModelIndex index = view->indexAt(help->pos());
            text = index.data(Qt::ToolTipRole).toString();
            area = view->visualRect(index);
        }
        // Neither the widget nor the cell has a hint, so the event goes on to Qt unchanged.
        if (text.isEmpty()) return false;
        // Passing area keeps the hint up only while the mouse stays over that cell, and ms sets
        // how long it stays.
        QToolTip::showText(help->globalPos(), text, w, area, ms);
        return true;
    }
};

HintPause* hintPause() {
    // The QPointer turns null if the filter object is ever destroyed, so the next call creates and
    // installs a new one instead of using a dangling pointer.
    static QPointer<HintPause> pause;
    if (!pause) {
        pause = new HintPause;
        // Parented to the application, the filter lives as long as the program does, not as long
        // as any one screen.
        pause->setParent(qApp);
        qApp->installEventFilter(pause);
    }
    return pause;
}

}  // namespace

int Tyhsqglfm::hintPauseMs() {
    return hintPause()->ms;
}

// The three datasets come from dbhouse by name and are shared with it. FormClose closes them but
// does not delete them.
Tyhsqglfm::Tyhsqglfm(QWidget* parent)
    : QWidget(parent),
      funk(dbhouse->query(QStringLiteral("funk"))),
      subfunk(dbhouse->query(QStringLiteral("subfunk"))),
      yhgrant(dbhouse->query(QStringLiteral("yhgrant"))) {
    setObjectName(QStringLiteral("yhsqglfm"));
    setWindowTitle(QStringLiteral("用户授权管理"));

    Label6 = makeLabel(this, QStringLiteral("用户授权管理"), "Label6");
    QFont title = Label6->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    Label6->setFont(title);
    Label6->setAlignment(Qt::AlignCenter);
    Label1 = makeLabel(this, QStringLiteral("主要功能"), "Label1");
    Look1 = makeList(this, "Look1");
    Label5 = makeLabel(this, QStringLiteral("相关子功能"), "Label5");
    look3 = makeList(this, "look3");
    Label2 = makeLabel(this, QStringLiteral("当前使用功能"), "Label2");
    Look2 = makeList(this, "Look2");
    Label4 = makeLabel(this, QStringLiteral("代号"), "Label4");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(120);
    Label3 = makeLabel(this, QStringLiteral("姓名"), "Label3");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    SB1 = makeButton(this, QStringLiteral("&S  授 权 "), "SB1");
    sb2 = makeButton(this, QStringLiteral("&A 全部授权"), "sb2");
    SB3 = makeButton(this, QStringLiteral(" 撤 消   &Q"), "SB3");
    SB4 = makeButton(this, QStringLiteral("全部撤消 &N"), "SB4");
    BitBtn1 = makeButton(this, QStringLiteral("关闭[&C]"), "BitBtn1");
    Label7 = makeLabel(this, QStringLiteral("注：权限设置好后，请重新登录系统！"), "Label7");
    // Speed buttons: a click leaves the focus in the list being worked in.
    for (QPushButton* b : {SB1, sb2, SB3, SB4}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
    }

    auto* lists = new QGridLayout;
    lists->addWidget(Label1, 0, 0);
    lists->addWidget(Look1, 1, 0);
    lists->addWidget(Label5, 0, 1);
    lists->addWidget(look3, 1, 1);
    auto* side = new QVBoxLayout;
    auto* who = new QGridLayout;
    who->addWidget(Label4, 0, 0);
    who->addWidget(ComboBox1, 0, 1);
    who->addWidget(Label3, 1, 0);
    who->addWidget(Edit1, 1, 1);
    side->addLayout(who);
    for (QPushButton* b : {SB1, sb2, SB3, SB4}) side->addWidget(b);
    side->addStretch();
    lists->addLayout(side, 1, 2);
    lists->addWidget(Label2, 0, 3);
    lists->addWidget(Look2, 1, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label7);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label6);
    top->addLayout(lists);
    top->addLayout(bottom);
    // With a fixed size constraint, the window takes exactly the size its contents need and cannot
    // be resized.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // The filter is needed on the list itself for FocusIn and on its viewport, because mouse
    // double clicks are delivered to the viewport.
    for (QListWidget* l : {Look1, look3, Look2}) {
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
    }
    ComboBox1->installEventFilter(this);
    // Focus given to the screen (when it opens or is activated again) lands in the operator
    // box, never in a list, whose caption would turn red before anything was chosen.
    setFocusProxy(ComboBox1);
    setTabOrder(ComboBox1, Look1);
    setTabOrder(Look1, look3);
    setTabOrder(look3, Look2);
    // When clear() or setCurrentIndex(-1) runs during filling, currentIndexChanged fires, but the
    // filling_ check stops it from loading grants for no operator.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, guard([this] {
                if (!filling_ && ComboBox1->currentIndex() >= 0) ComboBox1Change();
            }));
    // setCurrent keeps funk's record cursor on the row shown in the list before the sub-functions
    // of that top-level function are loaded.
    connect(Look1, &QListWidget::currentRowChanged, this, guard([this](int row) {
                if (filling_ || row < 0) return;
                funk->setCurrent(row);
                openSubFunctions();
            }));
    connect(SB1, &QPushButton::clicked, this, guard([this] { SB1Click(); }));
    connect(sb2, &QPushButton::clicked, this, guard([this] { sb2Click(); }));
    connect(SB3, &QPushButton::clicked, this, guard([this] { SB3Click(); }));
    connect(SB4, &QPushButton::clicked, this, guard([this] { SB4Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });

    // Hints of this screen stand out.
    tipPalette_ = QToolTip::palette();
    QPalette tips = tipPalette_;
    tips.setColor(QPalette::ToolTipBase, QColor(0xDD, 0x1A, 0x63));
    QToolTip::setPalette(tips);
    hintPause()->ms = 4000;
}

void Tyhsqglfm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // showEvent runs again each time the screen is shown after being hidden, but the data is
    // loaded only the first time.
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void Tyhsqglfm::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

void Tyhsqglfm::FormClose() {
    funk->close();
    subfunk->close();
    yhgrant->close();
    // The destructor restores the palette too, in case the screen is destroyed without receiving a
    // close event. The hint pause is set to 1000 ms here and is never reset to Qt's timing.
    QToolTip::setPalette(tipPalette_);
    hintPause()->ms = 1000;
}

Tyhsqglfm::~Tyhsqglfm() {
    QToolTip::setPalette(tipPalette_);
}

// FocusIn and double-click events are routed to handlers, and then every event is passed on to the
// base class, so the lists still behave as usual.
bool Tyhsqglfm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (o == Look1) runGuarded([this] { Look1Enter(); });
        if (o == look3) runGuarded([this] { look3Enter(); });
        if (o == Look2) runGuarded([this] { Look2Enter(); });
    }
    if (e->type() == QEvent::FocusOut && o == ComboBox1) runGuarded([this] { ComboBox1Exit(); });
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == Look1->viewport()) runGuarded([this] { Look1DblClick(); });
        if (o == look3->viewport()) runGuarded([this] { look3DblClick(); });
        // A double click in the grants list revokes the grant under the mouse, in the same way as
        // SB3.
        if (o == Look2->viewport()) runGuarded([this] { SB3Click(); });
    }
    return QWidget::eventFilter(o, e);
}

void Tyhsqglfm::FormShow() {
    ComboBox1->setFocus();
    // The first operator's code loses surrounding blanks; its grants follow it.
    DataSet* q = dbhouse->qed;
    q->close();
    q->setSql(QStringLiteral("select * from userk order by iid"));
    q->open();
    if (!q->isEmpty()) {
        const QString dm = q->asString(QStringLiteral("dm"));
        const QVariant iid = q->value(QStringLiteral("iid"));
        q->close();
        if (dm != dm.trimmed()) {
            try {
                Transaction t;
                q->setSql(QStringLiteral("update userk set dm=:dm where iid=:iid"));
                q->setParam(QStringLiteral("dm"), dm.trimmed());
                q->setParam(QStringLiteral("iid"), iid);
                q->exec();
                q->setSql(QStringLiteral("update yhqxb set loginuser=:dm where loginuser=:olddm"));
                q->setParam(QStringLiteral("dm"), dm.trimmed());
                q->setParam(QStringLiteral("olddm"), dm);
                q->exec();
                t.commit();
            } catch (const DbError&) {
                // Another operator holds the trimmed code: this one stays as it is.
            }
        }
    }
    q->close();

    funk->close();
    funk->setSql(QStringLiteral("select * from fcd order by iid"));
    funk->open();
    // Without filling_, every row added would fire currentRowChanged and reload the sub-functions.
    // Instead they are loaded once, by the call after the loop.
    filling_ = true;
    Look1->clear();
    for (int r = 0; r < funk->recordCount(); ++r)
        Look1->addItem(funk->valueAt(r, QStringLiteral("ownercname")).toString());
    if (Look1->count() > 0) Look1->setCurrentRow(0);
    filling_ = false;
    openSubFunctions();

    fillOperators();
}

void Tyhsqglfm::fillOperators() {
    DataSet* p = dbhouse->pub;
    p->close();
    p->setSql(QStringLiteral("select loginuser,dm from userk order by iid"));
    p->open();
    filling_ = true;
    ComboBox1->clear();
    for (int r = 0; r < p->recordCount(); ++r)
        ComboBox1->addItem(p->valueAt(r, QStringLiteral("dm")).toString());
    // An index of -1 means no operator is chosen when the screen opens; codeChosen() stays false
    // until the user picks one.
    ComboBox1->setCurrentIndex(-1);
    filling_ = false;
    p->close();
}

// Returns true only when write ran and its transaction committed. A DbError thrown by write skips
// the commit and propagates to the guard around the caller.
bool Tyhsqglfm::writeGrants(const QString& failed, const std::function<void()>& write) {
    bool there = false;
    {
        Transaction t;
        DataSet* p = dbhouse->pub;
        p->close();
        p->setSql(
            QStringLiteral("select count(*) as n from userk where trim(dm)=:dm collate nocase"));
        p->setParam(QStringLiteral("dm"), code());
        p->open();
        there = p->asInteger(QStringLiteral("n")) > 0;
        p->close();
        // The existence check and the writes commit together, so grants are never written for an
        // operator found missing in the same transaction.
        if (there) {
            write();
            t.commit();
        }
    }
    if (there) return true;
    Msg::show(QStringLiteral("该用户已被其他用户删除，%1！").arg(failed));
    // Back to the operators as they are now, nobody chosen, as when the screen opened.
    fillOperators();
    Edit1->clear();
    yhgrant->close();
    Look2->clear();
    for (QPushButton* b : {SB1, sb2, SB3, SB4}) b->setEnabled(false);
    return false;
}

void Tyhsqglfm::openSubFunctions() {
    const int top = Look1->currentRow();
    subfunk->close();
    subfunk->setSql(QStringLiteral("select * from scd where ownerename=:ownerename order by iid"));
    // When no top-level row is chosen, the parameter is NULL. In SQL, ownerename = NULL is never
    // true, so the sub-function list ends up empty.
    subfunk->setParam(QStringLiteral("ownerename"),
                      top >= 0 ? funk->valueAt(top, QStringLiteral("ownerename")) : QVariant());
    subfunk->open();
    look3->clear();
    for (int r = 0; r < subfunk->recordCount(); ++r)
        look3->addItem(subfunk->valueAt(r, QStringLiteral("funccname")).toString());
    if (look3->count() > 0) look3->setCurrentRow(0);
}

void Tyhsqglfm::openGrants(int keepRow) {
    yhgrant->close();
    yhgrant->setSql(QStringLiteral("select * from yhqxb where loginuser=:iddifjd order by iid"));
    yhgrant->setParam(QStringLiteral("iddifjd"), code());
    yhgrant->open();
    Look2->clear();
    for (int r = 0; r < yhgrant->recordCount(); ++r)
        Look2->addItem(yhgrant->valueAt(r, QStringLiteral("funccname")).toString());
    // keepRow is clamped so that the cursor stays near its old place after a delete. For example,
    // if the last of 5 grants (row 4) is revoked, 4 rows remain and clamp(4, 0, 3) selects row 3.
    if (Look2->count() > 0) Look2->setCurrentRow(std::clamp(keepRow, 0, Look2->count() - 1));
}

bool Tyhsqglfm::codeChosen() const {
    // Both conditions are needed: an index of -1 means no choice, and an empty text gives no code
    // to write grants under.
    return ComboBox1->currentIndex() >= 0 && !ComboBox1->currentText().isEmpty();
}

QString Tyhsqglfm::code() const {
    // Every query and write on this screen uses the trimmed code. Callers get an empty string when
    // no operator is chosen.
    return codeChosen() ? ComboBox1->currentText().trimmed() : QString();
}

void Tyhsqglfm::setActive(List list) {
    active_ = list;
    setColour(Label1, list == List::Main ? Qt::red : Qt::black);
    setColour(Label5, list == List::Sub ? Qt::red : Qt::black);
    setColour(Label2, list == List::Grants ? Qt::red : Qt::black);
}

void Tyhsqglfm::ComboBox1Change() {
    openGrants();
    // The name of exactly this operator: a code may be the beginning of another one.
    DataSet* p = dbhouse->pub;
    p->close();
    // Equality with dm, not a prefix match, means that a code which is the start of another code
    // finds only its own operator. It compares code() after trimming, so a stored code with blanks
    // finds no name here.
    p->setSql(QStringLiteral("select loginuser,dm from userk where dm= :tj order by iid"));
    p->setParam(QStringLiteral("tj"), code());
    p->open();
    Edit1->setText(p->asString(QStringLiteral("loginuser")));
    p->close();
    // The pointing hand on the two function lists shows that, now an operator is chosen, a double
    // click there grants.
    Look1->setCursor(Qt::PointingHandCursor);
    look3->setCursor(Qt::PointingHandCursor);
}

void Tyhsqglfm::ComboBox1Exit() {
    // When focus leaves the box, the grants are reloaded with the cursor kept, so any change made
    // meanwhile shows without losing the place.
    if (codeChosen()) openGrants(Look2->currentRow());
}

void Tyhsqglfm::Look1Enter() {
    // Granting from the top-level list also needs the grant set to be open, which ComboBox1Change
    // makes sure of once an operator is chosen.
    if (yhgrant->isOpen() && codeChosen()) {
        SB1->setEnabled(true);
        sb2->setEnabled(true);
        SB3->setEnabled(false);
        SB4->setEnabled(false);
    }
    setActive(List::Main);
}

void Tyhsqglfm::look3Enter() {
    if (codeChosen()) {
        SB1->setEnabled(true);
        sb2->setEnabled(true);
        SB3->setEnabled(false);
        SB4->setEnabled(false);
    }
    setActive(List::Sub);
}

void Tyhsqglfm::Look2Enter() {
    // funk is open once FormShow has run. The revoke handlers check for an operator themselves, so
    // this does not test codeChosen().
    if (funk->isOpen()) {
        SB1->setEnabled(false);
        sb2->setEnabled(false);
        SB3->setEnabled(true);
        SB4->setEnabled(true);
    }
    setActive(List::Grants);
}

// Deletes the chosen operator's existing grant of one function name before it is inserted again,
// so a second grant of the same function never leaves two rows. For a sub-function, the name is
// read from look3's current row, and callers move that row first.
void Tyhsqglfm::scjl(bool subFunction) {
    QString name;
    if (subFunction) {
        name = subfunk->valueAt(look3->currentRow(), QStringLiteral("funcename")).toString();
    } else {
        name = funk->valueAt(Look1->currentRow(), QStringLiteral("ownerename")).toString();
    }
    DataSet* p = dbhouse->pub;
    p->close();
    p->setSql(QStringLiteral("delete from yhqxb where funcename=:fdde and loginuser= :user"));
    p->setParam(QStringLiteral("fdde"), name);
    p->setParam(QStringLiteral("user"), code());
    p->exec();
}

void Tyhsqglfm::addGrant(const QString& name, const QString& caption) {
    // qins is a dataset separate from pub, which scjl uses, so an insert never closes a query that
    // is still being used.
    DataSet* q = dbhouse->qins;
    q->close();
    q->setSql(
        QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values(:t0,:t1,:t2)"));
    q->setParam(QStringLiteral("t0"), code());
    q->setParam(QStringLiteral("t1"), name);
    q->setParam(QStringLiteral("t2"), caption);
    q->exec();
}

// A top-level function with every sub-function under it; each replaces a grant of that Name.
void Tyhsqglfm::grantTopLevel() {
    const int top = Look1->currentRow();
    if (top < 0) return;
    const bool written = writeGrants(kGrantFailed, [&] {
        scjl(false);
        addGrant(funk->valueAt(top, QStringLiteral("ownerename")).toString(),
                 funk->valueAt(top, QStringLiteral("ownercname")).toString());
        for (int r = 0; r < subfunk->recordCount(); ++r) {
            // The current row of look3 is moved so that scjl(true) deletes the grant of this row's
            // sub-function. After the loop, look3 shows the last sub-function. For example, 3
            // sub-functions give 4 rows replaced, one for the top-level function and three below
            // it.
            look3->setCurrentRow(r);
            scjl(true);
            addGrant(subfunk->valueAt(r, QStringLiteral("funcename")).toString(),
                     subfunk->valueAt(r, QStringLiteral("funccname")).toString());
        }
    });
    if (written) openGrants();
}

// One sub-function, together with the top-level function it belongs to.
void Tyhsqglfm::grantSubFunction() {
    const int top = Look1->currentRow();
    if (top < 0) return;
    const int sub = look3->currentRow();
    const bool written = writeGrants(kGrantFailed, [&] {
        scjl(false);
        addGrant(funk->valueAt(top, QStringLiteral("ownerename")).toString(),
                 funk->valueAt(top, QStringLiteral("ownercname")).toString());
        // If look3 is empty, sub is -1, and only the top-level function is granted.
        if (sub >= 0 && sub < subfunk->recordCount()) {
            scjl(true);
            addGrant(subfunk->valueAt(sub, QStringLiteral("funcename")).toString(),
                     subfunk->valueAt(sub, QStringLiteral("funccname")).toString());
        }
    });
    if (written) openGrants();
}

void Tyhsqglfm::SB1Click() {
    if (!codeChosen()) {
        Msg::show(QStringLiteral("代号不能为空！"));
        return;
    }
    // SB1's enabled state means focus last entered a function list while an operator was chosen.
    // active_ then picks the list: when it is the grants list or unset, nothing happens.
    const bool canGrant = funk->isOpen() && funk->recordCount() > 0 && SB1->isEnabled();
    if (active_ == List::Main && canGrant) {
        grantTopLevel();
    } else if (active_ == List::Sub && canGrant) {
        grantSubFunction();
    }
}

void Tyhsqglfm::Look1DblClick() {
    // SB1 stays disabled when no operator is chosen or, for the top-level list, when the grant set
    // is not open. The focus-in that comes with the double click has already set its state.
    if (!SB1->isEnabled()) {
        Msg::error(QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("提示"));
        return;
    }
    if (funk->isOpen() && funk->recordCount() > 0) grantTopLevel();
}

void Tyhsqglfm::look3DblClick() {
    if (!SB1->isEnabled()) {
        Msg::error(QStringLiteral("没有选择权限等级，操作无效!"), QStringLiteral("提示"));
        return;
    }
    if (funk->isOpen() && funk->recordCount() > 0) grantSubFunction();
}

void Tyhsqglfm::sb2Click() {
    if (!codeChosen()) {
        Msg::show(QStringLiteral("代号不能为空！"));
        return;
    }
    // The rows go to the operator directly, all or none.
    const bool written = writeGrants(kGrantFailed, [&] {
        // pub reads the catalogue rows while cx writes, because reusing pub for the inserts would
        // close the result set being looped over.
        DataSet* p = dbhouse->pub;
        p->close();
        // All the old grants are deleted first, so that after the inserts the operator holds
        // exactly one row per fcd and scd entry, with no duplicates.
        p->setSql(QStringLiteral("delete from yhqxb where loginuser=:swqdqq"));
        p->setParam(QStringLiteral("swqdqq"), code());
        p->exec();
        const struct {
            const char* sql;
            const char* name;
            const char* caption;
        } catalogue[] = {{"select * from fcd order by iid", "ownerename", "ownercname"},
                         {"select * from scd order by iid", "funcename", "funccname"}};
        for (const auto& c : catalogue) {
            p->close();
            p->setSql(QLatin1String(c.sql));
            p->open();
            for (int r = 0; r < p->recordCount(); ++r) {
                DataSet* q = dbhouse->cx;
                q->close();
                q->setSql(QStringLiteral("insert into yhqxb(loginuser,funcename,funccname)") +
                          QStringLiteral(" values(:t0,:t1,:t2)"));
                q->setParam(QStringLiteral("t0"), code());
                q->setParam(QStringLiteral("t1"), p->valueAt(r, QLatin1String(c.name)));
                q->setParam(QStringLiteral("t2"), p->valueAt(r, QLatin1String(c.caption)));
                q->exec();
            }
        }
        p->close();
    });
    if (written) openGrants();
}

void Tyhsqglfm::SB3Click() {
    if (!codeChosen()) {
        Msg::show(QStringLiteral("代号不能为空！"));
        return;
    }
    // The administrator keeps every grant, in whatever letter case its code is stored.
    if (isAdministratorCode(code())) {
        Msg::show(QStringLiteral("超级用户不能修改!"));
        return;
    }
    const int row = Look2->currentRow();
    // Nothing is done when no grant row is under the cursor, for example when the operator has no
    // grants and row is -1.
    if (!yhgrant->isOpen() || row < 0 || row >= yhgrant->recordCount()) return;
    const bool written = writeGrants(kRevokeFailed, [&] {
        DataSet* p = dbhouse->pub;
        p->close();
        p->setSql(QStringLiteral("delete from yhqxb where iid=:iid"));
        // The grant is deleted by its iid, so only the chosen row goes, even if another row has
        // the same function name.
        p->setParam(QStringLiteral("iid"), yhgrant->valueAt(row, QStringLiteral("iid")));
        p->exec();
    });
    if (written) openGrants(row);
}

void Tyhsqglfm::SB4Click() {
    if (!codeChosen()) {
        Msg::show(QStringLiteral("代号不能为空！"));
        return;
    }
    if (isAdministratorCode(code())) {
        Msg::show(QStringLiteral("超级用户不能修改!"));
        return;
    }
    const bool written = writeGrants(kRevokeFailed, [&] {
        DataSet* q = dbhouse->cx;
        q->close();
        q->setSql(QStringLiteral("delete from yhqxb where loginuser=:ssw2"));
        q->setParam(QStringLiteral("ssw2"), code());
        q->exec();
    });
    // The success message and the reload are skipped when writeGrants has already reported the
    // vanished operator and reset the screen.
    if (!written) return;
    Msg::show(QStringLiteral("用户权限删除成功！"));
    openGrants();
}

}  // namespace tarvo
