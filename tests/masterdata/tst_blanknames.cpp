#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "masterdata/wlgl.h"
#include "masterdata/xzcl.h"
#include "masterdata/xzgsbm.h"
#include "masterdata/xzwldw.h"
#include "masterdata/xzyg.h"
#include "support/fixture.h"

using namespace tarvo;
using namespace tarvo::test;

class BlankNamesTest : public QObject {
    Q_OBJECT
  private slots:

    // A name typed as blanks only is refused as an empty one, and nothing is stored.
    void blanksAreEmpty_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("field");  // the field of blanks; the others hold a name
        QTest::addColumn<QString>("blanks");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("vehicle plate") << "xzcl" << 1 << "   "
                                       << "cl_cldab"
                                       << "车牌号码不能为空！";
        QTest::newRow("department") << "xzgsbm" << 1 << "   "
                                    << "cl_bmb"
                                    << "部门名称不能为空！";
        QTest::newRow("employee's department") << "xzyg" << 3 << "  "
                                               << "cl_ygb"
                                               << "所属部门不能为空！";
        QTest::newRow("firm, with a tab") << "xzwldw" << 1 << " \t "
                                          << "cl_wldwb"
                                          << "单位名称不能为空！";
        QTest::newRow("firm type") << "wlgl" << 1 << "  "
                                   << "cl_wldwlxb"
                                   << "单位类型不能为空！";
    }
    void blanksAreEmpty() {
        QFETCH(QString, dialog);
        QFETCH(int, field);
        QFETCH(QString, blanks);
        QFETCH(QString, table);
        QFETCH(QString, message);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        const int before = Fixture::count(table);
        if (dialog == "wlgl") {
            TFormwlgl d(nullptr);
            d.show();
            d.Edit1->setText(blanks);
            d.BitBtn1->click();
        } else {
            std::unique_ptr<RecordDialog> d;
            if (dialog == "xzcl") d.reset(new TFormxzcl(nullptr));
            if (dialog == "xzgsbm") d.reset(new TFormxzgsbm(nullptr));
            if (dialog == "xzyg") d.reset(new TFormxzyg(nullptr));
            if (dialog == "xzwldw") d.reset(new TFormxzwldw(nullptr));
            d->show();
            for (int n = 1; n <= 3; ++n) d->setText(n, QStringLiteral("名称%1").arg(n));
            d->setText(field, blanks);
            d->saveButton()->click();
        }
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(Fixture::count(table), before);
    }
};

QTEST_MAIN(BlankNamesTest)
#include "tst_blanknames.moc"
