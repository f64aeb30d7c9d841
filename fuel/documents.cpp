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

bool holds(const DocumentKind& kind, qint64 iid, const QString& number) {
    if (!number.isEmpty()) return DocumentHolds(kind, iid, number);
    return found(QStringLiteral("select 1 from %1 where iid= :iid and coalesce(%2,'')='' ")
                     .arg(QLatin1String(kind.table), QLatin1String(kind.column)),
                 iid);
}

bool there(const QString& table, qint64 iid) {
    return found(QStringLiteral("select 1 from %1 where iid= :iid ").arg(table), iid);
}

std::optional<QVariantMap> take(const QString& table, qint64 iid, const QStringList& columns) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select %1 from %2 where iid= :iid ").arg(columns.join(','), table));
    q->setParam(QStringLiteral("iid"), iid);
    q->open();
    std::optional<QVariantMap> row;
    if (!q->isEmpty()) {
        row.emplace();
        for (const QString& c : columns) row->insert(c, q->value(c));
    }
    q->close();
    if (!row) return row;
    DataSet* up = dbhouse->qup;
    up->close();
    up->setSql(QStringLiteral("delete from %1 where iid= :iid ").arg(table));
    up->setParam(QStringLiteral("iid"), iid);
    up->exec();
    // Read and deleted under one write lock: no other copy comes in between. The count is
    // asked all the same, since it is what says this delete removed the row.
    if (up->rowsAffected() == 0) return std::nullopt;
    return row;
}

}  // namespace FuelDocument

}  // namespace tarvo
