#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Changes an article: "确定" answers 6, "取消" 7; the list fills it and writes the change.
class TFormxgspxx : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxgspxx(QWidget* owner);

    QLineEdit* Edit4;  // 商品名称
    QLineEdit* Edit6;  // 规格型号
    QLineEdit* Edit5;  // 单位
    QLineEdit* Edit2;  // 销售单价
};

}  // namespace tarvo
