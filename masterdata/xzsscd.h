#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Adds fleets; stays open for the next one.
class TFormxzsscd : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzsscd(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
