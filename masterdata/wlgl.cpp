#include "masterdata/wlgl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/grid.h"

namespace tarvo {

TFormwlgl::TFormwlgl(QWidget* owner) : QDialog(owner), qlx_(dbhouse->query(QStringLiteral("qlx"))) {
    setWindowTitle(QStringLiteral("单位类型设置"));
    resize(380, 360);

    auto* label = new QLabel(QStringLiteral("往来单位类型"), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label->setBuddy(Edit1);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("删除"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("返回"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    DBGrid1 = new DBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setRowSelect(true);
    DBGrid1->setDataSet(qlx_);
    DBGrid1->setColumns({GridColumn(QStringLiteral("单位类型"), QStringLiteral("wldwlx"), 240)});

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(row);
    outer->addLayout(buttons);
    outer->addWidget(DBGrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormwlgl::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { reload(); });
}

void TFormwlgl::reload() {
    qlx_->close();
    qlx_->setSql(QStringLiteral("select * from cl_wldwlxb order by iid "));
    qlx_->open();
}

void TFormwlgl::BitBtn1Click() {
    if (Edit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("单位类型不能为空！"));
        return;
    }
    {
        Transaction t;
        DataSet* q = dbhouse->qcx;
        q->close();
        q->setSql(QStringLiteral("select count(*) as expr1001 from cl_wldwlxb where wldwlx= :t0 "));
        q->setParam(QStringLiteral("t0"), Edit1->text());
        q->open();
        const qint64 same = q->asInteger(QStringLiteral("expr1001"));
        q->close();
        if (same > 0) {
            Msg::show(QStringLiteral("存在相同的记录！"));
            return;
        }
        DataSet* in = dbhouse->qin;
        in->close();
        in->setSql(QStringLiteral("insert into cl_wldwlxb(wldwlx) values(:wldwlx)"));
        in->setParam(QStringLiteral("wldwlx"), Edit1->text());
        in->exec();
        t.commit();
    }
    reload();
    Edit1->clear();
}

void TFormwlgl::BitBtn2Click() {
    if (!qlx_->isOpen() || qlx_->isEmpty()) return;
    if (!Msg::ask(QStringLiteral("您确定要删除此条记录吗？"), QStringLiteral("询问"))) return;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("delete from cl_wldwlxb where iid= :iid "));
        up->setParam(QStringLiteral("iid"), qlx_->asInteger(QStringLiteral("iid")));
        up->exec();
        t.commit();
    }
    reload();
}

}  // namespace tarvo
