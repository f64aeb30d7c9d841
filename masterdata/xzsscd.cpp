#include "masterdata/xzsscd.h"

#include <QLineEdit>
#include <QPushButton>

#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxzsscd::TFormxzsscd(QWidget* owner) : RecordDialog(owner, QStringLiteral("所属车队设置")) {
    addField(QStringLiteral("所属车队"));
    saveButton()->setObjectName(QStringLiteral("spSkinButton3"));
    returnButton()->setObjectName(QStringLiteral("spSkinButton4"));
    finishLayout();
}

void TFormxzsscd::BitBtn1Click() {
    if (!required(1, QStringLiteral("所属车队不能为空"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qins;
        q->close();
        q->setSql(QStringLiteral("insert into cl_sscdb(sscd) values(:sscd )"));
        q->setParam(QStringLiteral("sscd"), text(1));
        q->exec();
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qsscd"),
                       QStringLiteral("select * from cl_sscdb order by iid "));
    field(1)->clear();
    field(1)->setFocus();
}

}  // namespace tarvo
