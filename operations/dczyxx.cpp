#include "operations/dczyxx.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/listscreen.h"

namespace tarvo {

namespace {
const QString kSearch =
    QStringLiteral("select * from x_zyb where zymc like :zymc order by zymc COLLATE PINYIN ");

PickSpec makeSpec() {
    PickSpec s;
    s.caption = QStringLiteral("摘要信息查询");
    s.buffer = QStringLiteral("qzy");
    s.columns = {GridColumn(QStringLiteral("摘要名称"), QStringLiteral("zymc"), 300)};
    s.labelBefore = QStringLiteral("摘要名称");
    s.labelAfter = QStringLiteral("(支持模糊查询)");
    s.searchSql = kSearch;
    s.searchParams = {QStringLiteral("zymc")};
    return s;
}
}  // namespace

TFormdczyxx::TFormdczyxx(QWidget* owner) : PickDialog(owner, makeSpec()) {
    // The pattern's "新增" place holds this list's "删除".
    BitBtn3->setText(QStringLiteral("删除"));
    BitBtn3->setVisible(true);
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { deletePhrase(); }));
}

void TFormdczyxx::deletePhrase() {
    DataSet* q = buffer();
    if (!q->isOpen() || q->isEmpty()) return;
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral("delete from x_zyb where iid= :iid "));
    up->setParam(QStringLiteral("iid"), q->asInteger(QStringLiteral("iid")));
    up->exec();
    ListScreen::requery(spec().buffer);
}

bool TFormdczyxx::searchInto(QWidget* owner, QLineEdit* field) {
    DataSet* q = dbhouse->qzy;
    struct Release {
        DataSet* q;
        ~Release() { q->close(); }
    } release{q};
    q->close();
    q->setSql(kSearch);
    q->setParam(QStringLiteral("zymc"), field->text() + '%');
    q->open();
    if (q->isEmpty()) return false;
    if (q->recordCount() > 1) {
        TFormdczyxx pick(owner);
        if (execModal(&pick) != 6) return false;
    }
    field->setText(q->asString(QStringLiteral("zymc")));
    return true;
}

void TFormdczyxx::learn(const QString& summary) {
    if (summary.isEmpty()) return;
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select count(*) as expr1001 from x_zyb where zymc= :zymc "));
    q->setParam(QStringLiteral("zymc"), summary);
    q->open();
    const qint64 n = q->asInteger(QStringLiteral("expr1001"));
    q->close();
    if (n != 0) return;
    DataSet* ins = dbhouse->qins;
    ins->close();
    ins->setSql(QStringLiteral("insert into x_zyb(zymc) values(:zymc)"));
    ins->setParam(QStringLiteral("zymc"), summary);
    ins->exec();
}

}  // namespace tarvo
