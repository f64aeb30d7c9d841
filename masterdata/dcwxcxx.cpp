#include "masterdata/dcwxcxx.h"

#include "core/dbware.h"
#include "core/messages.h"

namespace tarvo {

namespace {
const QString kSearch = QStringLiteral(
    "select * from wx_khmcb where (khmc like :khmc or pyzjh like :pyzjh ) order by khmc");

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
    DataSet* q = dialog.buffer();
    struct Release {
        DataSet* q;
        ~Release() { q->close(); }
    } release{q};
    q->close();
    q->setSql(kSearch);
    q->setParam(QStringLiteral("khmc"), '%' + text + '%');
    q->setParam(QStringLiteral("pyzjh"), '%' + text + '%');
    q->open();
    if (q->isEmpty()) {
        Msg::show(QStringLiteral("没有查询到您需要的记录！"));
        return false;
    }
    if (execModal(&dialog) != 6) return false;
    copy(*q);
    return true;
}

}  // namespace tarvo
