#include "operations/pcdy.h"

#include <QDateTime>
#include <QStringList>

#include "core/env.h"
#include "core/errors.h"
#include "core/textfmt.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "print/designer.h"
#include "print/preview.h"
#include "print/report.h"

namespace tarvo {

namespace {

const QStringList kTexts{"djh", "ycbm", "sqr",  "ycr",    "rs",     "yclx",   "ycsy",  "ycsj",
                         "gls", "sjxm", "cphm", "cfaddr", "mdaddr", "pcbzsm", "hcbzsm"};
const QStringList kDates{"sqdrq", "ksdrq", "ksdsj", "kssj"};
const QStringList kFees{"qsbds", "glf", "tcf", "qtf", "hjje"};
// Always as last saved, whatever the dialog shows. The return sheet takes the end reading,
// distance and hours from its dialog, where the operator types them.
const QStringList kStoredOnly{"jssj", "sc", "jsbds", "xsgls"};
const QStringList kReturnShown{"sc", "jsbds", "xsgls"};

QString templatePath(bool returnSheet) {
    return Env::programPath(returnSheet ? QStringLiteral("report/stjc.rmf")
                                        : QStringLiteral("report/st.rmf"));
}

QVariant nullIfEmpty(const QVariant& v) {
    return v.isNull() || v.toString().isEmpty() ? QVariant() : v;
}

// The stored end date with the stored end time of day, as one date-time.
QVariant endDateTime(const DataSet& q) {
    const QVariant date = nullIfEmpty(q.value(QStringLiteral("jsdrq")));
    if (date.isNull()) return {};
    const QDateTime d = Fmt::fromDb(date.toString());
    if (!d.isValid()) return date;
    // The time of day is kept as "HH:mm:ss", or as a full date-time by older rows.
    const QString stored = q.value(QStringLiteral("jsdsj")).toString();
    const QDateTime full = Fmt::fromDb(stored);
    const QTime t =
        full.isValid() ? full.time() : QTime::fromString(stored, QStringLiteral("HH:mm:ss"));
    return Fmt::dbDateTime(QDateTime(d.date(), t.isValid() ? t : QTime(0, 0)));
}

}  // namespace

void fillDispatchSheet(qint64 dispatchIid, bool returnSheet, const QVariantMap& shown) {
    DataSet* q = dbhouse->qcx;
    q->setSql(QStringLiteral("select * from x_pcdjb where iid= :iid "));
    q->setParam(QStringLiteral("iid"), dispatchIid);
    q->open();
    // A key handed out again may hold another dispatch: its return data is not this one's.
    const QString number = shown.value(QStringLiteral("djh")).toString();
    const bool stored =
        !q->isEmpty() &&
        (number.isEmpty() ||
         q->asString(QStringLiteral("djh")).compare(number, Qt::CaseInsensitive) == 0);

    QVariantMap row;
    for (const QString& c : kTexts) row[c] = stored ? q->asString(c) : QString();
    for (const QString& c : kDates) row[c] = stored ? nullIfEmpty(q->value(c)) : QVariant();
    for (const QString& c : kFees) row[c] = stored ? q->asFloat(c) : 0.0;
    const QVariant jssj = stored ? nullIfEmpty(q->value(QStringLiteral("jssj"))) : QVariant();
    const double jsbds = stored ? q->asFloat(QStringLiteral("jsbds")) : 0;
    row[QStringLiteral("jssj")] = jssj;
    row[QStringLiteral("sc")] = jssj.isNull() ? QVariant() : q->value(QStringLiteral("sc"));
    row[QStringLiteral("jsbds")] = jsbds != 0 ? QVariant(jsbds) : QVariant();
    row[QStringLiteral("xsgls")] = jsbds != 0 ? q->value(QStringLiteral("xsgls")) : QVariant();
    if (returnSheet) row[QStringLiteral("jsdrq")] = stored ? endDateTime(*q) : QVariant();

    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const bool storedOnly =
            kStoredOnly.contains(it.key()) && !(returnSheet && kReturnShown.contains(it.key()));
        if (!row.contains(it.key()) || storedOnly)
            throw Error(QStringLiteral("x_pcdjbdy: no shown column %1").arg(it.key()));
        row[it.key()] = it.value();
    }

    QStringList columns = row.keys();
    QStringList params;
    for (const QString& c : columns) params << QLatin1Char(':') + c;
    Transaction tx;
    dbhouse->qup->setSql(QStringLiteral("delete from x_pcdjbdy  "));
    dbhouse->qup->exec();
    DataSet* in = dbhouse->qin;
    in->setSql(QStringLiteral("insert into x_pcdjbdy (%1) values (%2)")
                   .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    for (const QString& c : columns) in->setParam(c, row.value(c));
    in->exec();
    tx.commit();
}

namespace {

ReportData sheetData() {
    ReportData data;
    data.readTable(QStringLiteral("x_pcdjbdy"));
    return data;
}

}  // namespace

void printDispatchSheet(QWidget* owner, qint64 dispatchIid, bool returnSheet,
                        const QVariantMap& shown) {
    fillDispatchSheet(dispatchIid, returnSheet, shown);
    const ReportTemplate tpl = ReportTemplate::load(templatePath(returnSheet));
    previewReport(owner, tpl, sheetData(),
                  returnSheet ? QStringLiteral("交车单") : QStringLiteral("派车单"));
}

void designDispatchSheet(QWidget* owner, bool returnSheet) {
    designReport(owner, templatePath(returnSheet), sheetData());
}

}  // namespace tarvo
