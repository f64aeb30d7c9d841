#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Changes the department of the department list's current row.
class TFormxggsbm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxggsbm(QWidget* owner);

  protected:
    void BitBtn1Click() override;

  private:
    qint64 iid_ = 0;
};

}  // namespace tarvo
