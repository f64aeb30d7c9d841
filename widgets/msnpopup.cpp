#include "widgets/msnpopup.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "core/env.h"
#include "widgets/desk.h"

namespace tarvo {

namespace {

const int kMargin = 2;
const QColor kGradientTop(0x99, 0xcc, 0xff);  // the light blue the notices have always had

QFont songti(int pixels, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

}  // namespace

TMSNPopUpWindow::TMSNPopUpWindow(const QString& title, const QString& text, const QSize& size,
                                 Qt::Alignment alignment)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      title_(title),
      text_(text) {
    setObjectName(QStringLiteral("MSNPopUpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A notice never keeps the program running once its main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setFont(songti(13, true));
    // The stored text breaks lines with CR LF; a label wants LF alone.
    textLabel_ =
        new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    textLabel_->setObjectName(QStringLiteral("text"));
    textLabel_->setTextFormat(Qt::PlainText);
    textLabel_->setWordWrap(true);
    textLabel_->setFont(songti(12, false));
    textLabel_->setAlignment(alignment | Qt::AlignTop);
    textLabel_->installEventFilter(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 8, 10, 8);
    box->addWidget(titleLabel);
    box->addWidget(textLabel_, 1);
}

void TMSNPopUpWindow::dismiss() {
    dismissed_ = true;
    close();
}

void TMSNPopUpWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, kGradientTop);
    g.setColorAt(1, Qt::white);
    p.fillRect(rect(), g);
    p.setPen(kGradientTop.darker(130));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TMSNPopUpWindow::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void TMSNPopUpWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void TMSNPopUpWindow::closeEvent(QCloseEvent* e) {
    if (!dismissed_) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

bool TMSNPopUpWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == textLabel_) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            // The text under the mouse reads as a link.
            const bool over = e->type() == QEvent::Enter;
            QFont f = textLabel_->font();
            f.setUnderline(over);
            textLabel_->setFont(f);
            textLabel_->setStyleSheet(over ? QStringLiteral("color: blue;") : QString());
        }
    }
    return QWidget::eventFilter(o, e);
}

TMSNPopUp::TMSNPopUp(QObject* parent) : QObject(parent) {
    // The notices refuse "close every other window", but they go when their window does.
    if (parent && parent->isWidgetType()) parent->installEventFilter(this);
}

bool TMSNPopUp::eventFilter(QObject* o, QEvent* e) {
    if (o == parent() && e->type() == QEvent::Close) ClosePopUps();
    return QObject::eventFilter(o, e);
}

TMSNPopUp::~TMSNPopUp() {
    ClosePopUps();
}

QList<TMSNPopUpWindow*> TMSNPopUp::popUps() const {
    QList<TMSNPopUpWindow*> out;
    for (const auto& w : windows_)
        if (w && w->isVisible()) out << w.data();
    return out;
}

void TMSNPopUp::ShowPopUp() {
    auto* w = new TMSNPopUpWindow(Title, Text, QSize(Width, Height), TextAlignment);
    connect(w, &TMSNPopUpWindow::clicked, this, [this, w] { emit clicked(w->title()); });

    // Stacked upwards from the bottom right; a full column continues to its left.
    const int stacked = static_cast<int>(popUps().size());
    windows_.removeAll(nullptr);
    windows_ << w;
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The main window's status bar (its date among it) stays in sight below the notices.
    Desk* desk = Desk::current();
    if (desk && desk->isVisible() && desk->statusBar()->isVisible()) {
        const int barTop = desk->statusBar()->mapToGlobal(QPoint(0, 0)).y();
        if (barTop > area.top() && barTop <= area.bottom()) area.setBottom(barTop - 1);
    }
    const int perColumn = std::max(1, area.height() / (Height + kMargin));
    const int column = stacked / perColumn;
    const int row = stacked % perColumn;
    const QPoint target(area.right() + 1 - kMargin - (column + 1) * (Width + kMargin) + kMargin,
                        area.bottom() + 1 - (row + 1) * (Height + kMargin));

    const int slide = Env::interval(400);
    if (slide > 0) {
        w->move(target.x(), area.bottom() + 1);
        w->show();
        auto* a = new QPropertyAnimation(w, "pos", w);
        a->setDuration(slide);
        a->setEndValue(target);
        a->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        w->move(target);
        w->show();
    }

    const qint64 ms = TimeOut * 1000;
    if (TimeOut > 0 && ms <= std::numeric_limits<int>::max()) {
        QPointer<TMSNPopUpWindow> p(w);
        QTimer::singleShot(Env::interval(static_cast<int>(ms)), w, [p] {
            if (p) p->dismiss();
        });
    }
}

void TMSNPopUp::ClosePopUps() {
    const auto windows = windows_;
    windows_.clear();
    for (const auto& w : windows)
        if (w) w->dismiss();
}

}  // namespace tarvo
