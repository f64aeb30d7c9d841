#include "masterdata/dcpjxx.h"

#include "core/messages.h"
#include "db/dbware.h"

namespace tarvo {

namespace {
const QString kSearch = QStringLiteral(
    "select * from jf_spmcb where spmc like :spmc or xhgg like :xhgg  order by spmc COLLATE "
    "PINYIN,xhgg");

PickSpec makeSpec() {
    PickSpec s;
    s.caption = QStringLiteral("配件信息");
    s.columns = {GridColumn(QStringLiteral("配件名称"), QStringLiteral("spmc"), 180),
                 GridColumn(QStringLiteral("型号规格"), QStringLiteral("Xhgg"), 120),
                 GridColumn(QStringLiteral("单位"), QStringLiteral("dw"), 60),
                 GridColumn(QStringLiteral("单价"), QStringLiteral("Dj"), 80),
                 GridColumn(QStringLiteral("拼音助记符"), QStringLiteral("Pyzjh"), 100)};
    s.labelBefore = QStringLiteral("输入配件名称或配件规格");
    s.searchSql = kSearch;
    s.searchParams = {QStringLiteral("spmc"), QStringLiteral("xhgg")};
    s.containsMatch = true;
    s.width = 620;
    return s;
}
}  // namespace

TFormdcpjxx::TFormdcpjxx(QWidget* owner) : PickDialog(owner, makeSpec()) {
    // Enter in the grid chooses nothing here; only the double click does.
    disconnect(DBGrid1, &DBGridEh::enterPressed, this, nullptr);
    DBGrid1->setWheelMovesRow(false);
}

bool TFormdcpjxx::run(QWidget* owner, const QString& text,
                      const std::function<void(DataSet&)>& copy) {
    TFormdcpjxx dialog(owner);
    const QString contains = '%' + text + '%';
    return runPick(
        &dialog, dialog.spec().buffer,
        PickSearch{kSearch,
                   {{QStringLiteral("spmc"), contains}, {QStringLiteral("xhgg"), contains}},
                   QStringLiteral("没有查询到您需要的记录！")},
        copy);
}

}  // namespace tarvo
