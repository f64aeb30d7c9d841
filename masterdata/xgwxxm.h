#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Changes a repair item: "确定" answers 6, "返回" 7; the list fills it and writes the change.
class TFormxgwxxm : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxgwxxm(QWidget* owner);
};

}  // namespace tarvo
