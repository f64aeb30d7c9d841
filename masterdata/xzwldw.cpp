#include "masterdata/xzwldw.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/hzspell.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/wlgl.h"
#include "widgets/listscreen.h"

namespace tarvo {

namespace {

// Empty fields are stored as empty text, never as null.
QString text0(const QString& t) {
    return t.isNull() ? QStringLiteral("") : t;
}

}  // namespace

const QStringList FirmDialog::kFixedTypes = {QStringLiteral("4S商家"), QStringLiteral("油气站"),
                                             QStringLiteral("车管所"), QStringLiteral("保险公司"),
                                             QStringLiteral("其它")};

FirmDialog::FirmDialog(QWidget* owner, const QString& caption) : RecordDialog(owner, caption) {
    // Two columns: name and code, type and address, and so on.
    addField(QStringLiteral("单位名称"));
    addFieldBeside(QStringLiteral("助记符"));
    ComboBox1 = addComboField(QStringLiteral("  类型"), QStringLiteral("ComboBox1"));
    const QStringList labels = {QStringLiteral("  地址"), QStringLiteral("邮政号"),
                                QStringLiteral("  电话"), QStringLiteral("传真"),
                                QStringLiteral("联系人"), QStringLiteral("帐号"),
                                QStringLiteral("开户行"), QStringLiteral("网站"),
                                QStringLiteral("邮箱"),   QStringLiteral("备注")};
    for (int i = 0; i < labels.size(); ++i) {
        QLineEdit* e = i % 2 == 0 ? addFieldBeside(labels[i]) : addField(labels[i]);
        // The box took a field number; the edits after it keep the names Edit3…Edit12.
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 3));
    }
    // A list to choose from, not to type into.
    ComboBox1->lineEdit()->setReadOnly(true);
    ComboBox1->setMinimumWidth(160);
    setTypes(kFixedTypes);

    cb1 = new QCheckBox(QStringLiteral("是否停用"), this);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setVisible(false);
}

void FirmDialog::setTypes(const QStringList& types) {
    ComboBox1->clear();
    ComboBox1->addItems(types);
    clearType();
}

void FirmDialog::clearType() {
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
}

void FirmDialog::bindColumns(DataSet* q) const {
    q->setParam(QStringLiteral("gsmc"), text0(edit(1)->text()));
    q->setParam(QStringLiteral("pyzjh"), text0(edit(2)->text()));
    q->setParam(QStringLiteral("dwlx"), text0(ComboBox1->currentText()));
    q->setParam(QStringLiteral("dwdz"), text0(edit(3)->text()));
    q->setParam(QStringLiteral("yzbm"), text0(edit(4)->text()));
    q->setParam(QStringLiteral("tell"), text0(edit(5)->text()));
    q->setParam(QStringLiteral("czhm"), text0(edit(6)->text()));
    q->setParam(QStringLiteral("lxr"), text0(edit(7)->text()));
    q->setParam(QStringLiteral("gszh"), text0(edit(8)->text()));
    q->setParam(QStringLiteral("gskhh"), text0(edit(9)->text()));
    q->setParam(QStringLiteral("gswz"), text0(edit(10)->text()));
    q->setParam(QStringLiteral("email"), text0(edit(11)->text()));
    q->setParam(QStringLiteral("bz"), text0(edit(12)->text()));
    q->setParam(QStringLiteral("sfty"),
                cb1->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
}

TFormxzwldw::TFormxzwldw(QWidget* owner) : FirmDialog(owner, QStringLiteral("新增往来单位")) {
    BitBtn2 = new QPushButton(QStringLiteral("类型管理"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    int row = 0, col = 0, rs = 0, cs = 0;
    form()->getItemPosition(form()->indexOf(ComboBox1), &row, &col, &rs, &cs);
    form()->addWidget(BitBtn2, row, col + 1);
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));

    onExit(1, [this] { setText(2, text(1).isEmpty() ? QString() : GetPinyinInitials(text(1))); });
    // Enter runs along the fields and the type box; in the remark it does nothing (the last
    // field of the base).
    finishLayout();
    clearAll();
}

void TFormxzwldw::clearAll() {
    clearFields();
    clearType();
    cb1->setChecked(false);
    field(1)->setFocus();
}

void TFormxzwldw::BitBtn1Click() {
    if (!required(1, QStringLiteral("单位名称不能为空！"))) return;
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from cl_wldwb where Gsmc= :Gsmc "));
        q->setParam(QStringLiteral("Gsmc"), text(1));
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same > 0) {
            Msg::show(QStringLiteral("存在相同单位名称，不能保存！"));
            return;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "insert into cl_wldwb(Gsmc,Pyzjh,Dwlx,Dwdz,Yzbm,Tell,Czhm,Lxr,Gszh,Gskhh,Gswz,Email,"
            "Bz,Sfty) values(:gsmc,:pyzjh,:dwlx,:dwdz,:yzbm,:tell,:czhm,:lxr,:gszh,:gskhh,:gswz,"
            ":email,:bz,:sfty)"));
        bindColumns(ins);
        ins->exec();
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qwlcx"),
                       QStringLiteral("select * from cl_wldwb  order by iid "));
    clearAll();
}

void TFormxzwldw::BitBtn2Click() {
    {
        TFormwlgl types(this);
        execModal(&types);
    }
    // From now on this dialog offers the kept types instead of the fixed ones.
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_wldwlxb order by iid "));
    q->open();
    QStringList types;
    for (int r = 0; r < q->recordCount(); ++r)
        types << q->valueAt(r, QStringLiteral("wldwlx")).toString();
    q->close();
    setTypes(types);
}

}  // namespace tarvo
