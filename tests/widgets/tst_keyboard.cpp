#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QWheelEvent>

#include "db/dataset.h"
#include "db/dbware.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcpjxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/xzbm.h"
#include "operations/dczyxx.h"
#include "operations/xzjc.h"
#include "operations/xzpc.h"
#include "support/fixture.h"
#include "widgets/dialogs.h"
#include "widgets/helpers.h"
#include "widgets/pickdialog.h"

using namespace tarvo;
using tarvo::test::child;
using tarvo::test::Fixture;
using tarvo::test::onModal;

namespace {

void activate(QWidget* w) {
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Four rows in each table a pick below reads; their second row is the one highlighted.
void seedPickTables() {
    for (int i = 1; i <= 4; ++i) {
        Fixture::exec("insert into x_zyb(zymc) values(?)", {QStringLiteral("ZY%1").arg(i)});
        Fixture::exec("insert into cl_xtbmb(pyzjh,bmmc) values(?,?)",
                      {QStringLiteral("dm%1").arg(i), QStringLiteral("DM%1").arg(i)});
        Fixture::exec("insert into cl_cldab(cphm,dqzt) values(?,?)",
                      {QStringLiteral("P%1").arg(i), QStringLiteral("可用")});
    }
}

// Runs one of the picks over its table with the caller's protocol; `drive` acts on the shown
// dialog. Returns what the caller copied (empty when nothing).
QString runPickOf(const QString& which, std::function<void(PickDialog*)> drive) {
    QString copied;
    onModal<PickDialog>([&](PickDialog* d) {
        activate(d);
        drive(d);
    });
    if (which == QLatin1String("summary")) {
        pick<TFormdczyxx>(nullptr, QStringLiteral("select * from x_zyb order by iid "),
                          [&](DataSet& q) { copied = q.asString(QStringLiteral("zymc")); });
    } else if (which == QLatin1String("codes")) {
        pick<TFormdcpub>(nullptr, TFormdcpub::preload(),
                         [&](DataSet& q) { copied = q.asString(QStringLiteral("bmmc")); });
    } else if (which == QLatin1String("vehicles")) {
        TFormdcclxx d(nullptr, TFormdcclxx::kAvailable);
        runPick(&d, d.spec().buffer, QStringLiteral("select * from cl_cldab order by iid "),
                [&](DataSet& q) { copied = q.asString(QStringLiteral("cphm")); });
    } else if (which == QLatin1String("parts")) {
        Fixture::exec("insert into jf_spmcb(spmc,xhgg) values('PJ1','a'),('PJ2','b')");
        pick<TFormdcpjxx>(nullptr, QStringLiteral("select * from jf_spmcb order by iid "),
                          [&](DataSet& q) { copied = q.asString(QStringLiteral("spmc")); });
    }
    return copied;
}

// A dialog laid out out of its field order, with read-only and hidden fields among them.
class ChainDialog : public RecordDialog {
  public:
    ChainDialog() : RecordDialog(nullptr, QStringLiteral("chain")) {
        addField(QStringLiteral("a"));        // 1  row 0 left
        addFieldBeside(QStringLiteral("b"));  // 2  row 0 right, read-only
        addField(QStringLiteral("c"));        // 3  row 1 left, hidden
        addFieldBeside(QStringLiteral("d"));  // 4  row 1 right
        addComboField(QStringLiteral("e"), QStringLiteral("ComboBox1"));  // 5 row 2
        addField(QStringLiteral("f"));                                    // 6  row 3, read-only
        addField(QStringLiteral("g"));                                    // 7  row 4
        field(2)->setReadOnly(true);
        field(6)->setReadOnly(true);
        // The screen shows field 7 above field 4.
        form()->removeWidget(field(7));
        form()->addWidget(field(7), 1, 4);
        form()->removeWidget(field(4));
        form()->addWidget(field(4), 5, 1);
        finishLayout();
        field(3)->setVisible(false);
    }
    using RecordDialog::form;
    using RecordDialog::setEnterTo;
};

QString objectNameOfFocus() {
    QWidget* w = QApplication::focusWidget();
    if (w && qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
    return w ? w->objectName() : QString();
}

// Types `value` into the focused field (nothing for a time picker's step) and presses Enter;
// returns the name of the field that had the focus.
QString typeAndEnter(const QString& value) {
    QWidget* w = QApplication::focusWidget();
    const QString name = objectNameOfFocus();
    if (!value.isEmpty()) QTest::keyClicks(w, value);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    return name;
}

QString textOf(QWidget* dialog, const QString& name) {
    QWidget* w = child<QWidget>(dialog, name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* t = qobject_cast<QTimeEdit*>(w)) return t->time().toString(QStringLiteral("HHmm"));
    return {};
}

// The fields an Enter walk visits, each with what is typed into it.
using Walk = QList<QPair<QString, QString>>;

// Walks a dialog from its first field with Enter, typing each value; then checks that every
// value landed in its own field and that Enter in the last field stays there.
void enterWalk(QWidget* dialog, QWidget* first, const Walk& walk) {
    first->setFocus(Qt::TabFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(first)) e->selectAll();
    QStringList visited;
    for (const auto& [name, value] : walk) visited << typeAndEnter(value);
    QStringList expected;
    for (const auto& [name, value] : walk) expected << name;
    QCOMPARE(visited, expected);
    QCOMPARE(objectNameOfFocus(), walk.last().first);
    for (const auto& [name, value] : walk)
        if (!value.isEmpty()) QCOMPARE(textOf(dialog, name), value);
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
  private slots:
    // Enter ends the pick on the highlighted row, wherever the cursor stands in it.
    void enterPicksHighlightedRow_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("key");  // moves the cursor within the row first; 0 none
        QTest::addColumn<QString>("expected");
        QTest::newRow("one column") << "summary" << 0 << "ZY2";
        QTest::newRow("last column after Right") << "codes" << int(Qt::Key_Right) << "DM2";
        QTest::newRow("after End") << "vehicles" << int(Qt::Key_End) << "P2";
    }
    void enterPicksHighlightedRow() {
        QFETCH(QString, which);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Fixture f;
        seedPickTables();
        const QString copied = runPickOf(which, [key](PickDialog* d) {
            d->grid()->setFocus();
            d->grid()->setCurrentRow(1);
            if (key) QTest::keyClick(d->grid(), Qt::Key(key));
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        QCOMPARE(copied, expected);
    }

    // A pick whose grid ignores Enter: Enter neither chooses nor moves the row.
    void enterInIgnoringPickStays() {
        Fixture f;
        int row = -1;
        bool open = false;
        const QString copied = runPickOf("parts", [&](PickDialog* d) {
            d->grid()->setFocus();
            d->grid()->setCurrentRow(0);
            QTest::keyClick(d->grid(), Qt::Key_End);
            QTest::keyClick(d->grid(), Qt::Key_Return);
            row = d->grid()->currentRow();
            open = d->isVisible();
        });
        QVERIFY(copied.isEmpty());
        QVERIFY(open);
        QCOMPARE(row, 0);
    }

    // Enter on a focused button clicks it.
    void enterClicksFocusedButtonInPick_data() {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("选择") << "BitBtn1"
                              << "PJ2";
        QTest::newRow("返回") << "BitBtn2"
                              << "";
    }
    void enterClicksFocusedButtonInPick() {
        QFETCH(QString, buttonName);
        QFETCH(QString, expected);
        Fixture f;
        bool closed = false;
        const QString copied = runPickOf("parts", [&](PickDialog* d) {
            d->grid()->setCurrentRow(1);
            QPushButton* b = child<QPushButton>(d, buttonName);
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            closed = !d->isVisible();
        });
        QVERIFY(closed);
        QCOMPARE(copied, expected);
    }

    void enterClicksFocusedButtonInDialog_data() {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<int>("savedRows");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("保存 saves, the add dialog stays") << "spSkinButton2" << 1 << true;
        QTest::newRow("返回 closes without saving") << "spSkinButton1" << 0 << false;
    }
    void enterClicksFocusedButtonInDialog() {
        QFETCH(QString, buttonName);
        QFETCH(int, savedRows);
        QFETCH(bool, stillOpen);
        Fixture f;
        TFormxzbm d(nullptr);
        d.show();
        activate(&d);
        d.setText(1, QStringLiteral("新编码"));
        QPushButton* b = child<QPushButton>(&d, buttonName);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        QCOMPARE(Fixture::count("cl_xtbmb", "bmmc='新编码'"), savedRows);
        QCOMPARE(d.isVisible(), stillOpen);
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Enter in a field is the field's: no button takes it over as a default.
    void enterInFieldClicksNoButton() {
        Fixture f;
        TFormxzbm d(nullptr);
        d.show();
        activate(&d);
        d.field(1)->setFocus();
        QTest::keyClick(d.field(1), Qt::Key_Return);
        QVERIFY(d.isVisible());
        QCOMPARE(QApplication::focusWidget(), d.field(2));
        QCOMPARE(Fixture::count("cl_xtbmb"), 0);
        QVERIFY(f.msgs.events.isEmpty());
    }

    // Esc keeps an add dialog and what was typed; it still cancels a pick.
    void escapeKeepsTypedText() {
        Fixture f;
        TFormxzbm d(nullptr);
        d.show();
        activate(&d);
        d.field(1)->setFocus();
        QTest::keyClicks(d.field(1), QStringLiteral("abc"));
        QTest::keyClick(d.field(1), Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QCOMPARE(d.text(1), QStringLiteral("abc"));
    }
    void escapeCancelsPick() {
        Fixture f;
        seedPickTables();
        bool closed = false;
        const QString copied = runPickOf("summary", [&](PickDialog* d) {
            d->grid()->setFocus();
            QTest::keyClick(d->grid(), Qt::Key_Escape);
            closed = !d->isVisible();
        });
        QVERIFY(closed);
        QVERIFY(copied.isEmpty());
    }

    // Enter walks the fields in the order the screen shows them and passes over fields that
    // take no typing.
    void enterFollowsScreenOrder() {
        Fixture f;
        ChainDialog d;
        d.show();
        activate(&d);
        d.field(1)->setFocus();
        QStringList walked{objectNameOfFocus()};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked << objectNameOfFocus();
        }
        QCOMPARE(walked, (QStringList{"Edit1", "Edit7", "ComboBox1", "Edit4", "Edit4"}));
    }
    void enterToReadOnlyGoesOn() {
        Fixture f;
        ChainDialog d;
        d.setEnterTo(1, 6);  // read-only: the next field on screen takes the focus
        d.show();
        activate(&d);
        d.field(1)->setFocus();
        QTest::keyClick(d.field(1), Qt::Key_Return);
        QCOMPARE(objectNameOfFocus(), QStringLiteral("Edit4"));
    }

    // The dispatch dialog: Enter walks its fields in screen order past the read-only number;
    // a department typed into the drop-down stays its text and adds no item.
    void enterWalksTheDispatchDialog() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        Fixture::exec("insert into cl_bmb(bmmc) values('车队'),('办公室')");
        TFormxzpc d(nullptr);
        d.BitBtn1->click();
        d.show();
        activate(&d);
        enterWalk(&d, d.Edit1,
                  {{"Edit1", "2024-03-06"},
                   {"ComboBox1", "Dept01"},
                   {"Edit3", "A"},
                   {"Edit4", "Users"},
                   {"Edit5", "2"},
                   {"Edit16", "Local"},
                   {"Edit6", "Reason"},
                   {"Edit7", "1 day"},
                   {"Edit8", "120"},
                   {"Edit9", "C"},
                   {"Edit10", "A123"},
                   {"Edit11", "From"},
                   {"Edit12", "To"},
                   {"Edit13", "2024-03-07"},
                   {"dtp1", "0830"},
                   {"Edit14", "12500"},
                   {"Edit15", "Note"}});
        QCOMPARE(d.ComboBox1->count(), 2);
        QCOMPARE(d.Edit2->text(), NextDispatchNo());
        QVERIFY(d.isVisible());
        QVERIFY(f.msgs.events.isEmpty());
    }

    // The return dialog: Enter walks the return fields; typing replaces a computed value.
    void enterWalksTheReturnDialog() {
        Fixture f;
        TFormxzjc d(nullptr);
        d.BitBtn1->click();
        d.Edit14->setText(QStringLiteral("12000"));
        d.show();
        activate(&d);
        enterWalk(&d, d.Edit15,
                  {{"Edit15", "2024-03-06"},
                   {"dtp2", "1745"},
                   {"Edit17", "12500"},
                   {"Edit18", "3"},
                   {"Edit19", "450"},
                   {"Edit20", "10"},
                   {"Edit21", "5"},
                   {"Edit22", "2"},
                   {"Edit23", "20"},
                   {"Edit24", "Back"},
                   {"ComboBox2", ""}});
        QVERIFY(d.isVisible());
        QVERIFY(f.msgs.events.isEmpty());
    }

    // The wheel moves a pick's row only while its grid has the focus.
    void wheelNeedsFocus_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("focused grid") << true << 2;
        QTest::newRow("focus in the search field") << false << 1;
    }
    void wheelNeedsFocus() {
        QFETCH(bool, focused);
        QFETCH(int, rowAfter);
        Fixture f;
        seedPickTables();
        int row = -1;
        runPickOf("summary", [&](PickDialog* d) {
            d->grid()->setCurrentRow(1);
            if (focused)
                d->grid()->setFocus();
            else
                d->Edit1->setFocus();
            QWidget* vp = d->grid()->viewport();
            const QPointF at = vp->rect().center();
            QWheelEvent wheel(at, vp->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(vp, &wheel);
            row = d->grid()->currentRow();
        });
        QCOMPARE(row, rowAfter);
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
