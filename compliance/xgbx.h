#pragma once
#include "compliance/xzbx.h"

namespace tarvo {

// Changes one policy; the list fills it from its current row and tells it the row's key. The
// policy keeps the operator who added it.
class TFormxgbx : public PolicyDialog {
    Q_OBJECT
  public:
    explicit TFormxgbx(QWidget* owner);

    qint64 recordId = 0;  // iid of the policy being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
