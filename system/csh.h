#pragma once
#include <QWidget>

class QProgressBar;
class QPushButton;

namespace tarvo {

// Empties the master data and every record for a fresh start; operators, rights and a few
// catalogues and side tables stay.
class TFormcsh : public QWidget {
    Q_OBJECT
  public:
    explicit TFormcsh(QWidget* owner = nullptr);

    // The tables emptied, in order of deletion.
    static QStringList tables();

    QProgressBar* pg1;
    QPushButton* spSkinButton1;
    QPushButton* spSkinButton2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

  protected:
    bool event(QEvent* e) override;

  private:
    void BitBtn1Click();
};

}  // namespace tarvo
