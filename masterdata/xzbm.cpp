#include "masterdata/xzbm.h"

#include <QLineEdit>

#include "core/hzspell.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxzbm::TFormxzbm(QWidget* owner) : RecordDialog(owner, QStringLiteral("新增编码")) {
    addField(QStringLiteral("编码名称"));
    addField(QStringLiteral("拼音助记符"));
    setEnterTo(1, 2);
    setEnterTo(2, 0);
    onExit(1, [this] { setText(2, text(1).isEmpty() ? QString() : GetPinyinInitials(text(1))); });
    finishLayout();
}

void TFormxzbm::BitBtn1Click() {
    if (!required(1, QStringLiteral("编码名称不能为空！"))) return;
    DataSet* q = dbhouse->qins;
    q->setSql(QStringLiteral("insert into cl_xtbmb(pyzjh,bmmc) values(:pyzjh,:bmmc )"));
    q->setParam(QStringLiteral("pyzjh"), text(2));
    q->setParam(QStringLiteral("bmmc"), text(1));
    q->exec();
    // An open list and an open pick dialog both show the new code.
    const QString all = QStringLiteral("select * from cl_xtbmb  order by iid ");
    ListScreen::reopen(QStringLiteral("qbmcx"), all);
    ListScreen::reopen(QStringLiteral("qty"), all);
    clearFields();
    field(1)->setFocus();
}

}  // namespace tarvo
