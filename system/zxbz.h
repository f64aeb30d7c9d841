#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace tarvo {

// The support window of the help menu. It also carries the hidden administrator-rights repair
// (BitBtn4), which gives the administrator back the grants of system maintenance, the
// operator screen and the rights screen.
class TFormzxbz : public QWidget {
    Q_OBJECT
  public:
    explicit TFormzxbz(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn4;

  private:
    void BitBtn4Click();
};

}  // namespace tarvo
