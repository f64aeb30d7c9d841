#pragma once
#include "compliance/xznj.h"

namespace tarvo {

// Changes one inspection; the list fills it from its current row and tells it the row's key.
class TFormxgnj : public InspectionDialog {
    Q_OBJECT
  public:
    explicit TFormxgnj(QWidget* owner);

    qint64 recordId = 0;  // iid of the inspection being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
