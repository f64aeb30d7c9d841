#include "fuel/documents.h"

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"

namespace tarvo {

namespace FuelDocument {

namespace {
// Whether the statement finds a row; its parameter :iid is `iid`.
bool found(const QString& sql, qint64 iid) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(sql);
    q->setParam(QStringLiteral("iid"), iid);
    q->open();
    const bool any = !q->isEmpty();
    q->close();
    return any;
}
}  // namespace

bool there(const QString& table, qint64 iid) {
    return found(QStringLiteral("select 1 from %1 where iid= :iid ").arg(table), iid);
}

}  // namespace FuelDocument

}  // namespace tarvo
