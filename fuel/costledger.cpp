#include "fuel/costledger.h"

#include "db/dbware.h"

namespace tarvo::CostLedger {

namespace {
// The table of each category's source records.
QString sourceTable(const QString& category) {
    if (category == kFuel) return QStringLiteral("cl_jyjlb");
    if (category == kFee) return QStringLiteral("cl_gfglb");
    if (category == kFine) return QStringLiteral("cl_wzjlb");
    if (category == kInspection) return QStringLiteral("cl_yjjlb");
    return QStringLiteral("cl_bxjlb");
}
}  // namespace

void write(qint64 riid, const QString& category, const Entry& entry) {
    DataSet* q = dbhouse->qup;
    q->close();
    q->setSql(
        QStringLiteral("update cl_xhmxb set Cphm= :cphm,Fsrq= :fsrq,Je= :je,Jsrxm= :jsrxm,"
                       "Czy= :czy,sscd= :sscd where riid= :riid and Fylb= :fylb "));
    q->setParam(QStringLiteral("cphm"), entry.plate);
    q->setParam(QStringLiteral("fsrq"), entry.date);
    q->setParam(QStringLiteral("je"), entry.amount);
    q->setParam(QStringLiteral("jsrxm"), entry.person);
    q->setParam(QStringLiteral("czy"), OperatorCode);
    q->setParam(QStringLiteral("sscd"), entry.fleet);
    q->setParam(QStringLiteral("riid"), riid);
    q->setParam(QStringLiteral("fylb"), category);
    q->exec();
    if (q->rowsAffected() > 0) return;
    // A record deleted by another copy meanwhile gets no row: no list could ever remove it.
    q->close();
    q->setSql(QStringLiteral("select count(*) as n from %1 where iid= :riid ")
                  .arg(sourceTable(category)));
    q->setParam(QStringLiteral("riid"), riid);
    q->open();
    const bool exists = q->asInteger(QStringLiteral("n")) > 0;
    q->close();
    if (!exists) return;
    q->setSql(
        QStringLiteral("insert into cl_xhmxb(riid,Cphm,Fsrq,Fylb,Je,Jsrxm,Czy,sscd,rsqdh)"
                       " values(:riid,:cphm,:fsrq,:fylb,:je,:jsrxm,:czy,:sscd,:rsqdh)"));
    q->setParam(QStringLiteral("riid"), riid);
    q->setParam(QStringLiteral("cphm"), entry.plate);
    q->setParam(QStringLiteral("fsrq"), entry.date);
    q->setParam(QStringLiteral("fylb"), category);
    q->setParam(QStringLiteral("je"), entry.amount);
    q->setParam(QStringLiteral("jsrxm"), entry.person);
    q->setParam(QStringLiteral("czy"), OperatorCode);
    q->setParam(QStringLiteral("sscd"), entry.fleet);
    q->setParam(QStringLiteral("rsqdh"), QString(""));
    q->exec();
}

void remove(qint64 riid, const QString& category) {
    DataSet* q = dbhouse->qup;
    q->close();
    q->setSql(QStringLiteral("delete from cl_xhmxb where riid= :riid and Fylb= :fylb "));
    q->setParam(QStringLiteral("riid"), riid);
    q->setParam(QStringLiteral("fylb"), category);
    q->exec();
}

}  // namespace tarvo::CostLedger
