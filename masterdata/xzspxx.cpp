#include "masterdata/xzspxx.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/hzspell.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

namespace {
// Empty fields are stored as empty text, never as null.
QString text0(const QLineEdit* e) {
    return e->text().isNull() ? QStringLiteral("") : e->text();
}
}  // namespace

Tformxzspxx::Tformxzspxx(QWidget* owner) : RecordDialog(owner, QStringLiteral("新增商品")) {
    Edit2 = addField(QStringLiteral("配件名称"));
    Edit6 = addField(QStringLiteral("规格型号"));
    Edit3 = addField(QStringLiteral("单位"));
    Edit5 = addField(QStringLiteral("单价"), Number);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit6->setObjectName(QStringLiteral("Edit6"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);

    // The save sits on the visible "保存" itself.
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("BitBtn1"));
    returnButton()->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("重填"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { clearFields(); });
    form()->addWidget(BitBtn3, fieldCount(), 1, Qt::AlignRight);
    finishLayout();
}

void Tformxzspxx::BitBtn1Click() {
    if (!required(1, QStringLiteral("商品名称不能为空！"), false)) return;
    {
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral(
            "select count(*) as expr1001 from jf_spmcb where  spmc= :spmc and xhgg= :xhgg"));
        q->setParam(QStringLiteral("spmc"), text0(Edit2));
        q->setParam(QStringLiteral("xhgg"), text0(Edit6));
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same != 0) {
            Msg::show(QStringLiteral("存在相同记录！"));
            BitBtn3->click();
            return;
        }
    }
    const double price = numberOf(4);
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into jf_spmcb(spmc,xhgg,pyzjh,dw,dj) values(:spmc,:xhgg,:pyzjh,:dw,:dj)"));
        ins->setParam(QStringLiteral("spmc"), text0(Edit2));
        ins->setParam(QStringLiteral("xhgg"), text0(Edit6));
        ins->setParam(QStringLiteral("pyzjh"), GetPinyinInitials(Edit2->text()));
        ins->setParam(QStringLiteral("dw"), text0(Edit3));
        ins->setParam(QStringLiteral("dj"), price);
        ins->exec();
        t.commit();
    }
    if (dbhouse->query(QStringLiteral("qspxxcx"))->isOpen())
        ListScreen::requery(QStringLiteral("qspxxcx"));
    Msg::show(QStringLiteral("数据保存成功！"));
    BitBtn3->click();
}

}  // namespace tarvo
