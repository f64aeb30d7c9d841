#pragma once
#include "fuel/xzyk.h"

namespace tarvo {

// Edits a card; its number and balance are shown but not changed here.
class TFormxgykxx : public CardDialog {
    Q_OBJECT
  public:
    explicit TFormxgykxx(QWidget* owner);

    qint64 recordId = 0;  // iid of the card being changed

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
