#include "masterdata/xzkh.h"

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

TFormxzkh::TFormxzkh(QWidget* owner) : RecordDialog(owner, QStringLiteral("修理厂信息编辑")) {
    Edit1 = addField(QStringLiteral("修理厂名"));
    Edit2 = addField(QStringLiteral("拼音助记符"));
    Edit3 = addField(QStringLiteral("电话"));
    Edit5 = addField(QStringLiteral("地址"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    for (int n = 1; n <= fieldCount(); ++n) noEnter(n);

    // The save sits on the visible "保存" itself.
    setSaveButtonName(QString());
    saveButton()->setObjectName(QStringLiteral("BitBtn1"));
    returnButton()->setObjectName(QStringLiteral("BitBtn2"));
    returnButton()->setText(QStringLiteral("取消"));
    ini = new QPushButton(this);
    ini->setObjectName(QStringLiteral("ini"));
    ini->setVisible(false);
    connect(ini, &QPushButton::clicked, this, [this] { clearFields(); });

    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& name) {
        Edit2->setText(name.isEmpty() ? QString() : GetPinyinInitials(name));
    });
    finishLayout();
}

void TFormxzkh::BitBtn1Click() {
    if (!required(1, QStringLiteral("修理厂不能为空！"), false)) return;
    if (recordId != 0) {
        // The change of a listed shop goes to that row: a shop another copy deleted meanwhile
        // is not added again under its old name.
        {
            Transaction t;
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(
                QStringLiteral("update wx_khmcb set khdh= :khdh,khdz= :khdz where iid= :iid"));
            up->setParam(QStringLiteral("khdh"), text0(Edit3));
            up->setParam(QStringLiteral("khdz"), text0(Edit5));
            up->setParam(QStringLiteral("iid"), recordId);
            updateRecord(up);
            t.commit();
        }
        Msg::show(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    bool exists = false;
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from wx_khmcb where khmc= :khmc"));
        q->setParam(QStringLiteral("khmc"), text0(Edit1));
        q->open();
        exists = q->asInteger(QStringLiteral("expr1001")) != 0;
        q->close();
        if (exists) {
            // A known name keeps its mnemonic; only the phone and the address change.
            DataSet* up = dbhouse->qup;
            up->close();
            up->setSql(
                QStringLiteral("update wx_khmcb set khdh= :khdh,khdz= :khdz where khmc= :khmc"));
            up->setParam(QStringLiteral("khdh"), text0(Edit3));
            up->setParam(QStringLiteral("khdz"), text0(Edit5));
            up->setParam(QStringLiteral("khmc"), text0(Edit1));
            up->exec();
        } else {
            DataSet* ins = dbhouse->qins;
            ins->close();
            ins->setSql(QStringLiteral(
                "insert into wx_khmcb(khmc,pyzjh,khdh,khdz) values(:khmc,:pyzjh,:khdh,:khdz)"));
            ins->setParam(QStringLiteral("khmc"), text0(Edit1));
            ins->setParam(QStringLiteral("pyzjh"), text0(Edit2));
            ins->setParam(QStringLiteral("khdh"), text0(Edit3));
            ins->setParam(QStringLiteral("khdz"), text0(Edit5));
            ins->exec();
        }
        t.commit();
    }
    if (exists) {
        Msg::show(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    if (dbhouse->query(QStringLiteral("qkhcx"))->isOpen())
        ListScreen::requery(QStringLiteral("qkhcx"));
    // Ready for the next shop; the address often stays the same.
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

}  // namespace tarvo
