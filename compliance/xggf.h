#pragma once
#include "compliance/xzgf.h"

namespace tarvo {

// Changes one fee payment; the list fills it from its current row and tells it the row's key.
class TFormxggf : public FeeDialog {
    Q_OBJECT
  public:
    explicit TFormxggf(QWidget* owner);

    qint64 recordId = 0;  // iid of the fee being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
