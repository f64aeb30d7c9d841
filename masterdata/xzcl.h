#pragma once
#include "masterdata/vehicledialog.h"

namespace tarvo {

// Adds vehicles with their photos; stays open for the next one.
class TFormxzcl : public VehicleDialog {
    Q_OBJECT
  public:
    explicit TFormxzcl(QWidget* owner);

  protected:
    void BitBtn1Click() override;
    void showEvent(QShowEvent* e) override;

  private:
    void FormShow();
    void clearAll();
    bool shown_ = false;
};

}  // namespace tarvo
