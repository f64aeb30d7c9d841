#include "masterdata/dcwxxm.h"

#include <QPushButton>

#include "core/messages.h"
#include "db/dbware.h"

namespace tarvo {

namespace {
const QString kSearch =
    QStringLiteral("select * from w_wxxmb where wxxm like :wxxm order by wxxm COLLATE PINYIN");

PickSpec makeSpec() {
    PickSpec s;
    s.caption = QStringLiteral("维修项目查询");
    s.columns = {GridColumn(QStringLiteral("维修项目"), QStringLiteral("wxxm"), 260),
                 GridColumn(QStringLiteral("工时单价"), QStringLiteral("gsje"), 100)};
    s.labelBefore = QStringLiteral("维修项目");
    s.searchSql = kSearch;
    s.searchParams = {QStringLiteral("wxxm")};
    s.containsMatch = true;
    s.emptyGuard = false;
    return s;
}
}  // namespace

TFormdcwxxm::TFormdcwxxm(QWidget* owner) : PickDialog(owner, makeSpec()) {
    BitBtn3->setObjectName(QString());  // no "新增" here
    spSkinButton1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2->setText(QStringLiteral("取消"));
}

bool TFormdcwxxm::run(QWidget* owner, const QString& text,
                      const std::function<void(DataSet&)>& copy) {
    TFormdcwxxm dialog(owner);
    const QString contains = '%' + text + '%';
    return runPick(&dialog, dialog.spec().buffer,
                   PickSearch{kSearch, {{QStringLiteral("wxxm"), contains}}, {}}, copy);
}

}  // namespace tarvo
