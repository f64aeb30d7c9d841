#include "fuel/costledger.h"

#include "db/dbware.h"

namespace tarvo::CostLedger {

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
    q->close();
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
