/*
 * Drives the attachment features of two record list screens, fuel records (TFormjyjlcx) and card
 * top-ups (TFormykczcx), and checks the rows stored in their attachment tables, the files written
 * on disk and the URLs passed to the open hook. Each test makes a Fixture, then openOwner inserts
 * one owner record, opens the matching screen and loads its files grid. The test then clicks a
 * named screen button while onModal handlers and scripted answers in f.msgs.answers play the user.
 * Add, remove, download and open are data-driven: each _data table feeds one shared body, and a
 * boolean column picks the kind of owner.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "core/env.h"
#include "db/dbware.h"
#include "fuel/attachments.h"
#include "fuel/jyjlcx.h"
#include "fuel/ykczcx.h"
#include "support/fixture.h"
#include "support/records.h"
#include "widgets/grid.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// A fixed day for Env::setNow. The clock is put at 09:30 on it, while the stored drq carries this
// day at midnight, so the time of day is dropped.
const QDate kToday(2024, 3, 5);
// The explicit length of 19 keeps the NUL byte and everything after it. Every comparison against
// kBytes therefore shows that the wj blob survives byte for byte, not just up to the first zero.
const QByteArray kBytes("%PDF-1.4\n\x00\x01\xff binary", 19);

// Fuel-record files live in dd_ckwjbjy and top-up files in dd_ckwjb. Every query and insert on the
// attachment table goes through here, so a data row's fuel flag alone picks the table.
QString table(bool fuel) {
    return fuel ? QStringLiteral("dd_ckwjbjy") : QStringLiteral("dd_ckwjb");
}

// The list of one kind of owner, opened over one owner record with number `djh` and card
// `card`, its files grid loaded.
std::unique_ptr<ListScreen> openOwner(bool fuel, const QString& djh,
                                      const QString& card = QStringLiteral("C1")) {
    Env::setNow(QDateTime(kToday, QTime(9, 30)));
    // An empty card makes a cash payment, and any other card makes a card payment. An empty djh is
    // bound as a null QVariant, so the owner row gets NULL rather than an empty string. The
    // "record without a number" case relies on this.
    if (fuel)
        Fixture::exec(QStringLiteral("insert into cl_jyjlb(Cphm,Jydrq,Fkfs,Ykbh,Je,djh) "
                                     "values('京A1','2024-03-04 00:00:00',?,?,10,?)"),
                      {card.isEmpty() ? QStringLiteral("现金") : QStringLiteral("油卡"), card,
                       djh.isEmpty() ? QVariant() : djh});
    else
        Fixture::exec(QStringLiteral("insert into cl_ykczb(Ykbh,ykdw,czje,drq,fkfs,yklx,djh) "
                                     "values(?,'中石化',10,'2024-03-04 00:00:00','充值金额',"
                                     "'主卡',?)"),
                      {card, djh.isEmpty() ? QVariant() : djh});
    auto s = openScreen<ListScreen>(fuel ? QStringLiteral("TFormjyjlcx")
                                         : QStringLiteral("TFormykczcx"));
    // Clicking spSkinButton1 runs the list query, and that is what fills DBGrid3 with the current
    // owner's files.
    child<QPushButton>(s.get(), QStringLiteral("spSkinButton1"))->click();
    return s;
}

// The data set behind the files grid. Tests read its recordCount after an action to see that the
// grid was reloaded.
DataSet* files(ListScreen* s) {
    return child<DBGridEh>(s, QStringLiteral("DBGrid3"))->dataSet();
}

// Inserts an attachment row straight into the table, always with kBytes as content. The wjpath
// column gets the empty default unless a path is given.
void addFile(bool fuel, const QString& owner, const QString& name, const QString& ext,
             const QString& path = QString()) {
    Fixture::exec(QStringLiteral("insert into %1(xsdh,wjmc,kzm,wj,wjpath) values(?,?,?,?,?)")
                      .arg(table(fuel)),
                  {owner, name, ext, kBytes, path});
}

void click(QWidget* w, const char* name) {
    child<QPushButton>(w, QLatin1String(name))->click();
}

// Creates the parent folders first, so callers can name nested paths such as "in/收据.pdf". The
// result of open is not checked, and the path is returned unchanged for chaining.
QString writeFile(const QString& path, const QByteArray& bytes = kBytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// An unreadable or absent file yields an empty array, which never equals kBytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class AttachmentsTest : public QObject {
    Q_OBJECT
  private slots:

    // The result column only chooses a dialog button: 6 clicks BitBtn2 and any other value clicks
    // BitBtn3. The row column holds the expected wjmc|kzm|wjpath, with wjpath relative to f.dir().
    void add_data() {
        QTest::addColumn<bool>("fuel");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("djh");
        QTest::addColumn<QString>("chosen");     // file chosen, under the test folder; "-": none
        QTest::addColumn<QString>("typedName");  // empty: the name the dialog proposes
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");  // wjmc|kzm|wjpath below the program folder; empty: none
        for (bool fuel : {true, false}) {
            const char* k = fuel ? "fuel: " : "top-up: ";
            // The name is stored without its extension, and wjpath is path/<card>/<chosen file
            // name>. Here "in/收据.pdf" gives 收据 | .pdf | path/C1/收据.pdf.
            QTest::newRow(QByteArray(k) + "a pdf") << fuel << "C1"
                                                   << "JY1"
                                                   << "in/收据.pdf"
                                                   << "" << 6 << ""
                                                   << "收据|.pdf|path/C1/收据.pdf";
            // A typed name replaces wjmc, but the copy on disk keeps the chosen file's own name.
            // So "in/a.b.pdf" with "发票" typed stores 发票 | .pdf | path/C1/a.b.pdf, and kzm is only
            // the last suffix.
            QTest::newRow(QByteArray(k) + "a name typed") << fuel << "C1"
                                                          << "JY1"
                                                          << "in/a.b.pdf"
                                                          << "发票" << 6 << ""
                                                          << "发票|.pdf|path/C1/a.b.pdf";
            // A file without a suffix gives an empty kzm, so the row reads README||path/C1/README.
            QTest::newRow(QByteArray(k) + "no extension") << fuel << "C1"
                                                          << "JY1"
                                                          << "in/README"
                                                          << "" << 6 << ""
                                                          << "README||path/C1/README";
            // Clicking BitBtn3 leaves no row and no message.
            QTest::newRow(QByteArray(k) + "cancelled") << fuel << "C1"
                                                       << "JY1"
                                                       << "in/x.pdf"
                                                       << "" << 7 << ""
                                                       << "";
            // Saving with no file picked shows the prompt text and stores nothing.
            QTest::newRow(QByteArray(k) + "no file chosen") << fuel << "C1"
                                                            << "JY1"
                                                            << "-"
                                                            << "" << 6 << "请选择文件"
                                                            << "";
            // An owner without a number never opens the dialog (opened stays false), so nothing is
            // stored.
            QTest::newRow(QByteArray(k) + "record without a number") << fuel << "C1"
                                                                     << ""
                                                                     << "in/x.pdf"
                                                                     << "" << 6 << ""
                                                                     << "";
        }
        // An empty card leaves an empty folder segment, giving path//x.pdf.
        QTest::newRow("fuel: cash, no card") << true << ""
                                             << "JY1"
                                             << "in/x.pdf"
                                             << "" << 6 << ""
                                             << "x|.pdf|path//x.pdf";
    }
    void add() {
        QFETCH(bool, fuel);
        QFETCH(QString, card);
        QFETCH(QString, djh);
        QFETCH(QString, chosen);
        QFETCH(QString, typedName);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, row);
        Fixture f;
        Env::setNow(QDateTime(kToday, QTime(9, 30)));
        f.loginAs(QStringLiteral("admin"));
        auto s = openOwner(fuel, djh, card);
        // "-" means no file at all: path stays empty, and the handler below then skips the file
        // picker.
        const QString path = chosen == QLatin1String("-") ? QString() : writeFile(f.dir() + chosen);
        bool opened = false;
        // Runs when the screen shows TFormxzddwj modally. It sets opened so the test can tell
        // whether the dialog appeared at all.
        onModal<TFormxzddwj>([&](TFormxzddwj* d) {
            opened = true;
            QCOMPARE(d->windowTitle(),
                     fuel ? QStringLiteral("选择附件") : QStringLiteral("选择文件"));
            QCOMPARE(d->Label1->text(), QStringLiteral("油卡编号"));
            QCOMPARE(d->Edit1->text(), card);
            if (!path.isEmpty()) {
                // The scripted answer becomes the file picker's choice when BitBtn1 is clicked;
                // then the picker's caption is checked.
                f.msgs.answers = {path};
                d->BitBtn1->click();
                QCOMPARE(f.msgs.events.last().caption, QStringLiteral("请选择需要需要上传的文件"));
            }
            // An empty typedName keeps whatever name the dialog proposed from the chosen file.
            if (!typedName.isEmpty()) d->Edit2->setText(typedName);
            d->Memo1->setPlainText(QString(300, 'x'));
            (result == 6 ? d->BitBtn2 : d->BitBtn3)->click();
        });
        click(s.get(), "spSkinButton10");
        Modal::clear();
        QCOMPARE(opened, !djh.isEmpty());
        QStringList texts = f.msgs.texts();
        // The file picker is logged with an empty text; dropping it leaves only the message boxes
        // to compare.
        texts.removeAll(QString());  // the file dialog's filter
        QCOMPARE(texts, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(Fixture::count(table(fuel)), row.isEmpty() ? 0 : 1);
        if (row.isEmpty()) return;
        // wjpath is stored as an absolute path. row.section('|', 0, 1) gives "name|ext" and
        // section 2 gives the relative path. For example, "收据|.pdf|path/C1/收据.pdf" is compared to
        // "收据|.pdf|" followed by f.dir() and "path/C1/收据.pdf".
        QCOMPARE(Fixture::scalar(
                     QStringLiteral("select wjmc||'|'||kzm||'|'||wjpath from %1").arg(table(fuel)))
                     .toString(),
                 row.section('|', 0, 1) + '|' + f.dir() + row.section('|', 2));
        // xsdh is the owner's number, ykbh its card, czy the logged-in user and drq today at
        // midnight.
        QCOMPARE(Fixture::scalar(QStringLiteral("select xsdh||'|'||ykbh||'|'||czy||'|'||drq||'|'||"
                                                "length(bzsm) from %1")
                                     .arg(table(fuel)))
                     .toString(),
                 djh + '|' + card + QStringLiteral("|admin|2024-03-05 00:00:00|250"));
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select wj from %1").arg(table(fuel))).toByteArray(),
            kBytes);
        // Fuel attachments also copy the vehicle plate from the fuel record into cphm.
        if (fuel)
            QCOMPARE(Fixture::scalar(QStringLiteral("select cphm from dd_ckwjbjy")).toString(),
                     QStringLiteral("京A1"));
        // The grid shows the new file.
        QCOMPARE(files(s.get())->recordCount(), 1);
    }

    // The trigger aborts every insert into dd_ckwjb, so saving fails inside the database. The
    // screen must report the error with its error caption and leave the table empty.
    void insertRefused() {
        Fixture f;
        Fixture::exec(
            QStringLiteral("create trigger refuse before insert on dd_ckwjb "
                           "begin select raise(abort, 'refused'); end"));
        auto s = openOwner(false, QStringLiteral("N1"));
        const QString path = writeFile(f.dir() + QStringLiteral("in/a.pdf"));
        onModal<TFormxzddwj>([&](TFormxzddwj* d) {
            // Sets the path field directly instead of going through the file picker.
            d->epath->setText(path);
            d->BitBtn2->click();
        });
        click(s.get(), "spSkinButton10");
        Modal::clear();
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("上传文件失败！")});
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("操作失败"));
        QCOMPARE(Fixture::count(QStringLiteral("dd_ckwjb")), 0);
    }

    // stored is the wjpath relative to f.dir(). diskFileGone says whether deleting the row also
    // deletes that file. A path under path/ is deleted only on a yes. One that resolves outside
    // path/, or that lies under filepath/ where opened copies go, is kept.
    void remove_data() {
        QTest::addColumn<bool>("fuel");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("stored");  // wjpath below the program folder
        QTest::addColumn<bool>("diskFileGone");
        for (bool fuel : {true, false}) {
            const char* k = fuel ? "fuel: " : "top-up: ";
            QTest::newRow(QByteArray(k) + "deleted with its file under path")
                << fuel << true << "path/C1/a.pdf" << true;
            QTest::newRow(QByteArray(k) + "answered no")
                << fuel << false << "path/C1/a.pdf" << false;
        }
        QTest::newRow("a path leading out of the folder keeps its file")
            << true << true << "path/../outside.pdf" << false;
        QTest::newRow("the opened copy stays") << false << true << "filepath/a.pdf" << false;
    }
    void remove() {
        QFETCH(bool, fuel);
        QFETCH(bool, yes);
        QFETCH(QString, stored);
        QFETCH(bool, diskFileGone);
        Fixture f;
        // The folder exists, so that a path leading out of it resolves.
        QDir().mkpath(f.dir() + QStringLiteral("path/C1"));
        // cleanPath turns "path/../outside.pdf" into outside.pdf at the test folder, so a file
        // exists where the stored path resolves. The row inserted below keeps the uncleaned text.
        const QString disk = writeFile(QDir::cleanPath(f.dir() + stored));
        addFile(fuel, QStringLiteral("N1"), QStringLiteral("a"), QStringLiteral(".pdf"),
                f.dir() + stored);
        // A second row without a path, so a deletion leaves "b" in the grid. The first row, "a",
        // is the current one when the button is clicked.
        addFile(fuel, QStringLiteral("N1"), QStringLiteral("b"), QStringLiteral(".pdf"));
        auto s = openOwner(fuel, QStringLiteral("N1"));
        // A single answer for the delete confirmation. With false, both rows and the file on disk
        // stay.
        f.msgs.answers = {yes};
        click(s.get(), "spSkinButton11");
        QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("您确定要删除你选择的这条记录吗？")});
        QCOMPARE(f.msgs.events.last().caption, QStringLiteral("询问"));
        QCOMPARE(
            Fixture::scalar(QStringLiteral("select group_concat(wjmc) from %1").arg(table(fuel)))
                .toString(),
            yes ? QStringLiteral("b") : QStringLiteral("a,b"));
        QCOMPARE(QFile::exists(disk), !diskFileGone);
        QCOMPARE(files(s.get())->recordCount(), yes ? 1 : 2);
    }

    // For both kinds, delete, download and open on an empty files grid must raise no message at
    // all. Each iteration gets its own Fixture.
    void emptyGridDoesNothing() {
        for (bool fuel : {true, false}) {
            Fixture f;
            auto s = openOwner(fuel, QStringLiteral("N1"));
            for (const char* b : {"spSkinButton11", "spSkinButton12", "spSkinButton7"})
                click(s.get(), b);
            QVERIFY(f.msgs.events.isEmpty());
        }
    }

    // answer is the save-as path under the test folder, and written is where the copy should land.
    // The stored kzm is appended unless the answer already ends with it in any case, so copy.PDF
    // is not doubled. "nowhere" is never created, so the write fails and the error is shown.
    void download_data() {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("answer");  // below the test folder; empty: cancelled
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("extension added") << ".pdf"
                                         << "out/copy"
                                         << "out/copy.pdf"
                                         << "";
        QTest::newRow("extension typed: kept once") << ".pdf"
                                                    << "out/copy.PDF"
                                                    << "out/copy.PDF"
                                                    << "";
        QTest::newRow("cancelled") << ".pdf"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("folder missing") << ".pdf"
                                        << "nowhere/copy"
                                        << ""
                                        << "下载文件失败！";
    }
    void download() {
        QFETCH(QString, ext);
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QString, message);
        Fixture f;
        QDir().mkpath(f.dir() + QStringLiteral("out"));
        QList<QUrl> urls;
        // Records each URL instead of opening it, and returns true as a successful open.
        Env::setOpenUrlHook([&](const QUrl& u) {
            urls << u;
            return true;
        });
        addFile(false, QStringLiteral("N1"), QStringLiteral(" 收据 "), ext);
        auto s = openOwner(false, QStringLiteral("N1"));
        // A null QVariant answer cancels the save prompt.
        f.msgs.answers = {answer.isEmpty() ? QVariant() : QVariant(f.dir() + answer)};
        click(s.get(), "spSkinButton12");
        const MsgEvent asked = f.msgs.events.first();
        QCOMPARE(asked.kind, MsgEvent::SaveFile);
        QCOMPARE(asked.initial, QStringLiteral("收据"));
        // The save prompt's filter text is built from the stored extension.
        QCOMPARE(asked.text, QStringLiteral("文件类型（*.pdf）(*.pdf)"));
        if (!message.isEmpty()) {
            QCOMPARE(f.msgs.last(), message);
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QCOMPARE(f.msgs.events.last().caption, QStringLiteral("操作失败"));
        }
        if (written.isEmpty()) {
            QVERIFY(urls.isEmpty());
            return;
        }
        QCOMPARE(readFile(f.dir() + written), kBytes);
        // After the save, the folder holding the copy is opened, not the copy itself.
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(f.dir() + QStringLiteral("out"))});
    }

    // "打开文件" writes under "filepath" beside the program and nowhere else.
    void open_data() {
        // Name and extension are trimmed and joined, each with its directory part dropped, and
        // either slash counts as a separator. So "a" with "/../../x" gives "ax", and "../../evil"
        // with ".sh" gives "evil.sh". ".." alone, a name that is empty once the directory is
        // dropped, or a control character is refused with an error and no file is written.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("written");  // below filepath/; empty: refused
        QTest::newRow("plain") << " 收据 "
                               << " .pdf "
                               << "收据.pdf";
        QTest::newRow("no extension") << "README"
                                      << ""
                                      << "README";
        QTest::newRow("directories stripped") << "../../evil"
                                              << ".sh"
                                              << "evil.sh";
        QTest::newRow("backslash directories stripped") << "..\\..\\evil"
                                                        << ".pdf"
                                                        << "evil.pdf";
        QTest::newRow("extension with a directory") << "a"
                                                    << "/../../x"
                                                    << "ax";
        QTest::newRow("dot dot refused") << ".."
                                         << ""
                                         << "";
        QTest::newRow("nothing left refused") << "dir/"
                                              << ""
                                              << "";
        QTest::newRow("control character refused") << QStringLiteral("a\nb") << ".pdf"
                                                   << "";
    }
    // f.dir() is the program folder here as well: copies from spSkinButton7 are expected in
    // f.dir()/filepath.
    void open() {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, written);
        Fixture f;
        QList<QUrl> urls;
        Env::setOpenUrlHook([&](const QUrl& u) {
            urls << u;
            return true;
        });
        addFile(true, QStringLiteral("N1"), name, ext);
        auto s = openOwner(true, QStringLiteral("N1"));
        click(s.get(), "spSkinButton7");
        if (written.isEmpty()) {
            QCOMPARE(f.msgs.texts(), QStringList{QStringLiteral("文件打开失败！")});
            QCOMPARE(f.msgs.events.last().caption, QStringLiteral("操作失败"));
            QVERIFY(urls.isEmpty());
            return;
        }
        // The copy keeps the stored bytes, and the open hook gets the copy's own URL, unlike
        // download, which opens the folder.
        const QString path = f.dir() + QStringLiteral("filepath/") + written;
        QVERIFY(f.msgs.events.isEmpty());
        QCOMPARE(readFile(path), kBytes);
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        // Only that file was written anywhere under the test folder.
        QCOMPARE(QDir(f.dir() + QStringLiteral("filepath")).entryList(QDir::Files),
                 QStringList{written});
    }

    // Two files of one name both stay stored; opening them writes the same copy in turn.
    void sameNameOpensOverOneCopy() {
        // Both rows are named a.txt, so each open writes the same filepath/a.txt. Its content
        // shows which row was opened.
        Fixture f;
        addFile(false, QStringLiteral("N1"), QStringLiteral("a"), QStringLiteral(".txt"));
        // The second row is inserted directly with different bytes, so the two copies can be told
        // apart.
        Fixture::exec(QStringLiteral("insert into dd_ckwjb(xsdh,wjmc,kzm,wj) values('N1','a',"
                                     "'.txt',?)"),
                      {QByteArray("second")});
        auto s = openOwner(false, QStringLiteral("N1"));
        auto* grid = child<DBGridEh>(s.get(), QStringLiteral("DBGrid3"));
        const QString copy = f.dir() + QStringLiteral("filepath/a.txt");
        click(s.get(), "spSkinButton7");
        QCOMPARE(readFile(copy), kBytes);
        // Row 1 is the second a.txt. Opening it replaces the earlier copy, and both stored rows
        // stay.
        grid->setCurrentRow(1);
        click(s.get(), "spSkinButton7");
        QCOMPARE(readFile(copy), QByteArray("second"));
        QCOMPARE(Fixture::count(QStringLiteral("dd_ckwjb")), 2);
    }
};

// Generates main, which runs every private slot with its _data table.
QTEST_MAIN(AttachmentsTest)
#include "tst_attachments.moc"
