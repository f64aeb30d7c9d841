#pragma once
#include "masterdata/xzyg.h"

namespace tarvo {

// Changes one employee; the list fills it from its current row and tells it the row's key.
class TFormxgyg : public EmployeeDialog {
    Q_OBJECT
  public:
    explicit TFormxgyg(QWidget* owner);

    qint64 recordId = 0;  // iid of the row being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
