#include "masterdata/dcdwxx.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "db/dbware.h"
#include "masterdata/xzwldw.h"

namespace tarvo {

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.columns = {GridColumn(QStringLiteral("公司名称"), QStringLiteral("Gsmc"), 160),
                 GridColumn(QStringLiteral("单位类型"), QStringLiteral("Dwlx"), 80),
                 GridColumn(QStringLiteral("单位地址"), QStringLiteral("Dwdz"), 160),
                 GridColumn(QStringLiteral("电话"), QStringLiteral("Tell"), 100),
                 GridColumn(QStringLiteral("联系人"), QStringLiteral("Lxr"), 80),
                 GridColumn(QStringLiteral("邮箱地址"), QStringLiteral("Email"), 140)};
    s.labelBefore = QStringLiteral("输入部门拼音助记符");
    s.labelAfter = QStringLiteral("或名称");
    s.addDialog = [](QWidget* owner) { return new TFormxzwldw(owner); };
    s.addItem = QStringLiteral("s_wldwxx");
    s.reloadSql = QStringLiteral("select * from cl_wldwb  order by iid ");
    s.lastRowAfterAdd = true;
    s.width = 760;
    s.height = 460;
    return s;
}
}  // namespace

TFormdcdwxx::TFormdcdwxx(QWidget* owner) : PickDialog(owner, makeSpec()) {
    auto* label = new QLabel(QStringLiteral("单位类型"));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMaxVisibleItems(20);
    ComboBox1->setMinimumWidth(110);
    Edit1->setMinimumWidth(120);
    label->setBuddy(ComboBox1);
    addSearchControl(label, ComboBox1);
}

void TFormdcdwxx::showEvent(QShowEvent* e) {
    PickDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] {
        DataSet* q = dbhouse->qcx5;
        q->close();
        q->setSql(QStringLiteral("select * from cl_wldwlxb order by iid "));
        q->open();
        ComboBox1->clear();
        for (int r = 0; r < q->recordCount(); ++r)
            ComboBox1->addItem(q->valueAt(r, QStringLiteral("wldwlx")).toString());
        ComboBox1->setEditText(QString());
    });
}

// The search binds the type as well.
void TFormdcdwxx::search() {
    DataSet* q = buffer();
    q->close();
    q->setSql(
        QStringLiteral("select * from cl_wldwb where (gsmc like :gsmc or pyzjh like :pyzjh)  "));
    q->setParam(QStringLiteral("gsmc"), Edit1->text() + '%');
    q->setParam(QStringLiteral("pyzjh"), Edit1->text() + '%');
    const QString type = ComboBox1->currentText();
    if (!type.isEmpty()) {
        q->addSql(QStringLiteral(" and dwlx= :dwlx "));
        q->setParam(QStringLiteral("dwlx"), type);
    }
    q->addSql(QStringLiteral(" order by iid "));
    q->open();
}

}  // namespace tarvo
