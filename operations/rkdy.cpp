#include "operations/rkdy.h"

#include <QLineEdit>

#include "core/env.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "operations/xzrk.h"
#include "print/designer.h"
#include "print/preview.h"
#include "print/report.h"

namespace tarvo {

namespace {

constexpr int kGroupLines = 220;

QString templatePath() {
    return Env::programPath(QStringLiteral("report/sdgrk1w.rmf"));
}

ReportData orderData() {
    ReportData data;
    data.readTable(QStringLiteral("tb_khb"));
    data.readTable(QStringLiteral("tb_mxb"));
    return data;
}

void run(DataSet* q, const QString& sql, const QVariantMap& params = {}) {
    q->close();
    q->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q->setParam(it.key(), it.value());
    q->exec();
}

}  // namespace

void fillRepairOrder(const RepairOrderSheet& order) {
    const QString date = Fmt::dbDateTime(Fmt::parseDateTime(order.date));
    const double labour = Fmt::parseFloat(order.labour);
    const double parts = Fmt::parseFloat(order.parts);
    const double total = Fmt::parseFloat(order.total);

    Transaction tx;
    DataSet* up = dbhouse->qup;
    DataSet* q = dbhouse->qcx;
    // Page groups, as the lines stand in the working table.
    run(up, QStringLiteral("update s_yprkmxb_ls set zdjh= :zdjh "), {{"zdjh", QString()}});
    q->close();
    q->setSql(QStringLiteral("select iid, djh from s_yprkmxb_ls  order by iid "));
    q->open();
    const int lines = q->recordCount();
    for (int i = 0; i < lines; ++i)
        run(up, QStringLiteral("update s_yprkmxb_ls set zdjh= :zdjh where iid= :iid "),
            {{"zdjh", QStringLiteral("%1_%2")
                          .arg(q->valueAt(i, QStringLiteral("djh")).toString())
                          .arg(i / kGroupLines + 1)},
             {"iid", q->valueAt(i, QStringLiteral("iid"))}});

    run(up, QStringLiteral("delete from tb_khb "));
    run(up, QStringLiteral("delete from tb_mxb "));

    q->close();
    q->setSql(QStringLiteral("select * from s_yprkmxb_ls  order by iid "));
    q->open();
    DataSet* in = dbhouse->qin;
    const QString empty;
    double quantity = 0;
    for (int i = 0; i < q->recordCount(); ++i) {
        q->setCurrent(i);
        const auto text = [&](const char* f) { return q->asString(QLatin1String(f)); };
        const auto number = [&](const char* f) { return q->asFloat(QLatin1String(f)); };
        quantity += number("sl");
        run(in,
            QStringLiteral(
                "insert into tb_mxb (ddbh, khmc, wxxm, spmc, xhgg, dw, bzsm, gsje, ddsl, dj, "
                "ddje, hjje, drq, czy, zdjh, ixh, qx, yjsl, wjsl, jhdj, scrq, yxrq, yjrq, khbh, "
                "khdz, khpyzjh, lxr, lxdh, ywy, spbh, sppyzjh, ddzt, qxdw, ph, pzwh) values "
                "(:ddbh, :khmc, :wxxm, :spmc, :xhgg, :dw, :bzsm, :gsje, :ddsl, :dj, :ddje, "
                ":hjje, :drq, :czy, :zdjh, :ixh, '0', 0, 0, 0, null, null, null, :e, :e, :e, "
                ":e, :e, :e, :e, :e, :e, :e, :e, :e)"),
            {{"ddbh", order.orderNo},
             {"khmc", order.shop},
             {"wxxm", text("wxxm")},
             {"spmc", text("spmc")},
             {"xhgg", text("xhgg")},
             {"dw", text("dw")},
             {"bzsm", text("bzsm")},
             {"gsje", Fmt::showFloat(number("gsje"))},
             {"ddsl", Fmt::showFloat(number("sl"))},
             {"dj", number("dj")},
             {"ddje", QString::number(number("je"), 'f', 2)},
             {"hjje", Fmt::showFloat(number("hjje"))},
             {"drq", date},
             {"czy", OperatorCode},
             {"zdjh", text("zdjh")},
             {"ixh", i + 1},
             {"e", empty}});
    }

    q->close();
    q->setSql(QStringLiteral("select distinct zdjh from s_yprkmxb_ls  order by zdjh "));
    q->open();
    for (int i = 0; i < q->recordCount(); ++i)
        run(in,
            QStringLiteral(
                "insert into tb_khb (ddbh, khbh, khmc, lxdh, ddsl, drq, czy, bzsm, zdjh, gsje, "
                "pjje, zje, ddje, gls, khdz, pyzjh, lxr, ywy, htbh, ddzt, jedx, gsmc, gsdh, "
                "gsdz) values (:ddbh, :khbh, :khmc, :lxdh, :ddsl, :drq, :czy, :bzsm, :zdjh, "
                ":gsje, :pjje, :zje, 0, 0, :e, :e, :e, :e, :e, :e, :e, :e, :e, :e)"),
            {{"ddbh", order.orderNo},
             {"khbh", order.plate},
             {"khmc", order.shop},
             {"lxdh", order.phone},
             {"ddsl", Fmt::showFloat(quantity)},
             {"drq", date},
             {"czy", OperatorCode},
             {"bzsm", order.note},
             {"zdjh", q->valueAt(i, 0).toString()},
             {"gsje", labour},
             {"pjje", parts},
             {"zje", total},
             {"e", empty}});
    q->close();
    tx.commit();
}

void printRepairOrder(TFormxzrk* form) {
    if (form->DBGrid1->rowCount() == 0) return;
    if (form->Edit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("日期不能为空！"));
        return;
    }
    if (form->Edit21->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("车牌号不能为空！"));
        form->Edit21->setFocus();
        return;
    }
    for (QLineEdit* e : {form->Edit22, form->Edit23, form->Edit24})
        if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
    // A line that cannot be saved stops the print: the sheet would lack what the grid shows.
    // A date or total that does not convert stops here, before the blank lines go.
    TFormxzrk::Totals totals;
    try {
        form->postPending();
        Fmt::parseDateTime(form->Edit1->text());
        totals = form->totalsToStore();
    } catch (const AmountRefused& e) {
        Msg::show(e.text());
        return;
    }
    const RepairOrderSheet order{
        form->Edit2->text(),           form->Edit1->text(),          form->Edit21->text(),
        form->Edit3->text(),           form->Edit17->text(),         form->Edit20->text(),
        Fmt::showFloat(totals.labour), Fmt::showFloat(totals.parts), Fmt::showFloat(totals.grand)};
    // A damaged template stops here too, before the blank lines go.
    ReportTemplate::load(templatePath());
    {
        Transaction tx;
        run(dbhouse->qup, QStringLiteral("delete from s_yprkmxb_ls where hjje= :sl "), {{"sl", 0}});
        run(dbhouse->qup, QStringLiteral("delete from s_yprkmxb_ls where  hjje is null "));
        fillRepairOrder(order);
        tx.commit();
    }
    previewReport(form, ReportTemplate::load(templatePath()), orderData(),
                  QStringLiteral("维修保养单"));
    TFormxzrk::addBlankLines(order.orderNo, 50);
    form->openLines();
}

void designRepairOrder(QWidget* owner) {
    designReport(owner, templatePath(), orderData());
}

}  // namespace tarvo
