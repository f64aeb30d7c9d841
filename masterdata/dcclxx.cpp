#include "masterdata/dcclxx.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/xzcl.h"

namespace tarvo {

namespace {
PickSpec makeSpec() {
    PickSpec s;
    s.columns = {
        {QStringLiteral("车牌号码"), QStringLiteral("Cphm")},
        {QStringLiteral("车辆品牌"), QStringLiteral("Clpp")},
        {QStringLiteral("车辆型号"), QStringLiteral("Clxh")},
        {QStringLiteral("当前状态"), QStringLiteral("Dqzt")},
        {QStringLiteral("车辆颜色"), QStringLiteral("Clys")},
        {QStringLiteral("车辆类型"), QStringLiteral("Cllx")},
        {QStringLiteral("载重(吨)"), QStringLiteral("Zzd")},
        {QStringLiteral("座位数"), QStringLiteral("Zws")},
        {QStringLiteral("车辆油耗"), QStringLiteral("Clyh")},
        {QStringLiteral("车辆里程"), QStringLiteral("Cslc")},
        {QStringLiteral("发动机号"), QStringLiteral("Fdjh")},
        {QStringLiteral("车架号"), QStringLiteral("Cjh")},
        {QStringLiteral("供应商名称"), QStringLiteral("Gysmc")},
        {QStringLiteral("购买价格"), QStringLiteral("Gmjg")},
        {QStringLiteral("购买日期"), QStringLiteral("Gmrq")},
        {QStringLiteral("驾驶员"), QStringLiteral("Jsyxm")},
        {QStringLiteral("所属部门"), QStringLiteral("Ssbm")},
        {QStringLiteral("所属车主"), QStringLiteral("Sscz")},
        {QStringLiteral("车主手机号码"), QStringLiteral("Czsjhm")},
        {QStringLiteral("所属车队"), QStringLiteral("Sscd")},
        {QStringLiteral("油卡编号"), QStringLiteral("Ykbh")},
        {QStringLiteral("备注"), QStringLiteral("Bz")},
        {QStringLiteral("是否停用"), QStringLiteral("Sfty")},
    };
    s.labelBefore = QStringLiteral("输入车牌号或拼音助记符");
    s.rowSelect = false;
    s.emptyGuard = false;  // choosing from an empty list gives an empty plate
    s.addDialog = [](QWidget* owner) { return new TFormxzcl(owner); };
    s.addItem = QStringLiteral("s_cldagl");
    s.lastRowAfterAdd = true;
    s.width = 760;
    s.height = 460;
    return s;
}
}  // namespace

TFormdcclxx::TFormdcclxx(QWidget* owner, const QString& status)
    : PickDialog(owner, makeSpec()), status_(status) {}

void TFormdcclxx::load(bool byPlate) {
    DataSet* q = buffer();
    q->close();
    q->setSql(QStringLiteral("select * from cl_cldab where 1=1"));
    if (byPlate) {
        q->addSql(QStringLiteral(" and cphm like :cphm"));
        q->setParam(QStringLiteral("cphm"), '%' + Edit1->text() + '%');
    }
    if (!status_.isEmpty()) {
        q->addSql(QStringLiteral(" and dqzt= :dqzt"));
        q->setParam(QStringLiteral("dqzt"), status_);
    }
    q->addSql(QStringLiteral(" order by iid"));
    q->open();
}

// The search and the reload bind the caller's status as well.
void TFormdcclxx::search() {
    load(true);
}

void TFormdcclxx::reload() {
    load(false);
}

bool TFormdcclxx::run(QWidget* owner, const QString& status,
                      const std::function<void(DataSet&)>& copy) {
    TFormdcclxx dialog(owner, status);
    DataSet* q = dialog.buffer();
    struct Release {
        DataSet* q;
        ~Release() { q->close(); }
    } release{q};
    dialog.load(false);
    if (execModal(&dialog) != 6) return false;
    copy(*q);
    return true;
}

}  // namespace tarvo
