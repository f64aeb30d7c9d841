// Makes the database the system ships with: runs the schema and its rows, then sets the
// administrator's initial password as a hash.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "db/schema.h"
#include "widgets/password.h"

namespace {

bool run(QSqlDatabase& db, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return false;
    }
    for (const QString& s : tarvo::Schema::split(QString::fromUtf8(f.readAll()))) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            std::fprintf(stderr, "%s: %s\n  in: %s\n", qPrintable(file),
                         qPrintable(q.lastError().text()), qPrintable(s.left(200)));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkdb schema.sql seed.sql target\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[3]);
    QFile::remove(target);
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mk"));
        db.setDatabaseName(target);
        if (db.open()) {
            db.transaction();
            ok = run(db, QString::fromLocal8Bit(argv[1])) &&
                 run(db, QString::fromLocal8Bit(argv[2]));
            if (ok) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("update userk set pd=:pd where dm='admin'"));
                q.bindValue(QStringLiteral(":pd"),
                            tarvo::hashPassword(QLatin1String(tarvo::kInitialAdminPassword)));
                ok = q.exec() && q.numRowsAffected() == 1;
                if (!ok) std::fprintf(stderr, "the administrator row is missing\n");
            }
            ok = ok && db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("mk"));
    if (!ok) QFile::remove(target);
    return ok ? 0 : 1;
}
