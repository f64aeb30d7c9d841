#pragma once
#include "widgets/dialogs.h"

class QPushButton;

namespace tarvo {

// Adds articles to the catalogue; name and model together must be new. Stays open.
class Tformxzspxx : public RecordDialog {
    Q_OBJECT
  public:
    explicit Tformxzspxx(QWidget* owner);

    QLineEdit* Edit2;      // 配件名称
    QLineEdit* Edit6;      // 规格型号
    QLineEdit* Edit3;      // 单位
    QLineEdit* Edit5;      // 单价
    QPushButton* BitBtn3;  // 重填: empties every field

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
