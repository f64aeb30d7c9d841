#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Adds departments; stays open for the next one.
class TFormxzgsbm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzgsbm(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

// The fields of both department dialogs, Edit1..Edit5.
void addDepartmentFields(RecordDialog* d);

}  // namespace tarvo
