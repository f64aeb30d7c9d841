#include "masterdata/bmmc.h"

#include <QLineEdit>
#include <memory>

#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/xgbm.h"
#include "masterdata/xzbm.h"

namespace tarvo {

TARVO_SCREEN(TFormbmmc, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("编码名称信息");
    s.query = QStringLiteral("qbmcx");
    s.gridName = QStringLiteral("DBGrid1");
    s.rowSelect = true;
    s.columns = {{QStringLiteral("拼音助记符"), QStringLiteral("pyzjh"), 160},
                 {QStringLiteral("编码名称"), QStringLiteral("bmmc"), 260}};
    s.filters = {{QStringLiteral("输入助记符查询"), QStringLiteral("pyzjh")},
                 {QStringLiteral("输入名称查询"), QStringLiteral("bmmc")}};
    s.openingSql = QStringLiteral("select * from cl_xtbmb  order by iid ");
    s.searchBase = QStringLiteral("select * from cl_xtbmb where 1<>0 ");
    s.noRowsMessage = QStringLiteral("没有您需要查询的记录！");
    s.searchCounts = true;
    s.exporter = ListSpec::Exporter::Excel;
    s.returnCaption = QStringLiteral("退出");
    s.cellClickSelects = false;
    return s;
}
}  // namespace

TFormbmmc::TFormbmmc(QWidget* parent) : ListScreen(parent, makeSpec()) {}

void TFormbmmc::addRecord() {
    {
        TFormxzbm dlg(this);
        execModal(&dlg);
    }
    reopenQuery();
}

void TFormbmmc::editRecord() {
    if (!hasRows()) return;
    const qint64 iid = query()->asInteger(QStringLiteral("iid"));
    TFormxgbm dlg(this);
    dlg.setText(2, query()->asString(QStringLiteral("pyzjh")));
    dlg.setText(1, query()->asString(QStringLiteral("bmmc")));
    if (execModal(&dlg) != 6) return;
    bool gone = false;
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(
            QStringLiteral("update cl_xtbmb set pyzjh= :pyzjh,bmmc= :bmmc where iid= :iid "));
        up->setParam(QStringLiteral("pyzjh"), dlg.text(2));
        up->setParam(QStringLiteral("bmmc"), dlg.text(1));
        up->setParam(QStringLiteral("iid"), iid);
        up->exec();
        gone = up->rowsAffected() == 0;
        t.commit();
    }
    reopenQuery();
    // A code another copy deleted meanwhile is not written again; the list no longer shows it.
    if (gone) {
        Msg::show(kRecordGone);
        return;
    }
    if (query()->locate(QStringLiteral("iid"), iid)) grid()->setCurrentRow(query()->current());
}

void TFormbmmc::deleteRecord() {
    if (!hasRows()) return;
    const QString name = query()->asString(QStringLiteral("bmmc"));
    if (!Msg::ask(QStringLiteral("您确定要删除") + name + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    // Only the row the question named goes; a namesake stays.
    DataSet* up = dbhouse->qup;
    up->setSql(QStringLiteral("delete from cl_xtbmb where iid= :iid "));
    up->setParam(QStringLiteral("iid"), query()->asInteger(QStringLiteral("iid")));
    up->exec();
    reopenQuery();
    showCount();
}

}  // namespace tarvo
