#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Adds repair items; an item of the same name is replaced. Stays open for the next one.
class TFormxzwxxm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzwxxm(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
