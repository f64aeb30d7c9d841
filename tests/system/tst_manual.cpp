#include <QFile>
#include <QTest>

#include "core/env.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

// F1 opens the operator manual beside the program through the desktop; a missing manual is
// passed over without a word.
class ManualTest : public QObject {
    Q_OBJECT
  private slots:
    void f1_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("manual present") << true;
        QTest::newRow("manual missing") << false;
    }
    void f1() {
        QFETCH(bool, present);
        Fixture f;
        const QString manual = f.dir() + QStringLiteral("Tarvo车辆管理系统操作说明.doc");
        if (present) {
            QFile file(manual);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QList<QUrl> opened;
        Env::setOpenUrlHook([&](const QUrl& u) {
            opened << u;
            return true;
        });
        TFormmain main;
        QTest::keyClick(&main, Qt::Key_F1);
        QCOMPARE(opened.size(), present ? 1 : 0);
        if (present) QCOMPARE(opened.first().toLocalFile(), manual);
        QVERIFY(f.msgs.events.isEmpty());
    }
};

QTEST_MAIN(ManualTest)
#include "tst_manual.moc"
