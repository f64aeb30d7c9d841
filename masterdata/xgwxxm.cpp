#include "masterdata/xgwxxm.h"

#include <QPushButton>

namespace tarvo {

TFormxgwxxm::TFormxgwxxm(QWidget* owner) : RecordDialog(owner, QStringLiteral("修改维修项目")) {
    addField(QStringLiteral("维修项目"));
    addField(QStringLiteral("工时费"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    answerOnly(QStringLiteral("确定"), 6, 7);
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("BitBtn1"));
    returnButton()->setObjectName(QStringLiteral("BitBtn2"));
    finishLayout();
}

}  // namespace tarvo
