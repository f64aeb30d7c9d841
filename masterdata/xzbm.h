#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Adds codes; stays open for the next one.
class TFormxzbm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzbm(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
