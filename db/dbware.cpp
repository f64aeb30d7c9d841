#include "db/dbware.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>

#include "core/env.h"
#include "core/errors.h"
#include "db/collation.h"
#include "db/schema.h"

namespace tarvo {

Tdbhouse* dbhouse = nullptr;

int ChildFormTop = 1;
int ChildFormLeft = 1;
// Non-empty until a login names the operator, so that no grant row can match by accident.
QString CurrentUserCode = QStringLiteral("（尚未登录）");
QString OperatorCode;
QString OperatorCodeCopy;
QString CurrentUserId = QStringLiteral("001");
QString CurrentFleet;
QString CompanyName;
QString CompanyNameCopy;
qint64 SelectedRecordId = 0;
QString SelectedDebtNo;
QString SelectedRepairOrderNo;
QString SelectedUserCode;
QString NewUserPassword;
QString EnteredOldPassword;
QString EnteredNewPassword;
QString LoginStoredPassword;
bool LoginSucceeded = false;
bool LoginAttempted = false;

void resetSharedState() {
    ChildFormTop = 1;
    ChildFormLeft = 1;
    CurrentUserCode = QStringLiteral("（尚未登录）");
    OperatorCode.clear();
    OperatorCodeCopy.clear();
    CurrentUserId = QStringLiteral("001");
    CurrentFleet.clear();
    CompanyName.clear();
    CompanyNameCopy.clear();
    SelectedRecordId = 0;
    SelectedDebtNo.clear();
    SelectedRepairOrderNo.clear();
    SelectedUserCode.clear();
    NewUserPassword.clear();
    EnteredOldPassword.clear();
    EnteredNewPassword.clear();
    LoginStoredPassword.clear();
    LoginSucceeded = false;
    LoginAttempted = false;
}

bool isAdministratorCode(const QString& code) {
    return code.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0 &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAdmin() {
    return isAdministratorCode(CurrentUserCode);
}

namespace {
const char* const kConnection = "qt_sql_default_connection";
}

Tdbhouse::Tdbhouse(QObject* parent)
    : QObject(parent),
      qcx(make("qcx")),
      qins(make("qins")),
      qup(make("qup")),
      qin(make("qin")),
      qsum(make("qsum")),
      qlsh(make("qlsh")),
      qtx(make("qtx")),
      qcsh(make("qcsh")),
      qmax(make("qmax")),
      qz(make("qz")),
      qsave(make("qsave")),
      qcx5(make("qcx5")),
      qdctp(make("qdctp")),
      pub(make("pub")),
      q1(make("q1")),
      qed(make("qed")),
      qy(make("qy")),
      cx(make("cx")),
      userk(make("userk")),
      qty(make("qty")),
      qsty(make("qsty")),
      qzy(make("qzy")) {
    setObjectName(QStringLiteral("dbhouse"));
}

Tdbhouse::~Tdbhouse() {
    disconnectDatabase();
    if (dbhouse == this) dbhouse = nullptr;
}

DataSet* Tdbhouse::make(const char* name) {
    return new DataSet(QLatin1String(name), this);
}

DataSet* Tdbhouse::query(const QString& name) {
    if (auto* q = findChild<DataSet*>(name, Qt::FindDirectChildrenOnly)) return q;
    return new DataSet(name, this);
}

void Tdbhouse::connectDatabase() {
    disconnectDatabase();
    const QString path = Env::programPath(QLatin1String(Env::kDatabaseFile));
    // SQLite would quietly make an empty file; a missing database is an error here.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("Could not find file '%1'.").arg(path));
    {
        QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kConnection))
                              ? QSqlDatabase::database(QLatin1String(kConnection), false)
                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        // Opened read-write without create: a file that vanished must never be replaced by an
        // empty database (the exit copy would then overwrite the day's good backup with it).
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI"));
        if (!db.open()) throw DbError(db.lastError().text());
        QSqlQuery check(db);
        // A file that is not a database of ours fails here rather than on the first screen.
        if (!check.exec(QStringLiteral("select count(*) from userk")) || !check.next()) {
            const QString text = check.lastError().text();
            check.finish();
            db.close();
            throw DbError(text.isEmpty() ? QStringLiteral("not a database") : text);
        }
        check.exec(QStringLiteral("pragma foreign_keys=off"));
        check.finish();
        try {
            prepareConnection(db);
        } catch (const Error&) {
            db.close();
            throw;
        }
    }
}

void Tdbhouse::disconnectDatabase() {
    for (DataSet* q : findChildren<DataSet*>()) q->close();
    if (QSqlDatabase::contains(QLatin1String(kConnection))) {
        QSqlDatabase::database(QLatin1String(kConnection), false).close();
    }
}

bool Tdbhouse::connected() const {
    return QSqlDatabase::contains(QLatin1String(kConnection)) &&
           QSqlDatabase::database(QLatin1String(kConnection), false).isOpen();
}

const QStringList& privateTables() {
    static const QStringList names = {QStringLiteral("s_yprkmxb_ls"), QStringLiteral("x_pcdjbdy"),
                                      QStringLiteral("tb_khb"), QStringLiteral("tb_mxb")};
    return names;
}

void prepareConnection(const QSqlDatabase& db) {
    registerCollations(db);
    QSqlQuery q(db);
    // Databases made before an index was added get it here. A file that cannot take it (busy,
    // full disk) still works, only slower, so a failure is not an error.
    for (const QString& s : Schema::indexStatements()) q.exec(s);
    // Scratch and print rows are refilled by whoever uses them; a table of the same name in the
    // connection's temporary schema hides the shared one from every unqualified statement, so
    // two copies of the program working on one file never see each other's rows.
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& table : privateTables()) {
        q.prepare(QStringLiteral(
            "select sql from main.sqlite_master where type='table' and name=:name collate nocase"));
        q.bindValue(QStringLiteral(":name"), table);
        if (!q.exec() || !q.next()) continue;
        QString ddl = q.value(0).toString();
        q.finish();
        const QRegularExpressionMatch m = head.match(ddl);
        if (!m.hasMatch()) continue;
        ddl.replace(0, m.capturedLength(), QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS "));
        if (!q.exec(ddl)) throw DbError(q.lastError().text());
    }
}

}  // namespace tarvo
