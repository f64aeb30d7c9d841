#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Shows a code for change; the list screen writes it.
class TFormxgbm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxgbm(QWidget* owner);
};

}  // namespace tarvo
