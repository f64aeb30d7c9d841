/*
 * Drives the Tyhsqglfm screen through its widgets and checks the grant rows it writes to yhqxb.
 * The tests cover opening it, which buttons and captions follow the list in focus, granting and
 * revoking, refusals, an operator removed through a second connection, and the repair on
 * TFormzxbz. Each test builds a Fixture, adds operators, then opens the screen through the Screen
 * helper or the main form. It compares grantsOf and the recorded messages with its data rows. The
 * last two tests log in afterwards and check that the stored rows decide what the menus, pick
 * dialogs and imports enable.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "core/screens.h"
#include "db/dbware.h"
#include "masterdata/dcbm.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcycr.h"
#include "masterdata/dyzl.h"
#include "support/fixture.h"
#include "support/othercopy.h"
#include "support/records.h"
#include "system/login.h"
#include "system/main.h"
#include "system/mmts.h"
#include "system/yhsqgl.h"
#include "system/zxbz.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// refusals compares the recorded message texts with these exactly; only kNoLevel also triggers the
// check of the message's kind and caption.
const QString kNoCode = QStringLiteral("代号不能为空！");
const QString kSuper = QStringLiteral("超级用户不能修改!");
const QString kNoLevel = QStringLiteral("没有选择权限等级，操作无效!");

// Beside the shipped administrator: zhang (password "123") with two grants, and li.
void addOperators() {
    // The grant pair is the menu m_rccl and one of its items, s_jygl, in that order; most
    // grant_data expectations start from these two rows.
    addOperator({.code = "zhang",
                 .name = "张三",
                 .password = "123",
                 .id = "002",
                 .grants = {{"m_rccl", "日常处理"}, {"s_jygl", "车辆加油管理"}}});
    // li has neither password nor grants here; revokeAll gives it one row to prove other
    // operators' rows survive.
    addOperator({.code = "li", .name = "李四", .id = "003"});
}

// Rows come back in insertion order (by iid), so comparisons check the order the screen wrote them
// as well as the set. loginuser is matched exactly, so ' admin ' and 'admin' count as different
// codes.
QStringList grantsOf(const QString& code) {
    QStringList out;
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select funcename from yhqxb where loginuser = ? order by iid"), {code});
    while (q.next()) out << q.value(0).toString();
    return out;
}

// The whole catalogue: menus first, then their items, as "全部授权" writes it.
QStringList catalogue() {
    QStringList out;
    // union all keeps every row, duplicates included, with the fcd rows read before the scd rows;
    // grantAll expects an operator's grants to equal this list in count and order.
    QSqlQuery q = Fixture::exec(
        QStringLiteral("select ownerename from fcd union all select funcename from scd where 1"));
    while (q.next()) out << q.value(0).toString();
    return out;
}

// Captions of a list widget top to bottom, so a whole list can be compared at once.
QStringList items(QListWidget* l) {
    QStringList out;
    for (int r = 0; r < l->count(); ++r) out << l->item(r)->text();
    return out;
}

// Owns one Tyhsqglfm opened without the main form, shown and activated so focus changes and mouse
// events reach its lists; the form dies with the Screen, which loginAfterGranting relies on by
// ending its scope before logging in.
struct Screen {
    Tyhsqglfm s;
    Screen() {
        s.show();
        s.activateWindow();
        QApplication::processEvents();
    }
    // Chooses the operator by exact text; an unknown code makes findText return -1, which leaves
    // nothing chosen instead of failing.
    void choose(const QString& code) { s.ComboBox1->setCurrentIndex(s.ComboBox1->findText(code)); }
    // Works in a list: gives it the focus and selects the row showing `text`.
    void select(QListWidget* l, const QString& text) {
        // Focus comes first and events are processed, because the screen switches its buttons and
        // red caption on the focused list; an empty text only moves the focus, which "all",
        // "revokeAll" and "revoke:" rely on.
        l->setFocus();
        QApplication::processEvents();
        if (!text.isEmpty()) {
            const auto found = l->findItems(text, Qt::MatchExactly);
            // A caption that is not in the list aborts the run, so a mistyped step cannot pass
            // silently.
            if (found.isEmpty()) qFatal("no item %s", qPrintable(text));
            l->setCurrentItem(found.first());
        }
    }
    // Double-clicks the centre of the current row, so a row must already be selected; the
    // rectangle comes from currentItem.
    void doubleClick(QListWidget* l) {
        QTest::mouseDClick(l->viewport(), Qt::LeftButton, {},
                           l->visualItemRect(l->currentItem()).center());
    }
    // One step: "main:<menu caption>" (grant a menu), "sub:<menu caption>/<item caption>",
    // "dblmain:…", "dblsub:…", "all", "revoke:<caption>", "dblrevoke:<caption>", "revokeAll".
    void run(const QString& step) {
        // For "sub:日常处理/规费管理" kind is "sub" and arg is "日常处理/规费管理"; for "revokeAll" or "revoke:"
        // arg is empty.
        const QString kind = step.section(':', 0, 0);
        const QString arg = step.section(':', 1);
        if (kind == QLatin1String("main") || kind == QLatin1String("dblmain")) {
            select(s.Look1, arg);
            kind == QLatin1String("main") ? s.SB1->click() : doubleClick(s.Look1);
        } else if (kind == QLatin1String("sub") || kind == QLatin1String("dblsub")) {
            // The menu is selected before the item so look3 shows that menu's items; "系统维护/操作员管理"
            // selects 系统维护 in Look1, then 操作员管理 in look3.
            select(s.Look1, arg.section('/', 0, 0));
            select(s.look3, arg.section('/', 1));
            kind == QLatin1String("sub") ? s.SB1->click() : doubleClick(s.look3);
        } else if (kind == QLatin1String("all")) {
            // Grant all only needs the menu list focused to enable sb2; no row is chosen.
            select(s.Look1, {});
            s.sb2->click();
        } else if (kind == QLatin1String("revoke") || kind == QLatin1String("dblrevoke")) {
            // "revoke:" with nothing after the colon only focuses Look2, which refusals uses to
            // press SB3 with no operator chosen.
            select(s.Look2, arg);
            kind == QLatin1String("revoke") ? s.SB3->click() : doubleClick(s.Look2);
        } else if (kind == QLatin1String("revokeAll")) {
            select(s.Look2, {});
            s.SB4->click();
        } else {
            // An unknown step aborts the run rather than being ignored.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
};

// Compares the WindowText colour with pure red, the colour the screen gives the caption of the
// list being worked in.
bool red(QLabel* l) {
    return l->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// Enabled sub-items of the six menus under rights.
QStringList enabledItems(TFormmain& m) {
    QStringList out;
    // Dropping the last top-level entry leaves the menus whose items are compared; items are
    // reported by objectName so they match grant names such as s_gfgl.
    QList<QAction*> tops = m.topLevelItems();
    tops.removeLast();
    for (QAction* top : tops)
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator() && a->isEnabled()) out << a->objectName();
    return out;
}

}  // namespace

class RightsTest : public QObject {
    Q_OBJECT
  private slots:
    // The menu opens the screen: catalogue, operators, nothing chosen, every action off. The
    // first operator's code loses its blanks and keeps its grants.
    void openedFromTheMenu() {
        Fixture f;
        addOperators();
        // The administrator's code is padded with blanks in both the operator table and the grant
        // table, and its grant count is taken under the padded code; the checks below expect
        // "admin" in the box and the same count under "admin".
        Fixture::exec(QStringLiteral("update userk set dm = ' admin ' where dm = 'admin'"));
        Fixture::exec(
            QStringLiteral("update yhqxb set loginuser = ' admin ' where loginuser = "
                           "'admin'"));
        const int adminGrants = grantsOf(QStringLiteral(" admin ")).size();
        TFormmain m;
        m.show();
        // The main form's timer is stopped so it cannot fire while the test runs.
        m.Timer1->stop();
        m.menuItem(QStringLiteral("s_sqgl"))->trigger();
        auto* s = Screens::instance<Tyhsqglfm>(QStringLiteral("Tyhsqglfm"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("用户授权管理"));
        // The cast assumes the screen's parent is its MDI subwindow; it must not open maximised.
        QVERIFY(!qobject_cast<QMdiSubWindow*>(s->parentWidget())->isMaximized());
        QStringList labels;
        for (QLabel* l :
             {s->Label6, s->Label1, s->Label5, s->Label2, s->Label4, s->Label3, s->Label7})
            labels << l->text();
        QCOMPARE(labels, (QStringList{"用户授权管理", "主要功能", "相关子功能", "当前使用功能",
                                      "代号", "姓名", "注：权限设置好后，请重新登录系统！"}));
        QStringList buttons;
        for (QPushButton* b : {s->SB1, s->sb2, s->SB3, s->SB4, s->BitBtn1}) {
            buttons << b->text();
            if (b != s->BitBtn1) QVERIFY(!b->isEnabled());
        }
        QCOMPARE(buttons, (QStringList{"&S  授 权 ", "&A 全部授权", " 撤 消   &Q", "全部撤消 &N",
                                       "关闭[&C]"}));
        QCOMPARE(items(s->Look1), (QStringList{"基础数据管理", "日常处理", "到期管理",
                                               "查询统计报表管理", "系统维护", "退出管理"}));
        // look3 is already filled when the screen opens, before any menu row or operator is
        // chosen.
        QCOMPARE(s->look3->count(), 9);  // the items of the first menu
        QCOMPARE(items(s->Look2), QStringList());
        QStringList codes;
        for (int i = 0; i < s->ComboBox1->count(); ++i) codes << s->ComboBox1->itemText(i);
        QCOMPARE(codes, (QStringList{"admin", "zhang", "li"}));
        // -1 means no operator is chosen; a non-editable box means no code can be typed in.
        QCOMPARE(s->ComboBox1->currentIndex(), -1);
        QVERIFY(!s->ComboBox1->isEditable());
        QCOMPARE(grantsOf(QStringLiteral("admin")).size(), adminGrants);

        // Choosing an operator shows its name and grants; the lists follow the menu chosen.
        s->ComboBox1->setCurrentIndex(1);
        QCOMPARE(s->Edit1->text(), QStringLiteral("张三"));
        QCOMPARE(items(s->Look2), (QStringList{"日常处理", "车辆加油管理"}));
        // Row 4 is 系统维护 in the Look1 order checked above; look3 refills from the current row with
        // no click.
        s->Look1->setCurrentRow(4);
        QCOMPARE(items(s->look3),
                 (QStringList{"操作员管理", "操作授权管理", "数据备份恢复", "系统初始化"}));

        // The screen is deleted later, so deferred deletes are flushed before checking that
        // Screens no longer holds it and that the two named dbhouse queries are closed.
        s->BitBtn1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("Tyhsqglfm")));
        QVERIFY(!dbhouse->query(QStringLiteral("yhgrant"))->isOpen());
        QVERIFY(!dbhouse->query(QStringLiteral("funk"))->isOpen());
    }

    // The buttons and the red caption follow the list worked in.
    // Opened from the menu the screen waits for an operator to be chosen: the operator box has
    // the focus and no list caption is red yet. Hints stay 4000 ms while it is open and
    // 1000 ms after it has closed.
    void opensWaitingForAnOperator() {
        Fixture f;
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.activateWindow();
        QApplication::processEvents();
        m.menuItem(QStringLiteral("s_sqgl"))->trigger();
        QApplication::processEvents();
        auto* s = Screens::instance<Tyhsqglfm>(QStringLiteral("Tyhsqglfm"));
        QVERIFY(s);
        // Only the operator box may have focus at first; a focused list would already turn a
        // caption red.
        QCOMPARE(QApplication::focusWidget(), s->ComboBox1);
        for (QLabel* l : {s->Label1, s->Label5, s->Label2})
            QVERIFY2(!red(l), qPrintable(l->text()));
        // hintPauseMs is static: 4000 while the screen is open and 1000 once BitBtn1 has closed
        // it.
        QCOMPARE(Tyhsqglfm::hintPauseMs(), 4000);
        s->BitBtn1->click();
        QCOMPARE(Tyhsqglfm::hintPauseMs(), 1000);
    }

    void buttonsFollowTheList() {
        Fixture f;
        addOperators();
        Screen sc;
        Tyhsqglfm& s = sc.s;
        // Focusing Look1 with no operator turns its caption red but leaves SB1 off.
        sc.select(s.Look1, {});
        QVERIFY(!s.SB1->isEnabled());  // no operator yet
        QVERIFY(red(s.Label1) && !red(s.Label5) && !red(s.Label2));
        sc.choose(QStringLiteral("zhang"));
        sc.select(s.look3, {});
        QVERIFY(s.SB1->isEnabled() && s.sb2->isEnabled());
        QVERIFY(!s.SB3->isEnabled() && !s.SB4->isEnabled());
        QVERIFY(!red(s.Label1) && red(s.Label5) && !red(s.Label2));
        // Moving to Look2 swaps the pairs: the grant buttons go off, the revoke buttons come on,
        // and the red caption moves to Label2.
        sc.select(s.Look2, {});
        QVERIFY(!s.SB1->isEnabled() && !s.sb2->isEnabled());
        QVERIFY(s.SB3->isEnabled() && s.SB4->isEnabled());
        QVERIFY(!red(s.Label1) && !red(s.Label5) && red(s.Label2));
        // Back in Look1 with an operator chosen, granting is enabled again and revoking is not.
        sc.select(s.Look1, {});
        QVERIFY(s.SB1->isEnabled() && !s.SB3->isEnabled());
    }

    // Grants to zhang (who holds 日常处理 and 车辆加油管理): a menu brings all its items, an
    // item brings its menu, and a Name is never held twice.
    void grant_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("grants");

        // Granting 到期管理 appends the menu m_dqgl and then its one item s_dqtx after zhang's two
        // rows.
        QTest::newRow("menu with its items")
            << QStringList{"main:到期管理"} << QStringList{"m_rccl", "s_jygl", "m_dqgl", "s_dqtx"};
        // Granting the same menu again adds nothing: the result equals a single grant.
        QTest::newRow("menu twice") << QStringList{"main:到期管理", "main:到期管理"}
                                    << QStringList{"m_rccl", "s_jygl", "m_dqgl", "s_dqtx"};
        // The existing m_rccl row ends up after s_jygl: granting an item writes its menu row anew,
        // followed by the item.
        QTest::newRow("item brings its menu anew")
            << QStringList{"sub:日常处理/规费管理"} << QStringList{"s_jygl", "m_rccl", "s_gfgl"};
        QTest::newRow("item held already")
            << QStringList{"sub:日常处理/车辆加油管理"} << QStringList{"m_rccl", "s_jygl"};
        // After the 查询统计报表管理 block, granting 日常处理 rewrites the whole menu in catalogue order, so
        // zhang's earlier m_rccl and s_jygl reappear inside that block and nothing is left in
        // front.
        QTest::newRow("menu over items held")
            << QStringList{"main:查询统计报表管理", "main:日常处理"}
            << QStringList{"m_cxcjbb", "s_clyhtj", "s_clfymxcx", "s_clfyhztj", "m_rccl",
                           "N21",      "N22",      "s_jygl",     "s_gfgl",     "s_wzjl",
                           "s_sgjl",   "s_njjl",   "s_bxjl",     "N12",        "N15",
                           "N16",      "N17",      "N18",        "N19"};
        // A double-click on a menu grants it just like SB1.
        QTest::newRow("double-click on a menu")
            << QStringList{"dblmain:退出管理"} << QStringList{"m_rccl", "s_jygl", "m_tcgl", "s_tc"};
        QTest::newRow("double-click on an item")
            << QStringList{"dblsub:系统维护/操作员管理"}
            << QStringList{"m_rccl", "s_jygl", "m_xtwh", "s_czygl"};
        // Revoking an item removes that row alone; its menu row m_rccl stays.
        QTest::newRow("revoke an item")
            << QStringList{"revoke:车辆加油管理"} << QStringList{"m_rccl"};
        // A double-click on 日常处理 in Look2 removes only m_rccl; s_jygl stays although its menu is
        // gone.
        QTest::newRow("revoking a menu leaves its items")
            << QStringList{"dblrevoke:日常处理"} << QStringList{"s_jygl"};
    }
    void grant() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, grants);
        Fixture f;
        addOperators();
        // admin's rows are read before the screen opens, to show the steps never touch another
        // operator's rows.
        const QStringList others = grantsOf(QStringLiteral("admin"));
        Screen sc;
        Tyhsqglfm& s = sc.s;
        sc.choose(QStringLiteral("zhang"));
        for (const QString& step : steps) sc.run(step);
        // Successful grants and single revokes report nothing, unlike revoke all, which reports
        // success.
        QCOMPARE(f.msgs.texts(), QStringList());
        QCOMPARE(grantsOf(QStringLiteral("zhang")), grants);
        // The Look2 count must match the stored rows, so the list is refreshed after each step.
        QCOMPARE(s.Look2->count(), grants.size());
        QCOMPARE(grantsOf(QStringLiteral("admin")), others);
    }

    // Grant all: the whole catalogue, menus first, for exactly the chosen operator; an operator
    // named "K" keeps its own grants.
    void grantAll_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("operator") << "zhang";
        QTest::newRow("operator K") << "K";
        QTest::newRow("administrator") << "admin";
    }
    void grantAll() {
        QFETCH(QString, target);
        Fixture f;
        addOperators();
        addOperator({.code = "K", .name = "凯", .id = "009"});
        // The row is added under lower-case "k" while the operator's code is "K"; the comparisons
        // below read grants under "K" only.
        addGrant("k", {"s_njjl", "年检记录"});
        // before[0] holds zhang's rows and before[1] K's; each is compared only when that operator
        // is not the target.
        const QStringList before[] = {grantsOf(QStringLiteral("zhang")),
                                      grantsOf(QStringLiteral("K"))};
        Screen sc;
        sc.choose(target);
        sc.run(QStringLiteral("all"));
        QCOMPARE(f.msgs.texts(), QStringList());
        // Exact equality with the catalogue means the rows zhang held before appear only once, in
        // their catalogue position.
        QCOMPARE(grantsOf(target), catalogue());
        QCOMPARE(sc.s.Look2->count(), catalogue().size());
        if (target != QLatin1String("zhang"))
            QCOMPARE(grantsOf(QStringLiteral("zhang")), before[0]);
        if (target != QLatin1String("K")) QCOMPARE(grantsOf(QStringLiteral("K")), before[1]);
    }

    // Refusals: no operator chosen; the administrator's grants in any letter case.
    void refusals_data() {
        // The administrator's code is rewritten to this value in both tables before the screen
        // opens.
        QTest::addColumn<QString>("admin");  // the administrator's code as stored
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message");

        // With nothing chosen, revoking answers kNoCode while double-clicking a menu or item
        // answers kNoLevel.
        QTest::newRow("revoke, nobody chosen") << "admin"
                                               << ""
                                               << "revoke:" << kNoCode;
        QTest::newRow("revoke all, nobody chosen") << "admin"
                                                   << ""
                                                   << "revokeAll" << kNoCode;
        QTest::newRow("double-click on a menu, nobody chosen") << "admin"
                                                               << ""
                                                               << "dblmain:日常处理" << kNoLevel;
        QTest::newRow("double-click on an item, nobody chosen")
            << "admin"
            << ""
            << "dblsub:日常处理/规费管理" << kNoLevel;
        QTest::newRow("revoke the administrator's") << "admin"
                                                    << "admin"
                                                    << "revoke:基础数据管理" << kSuper;
        // The administrator is stored as ADMIN or Admin, so the kSuper refusal must not depend on
        // letter case.
        QTest::newRow("revoke ADMIN's") << "ADMIN"
                                        << "ADMIN"
                                        << "revoke:基础数据管理" << kSuper;
        QTest::newRow("revoke Admin's") << "Admin"
                                        << "Admin"
                                        << "revoke:基础数据管理" << kSuper;
        // dblrevoke:退出 needs a Look2 row captioned 退出, which the administrator's listed grants
        // provide.
        QTest::newRow("double-click on Admin's") << "Admin"
                                                 << "Admin"
                                                 << "dblrevoke:退出" << kSuper;
        QTest::newRow("revoke all of Admin's") << "Admin"
                                               << "Admin"
                                               << "revokeAll" << kSuper;
    }
    void refusals() {
        QFETCH(QString, admin);
        QFETCH(QString, chosen);
        QFETCH(QString, step);
        QFETCH(QString, message);
        Fixture f;
        addOperators();
        // Both tables are updated so the administrator's grants follow its new code.
        Fixture::exec(QStringLiteral("update userk set dm = ? where dm = 'admin'"), {admin});
        Fixture::exec(QStringLiteral("update yhqxb set loginuser = ? where loginuser = 'admin'"),
                      {admin});
        // The row count is taken before any step; every refusal must leave it unchanged.
        const int rows = Fixture::count(QStringLiteral("yhqxb"));
        Screen sc;
        // An empty chosen leaves the operator box at -1.
        if (!chosen.isEmpty()) sc.choose(chosen);
        sc.run(step);
        QCOMPARE(f.msgs.texts(), QStringList{message});
        // Only the kNoLevel refusals are also checked for kind Error and caption 提示.
        if (message == kNoLevel) {
            QCOMPARE(f.msgs.events.first().kind, MsgEvent::Error);
            QCOMPARE(f.msgs.events.first().caption, QStringLiteral("提示"));
        }
        QCOMPARE(Fixture::count(QStringLiteral("yhqxb")), rows);
    }

    // Revoke all: the operator's rows only, then the message.
    void revokeAll() {
        Fixture f;
        addOperators();
        // li gets one row so the test can show the deletion stays within zhang's rows.
        addGrant("li", {"s_gfgl"});
        const int admin = grantsOf(QStringLiteral("admin")).size();
        Screen sc;
        sc.choose(QStringLiteral("zhang"));
        sc.run(QStringLiteral("revokeAll"));
        // Revoke all reports its success, unlike single grants and revokes.
        QCOMPARE(f.msgs.texts(), QStringList{"用户权限删除成功！"});
        QCOMPARE(grantsOf(QStringLiteral("zhang")), QStringList());
        QCOMPARE(sc.s.Look2->count(), 0);
        QCOMPARE(grantsOf(QStringLiteral("li")), QStringList{"s_gfgl"});
        QCOMPARE(grantsOf(QStringLiteral("admin")).size(), admin);
    }

    // An operator deleted at another desk after it was chosen: no grant is written or revoked
    // under its code (the next operator given that code would hold it), the operator is told,
    // and the operator box is read again.
    void operatorDeletedMeanwhile_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("withGrants");  // the other desk deleted its grants as well
        QTest::addColumn<QString>("message");
        const QString grant = QStringLiteral("该用户已被其他用户删除，授权失败！");
        const QString revoke = QStringLiteral("该用户已被其他用户删除，撤消失败！");
        QTest::newRow("grant all") << "all" << true << grant;
        QTest::newRow("grant a menu") << "main:系统维护" << true << grant;
        QTest::newRow("grant an item") << "sub:系统维护/操作授权管理" << true << grant;
        QTest::newRow("double-click on an item") << "dblsub:系统维护/操作员管理" << true << grant;
        QTest::newRow("grant all, its grants left") << "all" << false << grant;
        QTest::newRow("revoke") << "revoke:车辆加油管理" << false << revoke;
        QTest::newRow("revoke all") << "revokeAll" << false << revoke;
    }
    void operatorDeletedMeanwhile() {
        QFETCH(QString, step);
        QFETCH(bool, withGrants);
        QFETCH(QString, message);
        Fixture f;
        addOperators();
        Screen sc;
        Tyhsqglfm& s = sc.s;
        sc.choose(QStringLiteral("zhang"));
        QCOMPARE(s.Look2->count(), 2);
        {
            // OtherCopy works on the same database file through its own connection; its scope ends
            // before the screen acts.
            OtherCopy other(f.dbPath());
            other.exec(QStringLiteral("delete from userk where dm='zhang'"));
            // When withGrants is false zhang's rows survive the other connection, and the step
            // must still leave them untouched.
            if (withGrants) other.exec(QStringLiteral("delete from yhqxb where loginuser='zhang'"));
        }
        // The count and zhang's remaining grants are read after the deletion, so the comparisons
        // isolate what the step itself changed.
        const int rows = Fixture::count(QStringLiteral("yhqxb"));
        const QStringList left = grantsOf(QStringLiteral("zhang"));
        sc.run(step);
        QCOMPARE(f.msgs.texts(), QStringList{message});
        QCOMPARE(grantsOf(QStringLiteral("zhang")), left);
        QCOMPARE(Fixture::count(QStringLiteral("yhqxb")), rows);
        // After the refusal the box is rebuilt without zhang, with nothing chosen: the name is
        // cleared, Look2 is emptied and all four action buttons are off.
        QStringList codes;
        for (int i = 0; i < s.ComboBox1->count(); ++i) codes << s.ComboBox1->itemText(i);
        QCOMPARE(codes, (QStringList{"admin", "li"}));
        QCOMPARE(s.ComboBox1->currentIndex(), -1);
        QCOMPARE(s.Edit1->text(), QString());
        QCOMPARE(s.Look2->count(), 0);
        QVERIFY(!s.SB1->isEnabled() && !s.sb2->isEnabled());
        QVERIFY(!s.SB3->isEnabled() && !s.SB4->isEnabled());
    }

    // The name shown is the chosen operator's own, also when its code begins another code.
    void operatorName_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("ab") << "ab"
                            << "阿贝";
        QTest::newRow("abc") << "abc"
                             << "阿贝西";
    }
    void operatorName() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        Fixture f;
        // "ab" is a prefix of "abc", and only abc holds a grant, so the Look2 count tells whose
        // grants were read: 1 for abc, 0 for ab.
        addOperator({.code = "abc", .name = "阿贝西", .id = "011", .grants = {{"s_tc", "退出"}}});
        addOperator({.code = "ab", .name = "阿贝", .id = "012"});
        Screen sc;
        sc.choose(code);
        QCOMPARE(sc.s.Edit1->text(), name);
        QCOMPARE(sc.s.Look2->count(), code == QLatin1String("abc") ? 1 : 0);
    }

    // The administrator-rights repair on the support window.
    void repair_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");  // empty: the dialog is cancelled
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("added");

        // zhang gets no dialog handler; the refusal message comes without a password being asked
        // for.
        QTest::newRow("not the administrator")
            << "zhang"
            << "1"
            << "您不是admin操作员，没有些功能！" << QStringList{};
        // Cancelling gives no message and adds no rows.
        QTest::newRow("cancelled") << "admin"
                                   << ""
                                   << "" << QStringList{};
        QTest::newRow("wrong password") << "admin"
                                        << "2"
                                        << "密码不对！" << QStringList{};
        // Only the restored case appends m_xtwh and s_sqgl, in that order, after admin's remaining
        // rows.
        QTest::newRow("restored") << "admin"
                                  << "1"
                                  << "设置成功，请退出软件，再进入！"
                                  << QStringList{"m_xtwh", "s_sqgl"};
    }
    void repair() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QStringList, added);
        Fixture f;
        addOperators();
        // The two rows are deleted first so the repair has something to restore; before holds the
        // rest.
        Fixture::exec(
            QStringLiteral("delete from yhqxb where loginuser = 'admin' and funcename "
                           "in ('m_xtwh', 's_sqgl')"));
        const QStringList before = grantsOf(QStringLiteral("admin"));
        f.loginAs(user);
        TFormmain m;
        m.show();
        m.Timer1->stop();
        m.menuItem(QStringLiteral("N4"))->trigger();
        auto* s = Screens::instance<TFormzxbz>(QStringLiteral("TFormzxbz"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("在线技术支持"));
        // BitBtn4 is hidden in the window, and the test presses it directly.
        QVERIFY(!s->BitBtn4->isVisibleTo(s));
        QCOMPARE(s->BitBtn1->text(), QStringLiteral("返回"));
        if (user == QLatin1String("admin")) {
            // The handler on the TFormmmts dialog enters the password and presses BitBtn1, or
            // presses BitBtn2 when the password is empty.
            onModal<TFormmmts>([=](TFormmmts* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("输入密码"));
                if (password.isEmpty()) {
                    d->BitBtn2->click();
                    return;
                }
                d->Edit1->setText(password);
                d->BitBtn1->click();
            });
        }
        s->BitBtn4->click();
        Modal::clear();
        // An empty message in the data means no message may appear at all.
        QCOMPARE(f.msgs.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Nothing is added unless the repair succeeds, and then only the two rows, at the end.
        QCOMPARE(grantsOf(QStringLiteral("admin")), before + added);
        s->BitBtn1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Screens::variable(QStringLiteral("TFormzxbz")));
    }

    // What an operator may open after the next login is exactly what the screen granted.
    void loginAfterGranting_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("enabled");
        // Enabled items come in menu order as enabledItems walks them. s_tc is in every row, even
        // after everything is revoked, so it is enabled without a grant.
        QTest::newRow("one item") << QStringList{"revokeAll", "sub:日常处理/规费管理"}
                                  << QStringList{"s_gfgl", "s_tc"};
        QTest::newRow("a menu") << QStringList{"revokeAll", "main:系统维护"}
                                << QStringList{"s_czygl", "s_sqgl", "s_sjbf", "s_csh", "s_tc"};
        // With no steps, zhang's held grants give s_jygl plus s_tc.
        QTest::newRow("as held") << QStringList{} << QStringList{"s_jygl", "s_tc"};
        QTest::newRow("nothing left: only 退出") << QStringList{"revokeAll"} << QStringList{"s_tc"};
    }
    void loginAfterGranting() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, enabled);
        Fixture f;
        addOperators();
        {
            Screen sc;
            sc.choose(QStringLiteral("zhang"));
            for (const QString& step : steps) sc.run(step);
        }
        TFormmain m;
        // Logs in through the real dialog with zhang's password "123"; LoginSucceeded must be true
        // before the menu states are read.
        Tloginfm d(&m);
        d.show();
        d.Edit1->setText(QStringLiteral("zhang"));
        d.Edit2->setText(QStringLiteral("123"));
        d.BitBtn1->click();
        QVERIFY(LoginSucceeded);
        QCOMPARE(enabledItems(m), enabled);
    }

    // Every other route to a screen's work holds that screen's grant: the "新增" of a pick
    // adds only for an operator who may open the table's own screen, and the imports of
    // drivers and parts follow 员工/驾驶员信息 and 配件信息设置.
    void otherRoutesFollowTheGrants_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("grants");
        QTest::addColumn<bool>("allowed");
        // fuelOnly lets li hold grants that leave out every route's item. Each route is tried with
        // it, with m_jcsjgl plus the route's own item, and with nothing.
        const QStringList fuelOnly{"m_rccl", "s_jygl"};
        const struct {
            const char* route;
            const char* item;
        } routes[] = {{"vehicle pick", "s_cldagl"},
                      {"employee pick", "s_ygxx"},
                      {"department pick", "s_bmxxsz"},
                      {"firm pick", "s_wldwxx"},
                      {"code pick", "s_bmmcgl"},
                      {"driver import", "s_ygxx"},
                      {"part import", "N7"}};
        for (const auto& r : routes) {
            const QString item = QLatin1String(r.item);
            // Row names are built from the route, for example "vehicle pick, fuel work only".
            QTest::addRow("%s, fuel work only", r.route) << r.route << fuelOnly << false;
            QTest::addRow("%s, granted", r.route)
                << r.route << QStringList{"m_jcsjgl", item} << true;
            QTest::addRow("%s, no grant at all", r.route) << r.route << QStringList{} << false;
        }
    }
    void otherRoutesFollowTheGrants() {
        QFETCH(QString, route);
        QFETCH(QStringList, grants);
        QFETCH(bool, allowed);
        Fixture f;
        Operator op{.code = "li", .name = "李四", .password = "1", .id = "003"};
        // Each grant is given by its name alone.
        for (const QString& g : grants) op.grants << Grant{g};
        addOperator(op);
        TFormmain m;
        m.show();
        m.Timer1->stop();
        f.loginAs(QStringLiteral("li"));
        // ApplyOperatorRights is called on a temporary login form after loginAs has made li the
        // operator, so the main form reflects li's grants.
        Tloginfm(&m).ApplyOperatorRights();

        bool added = false;
        // Any dialog raised by the press sets added, so added shows whether the 新增 route reached
        // its dialog.
        Modal::push([&](QDialog*) { added = true; });
        if (route.endsWith(QLatin1String("import"))) {
            TFormdyzl s(&m);
            // The driver import is BitBtn4 and the part import BitBtn6.
            QPushButton* b = route.startsWith(QLatin1String("driver")) ? s.BitBtn4 : s.BitBtn6;
            QCOMPARE(b->isEnabled(), allowed);
            b->click();
            // Allowed, the import asks for its workbook (the answer cancels it).
            bool asked = false;
            // asked becomes true if any recorded message event is an OpenFile request.
            for (const MsgEvent& e : f.msgs.events) asked |= e.kind == MsgEvent::OpenFile;
            QCOMPARE(asked, allowed);
        } else {
            // At most one of the five ifs matches; QVERIFY(p) catches a route string with no pick
            // dialog.
            std::unique_ptr<PickDialog> p;
            if (route == QLatin1String("vehicle pick")) p = std::make_unique<TFormdcclxx>(&m);
            if (route == QLatin1String("employee pick")) p = std::make_unique<TFormdcycr>(&m);
            if (route == QLatin1String("department pick")) p = std::make_unique<TFormdcbm>(&m);
            if (route == QLatin1String("firm pick")) p = std::make_unique<TFormdcdwxx>(&m);
            if (route == QLatin1String("code pick")) p = std::make_unique<TFormdcpub>(&m);
            QVERIFY(p);
            // The 新增 button stays visible whatever the grants; only its enabled state follows
            // them.
            QVERIFY(p->BitBtn3->isVisibleTo(p.get()));
            QCOMPARE(p->BitBtn3->isEnabled(), allowed);
            p->BitBtn3->click();
            QCOMPARE(added, allowed);
        }
        Modal::clear();
    }
};

QTEST_MAIN(RightsTest)
#include "tst_rights.moc"
