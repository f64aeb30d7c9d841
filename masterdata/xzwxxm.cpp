#include "masterdata/xzwxxm.h"

#include <QLineEdit>
#include <QPushButton>

#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxzwxxm::TFormxzwxxm(QWidget* owner) : RecordDialog(owner, QStringLiteral("新增维修项目")) {
    addField(QStringLiteral("维修项目"));
    addField(QStringLiteral("工时费"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);
    // The save sits on the visible "保存" itself.
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("BitBtn1"));
    returnButton()->setObjectName(QStringLiteral("BitBtn2"));
    finishLayout();
}

void TFormxzwxxm::BitBtn1Click() {
    if (!required(1, QStringLiteral("维修项目不能为空！"))) return;
    // The charge is read before the item of the same name goes, so a bad one deletes nothing.
    const double charge = numberOf(2);
    const QString name = text(1);
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("delete from w_wxxmb where wxxm= :wxxm"));
        up->setParam(QStringLiteral("wxxm"), name);
        up->exec();
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral("insert into w_wxxmb(wxxm,gsje) values(:wxxm,:gsje)"));
        ins->setParam(QStringLiteral("wxxm"), name);
        ins->setParam(QStringLiteral("gsje"), charge);
        ins->exec();
        t.commit();
    }
    DataSet* list = dbhouse->qsty;
    if (list->isOpen()) {
        ListScreen::requery(list->name());
        const int last = list->recordCount() - 1;
        if (auto* screen = qobject_cast<ListScreen*>(parentWidget()))
            screen->grid()->setCurrentRow(last);
        else
            list->setCurrent(last);
    }
    clearFields();
    field(1)->setFocus();
}

}  // namespace tarvo
