#include "widgets/tsfm.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvo {

Ttsfm::Ttsfm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("tsfm"));
    setWindowTitle(QStringLiteral("信息提示框"));
    // No close box: the notice goes when the copy is over.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* box = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    // A busy bar stands for the animation of a search.
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setTextVisible(false);
    Animate1->setRange(0, 1);
    Animate1->setValue(0);
    box->addWidget(Label1);
    box->addWidget(Animate1);
    setFixedSize(320, 110);
}

void Ttsfm::showNotice(const QString& text) {
    Label1->setText(text);
    Animate1->setRange(0, 0);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    repaint();
}

void Ttsfm::closeNotice() {
    Animate1->setRange(0, 1);
    Animate1->setValue(0);
    close();
}

bool Ttsfm::animating() const {
    return Animate1->maximum() == 0;
}

void Ttsfm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        close();
        return;
    }
    // Escape must not reject the notice behind the copy's back.
    if (e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

Ttsfm* tsfm() {
    static QPointer<Ttsfm> notice;
    if (!notice) notice = new Ttsfm;
    return notice;
}

}  // namespace tarvo
