/*
 * Checks the vehicle picker TFormdcclxx. TFormdcclxx::run opens it filtered by a status text, lets
 * the list in its buffer be searched, and hands the current record to the caller's callback on a
 * choice. It returns false when the dialog is left through BitBtn2 and true after BitBtn1. Each
 * test seeds cl_cldab with addFleet, queues a handler with Modal::push that drives the dialog, and
 * then calls run, which blocks until the handler closes it. Adding vehicles from inside the picker
 * and a grid that accepts no edits are covered too.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/xzcl.h"
#include "support/fixture.h"
#include "support/records.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// Three vehicles, the middle one under repair.
void addFleet() {
    // Only the middle vehicle is under repair, so a 可用 filter offers the first and third.
    addVehicle({.plate = "京A1", .status = "可用", .fleet = "一队", .card = "Y1", .brand = "解放"});
    addVehicle({.plate = "沪B2", .status = "维修", .fleet = "一队", .card = "Y2", .brand = "解放"});
    addVehicle({.plate = "京C3", .status = "可用", .fleet = "二队", .card = "Y3", .brand = "解放"});
}

// Collects the cphm field of every buffered record by row, in order; an empty buffer gives an
// empty list.
QStringList plates(DataSet* q) {
    QStringList out;
    for (int r = 0; r < q->recordCount(); ++r)
        out << q->valueAt(r, QStringLiteral("cphm")).toString();
    return out;
}

}  // namespace

class VehiclePickTest : public QObject {
    Q_OBJECT
  private slots:

    void offersByStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("available")
            << "可用" << QStringList{"京A1", "京C3"} << "C" << QStringList{"京C3"};
        // B would match 沪B2, but that vehicle is already excluded by the status filter.
        QTest::newRow("available, under repair not found")
            << "可用" << QStringList{"京A1", "京C3"} << "B" << QStringList{};
        // An empty status offers every vehicle, and lower-case b finds 沪B2, so the search ignores
        // letter case.
        QTest::newRow("every status")
            << "" << QStringList{"京A1", "沪B2", "京C3"} << "b" << QStringList{"沪B2"};
    }
    void offersByStatus() {
        QFETCH(QString, status);
        QFETCH(QStringList, offered);
        QFETCH(QString, search);
        QFETCH(QStringList, found);
        Fixture f;
        addFleet();
        Modal::push([&](QDialog* d) {
            // qobject_cast fails the check if the dialog opened is not the picker.
            auto* p = qobject_cast<TFormdcclxx*>(d);
            QVERIFY(p);
            QCOMPARE(p->windowTitle(), QStringLiteral("信息查询"));
            QCOMPARE(plates(p->buffer()), offered);
            p->Edit1->setText(search);
            p->spSkinButton1->click();
            QCOMPARE(plates(p->buffer()), found);
            // Leaving through BitBtn2 makes run return false, as checked below.
            p->BitBtn2->click();
        });
        QVERIFY(!TFormdcclxx::run(nullptr, status, [](DataSet&) {}));
        // The picker's qty query is closed again once run returns.
        QVERIFY(!dbhouse->qty->isOpen());
    }

    void choiceCopiedIntoCaller_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("copied");  // plate|fleet|card
        // Row 1 of the available list is 京C3, so its plate, fleet and card reach the caller.
        QTest::newRow("Enter on the second row") << "可用" << 1 << true << "京C3|二队|Y3";
        QTest::newRow("返回 leaves the caller") << "可用" << 1 << false << "old|old|old";
        // No vehicle has status 其它, so the list is empty, yet the choice still calls back, with
        // empty values.
        QTest::newRow("empty list gives empty texts") << "其它" << 0 << true << "||";
    }
    void choiceCopiedIntoCaller() {
        QFETCH(QString, status);
        QFETCH(int, row);
        QFETCH(bool, choose);
        QFETCH(QString, copied);
        Fixture f;
        addFleet();
        QLineEdit plate(QStringLiteral("old")), fleet(QStringLiteral("old")),
            card(QStringLiteral("old"));
        Modal::push([&](QDialog* d) {
            auto* p = static_cast<TFormdcclxx*>(d);
            p->grid()->setCurrentRow(row);
            if (!choose)
                p->BitBtn2->click();
            else if (p->buffer()->isEmpty())
                QTest::mouseDClick(p->grid()->viewport(), Qt::LeftButton);
            else
                QTest::keyClick(p->grid(), Qt::Key_Return);
        });
        TFormdcclxx::run(nullptr, status, [&](DataSet& q) {
            plate.setText(q.asString(QStringLiteral("cphm")));
            fleet.setText(q.asString(QStringLiteral("sscd")));
            card.setText(q.asString(QStringLiteral("ykbh")));
        });
        QCOMPARE(plate.text() + '|' + fleet.text() + '|' + card.text(), copied);
    }

    void addKeepsTheCallersStatus() {
        Fixture f;
        addFleet();
        Modal::push([&](QDialog* d) {
            auto* p = static_cast<TFormdcclxx*>(d);
            // Registered inside the picker's handler so that it answers the add dialog BitBtn3
            // opens from the picker.
            onModal<TFormxzcl>([](TFormxzcl* add) {
                for (const char* plate : {"京N1", "京N2"}) {
                    add->setText(1, QString::fromUtf8(plate));
                    add->setText(2, QStringLiteral("解放"));
                    add->setText(14, QStringLiteral("2024-03-05"));
                    // 京N1 is saved as 维修 and 京N2 as 可用, both in one session of the add dialog.
                    add->ComboBox1->setEditText(QString::fromUtf8(plate) == QStringLiteral("京N1")
                                                    ? QStringLiteral("维修")
                                                    : QStringLiteral("可用"));
                    child<QPushButton>(add, QStringLiteral("spSkinButton1"))->click();
                }
            });
            p->BitBtn3->click();
            // The reloaded list keeps the caller's 可用 filter, so 京N1 is left out and 京N2 is
            // appended and made current.
            QCOMPARE(plates(p->buffer()), (QStringList{"京A1", "京C3", "京N2"}));
            QCOMPARE(p->grid()->currentRow(), 2);
            p->BitBtn1->click();
        });
        QString chosen;
        QVERIFY(TFormdcclxx::run(nullptr, TFormdcclxx::kAvailable,
                                 [&](DataSet& q) { chosen = q.asString(QStringLiteral("cphm")); }));
        QCOMPARE(chosen, QStringLiteral("京N2"));
        // Three seeded vehicles plus both added ones: the filtered-out 京N1 was still stored.
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab")), 5);
    }

    void gridIsReadOnly() {
        Fixture f;
        addFleet();
        Modal::push([&](QDialog* d) {
            auto* p = static_cast<TFormdcclxx*>(d);
            DBGridEh* grid = p->grid();
            grid->setCurrentRow(0);
            // Column 3 holds the status, and the cell's flags must exclude editing.
            const QModelIndex cell = grid->model()->index(0, 3);  // 当前状态
            QVERIFY(!(grid->model()->flags(cell) & Qt::ItemIsEditable));
            grid->setCurrentIndex(cell);
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::keyClicks(grid, QStringLiteral("xx"));
            QVERIFY(grid->findChildren<QLineEdit*>().isEmpty());  // no cell editor opened
            // A double-click on the cell must not open an editor either; the counts after run show
            // every status unchanged.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                               grid->visualRect(cell).center());
        });
        TFormdcclxx::run(nullptr, QString(), [](DataSet&) {});
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab"), QStringLiteral("Dqzt='可用'")), 2);
        QCOMPARE(Fixture::count(QStringLiteral("cl_cldab"), QStringLiteral("Dqzt like 'xx%'")), 0);
    }
};

QTEST_MAIN(VehiclePickTest)
#include "tst_vehiclepick.moc"
