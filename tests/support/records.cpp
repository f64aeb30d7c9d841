#include "support/records.h"

#include "core/screens.h"
#include "support/fixture.h"
#include "widgets/password.h"

namespace tarvo::test {

namespace {

// Inserts the set columns of a row and returns its iid.
qint64 insert(const QString& table, const QList<std::pair<QString, QVariant>>& columns,
              const QVariantMap& more) {
    QStringList names;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        if (!value.isValid()) continue;
        names << name;
        values << value;
    }
    for (auto it = more.begin(); it != more.end(); ++it) {
        names << it.key();
        values << it.value();
    }
    const QString marks = QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','));
    QSqlQuery q = Fixture::exec(
        QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(','), marks), values);
    return q.lastInsertId().toLongLong();
}

}  // namespace

qint64 addVehicle(const Vehicle& v) {
    return insert(QStringLiteral("cl_cldab"),
                  {{QStringLiteral("Cphm"), v.plate},
                   {QStringLiteral("Dqzt"), v.status},
                   {QStringLiteral("Sscd"), v.fleet},
                   {QStringLiteral("Cslc"), v.startReading},
                   {QStringLiteral("sclc"), v.reading},
                   {QStringLiteral("Ykbh"), v.card},
                   {QStringLiteral("Clpp"), v.brand}},
                  v.more);
}

qint64 addFuelCard(const FuelCard& c) {
    return insert(QStringLiteral("cl_ykxxb"),
                  {{QStringLiteral("ykbh"), c.number},
                   {QStringLiteral("Ykdw"), c.unit},
                   {QStringLiteral("yklx"), c.type},
                   {QStringLiteral("Dqye"), c.balance},
                   {QStringLiteral("sfty"), c.retired}},
                  c.more);
}

void addOperator(const Operator& op) {
    Fixture::exec(
        QStringLiteral("insert into userk (dm, loginuser, pd, userid) values (?, ?, ?, ?)"),
        {op.code, op.name, op.password.isEmpty() ? QStringLiteral("") : hashPassword(op.password),
         op.id});
    for (const Grant& g : op.grants) addGrant(op.code, g);
}

void addGrant(const QString& code, const Grant& g) {
    Fixture::exec(
        QStringLiteral("insert into yhqxb (loginuser, funcename, funccname) values (?, ?, ?)"),
        {code, g.item, g.caption.isNull() ? QStringLiteral("") : g.caption});
}

QWidget* createScreenWidget(const QString& formClass) {
    if (!Screens::known(formClass)) qFatal("no screen %s", qPrintable(formClass));
    QWidget* w = Screens::create(formClass, nullptr);
    if (!w) qFatal("screen %s not made", qPrintable(formClass));
    return w;
}

}  // namespace tarvo::test
