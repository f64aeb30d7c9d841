#include <freexl.h>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include "core/env.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "export/xls.h"
#include "masterdata/dyzl.h"
#include "support/files.h"
#include "support/fixture.h"
#include "system/main.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// One worksheet row, column A first: text as a label, double as a number, int as an integer;
// an invalid value leaves the cell out.
using Cells = QVariantList;

// Writes the rows from worksheet row `first` (counting from 1) on.
QString writeBook(const QString& path, const QList<Cells>& rows, int first = 1) {
    XlsHandle h = XlsCreate(path);
    if (!h) qFatal("cannot write %s", qPrintable(path));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            const int row = first - 1 + r;
            if (v.typeId() == QMetaType::QString)
                XlsWriteLabel(h.get(), row, c, v.toString());
            else if (v.typeId() == QMetaType::Double)
                XlsWriteNumber(h.get(), row, c, v.toDouble());
            else if (v.typeId() == QMetaType::Int)
                XlsWriteInteger(h.get(), row, c, v.toInt());
        }
    if (!XlsClose(h)) qFatal("cannot close %s", qPrintable(path));
    return path;
}

const Cells kDriverHeadings = {"序号",     "姓名",     "部门",     "职务",     "性别",
                               "出生日期", "民族",     "籍贯",     "身份证号", "学历",
                               "毕业学校", "电话",     "手机",     "邮箱",     "地址",
                               "入职日期", "停用",     "驾驶证号", "发证日期", "有效期限",
                               "准驾车型", "发证机关", "驾龄",     "年审日期", "备注"};
const Cells kPartHeadings = {"编码", "序号", "名称", "规格型号", "单位", "单价", "备注"};

Cells driver(const QString& name) {
    return {1,
            name,
            "车队",
            "司机",
            "男",
            "1980-02-03",
            "汉",
            "北京",
            "110101198002030011",
            "大专",
            "交大",
            "010-1",
            "13900000000",
            "a@b.c",
            "长街1号",
            "2015-06-01",
            "是",
            "J123",
            "2016-07-08",
            6.0,
            "A1",
            "北京交管局",
            12.5,
            "2025-01-02",
            "老司机"};
}

Cells part(const QString& code, const QString& name, const QVariant& price = 25.5) {
    return {code, 9, name, "M8", "个", price, "常用"};
}

QString driverField(const QString& name, const QString& field) {
    return Fixture::scalar(QStringLiteral("select ") + field +
                               QStringLiteral(" from cl_jsyb where Ygxm=? order by iid"),
                           {name})
        .toString();
}

// A workbook saved by a spreadsheet program (BIFF8), two drivers below the headings.
QString calcWorkbook() {
    return QStringLiteral(TARVO_SOURCE_DIR "/tests/masterdata/data/drivers_calc.xls");
}

// The drivers table as one text, to see that a refused import left it as it was.
QString driversTable() {
    return Fixture::scalar(QStringLiteral("select group_concat(iid || '|' || Ygxm || '|' || "
                                          "ifnull(Bmmc,''), ';') from (select * from cl_jsyb "
                                          "order by iid)"))
        .toString();
}

QString nothingToImport(const QString& path, const char* column, const char* heading) {
    return QStringLiteral("文件“%1”中没有可导入的数据：第2行起每一行的%2列（%3）都是空的。")
        .arg(path, QLatin1String(column), QString::fromUtf8(heading));
}

// A copy of a workbook whose dimensions record claims the given rows and columns, as a
// damaged or forged file can. A spreadsheet program's workbook (BIFF8) has the record: first and
// last row + 1 in 32 bits, first and last column + 1 in 16 bits. Ours (BIFF2) has none: one
// goes in after the first record, all four in 16 bits.
QByteArray claimingSize(QByteArray book, quint32 rows, quint16 cols) {
    const qsizetype biff8 = book.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    if (biff8 >= 0) {
        qToLittleEndian<quint32>(rows, book.data() + biff8 + 8);
        qToLittleEndian<quint16>(cols, book.data() + biff8 + 14);
        return book;
    }
    QByteArray record(12, 0);
    record[2] = 8;
    qToLittleEndian<quint16>(quint16(rows), record.data() + 6);
    qToLittleEndian<quint16>(cols, record.data() + 10);
    const qsizetype afterBof = 4 + qFromLittleEndian<quint16>(book.constData() + 2);
    return book.insert(afterBof, record);
}

QString unreadable(const QString& path) {
    return QStringLiteral("无法打开文件“%1”，它不是可读取的Excel工作簿（*.xls）。").arg(path);
}

// Shows the screen, answers the open dialog with `path` and clicks the import button.
void runImport(TFormdyzl& s, QPushButton* button, Fixture& f, const QVariant& path) {
    s.show();
    f.msgs.answers.push_back(path);
    button->click();
}

}  // namespace

class ImportTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { qputenv("TARVO_XLSREAD", TARVO_XLSREAD); }

    void openedFromTheHelpMenu() {
        Fixture f;
        QList<QUrl> opened;
        Env::setOpenUrlHook([&opened](const QUrl& u) {
            opened << u;
            return true;
        });
        TFormmain m;
        m.show();
        m.Timer1->stop();
        bool seen = false;
        onModal<TFormdyzl>([&](TFormdyzl* s) {
            seen = true;
            QCOMPARE(s->windowTitle(), QStringLiteral("导入资料信息"));
            QStringList shown, hidden;
            for (const char* name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6",
                                     "Label7", "Label8", "Label9"}) {
                auto* l = child<QLabel>(s, QString::fromLatin1(name));
                (l->isVisible() ? shown : hidden) << l->text();
            }
            QCOMPARE(hidden, (QStringList{"驾驶员导入格式", "配件信息导入格式"}));
            QCOMPARE(shown.size(), 7);
            QVERIFY(shown.contains(QStringLiteral(
                "上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入错误！")));
            QVERIFY(!child<QPushButton>(s, QStringLiteral("BitBtn4"))->isVisible());
            QVERIFY(!child<QPushButton>(s, QStringLiteral("BitBtn6"))->isVisible());
            QCOMPARE(child<QPushButton>(s, QStringLiteral("BitBtn4"))->text(),
                     QStringLiteral("导入驾驶员信息"));
            QCOMPARE(child<QPushButton>(s, QStringLiteral("BitBtn6"))->text(),
                     QStringLiteral("导入配件信息"));

            // Every link opens the template folder beside the program.
            QTest::mouseClick(s->Label8, Qt::LeftButton);
            QTest::mouseClick(s->Label1, Qt::LeftButton);
            auto* back = child<QPushButton>(s, QStringLiteral("BitBtn2"));
            QCOMPARE(back->text(), QStringLiteral("返回"));
            back->click();
            QVERIFY(!s->isVisible());
        });
        m.menuItem(QStringLiteral("N14"))->trigger();
        QVERIFY(seen);
        const QUrl folder = QUrl::fromLocalFile(f.dir() + QStringLiteral("导入模板"));
        QCOMPARE(opened, (QList<QUrl>{folder, folder}));
        QVERIFY(QFileInfo(folder.toLocalFile()).isDir());
        QVERIFY(!Screens::variable(QStringLiteral("TFormdyzl")));
        QVERIFY(f.msgs.events.isEmpty());
    }

    void drivers() {
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_jsyb(Ygxm,Bmmc) values('张三','旧部门')"));
        Fixture::exec(QStringLiteral("insert into cl_jsyb(Ygxm,Bmmc) values('王五','留下')"));
        Cells second = driver(QStringLiteral("李四"));
        second[2] = QStringLiteral("  办公室\t");
        const QString book =
            writeBook(f.dir() + "d.xls",
                      {kDriverHeadings, driver(QStringLiteral("张三")), driver(QString()), second});
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn4, f, book);
        QCOMPARE(f.msgs.texts().mid(1), QStringList{QStringLiteral("导入成功")});
        QCOMPARE(f.msgs.events[0].kind, MsgEvent::OpenFile);
        QCOMPARE(f.msgs.events[0].initial, f.dir());
        QVERIFY(f.msgs.events[0].text.contains(QStringLiteral("*.xls")));
        QVERIFY(!s.isVisible());
        QCOMPARE(s.pg1->value(), 0);

        QCOMPARE(Fixture::count(QStringLiteral("cl_jsyb")), 3);
        QSqlQuery q = Fixture::exec(QStringLiteral(
            "select Pyzjh,Ygxm,Bmmc,zw,Xb,Csrq,Mz,jg,Sfzh,Xl,Byxx,Tell,Sjhm,Email,Addr,Rzrq,"
            "Sfty,Jsyzh,Fzrq,Yxqx,Zjcx,Fzjg,Jl,Nsdq,bz from cl_jsyb where Ygxm='张三'"));
        QVERIFY(q.next());
        QStringList row;
        for (int c = 0; c < 25; ++c) row << q.value(c).toString();
        QCOMPARE(row, (QStringList{"zs",
                                   "张三",
                                   "车队",
                                   "司机",
                                   "男",
                                   "1980-02-03",
                                   "汉",
                                   "北京",
                                   "110101198002030011",
                                   "大专",
                                   "交大",
                                   "010-1",
                                   "13900000000",
                                   "a@b.c",
                                   "长街1号",
                                   "2015-06-01 00:00:00",
                                   "否",
                                   "J123",
                                   "2016-07-08 00:00:00",
                                   "6",
                                   "A1",
                                   "北京交管局",
                                   "12.5",
                                   "2025-01-02 00:00:00",
                                   "老司机"}));
        QCOMPARE(driverField(QStringLiteral("李四"), QStringLiteral("Bmmc")),
                 QStringLiteral("办公室"));
        QCOMPARE(driverField(QStringLiteral("王五"), QStringLiteral("Bmmc")),
                 QStringLiteral("留下"));
    }

    // Date and number columns of a driver row, and numbers in text columns.
    void driverCells_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        const QString today = Fmt::dbDate(QDate(2024, 3, 15));
        QTest::newRow("date with slashes") << 16 << QVariant("2020/5/1") << "Rzrq"
                                           << "2020-05-01 00:00:00";
        QTest::newRow("date and time") << 19 << QVariant("2020-05-01 8:30") << "Fzrq"
                                       << "2020-05-01 08:30:00";
        QTest::newRow("empty date is today") << 24 << QVariant() << "Nsdq" << today;
        QTest::newRow("blank date is today") << 16 << QVariant("  ") << "Rzrq" << today;
        QTest::newRow("number as text") << 20 << QVariant(" 3 ") << "Yxqx"
                                        << "3";
        QTest::newRow("empty number is 0") << 23 << QVariant() << "Jl"
                                           << "0";
        QTest::newRow("integer in a number column") << 23 << QVariant(7) << "Jl"
                                                    << "7";
        QTest::newRow("birth date kept as typed") << 6 << QVariant("80年2月") << "Csrq"
                                                  << "80年2月";
        QTest::newRow("15-digit number in a text column")
            << 9 << QVariant(110101800203001.0) << "Sfzh"
            << "110101800203001";
        QTest::newRow("fraction in a text column") << 12 << QVariant(1234.5) << "Tell"
                                                   << "1234.5";
        QTest::newRow("column Q is not read") << 17 << QVariant("是") << "Sfty"
                                              << "否";
    }
    void driverCells() {
        QFETCH(int, column);
        QFETCH(QVariant, cell);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        Fixture f;
        Env::setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 20)));
        Cells row = driver(QStringLiteral("张三"));
        row[column - 1] = cell;
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn4, f, writeBook(f.dir() + "d.xls", {kDriverHeadings, row}));
        Env::setNow({});
        QCOMPARE(f.msgs.last(), QStringLiteral("导入成功"));
        QCOMPARE(driverField(QStringLiteral("张三"), field), stored);
    }

    void parts() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        Fixture::exec(QStringLiteral("insert into cl_pjb(pjbm,Pjmc,Dj) values('P1','螺栓',1)"));
        Fixture::exec(QStringLiteral("insert into cl_pjb(pjbm,Pjmc,Dj) values('P1','螺母',2)"));
        Fixture::exec(QStringLiteral("insert into cl_pjb(pjbm,Pjmc,Dj) values('P2','',3)"));
        const QString book = writeBook(f.dir() + "p.xls", {kPartHeadings,
                                                           part("P1", "螺栓", 10.0),
                                                           part("P2", ""),
                                                           part("P3", "垫片", "12"),
                                                           part("P1", "螺栓", 11.0),
                                                           {"P4", {}, "机油滤芯"}});
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn6, f, book);
        QCOMPARE(f.msgs.last(), QStringLiteral("导入成功"));

        QStringList rows;
        QSqlQuery q = Fixture::exec(QStringLiteral(
            "select pjbm,Pjmc,Pyzjh,Xhgg,Jldw,Dj,czy,bz,sfty from cl_pjb order by pjbm,iid"));
        while (q.next()) {
            QStringList r;
            for (int c = 0; c < 9; ++c) r << q.value(c).toString();
            rows << r.join('|');
        }
        // The later row of a key wins; a row without a name only removes that key's unnamed
        // part; the same code under another name stays.
        QCOMPARE(rows, (QStringList{"P1|螺母||||2|||", "P1|螺栓|ls|M8|个|11|admin|常用|否",
                                    "P3|垫片|dp|M8|个|12|admin|常用|否",
                                    "P4|机油滤芯|jylx|||0|admin||否"}));

        // The same workbook again leaves one row per key.
        TFormdyzl again(nullptr);
        runImport(again, again.BitBtn6, f, book);
        QCOMPARE(Fixture::count(QStringLiteral("cl_pjb")), 4);
    }

    // Every row up to the last used one is read, also when the cells begin lower than row 1
    // (row 1 is still taken for the headings); a sheet without a row to import says so.
    void usedRows_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<bool>("headings");
        QTest::addColumn<int>("dataRows");
        QTest::newRow("headings only") << 1 << true << 0;
        QTest::newRow("headings and rows") << 1 << true << 3;
        QTest::newRow("rows from row 3") << 3 << false << 3;
    }
    void usedRows() {
        QFETCH(int, first);
        QFETCH(bool, headings);
        QFETCH(int, dataRows);
        Fixture f;
        QList<Cells> rows;
        if (headings) rows << kPartHeadings;
        for (int i = 1; i <= dataRows; ++i)
            rows << part(QStringLiteral("P%1").arg(i), QStringLiteral("件%1").arg(i));
        TFormdyzl s(nullptr);
        const QString book = writeBook(f.dir() + "p.xls", rows, first);
        runImport(s, s.BitBtn6, f, book);
        QCOMPARE(f.msgs.last(),
                 dataRows ? QStringLiteral("导入成功") : nothingToImport(book, "C", "名称"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_pjb")), dataRows);
        if (dataRows)
            QCOMPARE(Fixture::scalar(QStringLiteral("select max(Pjmc) from cl_pjb")).toString(),
                     QStringLiteral("件%1").arg(dataRows));
    }

    // An import that cannot finish says why, writes nothing and leaves the screen open.
    void failures_data() {
        QTest::addColumn<bool>("drivers");
        QTest::addColumn<QString>("file");  // "" cancels the dialog
        QTest::addColumn<QString>("message");
        QTest::newRow("no file chosen") << true << ""
                                        << "";
        QTest::newRow("missing file")
            << true << "none.xls"
            << "无法打开文件“%1none.xls”，它不是可读取的Excel工作簿（*.xls）。";
        QTest::newRow("not a workbook")
            << false << "junk.xls"
            << "无法打开文件“%1junk.xls”，它不是可读取的Excel工作簿（*.xls）。";
        QTest::newRow("text in a date column")
            << true << "baddate.xls"
            << "第3行S列的“下月”不是有效的日期，没有导入任何数据。";
        QTest::newRow("drivers layout as parts")
            << false << "drivers.xls"
            << "第2行F列的“1980-02-03”不是有效的数字，没有导入任何数据。";
    }
    void failures() {
        QFETCH(bool, drivers);
        QFETCH(QString, file);
        QFETCH(QString, message);
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_jsyb(Ygxm,Bmmc) values('张三','旧部门')"));
        Fixture::exec(QStringLiteral("insert into cl_pjb(pjbm,Pjmc,Dj) values('1','车队',1)"));
        QFile junk(f.dir() + "junk.xls");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a workbook");
        junk.close();
        Cells late = driver(QStringLiteral("李四"));
        late[18] = QStringLiteral("下月");
        writeBook(f.dir() + "baddate.xls", {kDriverHeadings, driver(QStringLiteral("张三")), late});
        writeBook(f.dir() + "drivers.xls", {kDriverHeadings, driver(QStringLiteral("张三"))});

        TFormdyzl s(nullptr);
        runImport(s, drivers ? s.BitBtn4 : s.BitBtn6, f,
                  file.isEmpty() ? QVariant() : QVariant(f.dir() + file));
        QStringList expected;
        if (!message.isEmpty()) expected << message.replace(QStringLiteral("%1"), f.dir());
        QCOMPARE(f.msgs.texts().mid(1), expected);
        if (!message.isEmpty()) QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QVERIFY(s.isVisible());
        QCOMPARE(Fixture::count(QStringLiteral("cl_jsyb")), 1);
        QCOMPARE(driverField(QStringLiteral("张三"), QStringLiteral("Bmmc")),
                 QStringLiteral("旧部门"));
        QCOMPARE(Fixture::count(QStringLiteral("cl_pjb")), 1);
    }

    // A workbook from a spreadsheet program: shared strings, date cells, integers and reals.
    void spreadsheetWorkbook() {
        Fixture f;
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn4, f, calcWorkbook());
        QCOMPARE(f.msgs.texts().mid(1), QStringList{QStringLiteral("导入成功")});
        QSqlQuery q = Fixture::exec(
            QStringLiteral("select Pyzjh,Ygxm,Bmmc,Csrq,Sfzh,Sjhm,Rzrq,Fzrq,Yxqx,Jl,Nsdq,bz "
                           "from cl_jsyb order by iid"));
        QStringList rows;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < 12; ++c) row << q.value(c).toString();
            rows << row.join('|');
        }
        QCOMPARE(rows, (QStringList{"zl|赵六|车队|1979-04-12|12010119790412001X|13800000001|"
                                    "2012-03-15 00:00:00|2013-05-20 00:00:00|6|15|"
                                    "2025-03-01 00:00:00|夜班",
                                    "qq|钱七|办公室|1985-11-30|13090119851130002X|13700000002|"
                                    "2018-09-01 00:00:00|2019-01-10 00:00:00|10|6.5|"
                                    "2025-09-30 00:00:00|"}));
    }

    // The workbook is read by a process of its own: whatever becomes of that reader, the
    // import refuses the file with the screen's message and writes nothing.
    void readerFailures_data() {
        QTest::addColumn<QString>("script");   // the reader's body; empty: no reader there
        QTest::addColumn<QString>("message");  // empty: not a readable workbook
        QTest::newRow("crashes") << "kill -SEGV $$"
                                 << "";
        QTest::newRow("hangs") << "exec sleep 30"
                               << "";
        QTest::newRow("fails") << "exit 7"
                               << "";
        QTest::newRow("says something else") << "echo hello"
                                             << "";
        QTest::newRow("stops in the middle") << "printf 'TARVO-XLS 1\\n2 1\\n105 x\\n'"
                                             << "";
        QTest::newRow("more cells than it announced")
            << "printf 'TARVO-XLS 1\\n1 1\\n105 x\\n105 y\\nEND\\n'"
            << "";
        QTest::newRow("no reader") << ""
                                   << "";
        QTest::newRow("writes without end") << "printf 'TARVO-XLS 1\\n65536 25\\n'; exec yes 101"
                                            << "";
        QTest::newRow("a cell it could not read")
            << "printf 'TARVO-XLS 1\\n2 3\\n101\\n101\\n101\\n101\\n105 x\\nE\\nEND\\n'"
            << "第2行C列的单元格无法读取，没有导入任何数据。";
    }
    void readerFailures() {
        QFETCH(QString, script);
        QFETCH(QString, message);
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_jsyb(Ygxm,Bmmc) values('赵六','旧部门')"));
        const QString reader = f.dir() + QStringLiteral("reader.sh");
        if (!script.isEmpty()) {
            QFile out(reader);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("#!/bin/sh\n" + script.toUtf8() + "\n");
            out.close();
            out.setPermissions(out.permissions() | QFile::ExeOwner);
        }
        qputenv("TARVO_XLSREAD", QFile::encodeName(reader));
        setWorkbookReadLimit(1000);
        auto restore = qScopeGuard([] {
            qputenv("TARVO_XLSREAD", TARVO_XLSREAD);
            setWorkbookReadLimit(5000);
        });
        const QString before = driversTable();
        const QString book = f.dir() + QStringLiteral("d.xls");
        QVERIFY(QFile::copy(calcWorkbook(), book));
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn4, f, book);
        QCOMPARE(f.msgs.texts().mid(1),
                 QStringList{message.isEmpty() ? unreadable(book) : message});
        QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
        QCOMPARE(driversTable(), before);
        QVERIFY(s.isVisible());
    }

    // Damaged copies of a real workbook: each is either read or refused with a message, and a
    // refused one leaves the table as it was.
    void damagedWorkbooks() {
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_jsyb(Ygxm,Bmmc) values('赵六','旧部门')"));
        QFile in(calcWorkbook());
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray good = in.readAll();
        QList<QByteArray> copies;
        quint32 x = 12345;
        auto next = [&x] { return x = x * 1103515245u + 12345u; };
        for (int k = 0; k < 36; ++k) {
            QByteArray b = good;
            for (int j = 0; j < 3; ++j) {
                const int at = static_cast<int>((next() >> 8) % b.size());
                b[at] = static_cast<char>(k % 2 ? 0xff : next() >> 16);
            }
            copies << b;
        }
        for (int size : {0, 100, 512, 1500, 4096, 7000}) copies << good.left(size);
        int refused = 0;
        for (int k = 0; k < copies.size(); ++k) {
            const QString book = f.dir() + QStringLiteral("damaged%1.xls").arg(k);
            QFile out(book);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(copies[k]);
            out.close();
            const QString before = driversTable();
            f.msgs.clear();
            TFormdyzl s(nullptr);
            runImport(s, s.BitBtn4, f, book);
            const QStringList texts = f.msgs.texts().mid(1);
            QCOMPARE(texts.size(), 1);
            if (texts.first() == QStringLiteral("导入成功")) continue;
            ++refused;
            QVERIFY2(f.msgs.events.last().kind == MsgEvent::Error, qPrintable(texts.first()));
            QCOMPARE(driversTable(), before);
        }
        QVERIFY(refused > 0);
    }

    // A workbook that claims the largest sheet there is while holding a few rows is read as the
    // rows it holds: the rows it has are imported, and a sheet of headings alone says that there
    // is nothing to import.
    void claimedSize_data() {
        QTest::addColumn<bool>("spreadsheet");  // the spreadsheet program's workbook, else ours
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("stored");
        QTest::newRow("two drivers, 65536 x 256 claimed") << true << 65536 << 256 << 2;
        QTest::newRow("headings only, 65535 x 256 claimed") << false << 65535 << 256 << 0;
    }
    void claimedSize() {
        QFETCH(bool, spreadsheet);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, stored);
        Fixture f;
        const QString book = f.dir() + QStringLiteral("forged.xls");
        const QByteArray original =
            readAll(spreadsheet ? calcWorkbook() : writeBook(f.dir() + "h.xls", {kDriverHeadings}));
        writeFile(book, claimingSize(original, quint32(rows), quint16(cols)));
        TFormdyzl s(nullptr);
        runImport(s, s.BitBtn4, f, book);
        if (stored) {
            QCOMPARE(f.msgs.last(), QStringLiteral("导入成功"));
        } else {
            QCOMPARE(f.msgs.last(), nothingToImport(book, "B", "姓名"));
            QCOMPARE(f.msgs.events.last().kind, MsgEvent::Error);
            QVERIFY(s.isVisible());
        }
        // Only the rows it holds were gone through.
        QCOMPARE(s.pg1->maximum(), stored ? stored + 1 : 1);
        QCOMPARE(Fixture::count(QStringLiteral("cl_jsyb")), stored);
    }

    // Typed cells of workbooks saved by Excel: dates in the screen's short form.
    void cellText_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date") << FREEXL_CELL_DATE << "2024-03-05"
                              << "2024-03-05";
        QTest::newRow("midnight") << FREEXL_CELL_DATETIME << "2024-03-05 00:00:00"
                                  << "2024-03-05";
        QTest::newRow("date and time") << FREEXL_CELL_DATETIME << "2024-03-05 08:05:09"
                                       << "2024-03-05 8:05:09";
        QTest::newRow("time") << FREEXL_CELL_TIME << "08:05:09"
                              << "8:05:09";
        QTest::newRow("text with control characters") << FREEXL_CELL_TEXT << "\t张三\r\n"
                                                      << "张三";
    }
    void cellText() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QByteArray bytes = text.toUtf8();
        FreeXL_CellValue cell;
        cell.type = static_cast<unsigned char>(type);
        cell.value.text_value = bytes.constData();
        QCOMPARE(ImportCellText(cell), shown);
    }

    void largeNumbersInExponentForm() {
        FreeXL_CellValue cell;
        cell.type = FREEXL_CELL_DOUBLE;
        cell.value.double_value = 110101198002030011.0;
        QCOMPARE(ImportCellText(cell), QStringLiteral("1.1010119800203E+17"));
    }
};

QTEST_MAIN(ImportTest)
#include "tst_import.moc"
