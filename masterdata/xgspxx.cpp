#include "masterdata/xgspxx.h"

#include <QLineEdit>
#include <QPushButton>

namespace tarvo {

TFormxgspxx::TFormxgspxx(QWidget* owner) : RecordDialog(owner, QStringLiteral("修改商品")) {
    Edit4 = addField(QStringLiteral("商品名称"));
    Edit6 = addField(QStringLiteral("规格型号"));
    Edit5 = addField(QStringLiteral("单位"));
    Edit2 = addField(QStringLiteral("销售单价"), Number);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    answerOnly(QStringLiteral("确定"), 6, 7);
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("BitBtn1"));
    returnButton()->setObjectName(QStringLiteral("BitBtn2"));
    returnButton()->setText(QStringLiteral("取消"));
    finishLayout();
}

}  // namespace tarvo
