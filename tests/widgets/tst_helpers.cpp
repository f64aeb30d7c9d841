/*
 * Qt Test suite for the widget helpers: document-number drawing and claiming, behaviour while the
 * database is locked, decimal rounding, and the numeric key filter on line edits. Data-driven
 * checks pair a _data slot that builds named rows with a slot that fetches one row and runs it.
 * Database tests build a Fixture first, then set the clock through Env::setNow and the operator
 * through CurrentUserId, which the number generators read. The key tests drive real QLineEdit
 * widgets by sending key, input-method and click events.
 */
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "core/env.h"
#include "core/errors.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "widgets/helpers.h"

using namespace tarvo;
using tarvo::test::Fixture;
using tarvo::test::OtherCopy;

namespace {

// Pairs a DocumentKind with its kind-specific generator, so each row can check that
// NextDocumentNo(kind) and the dedicated function agree.
struct Kind {
    DocumentKind kind;
    QString (*next)();
};

// Data rows store an index into this array in their "kind" column, so entries must not be removed
// or reordered while rows use them.
const Kind kKinds[] = {
    {kDispatchNo, NextDispatchNo},
    {kTopUpNo, NextTopUpNo},
    {kFuelNo, NextFuelNo},
    {kRepairOrderNo, NextRepairOrderNo},
    {kInspectionNo, NextInspectionNo},
    {kRepaymentNo, NextRepaymentNo},
    {kDebtNo, NextDebtNo},
};

// Linear search by prefix; qFatal aborts the run on an unknown prefix, so a mistyped prefix in a
// data row cannot become an out-of-range index.
int kindIndex(const char* prefix) {
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (qstrcmp(kKinds[i].kind.prefix, prefix) == 0) return i;
    qFatal("no kind %s", prefix);
}

// A fixed clock of 2024-03-05 10:00 produces the "240305" date part of every expected number
// below.
const QDateTime kMarch5 = QDateTime(QDate(2024, 3, 5), QTime(10, 0));

// Types each character as a key press with that text, as a keyboard or IME key would.
void type(QWidget* w, const QString& text) {
    for (QChar c : text) {
        // For ASCII the Qt key code equals the upper-case character, so 'a' is sent as Qt::Key_A;
        // any other character, such as '中', is sent as Key_unknown and arrives only through the
        // event text.
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

}  // namespace

class HelpersTest : public QObject {
    Q_OBJECT
  private slots:
    void nextDocumentNo_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");

        // On an empty table each kind starts at serial 1: "PC" + "240305" + "001" + "0001". NJ, HK
        // and QK use five serial digits ("00001"); the others use four.
        const char* firsts[][2] = {{"PC", "PC2403050010001"},  {"CZ", "CZ2403050010001"},
                                   {"JY", "JY2403050010001"},  {"WB", "WB2403050010001"},
                                   {"NJ", "NJ24030500100001"}, {"HK", "HK24030500100001"},
                                   {"QK", "QK24030500100001"}};
        for (const auto& f : firsts)
            QTest::addRow("%s empty table", f[0])
                << kindIndex(f[0]) << kMarch5 << "001" << QStringList() << f[1];

        // The rows are stored out of order, so the highest serial by value (0009) must decide the
        // next number, 0010, not the last one inserted.
        const QStringList day = {"PC2403050010002", "PC2403050010009", "PC2403050010001"};
        QTest::newRow("next after highest")
            << kindIndex("PC") << kMarch5 << "001" << day << "PC2403050010010";
        QTest::newRow("other operator does not count")
            << kindIndex("PC") << kMarch5 << "002" << day << "PC2403050020001";
        // Operator 002 owns only 0003, so it gets 0004; operator 001's 0040 is ignored.
        QTest::newRow("own serial beside another operator's")
            << kindIndex("WB") << kMarch5 << "002"
            << QStringList{"WB2403050010040", "WB2403050020003"} << "WB2403050020004";
        QTest::newRow("other day does not count")
            << kindIndex("JY") << kMarch5 << "001" << QStringList{"JY2403040010007"}
            << "JY2403050010001";
        // At midnight the date part becomes 240306, so the 240305 rows are ignored and the serial
        // restarts at 0001.
        QTest::newRow("after midnight the serial starts again")
            << kindIndex("CZ") << QDateTime(QDate(2024, 3, 6), QTime(0, 0)) << "001"
            << QStringList{"CZ2403050010012"} << "CZ2403060010001";
        QTest::newRow("five digits") << kindIndex("NJ") << kMarch5 << "001"
                                     << QStringList{"NJ24030500100041"} << "NJ24030500100042";
        // 00099 + 1 = 100, padded back to five digits.
        QTest::newRow("five digits carry") << kindIndex("QK") << kMarch5 << "001"
                                           << QStringList{"QK24030500100099"} << "QK24030500100100";
        QTest::newRow("other kind's prefix does not count")
            << kindIndex("HK") << kMarch5 << "001" << QStringList{"QK24030500100099"}
            << "HK24030500100001";
        // Tails with letters are skipped. Only 00003 counts, so the next number is 00004.
        QTest::newRow("typed tail with letters is skipped")
            << kindIndex("NJ") << kMarch5 << "001"
            << QStringList{"NJ240305001ABCDE", "NJ24030500100003", "NJ2403050010009X"}
            << "NJ24030500100004";
        QTest::newRow("only a typed tail with letters")
            << kindIndex("NJ") << kMarch5 << "001" << QStringList{"NJ2403050010000A"}
            << "NJ24030500100001";
        QTest::newRow("number without serial is skipped")
            << kindIndex("NJ") << kMarch5 << "001" << QStringList{"NJ240305001"}
            << "NJ24030500100001";
        // The longer tail "000012" counts as 12, which beats 7. The next number is 13, written
        // with the usual five digits.
        QTest::newRow("longer typed tail counts by value")
            << kindIndex("NJ") << kMarch5 << "001"
            << QStringList{"NJ2403050010000012", "NJ24030500100007"} << "NJ24030500100013";
        QTest::newRow("longer tail with leading zeros counts by value")
            << kindIndex("NJ") << kMarch5 << "001"
            << QStringList{"NJ240305001000003", "NJ24030500100007"} << "NJ24030500100008";
        // With operator "01" the match prefix is "PC24030501". "PC2403050010044" does not start
        // with it, so only 0012 counts.
        QTest::newRow("operator id of another length")
            << kindIndex("PC") << kMarch5 << "01"
            << QStringList{"PC240305010012", "PC2403050010044"} << "PC240305010013";
        // Matching ignores letter case, while the number produced keeps the upper-case prefix.
        QTest::newRow("lower-case number counts")
            << kindIndex("PC") << kMarch5 << "001" << QStringList{"pc2403050010004"}
            << "PC2403050010005";
        // 9999 + 1 widens the serial to five digits rather than wrapping to 0000.
        QTest::newRow("past 9999 the serial grows")
            << kindIndex("PC") << kMarch5 << "001" << QStringList{"PC2403050019999"}
            << "PC24030500110000";
        // As text "...9999" sorts above "...10000"; the next number must not repeat 10000.
        QTest::newRow("past 9999 twice")
            << kindIndex("PC") << kMarch5 << "001"
            << QStringList{"PC2403050019998", "PC2403050019999", "PC24030500110000"}
            << "PC24030500110001";
        // The highest is taken by value, 100000 over 99999, giving 100001.
        QTest::newRow("past 99999 twice")
            << kindIndex("HK") << kMarch5 << "001"
            << QStringList{"HK24030500199999", "HK240305001100000"} << "HK240305001100001";
        // Twenty nines plus one is 10^20, which exceeds the largest unsigned 64-bit value (about
        // 1.8 × 10^19). The expected 21-digit serial therefore needs the increment to work past
        // that range.
        QTest::newRow("twenty-digit typed tail")
            << kindIndex("NJ") << kMarch5 << "001" << QStringList{"NJ24030500199999999999999999999"}
            << "NJ240305001100000000000000000000";
    }
    void nextDocumentNo() {
        QFETCH(int, kind);
        QFETCH(QDateTime, now);
        QFETCH(QString, userId);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        Fixture f;
        Env::setNow(now);
        CurrentUserId = userId;
        const Kind& k = kKinds[kind];
        const QString table = QString::fromLatin1(k.kind.table);
        const QString column = QString::fromLatin1(k.kind.column);
        for (const QString& no : stored)
            Fixture::exec(QStringLiteral("insert into %1 (%2) values (?)").arg(table, column),
                          {no});
        const int rows = Fixture::count(table);

        QCOMPARE(NextDocumentNo(k.kind), expected);
        // The kind-specific generator must give the same number, since nothing was stored by the
        // first call.
        QCOMPARE(k.next(), expected);
        // Stored numbers are compared ignoring case, matching how the generator treats "pc…" rows.
        QVERIFY(!stored.contains(expected, Qt::CaseInsensitive));
        QCOMPARE(Fixture::count(table), rows);
        // After drawing, the generator must have left dbhouse->qlsh closed.
        QVERIFY(!dbhouse->qlsh->isOpen());
        // The connection closed and opened again, as around a backup, changes nothing.
        dbhouse->connectDatabase();
        QCOMPARE(NextDocumentNo(k.kind), expected);
    }

    // Where a save stores its document: under the number shown unless a row other than the
    // dialog's own holds it, then under the next free one.
    void claimDocumentNo_data() {
        QTest::addColumn<QStringList>("stored");  // numbers, stored with iids 1, 2, ...
        QTest::addColumn<int>("ownIid");          // the row the dialog opened or saved
        // number|renumbered|own row stored|stored again as new
        QTest::addColumn<QString>("expected");
        const QString shown = QStringLiteral("PC2403050010001");
        QTest::newRow("free number") << QStringList() << 0 << shown + "|0|0|0";
        QTest::newRow("taken by another") << QStringList{shown} << 0 << "PC2403050010002|1|0|0";
        QTest::newRow("taken in other letter case")
            << QStringList{shown.toLower()} << 0 << "PC2403050010002|1|0|0";
        QTest::newRow("held by its own row") << QStringList{shown} << 1 << shown + "|0|1|0";
        QTest::newRow("held by its own row in other letter case")
            << QStringList{shown.toLower()} << 1 << shown + "|0|1|0";
        // No row has iid 7, so the dialog's own row is gone. Row 1 holds the shown number, so the
        // document is renumbered and marked as stored again.
        QTest::newRow("own row gone, number taken since")
            << QStringList{shown} << 7 << "PC2403050010002|1|0|1";
        QTest::newRow("own row gone, number free")
            << QStringList{"PC2403050010003"} << 7 << shown + "|0|0|1";
        // Row 1 is another document holding the same number, so it is renumbered even though the
        // own row 2 exists.
        QTest::newRow("own row beside another with its number")
            << QStringList{shown, shown} << 2 << "PC2403050010002|1|1|0";
        // A key handed out again holds another document: it is not the dialog's own.
        QTest::newRow("own key holds another number")
            << QStringList{"PC2403050020001"} << 1 << shown + "|0|0|1";
        QTest::newRow("own key holds another, number taken")
            << QStringList{"PC2403050020001", shown} << 1 << "PC2403050010002|1|0|1";
    }
    void claimDocumentNo() {
        QFETCH(QStringList, stored);
        QFETCH(int, ownIid);
        QFETCH(QString, expected);
        Fixture f;
        Env::setNow(kMarch5);
        CurrentUserId = QStringLiteral("001");
        for (const QString& no : stored)
            Fixture::exec(QStringLiteral("insert into x_pcdjb (djh) values (?)"), {no});
        // The claim runs inside a Transaction that lives until the end of the slot.
        Transaction t;
        const DocumentSlot slot =
            ClaimDocumentNo(kDispatchNo, QStringLiteral("PC2403050010001"), ownIid);
        QCOMPARE(QStringLiteral("%1|%2|%3|%4")
                     .arg(slot.number)
                     .arg(int(slot.renumbered))
                     .arg(int(slot.ownStored))
                     .arg(int(slot.storedAgain)),
                 expected);
        // Claiming only decides a number and flags; it adds no row to x_pcdjb.
        QCOMPARE(Fixture::count(QStringLiteral("x_pcdjb")), int(stored.size()));
    }

    // Another copy holding the database past the wait makes the next number fail with the
    // busy message, not SQLite's own text; once it is done the number is drawn again.
    void documentNoWhileDatabaseBusy() {
        Fixture f;
        Env::setNow(kMarch5);
        CurrentUserId = QStringLiteral("001");
        QCOMPARE(NextDispatchNo(), QStringLiteral("PC2403050010001"));
        // A short busy wait makes the locked draw fail after about 100 ms instead of stalling the
        // run.
        Fixture::exec(QStringLiteral("pragma busy_timeout = 100"));
        {
            // A second connection on the same database file, closed at the end of this block.
            OtherCopy other(f.dbPath());
            // Writing: even readers must wait.
            other.exec(QStringLiteral("begin exclusive"));
            QString error;
            try {
                NextDispatchNo();
            } catch (const DbError& e) {
                error = e.text();
            }
            // The error must carry the application's own busy message text.
            QCOMPARE(error, QStringLiteral("数据库正被其他用户使用，请稍后再试！"));
            other.exec(QStringLiteral("rollback"));
        }
        // Nothing was stored by the failed or earlier draws, so the same first number is produced
        // once the lock is released.
        QCOMPARE(NextDispatchNo(), QStringLiteral("PC2403050010001"));
    }

    void roundToDigits_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 0.125 is exact in binary, so it is a true tie and goes to the even cent, 0.12.
        QTest::newRow("tie to even down") << 2 << 0.125 << 0.12;
        QTest::newRow("tie to even up") << 2 << 0.375 << 0.38;
        // 0.135 is treated as a tie; the cent digit 3 is odd, so it rounds up to 0.14.
        QTest::newRow("odd cent ties up") << 2 << 0.135 << 0.14;
        QTest::newRow("half cent to even 0.025") << 2 << 0.025 << 0.02;
        QTest::newRow("half cent to even 0.035") << 2 << 0.035 << 0.04;
        QTest::newRow("half cent to even 0.045") << 2 << 0.045 << 0.04;
        // 0.005 ties between 0.00 and 0.01 and goes to the even 0.00.
        QTest::newRow("half cent of zero") << 2 << 0.005 << 0.0;
        // Each of these doubles lies below its decimal; the typed decimal is a tie.
        QTest::newRow("2.675 as typed") << 2 << 2.675 << 2.68;
        QTest::newRow("1.005 as typed") << 2 << 1.005 << 1.0;
        QTest::newRow("1.015 as typed") << 2 << 1.015 << 1.02;
        QTest::newRow("8.345 as typed") << 2 << 8.345 << 8.34;
        // Rounding 9.995 up carries through both nines, giving 10.0.
        QTest::newRow("carry through nines") << 2 << 9.995 << 10.0;
        QTest::newRow("carry to a new digit") << 2 << 99.995 << 100.0;
        QTest::newRow("already two decimals") << 2 << 2.5 << 2.5;
        QTest::newRow("whole") << 2 << 123.0 << 123.0;
        QTest::newRow("below the tie") << 2 << 2.344999 << 2.34;
        QTest::newRow("above the tie") << 2 << 2.345001 << 2.35;
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must still come out as exactly 0.3.
        QTest::newRow("binary sum noise") << 2 << 0.1 + 0.2 << 0.3;
        QTest::newRow("product noise") << 2 << 1.1 * 3 << 3.3;
        QTest::newRow("large amount tie") << 2 << 12345678.125 << 12345678.12;
        QTest::newRow("negative tie down") << 2 << -0.125 << -0.12;
        QTest::newRow("negative odd tie") << 2 << -0.135 << -0.14;
        QTest::newRow("negative 2.675") << 2 << -2.675 << -2.68;
        // With zero digits, 2.5 ties to the even 2 and 3.5 to the even 4.
        QTest::newRow("no decimals 2.5") << 0 << 2.5 << 2.0;
        QTest::newRow("no decimals 3.5") << 0 << 3.5 << 4.0;
        QTest::newRow("no decimals -2.5") << 0 << -2.5 << -2.0;
        QTest::newRow("no decimals 0.5") << 0 << 0.5 << 0.0;
        // A negative digit count behaves like zero, so 3.5 becomes 4.
        QTest::newRow("negative count is none") << -1 << 3.5 << 4.0;
        // 1e20 is far beyond cent precision and must come back unchanged.
        QTest::newRow("huge stays") << 2 << 1e20 << 1e20;
    }
    void roundToDigits() {
        QFETCH(int, digits);
        QFETCH(double, value);
        QFETCH(double, expected);
        // On a failure the message prints the result to 17 significant digits, enough to show the
        // exact double.
        const double r = RoundToDigits(digits, value);
        // Exact comparison: QCOMPARE on doubles is fuzzy.
        QVERIFY2(r == expected, qPrintable(QString::number(r, 'g', 17)));
    }

    // A negative amount that rounds to nothing must not show as "-0".
    void roundToZeroIsPositive() {
        // signbit is false only for +0.0, so each of these results must be a positive zero.
        QVERIFY(!std::signbit(RoundToDigits(2, -0.001)));
        QVERIFY(!std::signbit(RoundToDigits(2, -0.005)));
        QVERIFY(!std::signbit(RoundToDigits(0, -0.4)));
    }

    void filterNumericKey_data() {
        QTest::addColumn<QChar>("key");
        QTest::addColumn<bool>("kept");
        // The literal becomes a QByteArray without its terminator, so only the twelve characters
        // get rows: the ten digits, '-' and '.'.
        for (char c : QByteArray("0123456789-.")) QTest::addRow("'%c'", c) << QChar(c) << true;
        // Backspace (8) and Esc (27) pass through; Enter (13) is cleared.
        QTest::newRow("backspace") << QChar(8) << true;
        QTest::newRow("esc") << QChar(27) << true;
        QTest::newRow("enter") << QChar(13) << false;
        QTest::newRow("letter") << QChar('a') << false;
        QTest::newRow("comma") << QChar(',') << false;
        QTest::newRow("blank") << QChar(' ') << false;
        QTest::newRow("plus") << QChar('+') << false;
        QTest::newRow("exponent") << QChar('e') << false;
        QTest::newRow("chinese") << QChar(u'中') << false;
        // Only ASCII digits pass; full-width and Arabic-Indic digits are rejected even though they
        // are digits in Unicode.
        QTest::newRow("full-width digit") << QChar(u'１') << false;
        QTest::newRow("arabic-indic digit") << QChar(u'٣') << false;
    }
    void filterNumericKey() {
        QFETCH(QChar, key);
        QFETCH(bool, kept);
        // FilterNumericKey edits the character in place and sets it to QChar(0) when rejected.
        QChar k = key;
        FilterNumericKey(k);
        QCOMPARE(k, kept ? key : QChar(0));
    }

    void numberField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The filter checks single characters, not number syntax, so "1-2..3" stays as typed.
        QTest::newRow("signs and points unchecked") << "1-2..3"
                                                    << "1-2..3";
        QTest::newRow("letters, comma, blank dropped") << "a1,b 2x"
                                                       << "12";
        QTest::newRow("chinese dropped") << "5中6"
                                         << "56";
        QTest::newRow("amount") << "-12.50"
                                << "-12.50";
    }
    void numberField() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit edit;
        installNumericFilter(&edit);
        type(&edit, typed);
        QCOMPARE(edit.text(), shown);
    }

    // Composed input (an input method's commit) is filtered like typed keys.
    void numberFieldInputMethod() {
        QLineEdit edit;
        installNumericFilter(&edit);
        // The filter turns off input-method support on the field.
        QVERIFY(!edit.testAttribute(Qt::WA_InputMethodEnabled));
        // The commit events are sent directly, so the field still receives them; "中文" must be
        // dropped while "42" is kept.
        QInputMethodEvent chinese;
        chinese.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(&edit, &chinese);
        QInputMethodEvent digits;
        digits.setCommitString(QStringLiteral("42"));
        QApplication::sendEvent(&edit, &digits);
        QCOMPARE(edit.text(), QStringLiteral("42"));
    }

    // Keys that edit or move (and carry no typed character) still work in a number field.
    void numberFieldEditingKeys() {
        QLineEdit edit;
        installNumericFilter(&edit);
        // 1234, then Backspace gives 123; Home then Delete removes the 1, leaving 23.
        QTest::keyClicks(&edit, "1234");
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QStringLiteral("23"));
        // Ctrl+A selects all, so typing 7 replaces the selection.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, "7");
        QCOMPARE(edit.text(), QStringLiteral("7"));
    }

    // Enter runs the field's move and is then swallowed: it never reaches the default button.
    void numberFieldEnter() {
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        auto* save = new QPushButton(QStringLiteral("save"), &dialog);
        // Without the filter, Return in a dialog field would click this default button.
        save->setDefault(true);
        int saves = 0, moves = 0;
        QObject::connect(save, &QPushButton::clicked, [&] { ++saves; });
        installNumericFilter(edit, [&] { ++moves; });
        dialog.show();
        edit->setFocus();
        QTest::keyClicks(edit, "12");
        QTest::keyClick(edit, Qt::Key_Return);
        // Both Return and the keypad's Enter run the move callback, giving two moves and no saves.
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(moves, 2);
        QCOMPARE(saves, 0);
        // The dialog stays visible, so neither key accepted or closed it.
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(HelpersTest)
#include "tst_helpers.moc"
