#pragma once
#include "compliance/xzsg.h"

namespace tarvo {

// Changes one accident; the list fills it from its current row, tells it the row's key and
// has it show the stored photo.
class TFormxgsg : public AccidentDialog {
    Q_OBJECT
  public:
    explicit TFormxgsg(QWidget* owner);

    qint64 recordId = 0;  // iid of the accident being changed

    // Shows the stored photo of the accident through the file "dat/clsg.jpg" beside the
    // program and holds its bytes for the save; without one (or when it cannot be shown) path
    // and picture stay empty.
    void showStoredPhoto(qint64 riid);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
