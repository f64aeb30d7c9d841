#include "widgets/helpers.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>
#include <QWidget>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "core/env.h"
#include "core/errors.h"
#include "db/dbware.h"

namespace tarvo {

namespace {

// Digit strings compared and counted as numbers of any length, so a hand-typed tail of twenty
// digits neither overflows nor wraps to a small value.
QString withoutLeadingZeros(const QString& digits) {
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits[i] == u'0') ++i;
    return digits.mid(i);
}

QString plusOne(QString digits) {
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

class NumericKeyFilter : public QObject {
  public:
    NumericKeyFilter(QLineEdit* edit, std::function<void()> onEnter)
        : QObject(edit), onEnter_(std::move(onEnter)) {
        setObjectName(QStringLiteral("numericKeyFilter"));
    }
    void setOnEnter(std::function<void()> onEnter) { onEnter_ = std::move(onEnter); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isEnter(key->key())) {
                if (onEnter_) runGuarded(onEnter_);
                return true;
            }
            return dropsNumericKey(key);
        }
        if (event->type() == QEvent::InputMethod) {
            // Composed text (a Chinese character, say) must pass the same filter as a key.
            const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
            for (QChar c : text) {
                QChar k = c;
                FilterNumericKey(k);
                if (k.isNull()) return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> onEnter_;
};

// Whether a statement failed because another copy of the program held the database past the
// busy wait.
bool busy(const QSqlError& e) {
    return dbErrorText(e) == QString::fromUtf8(kDatabaseBusy);
}

// The statements of the next document number, prepared once per run of the data module:
// preparing one costs more than the single index row it reads. Each is reset after its read,
// so no read stays open.
class DocumentNoQueries : public QObject {
  public:
    using QObject::QObject;
    static DocumentNoQueries* of(QObject* owner) {
        const QString name = QStringLiteral("documentNoQueries");
        auto* q = owner->findChild<DocumentNoQueries*>(name, Qt::FindDirectChildrenOnly);
        if (!q) {
            q = new DocumentNoQueries(owner);
            q->setObjectName(name);
        }
        return q;
    }
    // The first column of the first row for the parameter base; empty without rows.
    QString first(const QString& sql, const QString& base) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::unique_ptr<QSqlQuery>& q = queries_[sql];
            // A connection closed and opened again (backup, restore) drops the prepared
            // statement: prepare it afresh once.
            if (!q || attempt > 0) {
                q = std::make_unique<QSqlQuery>(QSqlDatabase::database());
                q->setForwardOnly(true);
                if (!q->prepare(sql)) {
                    if (busy(q->lastError())) break;
                    continue;
                }
            }
            q->bindValue(QStringLiteral(":base"), base);
            if (!q->exec()) {
                // Another copy holding the database past the wait is no stale statement: a
                // second try would only wait as long again.
                if (busy(q->lastError())) break;
                continue;
            }
            const QString value = q->next() ? q->value(0).toString() : QString();
            q->finish();
            return value;
        }
        const QString text = dbErrorText(queries_[sql]->lastError());
        queries_.erase(sql);
        throw DbError(text);
    }

  private:
    std::map<QString, std::unique_ptr<QSqlQuery>> queries_;
};

}  // namespace

QString NextDocumentNo(const DocumentKind& kind) {
    const QString column = QString::fromLatin1(kind.column);
    const QString base =
        QString::fromLatin1(kind.prefix) + Env::today().toString(u"yyMMdd") + CurrentUserId;

    // The highest serial by value, not by text ("10000" is above "9999"): numbers of the day
    // ordered by the length of their serial without leading zeros, then by that serial; the
    // first one that is all digits is the highest. The schema has an index on exactly these
    // expressions, so only that row is read. Letter case of the prefix does not count.
    const QString n = QString::number(base.size());
    const QString serial =
        QStringLiteral("ltrim(substr(%1, %2), '0')").arg(column, QString::number(base.size() + 1));
    const QString sql = QStringLiteral(
                            "select %1 from %2 where upper(substr(%1, 1, %3)) = upper(:base) "
                            "and length(%1) > %3 and substr(%1, %3 + 1) not glob '*[^0-9]*' "
                            "order by length(%4) desc, %4 desc limit 1")
                            .arg(column, QString::fromLatin1(kind.table), n, serial);
    const QString stored = DocumentNoQueries::of(dbhouse)->first(sql, base);
    QString highest;
    const QString tail = stored.mid(base.size());
    if (allDigits(tail)) highest = withoutLeadingZeros(tail);

    const QString next = highest.isEmpty() ? QStringLiteral("1") : plusOne(highest);
    return base + next.rightJustified(kind.width, u'0');
}

namespace {

// Whether the kind's table has a row meeting `condition`, with its parameters bound.
bool anyRow(const DocumentKind& kind, const QString& condition, const QVariantMap& params) {
    QSqlQuery q(QSqlDatabase::database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select 1 from %1 where %2 limit 1")
                       .arg(QLatin1String(kind.table), condition)))
        throw DbError(dbErrorText(q.lastError()));
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.bindValue(it.key(), it.value());
    if (!q.exec()) throw DbError(dbErrorText(q.lastError()));
    return q.next();
}

}  // namespace

bool DocumentNoTaken(const DocumentKind& kind, const QString& number, qint64 ownIid) {
    // Numbers compare as the column does, without regard to letter case.
    return anyRow(kind, QStringLiteral("%1 = :no and iid <> :iid").arg(QLatin1String(kind.column)),
                  {{QStringLiteral(":no"), number}, {QStringLiteral(":iid"), ownIid}});
}

bool DocumentHolds(const DocumentKind& kind, qint64 iid, const QString& number) {
    // A row stored without a number (a card's opening top-up) is read as an empty one.
    return iid > 0 && anyRow(kind,
                             QStringLiteral("iid = :iid and (%1 = :no or (:blank = 1 and "
                                            "coalesce(%1, '') = ''))")
                                 .arg(QLatin1String(kind.column)),
                             {{QStringLiteral(":iid"), iid},
                              {QStringLiteral(":no"), number},
                              {QStringLiteral(":blank"), number.isEmpty() ? 1 : 0}});
}

std::optional<QVariantMap> TakeRow(const QString& table, qint64 iid, const QStringList& columns) {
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
    // Read and deleted under one write lock, so no other copy comes in between; the count is
    // what says this delete removed the row all the same.
    if (up->rowsAffected() == 0) return std::nullopt;
    return row;
}

DocumentSlot ClaimDocumentNo(const DocumentKind& kind, const QString& shown, qint64 ownIid) {
    DocumentSlot slot;
    slot.ownStored = DocumentHolds(kind, ownIid, shown);
    slot.storedAgain = ownIid > 0 && !slot.ownStored;
    slot.number = shown;
    if (DocumentNoTaken(kind, shown, slot.ownStored ? ownIid : 0)) {
        // Read under the write lock of the caller's transaction: no other copy can store
        // this number before the commit.
        slot.number = NextDocumentNo(kind);
        slot.renumbered = true;
    }
    return slot;
}

QString DocumentNoTakenText(const QString& label, const QString& number) {
    return label + QStringLiteral("已被占用，本单已保存为：") + number;
}

QString DocumentStoredAgainText(const QString& number) {
    return QStringLiteral("原单据已被删除，本单已重新保存为：") + number;
}

QDateTime wholeDayUpTo(const QDateTime& to) {
    return to.time() == QTime(0, 0) ? QDateTime(to.date(), QTime(23, 59, 59)) : to;
}

QString NextDispatchNo() {
    return NextDocumentNo(kDispatchNo);
}
QString NextTopUpNo() {
    return NextDocumentNo(kTopUpNo);
}
QString NextFuelNo() {
    return NextDocumentNo(kFuelNo);
}
QString NextRepairOrderNo() {
    return NextDocumentNo(kRepairOrderNo);
}
QString NextInspectionNo() {
    return NextDocumentNo(kInspectionNo);
}
QString NextRepaymentNo() {
    return NextDocumentNo(kRepaymentNo);
}
QString NextDebtNo() {
    return NextDocumentNo(kDebtNo);
}

void FilterNumericKey(QChar& key) {
    const char16_t c = key.unicode();
    if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 8 || c == 27) return;
    key = QChar(0);
}

bool dropsNumericKey(const QKeyEvent* event) {
    if (isEnter(event->key())) return true;
    // Shortcuts (select all, copy, undo) are no typed characters.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    for (QChar c : event->text()) {
        // Control characters come from keys the field handles itself (Backspace, Esc, Tab);
        // only typed characters are filtered.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
        QChar k = c;
        FilterNumericKey(k);
        if (k.isNull()) return true;
    }
    return false;
}

void installNumericFilter(QLineEdit* edit, std::function<void()> onEnter) {
    for (QObject* c : edit->children()) {
        if (auto* f = dynamic_cast<NumericKeyFilter*>(c)) {
            f->setOnEnter(std::move(onEnter));
            return;
        }
    }
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->installEventFilter(new NumericKeyFilter(edit, std::move(onEnter)));
}

}  // namespace tarvo

namespace tarvo {

QString fleetOf(const QString& plate) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select sscd from cl_cldab where cphm= :cphm order by iid"));
    q->setParam(QStringLiteral("cphm"), plate);
    q->open();
    CurrentFleet = q->asString(QStringLiteral("sscd"));
    q->close();
    return CurrentFleet;
}

}  // namespace tarvo
