#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Tops up main and single cards, one after the other; the card is found by its number.
class TFormykcz : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormykcz(QWidget* owner);

    QPushButton* BitBtn2;  // the card search, shown while the number has the focus
    QPushButton* BitBtn3;  // the date picker

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void BitBtn1Click() override;

  private:
    void BitBtn2Click();
};

}  // namespace tarvo
