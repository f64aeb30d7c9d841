#include "masterdata/xzyg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/hzspell.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/dcbm.h"
#include "masterdata/dcpub.h"
#include "widgets/listscreen.h"
#include "widgets/pickdialog.h"

namespace tarvo {

EmployeeDialog::EmployeeDialog(QWidget* owner, const QString& caption, const QString& nameLabel)
    : RecordDialog(owner, caption) {
    // The save is held by BitBtn6 here; BitBtn1 is the job-title pick.
    setSaveButtonName(QStringLiteral("BitBtn6"));

    addField(nameLabel);                                                             // 1 Ygxm
    addFieldBeside(QStringLiteral("拼音助记符"));                                    // 2 pyzjh
    addField(QStringLiteral("所属部门"));                                            // 3 Bmmc
    addFieldBeside(QStringLiteral("职务"));                                          // 4 zw
    ComboBox1 = addComboField(QStringLiteral("性别"), QStringLiteral("ComboBox1"));  // 5 Xb
    addFieldBeside(QStringLiteral("出生日期"));                                      // 6 Csrq
    addField(QStringLiteral("民族"));                                                // 7 Mz
    addFieldBeside(QStringLiteral("籍贯"));                                          // 8 jg
    addField(QStringLiteral("身份证号"));                                            // 9 Sfzh
    addFieldBeside(QStringLiteral("学历"));                                          // 10 Xl
    addField(QStringLiteral("院校"));                                                // 11 Byxx
    addFieldBeside(QStringLiteral("联系电话"));                                      // 12 Tell
    addField(QStringLiteral("手机"));                                                // 13 Sjhm
    addFieldBeside(QStringLiteral("邮箱"));                                          // 14 Email
    addField(QStringLiteral("住址"));                                                // 15 Addr
    addFieldBeside(QStringLiteral("备注"));                                          // 16 bz
    addField(QStringLiteral("入职日期"));                                            // 17 Rzrq

    cb1 = new QCheckBox(QStringLiteral("是否停用"), this);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setVisible(false);

    const auto code = [this](int n) {
        return [this, n] {
            pick<TFormdcpub>(this, TFormdcpub::preload(), [this, n](DataSet& q) {
                setText(n, q.asString(QStringLiteral("bmmc")));
            });
        };
    };
    addPickInto<TFormdcbm>(3, QStringLiteral("BitBtn5"), QStringLiteral("bmmc"));
    addPickButton(4, QStringLiteral("BitBtn1"), code(4));
    addPickButton(7, QStringLiteral("BitBtn2"), code(7));
    addPickButton(8, QStringLiteral("BitBtn4"), code(8));
    addPickButton(10, QStringLiteral("BitBtn3"), code(10));
}

bool EmployeeDialog::checkRequired() {
    return required(1, QStringLiteral("员工姓名不能为空！")) &&
           required(3, QStringLiteral("所属部门不能为空！"));
}

void EmployeeDialog::bindColumns(DataSet* q) const {
    q->setParam(QStringLiteral("pyzjh"), text(2));
    q->setParam(QStringLiteral("ygxm"), text(1));
    q->setParam(QStringLiteral("bmmc"), text(3));
    q->setParam(QStringLiteral("zw"), text(4));
    q->setParam(QStringLiteral("xb"), ComboBox1->currentText());
    q->setParam(QStringLiteral("csrq"), text(6));
    q->setParam(QStringLiteral("mz"), text(7));
    q->setParam(QStringLiteral("jg"), text(8));
    q->setParam(QStringLiteral("sfzh"), text(9));
    q->setParam(QStringLiteral("xl"), text(10));
    q->setParam(QStringLiteral("byxx"), text(11));
    q->setParam(QStringLiteral("tell"), text(12));
    q->setParam(QStringLiteral("sjhm"), text(13));
    q->setParam(QStringLiteral("email"), text(14));
    q->setParam(QStringLiteral("addr"), text(15));
    q->setParam(QStringLiteral("rzrq"), text(17));
    q->setParam(QStringLiteral("bz"), text(16));
    q->setParam(QStringLiteral("sfty"),
                cb1->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
}

TFormxzyg::TFormxzyg(QWidget* owner)
    : EmployeeDialog(owner, QStringLiteral("新增员工"), QStringLiteral("员工/驾驶员姓名")) {
    ComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ComboBox1->setCurrentIndex(-1);
    addDateButton(6, QStringLiteral("BitBtn7"));
    addDateButton(17, QStringLiteral("BitBtn8"));

    // An empty name leaves the mnemonic as it is.
    onExit(1, [this] {
        if (!text(1).isEmpty()) setText(2, GetPinyinInitials(text(1)));
    });

    // Enter: 1 2 3 4, the sex box, 6 … 14, 17, 15, 16; the remark ends the chain.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}) setEnterTo(n, n + 1);
    setEnterTo(14, 17);
    setEnterTo(17, 15);
    noEnter(16);
    finishLayout();
}

void TFormxzyg::BitBtn1Click() {
    if (!checkRequired()) return;
    // The entry date must read as a date; the birth date is taken as typed.
    if (!dateOf(17, QStringLiteral("入职日期格式不对！"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from cl_ygb where ygxm= :ygxm"));
        q->setParam(QStringLiteral("ygxm"), text(1));
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same != 0) {
            Msg::show(QStringLiteral("存在相同的员工姓名！"));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_ygb(pyzjh,Ygxm,Bmmc,zw,Xb,Csrq,Mz,jg,Sfzh,Xl,Byxx,Tell,Sjhm,Email,"
            "Addr,Rzrq,bz,Sfty) values(:pyzjh,:ygxm,:bmmc,:zw,:xb,:csrq,:mz,:jg,:sfzh,:xl,:byxx,"
            ":tell,:sjhm,:email,:addr,:rzrq,:bz,:sfty)"));
        bindColumns(ins);
        ins->exec();
        t.commit();
    }
    // The list shows every employee again.
    ListScreen::reopen(QStringLiteral("qygcx"),
                       QStringLiteral("select * from cl_ygb  order by iid"));
    clearFields();
    field(1)->setFocus();
}

}  // namespace tarvo
