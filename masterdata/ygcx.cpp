#include "masterdata/ygcx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dbware.h"
#include "export/myclass.h"
#include "masterdata/xgyg.h"
#include "masterdata/xzyg.h"

namespace tarvo {

TARVO_SCREEN(TFormygcx, List);

namespace {
ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("员工/驾驶员信息");
    s.query = QStringLiteral("qygcx");
    s.gridName = QStringLiteral("DBGrid1");
    s.rowSelect = true;
    auto col = [](const char* title, const char* field, int width) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field), width);
    };
    s.columns = {
        col("拼音助记符", "Pyzjh", 90), col("员工姓名", "Ygxm", 100), col("部门名称", "Bmmc", 110),
        col("职务", "zw", 80),          col("性别", "Xb", 50),        col("出生日期", "Csrq", 90),
        col("民族", "Mz", 60),          col("籍贯", "jg", 80),        col("身份证号", "Sfzh", 150),
        col("学历", "Xl", 70),          col("毕业院校", "Byxx", 120), col("电话", "Tell", 100),
        col("手机号码", "Sjhm", 110),   col("邮箱", "Email", 140),    col("地址", "Addr", 160),
        col("入职日期", "Rzrq", 90),    col("备注", "bz", 140),       col("是否停用", "Sfty", 70)};
    s.filters = {TextFilter::either(QStringLiteral("输入助记\n符或姓名查询"),
                                    QStringLiteral("pyzjh"), QStringLiteral("ygxm")),
                 TextFilter::either(QStringLiteral("输入电话或手\n手机号码查询"),
                                    QStringLiteral("tell"), QStringLiteral("sjhm"))};
    s.searchBase = QStringLiteral("select * from cl_ygb where 1<>0 ");
    s.orderBy = QStringLiteral(" order by iid");
    s.refreshRequeries = true;  // after a delete: its own statement again, counted
    s.exporter = ListSpec::Exporter::DataSetXls;
    s.openingSql = QStringLiteral("select * from cl_ygb  order by iid");
    s.searchCounts = true;
    s.returnCaption = QStringLiteral("退出");
    s.editFill = {
        {1, QStringLiteral("ygxm")},   {2, QStringLiteral("pyzjh")}, {3, QStringLiteral("bmmc")},
        {4, QStringLiteral("zw")},     {6, QStringLiteral("csrq")},  {7, QStringLiteral("mz")},
        {8, QStringLiteral("jg")},     {9, QStringLiteral("sfzh")},  {10, QStringLiteral("xl")},
        {11, QStringLiteral("byxx")},  {12, QStringLiteral("tell")}, {13, QStringLiteral("sjhm")},
        {14, QStringLiteral("email")}, {17, QStringLiteral("rzrq")}, {15, QStringLiteral("addr")},
        {16, QStringLiteral("bz")}};
    s.deleteKey = QStringLiteral("ygxm");
    // By the row's key: a rename can give two employees one name, and the question names one.
    s.deletes = {DeleteStatement(QStringLiteral("delete from cl_ygb where iid= :iid"))};
    return s;
}
}  // namespace

TFormygcx::TFormygcx(QWidget* parent) : ListScreen(parent, makeSpec()) {}

// The add dialog shows every employee after each save; the count stays that of before.
void TFormygcx::addRecord() {
    TFormxzyg dlg(this);
    execModal(&dlg);
}

// The edit dialog runs the list's statement again itself; the list then returns to the row
// clicked last.
void TFormygcx::editRecord() {
    if (!hasRows()) return;
    {
        TFormxgyg dlg(this);
        fillEditDialog(&dlg);
        execModal(&dlg);
    }
    if (query()->locate(QStringLiteral("iid"), SelectedRecordId))
        grid()->setCurrentRow(query()->current());
}

void TFormygcx::fillEditDialog(QDialog* dialog) {
    ListScreen::fillEditDialog(dialog);
    auto* d = static_cast<TFormxgyg*>(dialog);
    d->ComboBox1->setEditText(query()->asString(QStringLiteral("xb")));
    d->cb1->setChecked(query()->asString(QStringLiteral("sfty")) == QStringLiteral("是"));
    d->recordId = query()->asInteger(QStringLiteral("iid"));
}

}  // namespace tarvo
