#pragma once
#include "fuel/cljytj.h"

class QComboBox;

namespace tarvo {

// Card fuellings per card, unit and card type, with the selected card's records below.
class TFormkjytj : public FuelTotalsScreen {
    Q_OBJECT
  public:
    explicit TFormkjytj(QWidget* parent = nullptr);

    QComboBox* ComboBox1;  // payment kind, hidden: always "油卡"
    QComboBox* ComboBox2;  // fleet
    QComboBox* ComboBox3;  // card type

  protected:
    void search() override;
};

}  // namespace tarvo
