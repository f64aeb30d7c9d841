#include "masterdata/dcwxcxx.h"

#include "core/messages.h"
#include "db/dbware.h"

namespace tarvo {

namespace {
const QString kSearch = QStringLiteral(
    "select * from wx_khmcb where (khmc like :khmc or pyzjh like :pyzjh ) order by khmc COLLATE "
    "PINYIN");

PickSpec makeSpec() {
    PickSpec s;
    s.caption = QStringLiteral("维修厂名称查询");
    s.buffer = QStringLiteral("qsty");
    s.columns = {GridColumn(QStringLiteral("维修厂名称"), QStringLiteral("khmc"), 200),
                 GridColumn(QStringLiteral("电话"), QStringLiteral("khdh"), 120),
                 GridColumn(QStringLiteral("地址"), QStringLiteral("khdz"), 220)};
    s.labelBefore = QStringLiteral("维修厂名称");
    s.searchSql = kSearch;
    s.searchParams = {QStringLiteral("khmc"), QStringLiteral("pyzjh")};
    s.containsMatch = true;
    s.emptyGuard = false;
    return s;
}
}  // namespace

TFormdcwxcxx::TFormdcwxcxx(QWidget* owner) : PickDialog(owner, makeSpec()) {
    DBGrid1->setWheelMovesRow(false);
}

bool TFormdcwxcxx::run(QWidget* owner, const QString& text,
                       const std::function<void(DataSet&)>& copy) {
    TFormdcwxcxx dialog(owner);
    const QString contains = '%' + text + '%';
    return runPick(
        &dialog, dialog.spec().buffer,
        PickSearch{kSearch,
                   {{QStringLiteral("khmc"), contains}, {QStringLiteral("pyzjh"), contains}},
                   QStringLiteral("没有查询到您需要的记录！")},
        copy);
}

}  // namespace tarvo
