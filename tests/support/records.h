#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>
#include <memory>

namespace tarvo::test {

// Rows the suites set up again and again. Fields are named so that a call reads like the row
// it writes: addVehicle({.plate = "京A1", .status = "可用", .fleet = "一队"}). A field left
// unset is not written and stays NULL, unless its comment names a default; "" writes an empty
// text, which some screens tell apart from NULL.

// A vehicle; returns its iid.
struct Vehicle {
    QString plate;               // Cphm
    QVariant status = {};        // Dqzt: 可用, 维修, 出车 ...
    QVariant fleet = {};         // Sscd
    QVariant startReading = {};  // Cslc, the reading when bought
    QVariant reading = {};       // sclc, the last reading entered
    QVariant card = {};          // Ykbh
    QVariant brand = {};         // Clpp
    QVariantMap more = {};       // any other column by name
};
qint64 addVehicle(const Vehicle& v);

// A fuel card; returns its iid.
struct FuelCard {
    QString number;                           // ykbh
    QVariant unit = {};                       // Ykdw
    QVariant type = {};                       // yklx: 主卡, 副卡, 单卡
    QVariant balance = {};                    // Dqye
    QVariant retired = QStringLiteral("否");  // sfty, as the card screen stores it
    QVariantMap more = {};                    // any other column by name
};
qint64 addFuelCard(const FuelCard& c);

// One right of an operator: the menu item's object name and its caption.
struct Grant {
    QString item;
    QString caption = {};  // stored as an empty text when not given
};

// An operator with the given rights, written under the operator's code. An empty password is
// stored empty, as the operators screen does; any other is stored hashed.
struct Operator {
    QString code;       // dm, what is typed at the login
    QString name = {};  // loginuser
    QString password = {};
    QString id = {};  // userid
    QList<Grant> grants = {};
};
void addOperator(const Operator& op);

// A right written under exactly the code given, whichever case the operator row has.
void addGrant(const QString& code, const Grant& g);

// A screen made through the screen registry by its class name, as the main window makes it,
// but without an owner; fails the test run when the name is unknown or of another class.
QWidget* createScreenWidget(const QString& formClass);

template <typename T = QWidget>
std::unique_ptr<T> createScreen(const QString& formClass) {
    std::unique_ptr<QWidget> w(createScreenWidget(formClass));
    auto* t = qobject_cast<T*>(w.get());
    if (!t) qFatal("%s is no %s", qPrintable(formClass), T::staticMetaObject.className());
    w.release();
    return std::unique_ptr<T>(t);
}

// The same screen, shown.
template <typename T = QWidget>
std::unique_ptr<T> openScreen(const QString& formClass) {
    std::unique_ptr<T> s = createScreen<T>(formClass);
    s->show();
    return s;
}

}  // namespace tarvo::test
