#include <sqlite3.h>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDriver>
#include <QTest>

#include "core/env.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "system/login.h"
#include "system/main.h"
#include "system/mmlr1.h"
#include "system/user.h"
#include "system/xgyhm.h"
#include "widgets/dialogfm.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "widgets/password.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const QString kTip = QStringLiteral("提示");
const QString kNoCancel = QStringLiteral("-");  // the password dialog is not reached
const QString kCancel = QStringLiteral("<cancel>");

// Beside the shipped administrator ("admin", password "1", id "001"): zhang (password "123")
// and li, each with grants.
void addOperators() {
    addOperator({.code = "zhang",
                 .name = "张三",
                 .password = "123",
                 .id = "002",
                 .grants = {{"m_rccl", "日常处理"}, {"s_jygl"}}});
    addOperator({.code = "li", .name = "李四", .id = "003", .grants = {{"s_gfgl"}}});
}

// "dm|loginuser|userid" of every operator.
QStringList operators() {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select dm || '|' || loginuser || '|' || userid from userk order by iid"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

QStringList grantsOf(const QString& code) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select funcename from yhqxb where loginuser = ? order by iid"), {code});
    while (q.next()) out << q.value(0).toString();
    return out;
}

QString storedPassword(const QString& code) {
    return Fixture::scalar(QStringLiteral("select pd from userk where dm = ?"), {code}).toString();
}

void clickRow(Tuserfm& s, const QString& code) {
    QAbstractItemModel* m = s.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->data(m->index(r, 0)).toString() == code) {
            QTest::mouseClick(s.DBGrid1->viewport(), Qt::LeftButton, {},
                              s.DBGrid1->visualRect(m->index(r, 0)).center());
            return;
        }
    }
    qFatal("no row %s", qPrintable(code));
}

// Replaces a field's text as typed by the operator.
void retype(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        e->insert(text);  // as typed: textEdited, over the selection
}

// Answers the password dialog of a save: the password typed, or kCancel.
void answerPassword(const QString& password, QString* label = nullptr) {
    onModal<TDialogfm>([=](TDialogfm* d) {
        if (label) *label = d->Label2->text();
        if (password == kCancel) {
            d->BitBtn2->click();
            return;
        }
        QTest::keyClicks(d->Edit1, password);
        d->BitBtn1->click();
    });
}

// Types a new operator into the screen's empty row.
void typeNew(Tuserfm& s, const QString& code, const QString& name, const QString& id) {
    s.spSkinButton1->click();
    retype(s.DBEdit1, code);
    retype(s.DBEdit2, name);
    retype(s.DBEdit3, id);
}

struct Screen {
    Tuserfm s;
    Screen() {
        s.show();
        s.activateWindow();
    }
};

QStringList captions(const Fixture& f) {
    QStringList out;
    for (const MsgEvent& e : f.msgs.events) out << e.caption;
    return out;
}

}  // namespace

class OperatorsTest : public QObject {
    Q_OBJECT
  private slots:
    // The menu opens the screen at its own size, ready for a new operator.
    void openedFromTheMenu() {
        Fixture f;
        addOperators();
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.menuItem(QStringLiteral("s_czygl"))->trigger();
        auto* s = Screens::instance<Tuserfm>(QStringLiteral("Tuserfm"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("用户管理"));
        QVERIFY(!qobject_cast<QMdiSubWindow*>(s->parentWidget())->isMaximized());
        QStringList labels;
        for (const char* n : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"})
            labels << child<QLabel>(s, QLatin1String(n))->text();
        QCOMPARE(labels,
                 (QStringList{"用户代号:", "用户姓名:", "用户ID", "注：用户ID号不能有重复！",
                              "admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改",
                              "输入用户ID后请直接回车或点上面的“保存”按钮！"}));
        QStringList heads;
        for (int c = 0; c < s->DBGrid1->model()->columnCount(); ++c)
            heads << s->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(heads, (QStringList{"用户代码", "用户姓名", "用户ID"}));
        QCOMPARE(s->DBGrid1->model()->rowCount(), 3);
        QStringList buttons;
        for (int n = 1; n <= 8; ++n)
            buttons << child<QPushButton>(s, QStringLiteral("spSkinButton%1").arg(n))->text();
        QCOMPARE(buttons, (QStringList{"新增", "修改", "删除", "取消", "保存", "密码修改", "返回",
                                       "修改姓名"}));
        QCOMPARE(s->mode(), Tuserfm::Mode::Insert);
        QCOMPARE(s->DBEdit1->text() + s->DBEdit2->text() + s->DBEdit3->text(), QString());
        QVERIFY(!s->DBEdit1->isReadOnly() && !s->DBEdit2->isReadOnly());
        QCOMPARE(s->N1->text(), QStringLiteral("密码修改"));
        s->spSkinButton7->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("Tuserfm")));
        QVERIFY(!dbhouse->query(QStringLiteral("quserk"))->isOpen());
    }

    // A new operator: the checks in their order, the password dialog, the database's refusal
    // of a code that exists in any letter case.
    void saveNew_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");  // kNoCancel: the dialog is not reached
        QTest::addColumn<bool>("byEnter");      // Enter in the id field instead of "保存"
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");  // field focused after the message
        QTest::addColumn<bool>("added");

        QTest::newRow("saved") << "wang"
                               << "王五"
                               << "005"
                               << "4567" << false << ""
                               << "" << true;
        QTest::newRow("saved by Enter") << "wang"
                                        << "王五"
                                        << "005"
                                        << "4567" << true << ""
                                        << "" << true;
        QTest::newRow("saved without password") << "wang"
                                                << "王五"
                                                << "005"
                                                << "" << false << ""
                                                << "" << true;
        QTest::newRow("code empty") << ""
                                    << "王五"
                                    << "005" << kNoCancel << false << "请输入用户代号!"
                                    << "DBEdit1" << false;
        QTest::newRow("code blank") << "  "
                                    << "王五"
                                    << "005" << kNoCancel << false << "请输入用户代号!"
                                    << "DBEdit1" << false;
        QTest::newRow("name empty") << "wang"
                                    << ""
                                    << "005" << kNoCancel << false << "请输入用户姓名!"
                                    << "DBEdit2" << false;
        QTest::newRow("id empty") << "wang"
                                  << "王五"
                                  << "" << kNoCancel << true << "请输入用户ID号!"
                                  << "DBEdit3" << false;
        QTest::newRow("id of two") << "wang"
                                   << "王五"
                                   << "05" << kNoCancel << false << "输入用户ID号长度应为3位!"
                                   << "DBEdit3" << false;
        QTest::newRow("id taken") << "wang"
                                  << "王五"
                                  << "002" << kNoCancel << false << "用户ID不能重复！"
                                  << "DBEdit3" << false;
        QTest::newRow("code taken in other letter case") << "ZHANG"
                                                         << "王五"
                                                         << "005"
                                                         << "1" << false << "用户重复，请重新输入!"
                                                         << "" << false;
        QTest::newRow("administrator's code in other letter case")
            << "Admin"
            << "王五"
            << "005"
            << "1" << false << "用户重复，请重新输入!"
            << "" << false;
        QTest::newRow("code taken, blanks around") << " li "
                                                   << "王五"
                                                   << "005"
                                                   << "1" << false << "用户重复，请重新输入!"
                                                   << "" << false;
        // Codes and names an operator would read as something else.
        const QString hiddenCode = QStringLiteral("用户代号不能含有换行、控制字符或不可见字符!");
        const QString hiddenName = QStringLiteral("用户姓名不能含有换行、控制字符或不可见字符!");
        const struct {
            const char* row;
            QString code;
            QString name;
        } hidden[] = {
            {"administrator's code with a zero-width space", QStringLiteral("admin\u200b"),
             QStringLiteral("王五")},
            {"code with a line break", QStringLiteral("wa\nng"), QStringLiteral("王五")},
            {"code with a control character", QStringLiteral("wa\u0007ng"), QStringLiteral("王五")},
            {"code with a byte-order mark", QStringLiteral("\ufeffwang"), QStringLiteral("王五")},
            {"code with a variation selector", QStringLiteral("wang\ufe0f"),
             QStringLiteral("王五")},
            {"name with a line break", QStringLiteral("wang"), QStringLiteral("王\n五")},
            {"name with a zero-width joiner", QStringLiteral("wang"), QStringLiteral("王\u200d五")},
            {"name with a paragraph separator", QStringLiteral("wang"),
             QStringLiteral("王五\u2029")},
        };
        for (const auto& h : hidden) {
            const bool inCode = h.code != QLatin1String("wang");
            QTest::newRow(h.row) << h.code << h.name << "005" << kNoCancel << false
                                 << (inCode ? hiddenCode : hiddenName)
                                 << (inCode ? "DBEdit1" : "DBEdit2") << false;
        }
        QTest::newRow("administrator's code in full width")
            << "ＡＤＭＩＮ"
            << "王五"
            << "005"
            << "1" << false << "用户重复，请重新输入!"
            << "" << false;
        QTest::newRow("code taken, full width in other case")
            << "ｚＨＡＮＧ"
            << "王五"
            << "005"
            << "1" << false << "用户重复，请重新输入!"
            << "" << false;
        QTest::newRow("administrator's code with a dotless i")
            << "adm\u0131n"
            << "王五"
            << "005"
            << "1" << false << "用户重复，请重新输入!"
            << "" << false;
        QTest::newRow("a new code in full width") << "ｗａｎｇ"
                                                  << "王五"
                                                  << "005"
                                                  << "1" << false << ""
                                                  << "" << true;
        QTest::newRow("password dialog cancelled") << "wang"
                                                   << "王五"
                                                   << "005" << kCancel << false << ""
                                                   << "" << false;
    }
    void saveNew() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(bool, byEnter);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, added);
        Fixture f;
        addOperators();
        const QStringList before = operators();
        Screen sc;
        Tuserfm& s = sc.s;
        retype(s.DBEdit1, code);
        retype(s.DBEdit2, name);
        retype(s.DBEdit3, id);
        QString label;
        if (password != kNoCancel) answerPassword(password, &label);
        if (byEnter)
            QTest::keyClick(s.DBEdit3, Qt::Key_Return);
        else
            s.spSkinButton5->click();
        Modal::clear();

        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(captions(f), message.isEmpty() ? QStringList() : QStringList{kTip});
        if (!focus.isEmpty()) QCOMPARE(s.focusWidget()->objectName(), focus);
        if (password != kNoCancel) QCOMPARE(label, QStringLiteral("用户代号：") + code.trimmed());
        QCOMPARE(operators(), added ? before + QStringList{code + '|' + name + '|' + id} : before);
        if (added) {
            const QString pd = storedPassword(code);
            if (!password.isEmpty()) QVERIFY(pd != password);
            QCOMPARE(password.isEmpty() ? pd.isEmpty() : passwordMatches(password, pd), true);
            // Saved: the fields are read-only again and show the list's first row.
            QCOMPARE(s.mode(), Tuserfm::Mode::Browse);
            QVERIFY(s.DBEdit2->isReadOnly());
            QCOMPARE(s.DBEdit1->text(), QStringLiteral("admin"));
            QCOMPARE(s.DBGrid1->model()->rowCount(), 4);
        } else if (message == QStringLiteral("用户重复，请重新输入!")) {
            QCOMPARE(s.mode(), Tuserfm::Mode::Browse);  // the row's changes are given up
        } else {
            // Stopped by a check or by the dialog: the typed row stays for a correction.
            QCOMPARE(s.mode(), Tuserfm::Mode::Insert);
            QCOMPARE(s.DBEdit2->text(), name);
            QVERIFY(!s.DBGrid1->isEnabled());
        }
    }

    // Edits of an existing operator: every save replaces the password; the id stays unique
    // among the others; grants follow a changed code.
    void edit_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("row");    // zhang's row afterwards
        QTest::addColumn<QString>("owner");  // of zhang's grants afterwards

        QTest::newRow("name, same id") << "zhang"
                                       << "张老三"
                                       << "002"
                                       << ""
                                       << "zhang|张老三|002"
                                       << "zhang";
        QTest::newRow("id of another operator") << "zhang"
                                                << "张三"
                                                << "003"
                                                << "用户ID不能重复！"
                                                << "zhang|张三|002"
                                                << "zhang";
        QTest::newRow("code changed: grants follow") << "zhao"
                                                     << "张三"
                                                     << "002"
                                                     << ""
                                                     << "zhao|张三|002"
                                                     << "zhao";
        QTest::newRow("code of another operator") << "LI"
                                                  << "张三"
                                                  << "002"
                                                  << "用户重复，请重新输入!"
                                                  << "zhang|张三|002"
                                                  << "zhang";
        QTest::newRow("code of another operator in full width") << "ＬＩ"
                                                                << "张三"
                                                                << "002"
                                                                << "用户重复，请重新输入!"
                                                                << "zhang|张三|002"
                                                                << "zhang";
        QTest::newRow("own code in full width") << "ＺＨＡＮＧ"
                                                << "张三"
                                                << "002"
                                                << ""
                                                << "ＺＨＡＮＧ|张三|002"
                                                << "ＺＨＡＮＧ";
        QTest::newRow("code with a zero-width space")
            << "zh\u200bang"
            << "张三"
            << "002"
            << "用户代号不能含有换行、控制字符或不可见字符!"
            << "zhang|张三|002"
            << "zhang";
    }
    // An edit never asks for a password nor changes it: that is what "密码修改" is for.
    void edit() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(QString, row);
        QFETCH(QString, owner);
        Fixture f;
        addOperators();
        const QString oldPd = storedPassword(QStringLiteral("zhang"));
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        QCOMPARE(SelectedUserCode, QStringLiteral("ZHANG"));
        QCOMPARE(s.DBEdit2->text(), QStringLiteral("张三"));
        s.spSkinButton2->click();
        QVERIFY(!s.DBEdit1->isReadOnly() && !s.DBEdit2->isReadOnly());
        if (code != s.DBEdit1->text()) retype(s.DBEdit1, code);
        if (name != s.DBEdit2->text()) retype(s.DBEdit2, name);
        if (id != s.DBEdit3->text()) retype(s.DBEdit3, id);
        QCOMPARE(s.mode(), Tuserfm::Mode::Edit);
        bool asked = false;
        onModal<TDialogfm>([&](TDialogfm*) { asked = true; });
        s.spSkinButton5->click();
        Modal::clear();

        QVERIFY(!asked);
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(operators(), (QStringList{"admin|系统管理员|001", row, "li|李四|003"}));
        QCOMPARE(grantsOf(owner), (QStringList{"m_rccl", "s_jygl"}));
        QCOMPARE(grantsOf(QStringLiteral("li")), QStringList{"s_gfgl"});
        QCOMPARE(storedPassword(row.section('|', 0, 0)), oldPd);
    }

    // "保存" on a row picked in the grid keeps its password; the administrator's row is
    // refused outright, whether or not its name was typed over.
    void saveShownRow_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");  // typed over the shown one; empty: untouched
        QTest::addColumn<QString>("message");
        QTest::newRow("another operator") << "zhang"
                                          << ""
                                          << "";
        QTest::newRow("administrator") << "admin"
                                       << ""
                                       << "超级用户不能修改！";
        QTest::newRow("administrator, name typed") << "admin"
                                                   << "管理员"
                                                   << "超级用户不能修改！";
    }
    void saveShownRow() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        addOperators();
        const QStringList before = operators();
        const QString oldPd = storedPassword(code);
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, code);
        if (!name.isEmpty()) retype(s.DBEdit2, name);
        bool asked = false;
        onModal<TDialogfm>([&](TDialogfm* d) {
            asked = true;
            QTest::keyClicks(d->Edit1, QStringLiteral("999"));
            d->BitBtn1->click();
        });
        s.spSkinButton5->click();
        Modal::clear();
        QVERIFY(!asked);
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(storedPassword(code), oldPd);
        QCOMPARE(operators(), before);
    }

    // The administrator's code is protected in any letter case: read-only, not editable, not
    // deletable.
    // Only the administrator's own code passes the administrator check; codes that merely
    // upper-case or fold to it do not.
    void administratorCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("ADMIN") << "ADMIN" << true;
        QTest::newRow("aDmIn") << "aDmIn" << true;
        QTest::newRow("dotless i") << "adm\u0131n" << false;
        QTest::newRow("dotted capital I") << "ADM\u0130N" << false;
        QTest::newRow("full width") << "ＡＤＭＩＮ" << false;
        QTest::newRow("blank after") << "admin " << false;
        QTest::newRow("Cyrillic a") << "\u0430dmin" << false;  // Cyrillic а
        QTest::newRow("other operator") << "zhang" << false;
    }
    void administratorCode() {
        QFETCH(QString, code);
        QFETCH(bool, administrator);
        QCOMPARE(isAdministratorCode(code), administrator);
        CurrentUserCode = code;
        QCOMPARE(isAdmin(), administrator);
        resetSharedState();
    }

    // An old file may hold a code that upper-cases to the administrator's: its operator is
    // still an ordinary one, whom the administrator can delete.
    void lookalikeFromAnOldFileIsNoAdministrator() {
        Fixture f;
        addOperators();
        Fixture::exec(QStringLiteral("update userk set dm = ? where dm = 'li'"),
                      {QStringLiteral("adm\u0131n")});
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("adm\u0131n"));
        QVERIFY(!s.DBEdit1->isReadOnly());
        s.spSkinButton3->click();
        QCOMPARE(f.msgs.texts(), QStringList{"您确定要删除该记录吗？!"});
        QCOMPARE(operators().size(), 2);
    }

    void administrator_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("admin") << "admin";
        QTest::newRow("Admin") << "Admin";
        QTest::newRow("ADMIN") << "ADMIN";
    }
    void administrator() {
        QFETCH(QString, stored);
        Fixture f;
        addOperators();
        Fixture::exec(QStringLiteral("update userk set dm = ? where iid = 1"), {stored});
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        QVERIFY(!s.DBEdit1->isReadOnly());
        clickRow(s, stored);
        QCOMPARE(SelectedUserCode, QStringLiteral("ADMIN"));
        QVERIFY(s.DBEdit1->isReadOnly());
        s.spSkinButton2->click();
        QVERIFY(s.DBEdit1->isReadOnly());
        s.spSkinButton3->click();
        QCOMPARE(f.msgs.texts(), (QStringList{"超级用户不能修改！", "您确定要删除该记录吗？!",
                                              "超级用户，不能删除!"}));
        // A new row typed with the administrator's code turns read-only as well, and "修改"
        // refuses while the last clicked row was the administrator's.
        f.msgs.clear();
        s.spSkinButton1->click();
        QTest::keyClicks(s.DBEdit1, stored);
        QVERIFY(s.DBEdit1->isReadOnly());
        s.spSkinButton4->click();
        s.spSkinButton1->click();
        s.spSkinButton2->click();
        QCOMPARE(f.msgs.texts(), QStringList{"超级用户不能修改！"});
        QCOMPARE(operators().size(), 3);
    }

    // Delete: never the last operator (before any question), never the administrator; the
    // deleted operator's grants go with it.
    void remove_data() {
        QTest::addColumn<int>("count");    // operators: 0, 1 (the administrator) or 3
        QTest::addColumn<QString>("row");  // clicked before "删除"; empty: the new row
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("left");

        const QString ask = QStringLiteral("您确定要删除该记录吗？!");
        QTest::newRow("no operator at all")
            << 0 << "" << true << QStringList{"没有数据记录可删除了!"} << QStringList{};
        QTest::newRow("only operator")
            << 1 << "admin" << true << QStringList{"系统至少要有一条用户登录记录!"}
            << QStringList{"admin"};
        QTest::newRow("another operator")
            << 3 << "zhang" << true << QStringList{ask} << QStringList{"admin", "li"};
        QTest::newRow("answered no")
            << 3 << "zhang" << false << QStringList{ask} << QStringList{"admin", "zhang", "li"};
        QTest::newRow("administrator")
            << 3 << "admin" << true << QStringList{ask, "超级用户，不能删除!"}
            << QStringList{"admin", "zhang", "li"};
        QTest::newRow("the new row is given up")
            << 3 << "" << true << QStringList{ask} << QStringList{"admin", "zhang", "li"};
    }
    void remove() {
        QFETCH(int, count);
        QFETCH(QString, row);
        QFETCH(bool, yes);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, left);
        Fixture f;
        if (count == 3) addOperators();
        if (count == 0) Fixture::exec(QStringLiteral("delete from userk"));
        const int adminGrants = grantsOf(QStringLiteral("admin")).size();
        Screen sc;
        Tuserfm& s = sc.s;
        if (!row.isEmpty()) clickRow(s, row);
        f.msgs.answers.push_back(yes);
        s.spSkinButton3->click();
        QCOMPARE(f.msgs.texts(), messages);
        for (const MsgEvent& e : f.msgs.events) QCOMPARE(e.caption, kTip);
        QStringList codes;
        for (const QString& o : operators()) codes << o.section('|', 0, 0);
        QCOMPARE(codes, left);
        QCOMPARE(s.DBGrid1->model()->rowCount(), left.size());
        QCOMPARE(grantsOf(QStringLiteral("zhang")).isEmpty(), !left.contains("zhang"));
        if (count == 3) QCOMPARE(grantsOf(QStringLiteral("li")), QStringList{"s_gfgl"});
        QCOMPARE(grantsOf(QStringLiteral("admin")).size(), adminGrants);
        if (row.isEmpty() && count > 0) QCOMPARE(s.mode(), Tuserfm::Mode::Browse);
    }

    // A deleted operator's grants do not come back with a new operator of the same code.
    void recreatedOperatorStartsWithoutGrants() {
        Fixture f;
        addOperators();
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        s.spSkinButton3->click();
        s.spSkinButton1->click();
        retype(s.DBEdit1, QStringLiteral("zhang"));
        retype(s.DBEdit2, QStringLiteral("张新"));
        retype(s.DBEdit3, QStringLiteral("002"));
        answerPassword(QString());
        s.spSkinButton5->click();
        QCOMPARE(operators().last(), QStringLiteral("zhang|张新|002"));
        QCOMPARE(grantsOf(QStringLiteral("zhang")), QStringList());
    }

    // Changing a password: the dialog's checks, then the old password against the stored one.
    void changePassword_data() {
        QTest::addColumn<QStringList>("entries");  // old, new, confirmation
        QTest::addColumn<bool>("byEnter");         // Enter in the confirmation field
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("password");  // zhang's password afterwards

        const QString confirm = QStringLiteral("密码确认");
        QTest::newRow("old empty") << QStringList{"", "5", "5"} << false << "请重输新密码！"
                                   << "系统"
                                   << "123";
        QTest::newRow("new empty") << QStringList{"123", "", "5"} << false << "请输入新确认密码！"
                                   << "系统"
                                   << "123";
        QTest::newRow("confirmation empty")
            << QStringList{"123", "5", ""} << true << "请重输确认密码！" << confirm << "123";
        QTest::newRow("confirmation differs")
            << QStringList{"123", "5", "6"} << false << "新密码与确认密码不相符,请重输！" << confirm
            << "123";
        QTest::newRow("wrong old password") << QStringList{"124", "5", "5"} << false
                                            << "原密码输入不对！" << Env::kAppTitle << "123";
        QTest::newRow("old password with a leading zero")
            << QStringList{"0123", "5", "5"} << false << "原密码输入不对！" << Env::kAppTitle
            << "123";
        QTest::newRow("changed") << QStringList{"123", "56", "56"} << false << "密码成功更改！"
                                 << Env::kAppTitle << "56";
        QTest::newRow("changed by Enter")
            << QStringList{"123", "56", "56"} << true << "密码成功更改！" << Env::kAppTitle << "56";
    }
    void changePassword() {
        QFETCH(QStringList, entries);
        QFETCH(bool, byEnter);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, password);
        Fixture f;
        addOperators();
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        onModal<Tmmlr1_fm>([&](Tmmlr1_fm* d) {
            QTest::keyClicks(d->Edit1, entries[0]);
            QTest::keyClicks(d->Edit2, entries[1]);
            QTest::keyClicks(d->Edit3, entries[2]);
            if (byEnter)
                QTest::keyClick(d->Edit3, Qt::Key_Return);
            else
                d->BitBtn1->click();
        });
        s.spSkinButton6->click();
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(f.msgs.events.first().caption, caption);
        QVERIFY(passwordMatches(password, storedPassword(QStringLiteral("zhang"))));
    }

    // The administrator's password changes like any other; a second dialog closed by its
    // close box changes nothing; the login then takes the new password and drops its hint.
    void administratorPassword() {
        Fixture f;
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("admin"));
        onModal<Tmmlr1_fm>([](Tmmlr1_fm* d) {
            QTest::keyClicks(d->Edit1, QStringLiteral("1"));
            QTest::keyClick(d->Edit1, Qt::Key_Return);
            QVERIFY(d->Edit2->hasFocus());
            QTest::keyClicks(d->Edit2, QStringLiteral("7"));
            QTest::keyClick(d->Edit2, Qt::Key_Return);
            QVERIFY(d->Edit3->hasFocus());
            QTest::keyClicks(d->Edit3, QStringLiteral("7"));
            d->BitBtn1->click();
        });
        s.N1->trigger();
        QCOMPARE(f.msgs.texts(), QStringList{"密码成功更改！"});
        f.msgs.clear();
        onModal<Tmmlr1_fm>([](Tmmlr1_fm* d) { d->close(); });
        s.spSkinButton6->click();
        QCOMPARE(f.msgs.texts(), QStringList());

        TFormmain m;
        Tloginfm d(&m);
        d.show();
        QVERIFY(!d.lts->isVisible());
        d.Edit1->setText(QStringLiteral("admin"));
        d.Edit2->setText(QStringLiteral("7"));
        d.BitBtn1->click();
        QVERIFY(LoginSucceeded);
    }

    // Password fields take digits only, at most seven; Enter confirms a typed password.
    void passwordKeys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refusals");
        QTest::newRow("digits") << "0123"
                                << "0123" << 0;
        QTest::newRow("letter and sign dropped") << "1a2-3"
                                                 << "123" << 2;
        QTest::newRow("at most seven") << "123456789"
                                       << "1234567" << 0;
    }
    void passwordKeys() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, refusals);
        Fixture f;
        TDialogfm d(nullptr, QStringLiteral("wang"));
        d.show();
        QTest::keyClick(d.Edit1, Qt::Key_Return);  // empty: nothing
        QVERIFY(d.isVisible());
        QTest::keyClicks(d.Edit1, keys);
        QCOMPARE(d.Edit1->text(), text);
        QCOMPARE(f.msgs.texts(),
                 QStringList(refusals, QStringLiteral("密码为数字且最大长度为7位")));
        // Pasted text is taken only when it is all digits.
        d.Edit1->clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("9a9"));
        d.Edit1->paste();
        QCOMPARE(d.Edit1->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        d.Edit1->paste();
        QCOMPARE(d.Edit1->text(), QStringLiteral("99"));
        QTest::keyClick(d.Edit1, Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), 1);
    }

    // Rename: the name changes, then the screen waits for a new operator.
    void rename_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");  // zhang's name afterwards
        QTest::newRow("renamed") << "zhang" << true << ""
                                 << "张老三"
                                 << "张老三";
        QTest::newRow("cancelled") << "zhang" << false << ""
                                   << "张老三"
                                   << "张三";
        QTest::newRow("no operator chosen") << "" << true << "请先选择好一个操作员！"
                                            << "张老三"
                                            << "张三";
        QTest::newRow("name with a line break")
            << "zhang" << true << "用户姓名不能含有换行、控制字符或不可见字符!"
            << "张\n老三"
            << "张三";
    }
    void rename() {
        QFETCH(QString, row);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        Fixture f;
        addOperators();
        Screen sc;
        Tuserfm& s = sc.s;
        if (!row.isEmpty()) clickRow(s, row);
        QString shown;
        bool stayed = false;
        if (!row.isEmpty()) {
            onModal<TFormxgyhm>([&](TFormxgyhm* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("修改用户名"));
                shown = d->Edit1->text();
                d->Edit1->setText(typed);
                (ok ? d->BitBtn1 : d->BitBtn2)->click();
                stayed = d->isVisible();
            });
        }
        s.spSkinButton8->click();
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!row.isEmpty()) QCOMPARE(shown, QStringLiteral("张三"));
        // A refused name keeps the dialog open for a correction.
        QCOMPARE(stayed, !row.isEmpty() && !message.isEmpty());
        QCOMPARE(Fixture::scalar(QStringLiteral("select loginuser from userk where dm='zhang'"))
                     .toString(),
                 name);
        QCOMPARE(Fixture::count(QStringLiteral("userk")), 3);
        if (ok && message.isEmpty()) {
            QCOMPARE(s.mode(), Tuserfm::Mode::Insert);
            QCOMPARE(SelectedUserCode, QString());
            QCOMPARE(s.DBEdit1->text(), QString());
            QCOMPARE(s.focusWidget(), s.DBEdit1);
        }
    }

    // Codes an operator would take for another one: blanks that look like a space, fillers
    // that show nothing, and the spellings of "ss" that fold together.
    void lookalikeCodes_data() {
        QTest::addColumn<QString>("stored");  // an operator's code beside the shipped ones
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");  // empty: saved

        const QString hidden = QStringLiteral("用户代号不能含有换行、控制字符或不可见字符!");
        const QString duplicate = QStringLiteral("用户重复，请重新输入!");
        QTest::newRow("braille blank inside") << ""
                                              << "wa\u2800ng"
                                              << "王五" << hidden;
        QTest::newRow("braille blank after") << "wang"
                                             << "wang\u2800"
                                             << "王五" << hidden;
        QTest::newRow("Hangul filler") << ""
                                       << "wa\u3164ng"
                                       << "王五" << hidden;
        QTest::newRow("half-width Hangul filler") << ""
                                                  << "wang\uffa0"
                                                  << "王五" << hidden;
        QTest::newRow("Hangul lead filler") << ""
                                            << "\u115fwang"
                                            << "王五" << hidden;
        QTest::newRow("Hangul vowel filler") << ""
                                             << "wa\u1160ng"
                                             << "王五" << hidden;
        QTest::newRow("no-break space") << ""
                                        << "wa\u00a0ng"
                                        << "王五" << hidden;
        QTest::newRow("ideographic space") << ""
                                           << "wa\u3000ng"
                                           << "王五" << hidden;
        QTest::newRow("thin space") << ""
                                    << "wa\u2009ng"
                                    << "王五" << hidden;
        QTest::newRow("word joiner") << ""
                                     << "wa\u2060ng"
                                     << "王五" << hidden;
        QTest::newRow("plain space inside") << ""
                                            << "wa ng"
                                            << "王五"
                                            << "";
        QTest::newRow("name with a braille blank")
            << ""
            << "wang"
            << "王\u2800五" << QStringLiteral("用户姓名不能含有换行、控制字符或不可见字符!");
        QTest::newRow("capital sharp s over ss") << "gross2"
                                                 << "gro\u1e9e2"
                                                 << "王五" << duplicate;
        QTest::newRow("capital sharp s over sharp s") << "gro\u00df2"
                                                      << "GRO\u1e9e2"
                                                      << "王五" << duplicate;
        QTest::newRow("ss over capital sharp s") << "gro\u1e9e2"
                                                 << "gross2"
                                                 << "王五" << duplicate;
        QTest::newRow("sharp s over SS") << "GROSS2"
                                         << "gro\u00df2"
                                         << "王五" << duplicate;
        QTest::newRow("another code") << "gross2"
                                      << "gros2"
                                      << "王五"
                                      << "";
    }
    void lookalikeCodes() {
        QFETCH(QString, stored);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        if (!stored.isEmpty()) addOperator({.code = stored, .name = "旧", .id = "009"});
        const QStringList before = operators();
        Screen sc;
        typeNew(sc.s, code, name, QStringLiteral("005"));
        answerPassword(QStringLiteral("1"));
        sc.s.spSkinButton5->click();
        Modal::clear();
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(operators(),
                 message.isEmpty() ? before + QStringList{code + '|' + name + "|005"} : before);
    }

    // Leftover grant rows under a code that no operator holds (its operator deleted at another
    // desk while grants were being written) do not go to the next operator of that code.
    void leftoverGrantsAreNotInherited_data() {
        QTest::addColumn<QString>("leftover");  // the code the rows were left under
        QTest::addColumn<QString>("code");      // given to a new operator, or to zhang
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new operator") << "wang"
                                      << "wang" << true;
        QTest::newRow("new operator, rows in other letter case") << "WANG"
                                                                 << "wang" << true;
        QTest::newRow("code changed to it") << "wang"
                                            << "wang" << false;
    }
    void leftoverGrantsAreNotInherited() {
        QFETCH(QString, leftover);
        QFETCH(QString, code);
        QFETCH(bool, isNew);
        Fixture f;
        addOperators();
        addGrant(leftover, {"s_czygl", "操作员管理"});
        addGrant(leftover, {"s_sqgl", "操作授权管理"});
        Screen sc;
        Tuserfm& s = sc.s;
        if (isNew) {
            typeNew(s, code, QStringLiteral("王五"), QStringLiteral("005"));
            answerPassword(QStringLiteral("5"));
        } else {
            clickRow(s, QStringLiteral("zhang"));
            s.spSkinButton2->click();
            retype(s.DBEdit1, code);
        }
        s.spSkinButton5->click();
        Modal::clear();
        QCOMPARE(f.msgs.texts(), QStringList());
        // Compared as the database compares codes: no row of the leftover code is left.
        QCOMPARE(grantsOf(code), (isNew ? QStringList() : QStringList{"m_rccl", "s_jygl"}));
    }

    // The administrator's name is protected from other operators as his row is from "修改";
    // he may rename himself.
    void renameAdministrator_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("name");  // the administrator's name afterwards
        QTest::newRow("by an operator with only 操作员管理") << "zhang"
                                                             << "超级用户不能修改！"
                                                             << "系统管理员";
        QTest::newRow("by himself") << "admin"
                                    << ""
                                    << "老管理员";
    }
    void renameAdministrator() {
        QFETCH(QString, login);
        QFETCH(QString, message);
        QFETCH(QString, name);
        Fixture f;
        addOperator({.code = "zhang", .name = "张三", .id = "002", .grants = {{"s_czygl"}}});
        f.loginAs(login);
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("admin"));
        bool asked = false;
        onModal<TFormxgyhm>([&](TFormxgyhm* d) {
            asked = true;
            d->Edit1->setText(QStringLiteral("老管理员"));
            d->BitBtn1->click();
        });
        s.spSkinButton8->click();
        Modal::clear();
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(asked, message.isEmpty());
        QCOMPARE(Fixture::scalar(QStringLiteral("select loginuser from userk where dm='admin'"))
                     .toString(),
                 name);
    }

    // An operator deleted at another desk while its row was on screen: an edit, a save of the
    // shown row and a rename write nothing and say so; the list then shows who is left.
    void editOfADeletedOperator_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("name edited") << "name";
        QTest::newRow("code edited") << "code";
        QTest::newRow("shown row saved") << "shown";
        QTest::newRow("renamed") << "rename";
    }
    void editOfADeletedOperator() {
        QFETCH(QString, action);
        Fixture f;
        addOperators();
        addGrant(QStringLiteral("zhao"), {"s_tc", "退出"});
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        if (action == QLatin1String("name") || action == QLatin1String("code")) {
            s.spSkinButton2->click();
            if (action == QLatin1String("name")) retype(s.DBEdit2, QStringLiteral("张老三"));
            if (action == QLatin1String("code")) retype(s.DBEdit1, QStringLiteral("zhao"));
        }
        {
            OtherCopy other(f.dbPath());
            other.exec(QStringLiteral("delete from yhqxb where loginuser='zhang'"));
            other.exec(QStringLiteral("delete from userk where dm='zhang'"));
        }
        const QStringList before = operators();
        const int grants = Fixture::count(QStringLiteral("yhqxb"));
        if (action == QLatin1String("rename")) {
            onModal<TFormxgyhm>([](TFormxgyhm* d) {
                d->Edit1->setText(QStringLiteral("张老三"));
                d->BitBtn1->click();
            });
            s.spSkinButton8->click();
        } else {
            s.spSkinButton5->click();
        }
        Modal::clear();
        QCOMPARE(f.msgs.texts(), QStringList{kRecordGone});
        QCOMPARE(operators(), before);
        QCOMPARE(Fixture::count(QStringLiteral("yhqxb")), grants);
        QCOMPARE(grantsOf(QStringLiteral("zhao")), QStringList{"s_tc"});
        QCOMPARE(s.DBGrid1->model()->rowCount(), 2);
        QVERIFY(s.DBGrid1->isEnabled());
    }

    // Another copy of the program holds the database past the wait: the operator is told it
    // is busy and keeps what was typed, and the same save goes through once the database is
    // free.
    void saveWhileTheDatabaseIsBusy_data() {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new operator") << true;
        QTest::newRow("edited operator") << false;
    }
    void saveWhileTheDatabaseIsBusy() {
        QFETCH(bool, isNew);
        Fixture f;
        addOperators();
        const QStringList before = operators();
        // The wait is shortened; what matters is what happens when it runs out.
        const QVariant h = QSqlDatabase::database().driver()->handle();
        sqlite3_busy_timeout(*static_cast<sqlite3* const*>(h.constData()), 200);
        Screen sc;
        Tuserfm& s = sc.s;
        if (isNew) {
            typeNew(s, QStringLiteral("wang"), QStringLiteral("王五"), QStringLiteral("005"));
        } else {
            clickRow(s, QStringLiteral("zhang"));
            s.spSkinButton2->click();
            retype(s.DBEdit2, QStringLiteral("张老三"));
        }
        const QString typed = s.DBEdit1->text() + '|' + s.DBEdit2->text() + '|' + s.DBEdit3->text();
        {
            OtherCopy other(f.dbPath());
            other.exec(QStringLiteral("begin immediate"));
            if (isNew) answerPassword(QStringLiteral("5"));
            s.spSkinButton5->click();
            Modal::clear();
            other.exec(QStringLiteral("rollback"));
        }
        QCOMPARE(f.msgs.texts(), QStringList{QString::fromUtf8(kDatabaseBusy)});
        QCOMPARE(operators(), before);
        QCOMPARE(s.DBEdit1->text() + '|' + s.DBEdit2->text() + '|' + s.DBEdit3->text(), typed);
        QCOMPARE(s.mode(), isNew ? Tuserfm::Mode::Insert : Tuserfm::Mode::Edit);

        f.msgs.clear();
        if (isNew) answerPassword(QStringLiteral("5"));
        s.spSkinButton5->click();
        Modal::clear();
        QCOMPARE(f.msgs.texts(), QStringList());
        QVERIFY(operators().contains(typed));
    }

    // While a row holds changes the grid does not move: "取消" gives the changes up, "新增"
    // saves them first with every check.
    void changesStayUntilSavedOrCancelled() {
        Fixture f;
        addOperators();
        Screen sc;
        Tuserfm& s = sc.s;
        clickRow(s, QStringLiteral("zhang"));
        s.spSkinButton2->click();
        retype(s.DBEdit2, QStringLiteral("张改"));
        QVERIFY(!s.DBGrid1->isEnabled());
        clickRow(s, QStringLiteral("li"));
        QCOMPARE(s.DBEdit2->text(), QStringLiteral("张改"));
        s.spSkinButton4->click();
        QCOMPARE(s.mode(), Tuserfm::Mode::Browse);
        QCOMPARE(s.DBEdit2->text(), QStringLiteral("张三"));
        QVERIFY(s.DBEdit2->isReadOnly());
        clickRow(s, QStringLiteral("li"));
        QCOMPARE(s.DBEdit1->text(), QStringLiteral("li"));

        // A new row with a missing id: "新增" runs the save, which stops at the check.
        s.spSkinButton1->click();
        retype(s.DBEdit1, QStringLiteral("wang"));
        retype(s.DBEdit2, QStringLiteral("王五"));
        s.spSkinButton1->click();
        QCOMPARE(f.msgs.texts(), QStringList{"请输入用户ID号!"});
        QCOMPARE(s.DBEdit1->text(), QStringLiteral("wang"));
        retype(s.DBEdit3, QStringLiteral("005"));
        answerPassword(QStringLiteral("8"));
        s.spSkinButton1->click();
        QCOMPARE(operators().last(), QStringLiteral("wang|王五|005"));
        QCOMPARE(s.mode(), Tuserfm::Mode::Insert);
        QCOMPARE(s.DBEdit2->text(), QString());
        QCOMPARE(operators().size(), 4);
    }
};

QTEST_MAIN(OperatorsTest)
#include "tst_operators.moc"
