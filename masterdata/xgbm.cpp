#include "masterdata/xgbm.h"

namespace tarvo {

TFormxgbm::TFormxgbm(QWidget* owner) : RecordDialog(owner, QStringLiteral("修改编码信息")) {
    addField(QStringLiteral("编码名称"));
    addField(QStringLiteral("拼音助记符"));
    answerOnly(QStringLiteral("确定"), 6, 7);
    finishLayout();
}

}  // namespace tarvo
