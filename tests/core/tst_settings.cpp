#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"

using namespace tarvo;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// The eleven keys in the order they are written, with the values a first run gives them.
const Pairs kDefaults = {
    {"server_name", "127.0.0.1"},
    {"strfd", "01"},
    {"strtmd", "255"},
    {"stryfje", "0"},
    {"strtq", "1"},
    {"strwq", "0"},
    {"strmj", "0"},
    {"strjffs", "0"},
    {"str_tqs", "0"},
    {"strautopath", ""},
    {"strjczy", "admin"},
};

// The written section's key lines: the defaults with some values replaced and some keys left
// out (those the file already held, whose lines stay where they were).
QString keyLines(const Pairs& changed = {}, const QStringList& skip = {}) {
    QString out;
    for (auto [key, value] : kDefaults) {
        if (skip.contains(key)) continue;
        for (const auto& [k, v] : changed)
            if (k == key) value = v;
        out += key + '=' + value + '\n';
    }
    return out;
}

QString field(const TGlobal& g, const QString& key) {
    const QHash<QString, QString> byKey = {
        {"server_name", g.ServerName},    {"strfd", g.FdSetting},
        {"strtmd", g.TmdSetting},         {"stryfje", g.YfjeSetting},
        {"strtq", g.TqSetting},           {"strwq", g.WqSetting},
        {"strmj", g.MjSetting},           {"strjffs", g.JffsSetting},
        {"str_tqs", g.ReminderDaysAhead}, {"strautopath", g.AutoBackupPath},
        {"strjczy", g.LastLoginCode},
    };
    return byKey.value(key, QStringLiteral("<no such key>"));
}

QString readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        QVERIFY(tmp_.isValid());
        Env::setProgramDir(tmp_.path());
        QFile::remove(ini());
    }

    // What the file holds before the run, what the fields read, and the file after one save.
    void roundTrip_data() {
        QTest::addColumn<QString>("before");    // null: no file
        QTest::addColumn<QStringList>("read");  // "key=value" of fields to check
        QTest::addColumn<QString>("after");

        QTest::newRow("no file: every key with its default")
            << QString() << QStringList{"strjczy=admin", "strautopath=", "server_name=127.0.0.1"}
            << "[Judge]\n" + keyLines();
        QTest::newRow("present but empty keys stay empty")
            << "[Judge]\nstrjczy=\nstrtq=\nstrfd=\n"
            << QStringList{"strjczy=", "strtq=", "strfd=", "strtmd=255"}
            << "[Judge]\nstrjczy=\nstrtq=\nstrfd=\n" + keyLines({}, {"strjczy", "strtq", "strfd"});
        QTest::newRow("section in any case, written as Judge")
            << "[JUDGE]\nstrfd=07\n"
            << QStringList{"strfd=07"} << "[Judge]\nstrfd=07\n" + keyLines({}, {"strfd"});
        QTest::newRow("lower-case section")
            << "[judge]\nstr_tqs=15\n"
            << QStringList{"str_tqs=15"} << "[Judge]\nstr_tqs=15\n" + keyLines({}, {"str_tqs"});
        const Pairs carried = {{"server_name", "10.1.2.3"},
                               {"strfd", "x y"},
                               {"strtmd", "12"},
                               {"stryfje", "-3.5"},
                               {"strtq", "是"},
                               {"strwq", "9"},
                               {"strmj", "a=b"},
                               {"strjffs", "7"},
                               {"str_tqs", "abc"},
                               {"strautopath", "/srv/备份"},
                               {"strjczy", "张三"}};
        QStringList carriedRead;
        for (const auto& [k, v] : carried) carriedRead << k + '=' + v;
        QTest::newRow("every value written back unchanged")
            << "[Judge]\n" + keyLines(carried) << carriedRead << "[Judge]\n" + keyLines(carried);
        QTest::newRow("keys in any case and spacing, lines kept in place")
            << "[judge]\nSTRJCZY = li \nstrfd=02\n"
            << QStringList{"strjczy=li", "strfd=02"}
            << "[Judge]\nstrjczy=li\nstrfd=02\n" + keyLines({}, {"strjczy", "strfd"});
        QTest::newRow("other sections and comments are left alone")
            << "; settings\n[Other]\nstrfd=99\n[judge]\nstrfd=03\n[Later]\nx=1\n"
            << QStringList{"strfd=03"}
            << "; settings\n[Other]\nstrfd=99\n[Judge]\nstrfd=03\n" + keyLines({}, {"strfd"}) +
                   "[Later]\nx=1\n";
        QTest::newRow("keys outside the section are not read")
            << "strfd=04\n[Other]\nstrjczy=zz\n"
            << QStringList{"strfd=01", "strjczy=admin"}
            << "strfd=04\n[Other]\nstrjczy=zz\n[Judge]\n" + keyLines();
        QTest::newRow("windows line ends")
            << "[judge]\r\nstrjczy=wang\r\n"
            << QStringList{"strjczy=wang"} << "[Judge]\nstrjczy=wang\n" + keyLines({}, {"strjczy"});
    }
    void roundTrip() {
        QFETCH(QString, before);
        QFETCH(QStringList, read);
        QFETCH(QString, after);
        if (!before.isNull()) writeAll(ini(), before);
        TGlobal g;
        QCOMPARE(g.IniFileName, tmp_.path() + QStringLiteral("/tarvo.ini"));
        for (const QString& kv : read) {
            const int eq = kv.indexOf('=');
            QCOMPARE(field(g, kv.left(eq)), kv.mid(eq + 1));
        }
        g.SaveSettings();
        QCOMPARE(readAll(ini()), after);
        // What was written reads back as the same values.
        TGlobal again;
        for (const auto& [key, value] : kDefaults) QCOMPARE(field(again, key), field(g, key));
    }

    // A value the file cannot hold as it is never splits its line: it is written quoted and
    // escaped and reads back as it was; plain values, backslashes and all, stay as they are.
    void valuesKeptOnTheirLine_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("line break") << "ad\nmin"
                                    << "\"ad\\nmin\"";
        QTest::newRow("windows line break and tab") << "a\r\nb\tc"
                                                    << "\"a\\r\\nb\\tc\"";
        QTest::newRow("other control and line separator")
            << QString("a") + QChar(0x1b) + QChar(0x2028) + "b"
            << "\"a\\u001b\\u2028b\"";
        QTest::newRow("break beside backslash and quote") << "D:\\x\"\n"
                                                          << "\"D:\\\\x\\\"\\n\"";
        QTest::newRow("blanks around") << " li "
                                       << "\" li \"";
        QTest::newRow("quotes around") << "\"li\""
                                       << "\"\\\"li\\\"\"";
        QTest::newRow("plain path with backslashes") << "D:\\new\\备份"
                                                     << "D:\\new\\备份";
        QTest::newRow("a lone quote") << "a\"b"
                                      << "a\"b";
    }
    void valuesKeptOnTheirLine() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        {
            TGlobal g;
            g.LastLoginCode = value;
            g.SaveSettings();
        }
        QCOMPARE(readAll(ini()), "[Judge]\n" + keyLines({{"strjczy", written}}));
        QCOMPARE(TGlobal().LastLoginCode, value);
    }

    // Freeing the object writes the fields as they are then.
    void destructorSaves() {
        {
            TGlobal g;
            g.AutoBackupPath = QStringLiteral("/data/backup");
            g.LastLoginCode = QStringLiteral("li");
        }
        QCOMPARE(readAll(ini()),
                 "[Judge]\n" + keyLines({{"strautopath", "/data/backup"}, {"strjczy", "li"}}));
    }

    void unwritable_data() {
        QTest::addColumn<QString>("programDir");  // relative to the temporary folder
        QTest::addColumn<bool>("iniIsFolder");
        QTest::newRow("a folder in the way") << "" << true;
        QTest::newRow("program folder gone") << "gone/" << false;
    }
    void unwritable() {
        QFETCH(QString, programDir);
        QFETCH(bool, iniIsFolder);
        Env::setProgramDir(tmp_.path() + '/' + programDir);
        if (iniIsFolder) QVERIFY(QDir(tmp_.path()).mkdir(QStringLiteral("tarvo.ini")));
        {
            TGlobal g;
            QCOMPARE(g.LastLoginCode, QStringLiteral("admin"));
            try {
                g.SaveSettings();
                QFAIL("saved");
            } catch (const Error& e) {
                QCOMPARE(e.text(), QStringLiteral("Unable to write to ") + g.IniFileName);
            }
        }  // and the destructor's save does not throw
        if (iniIsFolder) QVERIFY(QDir(tmp_.path()).rmdir(QStringLiteral("tarvo.ini")));
    }

    // The file follows the name the program runs under; each copy keeps its own settings.
    void followsProgramName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file");
        QTest::newRow("renamed copy") << "/opt/x/fleet"
                                      << "fleet.ini";
        QTest::newRow("windows name") << "fleet.exe"
                                      << "fleet.ini";
        QTest::newRow("windows name in capitals") << "fleet.EXE"
                                                  << "fleet.ini";
        QTest::newRow("dots kept") << "fleet.v2"
                                   << "fleet.v2.ini";
        QTest::newRow("own name") << "tarvo"
                                  << "tarvo.ini";
    }
    void followsProgramName() {
        QFETCH(QString, program);
        QFETCH(QString, file);
        struct Back {
            ~Back() { TGlobal::setProgramFile(QStringLiteral("tarvo")); }
        } back;
        TGlobal::setProgramFile(program);
        {
            TGlobal g;
            QCOMPARE(g.IniFileName, tmp_.path() + '/' + file);
            g.LastLoginCode = QStringLiteral("fleetuser");
        }
        QVERIFY(QFileInfo::exists(tmp_.path() + '/' + file));
        QCOMPARE(TGlobal().LastLoginCode, QStringLiteral("fleetuser"));
        if (file != QLatin1String("tarvo.ini")) {
            QVERIFY(!QFileInfo::exists(ini()));
            TGlobal::setProgramFile(QStringLiteral("tarvo"));
            QCOMPARE(TGlobal().LastLoginCode, QStringLiteral("admin"));
        }
        QFile::remove(tmp_.path() + '/' + file);
    }

  private:
    QString ini() const { return tmp_.path() + QStringLiteral("/tarvo.ini"); }
    QTemporaryDir tmp_;
};

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
