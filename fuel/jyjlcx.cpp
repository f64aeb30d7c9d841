#include "fuel/jyjlcx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "fuel/attachments.h"
#include "fuel/costledger.h"
#include "fuel/dcykxx.h"
#include "fuel/documents.h"
#include "fuel/xgjyjl.h"
#include "fuel/xzjyjl.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcycr.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/pickdialog.h"

namespace tarvo {

TARVO_SCREEN(TFormjyjlcx, List);

namespace {
const QString kAll = QStringLiteral("所有");

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("加油信息查询");
    s.query = QStringLiteral("qjycx");
    auto col = [](const char* title, const char* field) {
        return GridColumn(QString::fromUtf8(title), QString::fromUtf8(field));
    };
    s.columns = {col("车牌号码", "cphm"),        col("油卡编号", "ykbh"),
                 col("油卡所在单位", "yqzmc"),   col("油卡类型", "yklx"),
                 col("加油时间", "jydrq"),       col("付款方式", "fkfs"),
                 col("油料标号", "ylbh"),        col("单价", "dj"),
                 col("加油量", "jyl").summed(),  col("加油前卡余额", "jyqkye"),
                 col("加油金额", "je").summed(), col("加油后卡余额", "jyhkye"),
                 col("本次里程表读数", "bclc"),  col("上次里程表读数", "sclc"),
                 col("车辆行程数", "scxc"),      col("上次百公里油耗升", "scbglyh"),
                 col("加油人", "jyjsr"),         col("备注", "bz"),
                 col("所属车队", "sscd")};
    // The plate always takes part: an empty one matches every record.
    s.filters = {TextFilter(QStringLiteral("车牌号"), QStringLiteral("cphm"), false, true)};
    s.dates =
        DateFilter{QStringLiteral("加油日期从"), QStringLiteral("到"), QStringLiteral("Jydrq")};
    s.defaultDays = 30;
    s.searchBase = QStringLiteral("select * from cl_jyjlb  where 1=1 ");
    s.orderBy = QString();  // the screen's own clauses and order follow
    s.counted = false;
    s.footer = true;
    s.addDialog = [](QWidget* owner) -> QDialog* { return new TFormxzjyjl(owner); };
    s.editDialog = [](QWidget* owner) -> QDialog* { return new TFormxgjyjl(owner); };
    return s;
}

QComboBox* combo(const char* name, const QStringList& items) {
    auto* c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QLabel* label(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    return l;
}

}  // namespace

TFormjyjlcx::TFormjyjlcx(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The refresh is BitBtn6 here; BitBtn3 is the plate's pick.
    BitBtn6 = BitBtn3;
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    spSkinButton4->setVisible(false);

    auto* plateButton = new QPushButton(QStringLiteral(">>>"));
    plateButton->setObjectName(QStringLiteral("BitBtn3"));
    Edit4 = new QLineEdit;
    Edit4->setObjectName(QStringLiteral("Edit4"));
    auto* cardButton = new QPushButton(QStringLiteral(">>>"));
    cardButton->setObjectName(QStringLiteral("BitBtn5"));
    Edit5 = new QLineEdit;
    Edit5->setObjectName(QStringLiteral("Edit5"));
    auto* personButton = new QPushButton(QStringLiteral(">>>"));
    personButton->setObjectName(QStringLiteral("BitBtn4"));
    for (QLineEdit* e : {Edit4, Edit5}) e->setMaximumWidth(150);
    for (QPushButton* b : {plateButton, cardButton, personButton}) {
        b->setFixedWidth(36);
        b->setAutoDefault(false);
    }
    ComboBox1 = combo("ComboBox1", {kAll});
    ComboBox2 = combo("ComboBox2", {kAll, QStringLiteral("现金"), QStringLiteral("油卡")});
    ComboBox3 = combo("ComboBox3", {kAll, QStringLiteral("主卡"), QStringLiteral("副卡"),
                                    QStringLiteral("单卡")});
    rb1 = new QRadioButton(QStringLiteral("按输入顺序排序"));
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("按车牌号排序"));
    rb2->setObjectName(QStringLiteral("rb2"));

    addFilterControl(nullptr, plateButton);
    // The plate's ">>>" belongs right after the plate.
    if (auto* row =
            qobject_cast<QHBoxLayout*>(edit(1)->parentWidget()->layout()->itemAt(0)->layout())) {
        row->removeWidget(plateButton);
        row->insertWidget(row->indexOf(edit(1)) + 1, plateButton);
    }
    addFilterControl(label(QStringLiteral("油卡编号"), "Label4"), Edit4);
    addFilterControl(nullptr, cardButton);
    addFilterControl(label(QStringLiteral("加油人"), "Label5"), Edit5);
    addFilterControl(nullptr, personButton);
    addFilterControl(label(QStringLiteral("所属车队"), "Label6"), ComboBox1);
    addFilterControl(label(QStringLiteral("是否油卡"), "Label7"), ComboBox2);
    addFilterControl(label(QStringLiteral("油卡类型"), "Label8"), ComboBox3);
    addFilterControl(nullptr, rb1);
    addFilterControl(nullptr, rb2);
    personButton->setVisible(false);
    showWhileFocused(plateButton, edit(1));
    showWhileFocused(cardButton, Edit4);
    showWhileFocused(personButton, Edit5);

    auto* hint = new QLabel(QStringLiteral("提示：只有admin操作员具有删除权限！"), this);
    hint->setObjectName(QStringLiteral("Label9"));
    topRow()->insertWidget(topRow()->count() - 1, hint);

    connect(plateButton, &QPushButton::clicked, this, guard([this] {
                TFormdcclxx::run(this, TFormdcclxx::kAvailable, [this](DataSet& q) {
                    edit(1)->setText(q.asString(QStringLiteral("cphm")));
                });
            }));
    connect(cardButton, &QPushButton::clicked, this, guard([this] {
                pick<TFormdcykxx>(this, TFormdcykxx::preload(), [this](DataSet& q) {
                    Edit4->setText(q.asString(QStringLiteral("ykbh")));
                });
            }));
    connect(personButton, &QPushButton::clicked, this, guard([this] {
                pick<TFormdcycr>(this, TFormdcycr::preload(), [this](DataSet& q) {
                    Edit5->setText(q.asString(QStringLiteral("ygxm")));
                });
            }));

    // The attachments of the selected record.
    auto* group = new QGroupBox(QStringLiteral("票据文件(附件)"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* pages = new QTabWidget(group);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    pages->addTab(page, QStringLiteral("相关文件"));
    auto* pageLayout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* fileHint = new QLabel(QStringLiteral("提示：先选择上面一条记录，再点“添加文件”"), page);
    fileHint->setObjectName(QStringLiteral("Label10"));
    buttons->addWidget(fileHint);
    for (auto [name, caption] : {std::pair{"spSkinButton10", "添加文件"},
                                 {"spSkinButton11", "删除文件"},
                                 {"spSkinButton12", "下载文件"},
                                 {"spSkinButton7", "打开文件"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    pageLayout->addLayout(buttons);
    DBGrid3 = new DBGridEh(page);
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    DBGrid3->setRowSelect(true);
    DBGrid3->setDataSet(dbhouse->query(QStringLiteral("qddwjcx")));
    DBGrid3->setColumns({GridColumn(QStringLiteral("油卡编号"), QStringLiteral("xsdh")),
                         GridColumn(QStringLiteral("车牌号"), QStringLiteral("cphm")),
                         GridColumn(QStringLiteral("文件名称"), QStringLiteral("wjmc")),
                         GridColumn(QStringLiteral("文件说明"), QStringLiteral("bzsm")),
                         GridColumn(QStringLiteral("上传日期"), QStringLiteral("drq")),
                         GridColumn(QStringLiteral("上传人"), QStringLiteral("czy"))});
    pageLayout->addWidget(DBGrid3);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(pages);
    group->setMaximumHeight(220);
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    outer->insertWidget(outer->indexOf(grid()) + 1, group);

    connect(grid(), &DBGridEh::cellClicked, this, guard([this] {
                if (hasRows()) loadAttachments();
            }));
    // The keyboard moves the current row too; the files shown must be that row's, since
    // "添加文件" and "删除文件" act on what is shown.
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this] { loadAttachments(); }));
    Attachments::wire(this, Attachments::Owner::FuelRecord, query(), DBGrid3,
                      [this] { BitBtn6->click(); });
}

void TFormjyjlcx::FormShow() {
    edit(2)->setText(Fmt::showDate(Env::today().addDays(-30)));
    edit(3)->setText(Fmt::showDate(Env::today()));
    ComboBox1->clear();
    ComboBox1->addItem(kAll);
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select * from cl_sscdb order by iid "));
    q->open();
    for (q->first(); !q->eof(); q->next()) ComboBox1->addItem(q->asString(QStringLiteral("sscd")));
    q->close();
    ComboBox1->setCurrentIndex(0);
    BitBtn6->click();
}

void TFormjyjlcx::search() {
    sumsOff();
    buildSearch();  // plate and dates
    DataSet* q = query();
    if (!Edit4->text().isEmpty()) {
        q->addSql(QStringLiteral(" and ykbh like :ykbh "));
        q->setParam(QStringLiteral("ykbh"), '%' + Edit4->text() + '%');
    }
    if (!Edit5->text().isEmpty()) {
        q->addSql(QStringLiteral(" and jyjsr= :jyjsr "));
        q->setParam(QStringLiteral("jyjsr"), Edit5->text());
    }
    const std::pair<QComboBox*, const char*> combos[] = {
        {ComboBox1, "sscd"}, {ComboBox2, "fkfs"}, {ComboBox3, "yklx"}};
    for (auto [box, column] : combos) {
        if (box->currentText() == kAll) continue;
        q->addSql(QStringLiteral(" and %1= :%1 ").arg(QLatin1String(column)));
        q->setParam(QLatin1String(column), box->currentText());
    }
    q->addSql(rb1->isChecked() ? QStringLiteral(" order by iid ")
                               : QStringLiteral(" order by cphm,iid "));
    q->open();
    sumsOn();
    loadAttachments();
}

void TFormjyjlcx::loadAttachments() {
    DataSet* a = dbhouse->query(QStringLiteral("qddwjcx"));
    a->close();
    a->setSql(QStringLiteral("select * from dd_ckwjbjy where xsdh= :xsdh order by iid "));
    a->setParam(QStringLiteral("xsdh"),
                hasRows() ? query()->asString(QStringLiteral("djh")) : QString());
    a->open();
}

void TFormjyjlcx::fillEditDialog(QDialog* dialog) {
    static_cast<TFormxgjyjl*>(dialog)->fill(*query());
}

void TFormjyjlcx::deleteRecord() {
    if (!isAdmin()) {
        Msg::show(QStringLiteral("您不是admin操作员，没有此功能！"));
        return;
    }
    if (!hasRows()) return;
    DataSet* row = query();
    const QString plate = row->asString(QStringLiteral("cphm"));
    if (!Msg::ask(QStringLiteral("您确定要删除") + plate + QStringLiteral("记录吗？"),
                  QStringLiteral("询问")))
        return;
    const qint64 iid = row->asInteger(QStringLiteral("iid"));
    const QString djh = row->asString(QStringLiteral("djh"));
    requeryOnRefusal(
        [&] {
            Transaction t;
            // Another desk may have deleted the record since the list read it, and its number
            // may belong to a newer record by now. Files, odometer, ledger and card follow only
            // a record this delete removed, and by what it held as stored.
            const auto stored = DocumentHolds(kFuelNo, iid, djh)
                                    ? TakeRow(QStringLiteral("cl_jyjlb"), iid,
                                              {QStringLiteral("cphm"), QStringLiteral("ykbh"),
                                               QStringLiteral("je")})
                                    : std::nullopt;
            if (!stored) {
                Msg::show(kDeleteGone);
                return;
            }
            // A record without a number has no files: "" would name every such record's.
            if (!djh.isEmpty()) {
                DataSet* up = dbhouse->qup;
                up->close();
                up->setSql(QStringLiteral("delete from dd_ckwjbjy   where xsdh= :xsdh "));
                up->setParam(QStringLiteral("xsdh"), djh);
                up->exec();
            }
            FuelRecord::updateOdometer(stored->value(QStringLiteral("cphm")).toString());
            CostLedger::remove(iid, CostLedger::kFuel);
            // A card deleted since has nothing to get back; the record still goes.
            const QString card = stored->value(QStringLiteral("ykbh")).toString();
            if (!card.isEmpty() && FuelRecord::card(card))
                FuelRecord::moveCardMoney(
                    card, RoundToDigits(2, stored->value(QStringLiteral("je")).toDouble()));
            t.commit();
        },
        [this] { BitBtn6->click(); });
    BitBtn6->click();
}

void TFormjyjlcx::closeEvent(QCloseEvent* e) {
    dbhouse->query(QStringLiteral("qddwjcx"))->close();
    ListScreen::closeEvent(e);
}

}  // namespace tarvo
