#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace tarvo {

// One notice on the desktop: a frameless window with a title and a text over a light blue
// gradient, slid in at the bottom right. A click anywhere on it is reported; it closes only when
// its component closes it (other windows closing "every other form" leave it alone), or when
// the component's window closes.
class TMSNPopUpWindow : public QWidget {
    Q_OBJECT
  public:
    TMSNPopUpWindow(const QString& title, const QString& text, const QSize& size,
                    Qt::Alignment alignment);

    QString title() const { return title_; }
    QString text() const { return text_; }
    // Closes the notice for good.
    void dismiss();

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QString title_;
    QString text_;
    QLabel* textLabel_;
    bool dismissed_ = false;
};

// The notification component: title, text, size, alignment and time-out are set before each
// notice; every ShowPopUp opens a separate notice that copies them, stacked upwards from the
// bottom right of the desktop. A click on any notice emits clicked() with that notice's own
// title (the component's Title is the last one set, whichever notice was clicked).
class TMSNPopUp : public QObject {
    Q_OBJECT
  public:
    explicit TMSNPopUp(QObject* parent = nullptr);
    ~TMSNPopUp() override;

    QString Title;
    QString Text;
    int Width = 400;
    int Height = 300;
    Qt::Alignment TextAlignment = Qt::AlignLeft;
    qint64 TimeOut = 0;  // seconds; 0, or more than a timer can hold, keeps a notice until clicked

    void ShowPopUp();
    void ClosePopUps();
    // The notices still open, oldest first.
    QList<TMSNPopUpWindow*> popUps() const;

  signals:
    void clicked(const QString& title);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QList<QPointer<TMSNPopUpWindow>> windows_;
};

}  // namespace tarvo
