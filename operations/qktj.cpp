#include "operations/qktj.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/env.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "widgets/helpers.h"

namespace tarvo {

TARVO_SCREEN(TFormqktj, List);

namespace {
constexpr int kDays = 180;

ListSpec makeSpec() {
    ListSpec s;
    s.caption = QStringLiteral("欠款统计");
    s.query = QStringLiteral("qqktj");
    s.gridName = QStringLiteral("DBGrid1");
    s.columns = {GridColumn(QStringLiteral("客户名称"), QStringLiteral("khmc"), 160),
                 GridColumn(QStringLiteral("联系电话"), QStringLiteral("lxdh"), 120),
                 GridColumn(QStringLiteral("总欠款金额"), QStringLiteral("yqkje"), 100)};
    s.filters = {TextFilter(QStringLiteral("客户名称"), QStringLiteral("khmc"))};
    s.dates =
        DateFilter{QStringLiteral("登记日期从"), QStringLiteral("到"), QStringLiteral("djrq")};
    s.countLabel = QStringLiteral("总记录数：");
    s.rowSelect = true;
    s.cellClickSelects = false;
    s.canAdd = false;
    s.canEdit = false;
    s.canDelete = false;
    s.exporter = ListSpec::Exporter::Excel;
    return s;
}

// The date clauses of both statements over their own djrq; a date alone means the whole day.
struct Period {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    void addTo(DataSet* q) const {
        if (from) {
            q->addSql(QStringLiteral(" and djrq>= :rq0 "));
            q->setParam(QStringLiteral("rq0"), *from);
        }
        if (to) {
            q->addSql(QStringLiteral(" and djrq<= :rq1 "));
            q->setParam(QStringLiteral("rq1"), *to);
        }
    }
};
}  // namespace

TFormqktj::TFormqktj(QWidget* parent) : ListScreen(parent, makeSpec()) {
    // The date fields are typed here: their buttons never show.
    for (const char* name : {"BitBtn1", "BitBtn2"}) {
        auto* b = findChild<QPushButton*>(QLatin1String(name));
        disconnect(qApp, &QApplication::focusChanged, b, nullptr);
        b->setVisible(false);
    }
    pg1 = new QProgressBar(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    pg1->setValue(0);
    pg1->setMaximumWidth(200);
    topRow()->insertWidget(topRow()->count() - 1, pg1);

    QWidget* sb = findChild<QWidget*>(QStringLiteral("sb1"));
    auto* row = static_cast<QHBoxLayout*>(sb->layout());
    auto* p2 = new QLabel(QStringLiteral("总欠金额："), sb);
    p2->setObjectName(QStringLiteral("sb1_panel2"));
    sumPanel_ = new QLabel(sb);
    sumPanel_->setObjectName(QStringLiteral("sb1_panel3"));
    for (QLabel* l : {p2, sumPanel_}) {
        l->setFrameShape(QFrame::Panel);
        l->setFixedWidth(200);
        l->setAlignment(Qt::AlignCenter);
        row->insertWidget(row->count() - 1, l);
    }
    p2->setFrameShadow(QFrame::Raised);
    sumPanel_->setFrameShadow(QFrame::Sunken);
}

void TFormqktj::FormShow() {
    edit(1)->clear();
    edit(2)->setText(Fmt::showDate(Env::today().addDays(-kDays)));
    edit(3)->setText(Fmt::showDate(Env::today()));
    search();
}

void TFormqktj::search() {
    // The fields are read before the result is emptied: a date that does not convert leaves
    // the last result as it was.
    Period period;
    if (!edit(2)->text().isEmpty()) period.from = Fmt::parseDateTime(edit(2)->text());
    if (!edit(3)->text().isEmpty()) period.to = wholeDayUpTo(Fmt::parseDateTime(edit(3)->text()));
    DataSet* result = query();
    result->close();
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(QStringLiteral("delete from x_khqkb  "));
        up->exec();

        DataSet* debts = dbhouse->qsum;
        debts->close();
        debts->setSql(QStringLiteral(
            "select khmc,lxdh, sum(qkje) as expr1001 from x_khqkmxb where khmc like :khmc "));
        debts->setParam(QStringLiteral("khmc"), edit(1)->text() + '%');
        period.addTo(debts);
        debts->addSql(QStringLiteral(" group by khmc,lxdh order by khmc COLLATE PINYIN "));
        debts->open();
        const int rows = debts->recordCount();
        pg1->setRange(0, std::max(rows, 1));
        pg1->setValue(0);
        DataSet* paid = dbhouse->qsave;
        DataSet* ins = dbhouse->qins;
        for (debts->first(); !debts->eof(); debts->next()) {
            pg1->setValue(pg1->value() + 1);
            const QVariant customer = debts->value(QStringLiteral("khmc"));
            const QVariant phone = debts->value(QStringLiteral("lxdh"));
            // Repayments carry their debt's phone: a customer with debts under two phones
            // has each row reduced by the repayments of that phone's debts.
            paid->close();
            paid->setSql(
                QStringLiteral("select sum(hkje) as expr1001 from x_hkb   where "
                               "khmc= :khmc and coalesce(lxdh,'')= :lxdh "));
            paid->setParam(QStringLiteral("khmc"), customer);
            paid->setParam(QStringLiteral("lxdh"), phone.toString());
            period.addTo(paid);
            paid->open();
            const double repaid = paid->asFloat(QStringLiteral("expr1001"));
            paid->close();
            ins->close();
            ins->setSql(
                QStringLiteral("insert into x_khqkb(khmc,lxdh,yqkje) values(:khmc,:lxdh,:yqkje)"));
            ins->setParam(QStringLiteral("khmc"), customer);
            ins->setParam(QStringLiteral("lxdh"), phone);
            ins->setParam(QStringLiteral("yqkje"),
                          RoundToDigits(2, debts->asFloat(QStringLiteral("expr1001")) - repaid));
            ins->exec();
        }
        debts->close();
        t.commit();
    }
    pg1->setValue(0);
    result->setSql(QStringLiteral("select * from x_khqkb order by iid "));
    result->open();
    showCount();
    DataSet* sum = dbhouse->qsum;
    sum->close();
    sum->setSql(QStringLiteral("select sum(yqkje) as expr1001 from x_khqkb "));
    sum->open();
    sumPanel_->setText(Fmt::showFloat(sum->asFloat(QStringLiteral("expr1001"))));
    sum->close();
}

}  // namespace tarvo
