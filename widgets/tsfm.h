#pragma once
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tarvo {

// The small notice that stays up while the database file is copied. One instance serves the
// whole run; it is only shown and closed, never freed by closing.
class Ttsfm : public QDialog {
    Q_OBJECT
  public:
    explicit Ttsfm(QWidget* owner = nullptr);

    // Shows the text with the animation running and paints at once: the copy that follows
    // blocks the event loop.
    void showNotice(const QString& text);
    // Stops the animation and closes.
    void closeNotice();
    bool animating() const;

    QLabel* Label1;
    QProgressBar* Animate1;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The notice of the run, made on first use.
Ttsfm* tsfm();

}  // namespace tarvo
