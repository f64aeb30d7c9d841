#pragma once
#include "compliance/xzwzjl.h"

namespace tarvo {

// Changes one violation; the list fills it from its current row and tells it the row's key.
class TFormxgwzjl : public ViolationDialog {
    Q_OBJECT
  public:
    explicit TFormxgwzjl(QWidget* owner);

    qint64 recordId = 0;  // iid of the violation being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
