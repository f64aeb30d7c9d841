#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include "compliance/xznj.h"
#include "compliance/xzsg.h"
#include "core/screens.h"
#include "fuel/dcykxx.h"
#include "masterdata/dcbm.h"
#include "masterdata/dcclxx.h"
#include "masterdata/dcdwxx.h"
#include "masterdata/dcpjxx.h"
#include "masterdata/dcpub.h"
#include "masterdata/dcwxcxx.h"
#include "masterdata/dcwxxm.h"
#include "masterdata/dcycr.h"
#include "masterdata/xzcl.h"
#include "masterdata/xzyg.h"
#include "operations/dczyxx.h"
#include "operations/xzjc.h"
#include "operations/xzpc.h"
#include "support/fixture.h"
#include "system/login.h"
#include "system/main.h"
#include "widgets/listscreen.h"
#include "widgets/msnpopup.h"
#include "widgets/pickdate.h"
#include "widgets/pickdialog.h"

using namespace tarvo;
using tarvo::test::Fixture;

namespace {

// The controls an operator works with: fields, boxes, buttons, labels and grids.
bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w) ||
           qobject_cast<QAbstractItemView*>(w);
}

// Controls of `root` that are not parts of another control (a grid's header, a box's edit).
QList<QWidget*> controlsOf(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!isControl(w) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            if (isControl(p) || qobject_cast<QAbstractScrollArea*>(p)) part = true;
        if (!part) out << w;
    }
    return out;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

PickDialog* makePick(const QString& name) {
    if (name == QLatin1String("TFormdcbm")) return new TFormdcbm(nullptr);
    if (name == QLatin1String("TFormdcclxx")) return new TFormdcclxx(nullptr);
    if (name == QLatin1String("TFormdcdwxx")) return new TFormdcdwxx(nullptr);
    if (name == QLatin1String("TFormdcpjxx")) return new TFormdcpjxx(nullptr);
    if (name == QLatin1String("TFormdcpub")) return new TFormdcpub(nullptr);
    if (name == QLatin1String("TFormdcwxcxx")) return new TFormdcwxcxx(nullptr);
    if (name == QLatin1String("TFormdcwxxm")) return new TFormdcwxxm(nullptr);
    if (name == QLatin1String("TFormdcycr")) return new TFormdcycr(nullptr);
    if (name == QLatin1String("TFormdcykxx")) return new TFormdcykxx(nullptr);
    if (name == QLatin1String("TFormdczyxx")) return new TFormdczyxx(nullptr);
    return nullptr;
}

QWidget* makeDialog(const QString& name) {
    if (name == QLatin1String("vehicle")) return new TFormxzcl(nullptr);
    if (name == QLatin1String("employee")) return new TFormxzyg(nullptr);
    if (name == QLatin1String("dispatch")) return new TFormxzpc(nullptr);
    if (name == QLatin1String("return")) return new TFormxzjc(nullptr);
    if (name == QLatin1String("inspection")) return new TFormxznj(nullptr);
    if (name == QLatin1String("accident")) return new TFormxzsg(nullptr);
    return Screens::create(name, nullptr);  // a list screen by its class
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
  private slots:
    // At a 1024x768 main window every control of a list or administration screen is on
    // screen, or the area scrolls to it.
    void everyControlReachable_data() {
        QTest::addColumn<QString>("formClass");
        for (const QString& c : Screens::classes())
            if (Screens::kind(c) != ScreenKind::Modal) QTest::newRow(qPrintable(c)) << c;
    }
    void everyControlReachable() {
        QFETCH(QString, formClass);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        TFormmain main;
        main.resize(1024, 768);
        main.show();
        main.Timer1->stop();  // no login here
        QWidget* screen = main.openScreen(formClass);
        QVERIFY(screen);
        settle();
        QMdiArea* area = main.mdiArea();
        QWidget* view = area->viewport();
        // What the area can show, counting what its scroll bars reach.
        const QRect reach(0, 0, view->width() + area->horizontalScrollBar()->maximum(),
                          view->height() + area->verticalScrollBar()->maximum());
        const QPoint scrolled(area->horizontalScrollBar()->value(),
                              area->verticalScrollBar()->value());
        QStringList outside;
        for (QWidget* w : controlsOf(screen)) {
            if (!w->isVisibleTo(screen)) continue;
            const QRect r(w->mapTo(view, QPoint(0, 0)) + scrolled, w->size());
            if (!reach.contains(r))
                outside << QStringLiteral("%1 %2").arg(
                    w->objectName(), QString::fromUtf8(w->metaObject()->className()));
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(", ")));
        // A list wraps its filters rather than growing wider than the area.
        if (Screens::kind(formClass) == ScreenKind::List)
            QVERIFY2(screen->width() <= view->width(),
                     qPrintable(QStringLiteral("%1 px wide").arg(screen->width())));
    }

    // The administration screens open whole beside the button bar of a 1024x768 main window:
    // no part of them needs a sideways scroll.
    void administrationScreensFitBesideTheBar_data() {
        QTest::addColumn<QString>("formClass");
        QTest::newRow("用户授权管理") << "Tyhsqglfm";
        QTest::newRow("用户管理") << "Tuserfm";
    }
    void administrationScreensFitBesideTheBar() {
        QFETCH(QString, formClass);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        TFormmain main;
        main.resize(1024, 768);
        main.show();
        main.Timer1->stop();
        QWidget* screen = main.openScreen(formClass);
        QVERIFY(screen);
        settle();
        QMdiArea* area = main.mdiArea();
        auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
        QVERIFY2(sub->geometry().right() < area->viewport()->width(),
                 qPrintable(QStringLiteral("%1 px wide in %2")
                                .arg(sub->geometry().right() + 1)
                                .arg(area->viewport()->width())));
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        QVERIFY(sub->geometry().bottom() < area->viewport()->height());
    }

    // Every pick leaves room to type eight Chinese characters in its search field, in the
    // field's own font, and fits a 1024x768 screen at a fixed size.
    void picksLeaveRoomToType_data() {
        QTest::addColumn<QString>("pick");
        for (const char* p :
             {"TFormdcbm", "TFormdcclxx", "TFormdcdwxx", "TFormdcpjxx", "TFormdcpub",
              "TFormdcwxcxx", "TFormdcwxxm", "TFormdcycr", "TFormdcykxx", "TFormdczyxx"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void picksLeaveRoomToType() {
        QFETCH(QString, pick);
        Fixture f;
        std::unique_ptr<PickDialog> d(makePick(pick));
        QVERIFY(d);
        d->show();
        settle();
        QLineEdit* e = d->Edit1;
        // What the field keeps beside its text: its size hint less the 17 "x" it is made for.
        const int beside = e->sizeHint().width() - e->fontMetrics().horizontalAdvance('x') * 17;
        const int room = e->width() - beside;
        const int eight = e->fontMetrics().horizontalAdvance(QString(8, QChar(0x4E2D)));
        QVERIFY2(room >= eight, qPrintable(QStringLiteral("%1 px for %2").arg(room).arg(eight)));
        // Every control of the search row shows whole.
        for (QWidget* w : controlsOf(e->parentWidget()))
            if (w->isVisibleTo(d.get()))
                QVERIFY2(
                    w->parentWidget()->rect().contains(w->geometry()),
                    qPrintable(w->objectName() + QLatin1Char(' ') + w->metaObject()->className()));
        QVERIFY(d->width() <= 1024 && d->height() <= 768);
        QCOMPARE(d->minimumSize(), d->maximumSize());
    }

    // Dialogs of fixed size ask the window manager for a frame with a close button only, and
    // for no resizing.
    void fixedDialogsOfferCloseOnly_data() {
        QTest::addColumn<QString>("which");
        for (const char* d :
             {"pick", "date picker", "record dialog", "dispatch", "return", "login"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void fixedDialogsOfferCloseOnly() {
        QFETCH(QString, which);
        Fixture f;
        std::unique_ptr<QDialog> d;
        if (which == QLatin1String("pick")) d = std::make_unique<TFormdcycr>(nullptr);
        if (which == QLatin1String("date picker")) d = std::make_unique<TBrDateForm>(nullptr);
        if (which == QLatin1String("record dialog")) d = std::make_unique<TFormxzyg>(nullptr);
        if (which == QLatin1String("dispatch")) d = std::make_unique<TFormxzpc>(nullptr);
        if (which == QLatin1String("return")) d = std::make_unique<TFormxzjc>(nullptr);
        if (which == QLatin1String("login")) d = std::make_unique<Tloginfm>(nullptr);
        d->show();
        settle();
        const Qt::WindowFlags flags = d->windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->size(), d->minimumSize());
    }

    // A maximised screen has no frame: its caption shows in the main window's, as a maximised
    // child window's does, and goes again when no such screen is in front.
    void mainTitleNamesTheScreenInFront() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        TFormmain main;
        main.resize(1024, 768);
        main.show();
        main.Timer1->stop();
        const QString base = QStringLiteral("Tarvo企事业单位车辆派车管理软件");
        QCOMPARE(main.windowTitle(), base);
        QPointer<QWidget> list = main.openScreen(QStringLiteral("TFormcldacx"));
        settle();
        QCOMPARE(main.windowTitle(), base + QStringLiteral(" - [车辆档案信息管理]"));
        // A dialog over the main window leaves the screen in front.
        QDialog over(&main);
        over.show();
        over.activateWindow();
        settle();
        QCOMPARE(main.windowTitle(), base + QStringLiteral(" - [车辆档案信息管理]"));
        over.close();
        list->close();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QVERIFY(!list);
        QCOMPARE(main.windowTitle(), base);
        main.openScreen(QStringLiteral("TFormnjcx"));
        settle();
        QCOMPARE(main.windowTitle(), base + QStringLiteral(" - [年检查询]"));
        // A screen at its own size shows its caption on its own frame.
        main.openScreen(QStringLiteral("Tuserfm"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QCOMPARE(main.windowTitle(), base);
    }

    // Screens of fixed size sit in a fixed frame; every frame carries the program's icon, and
    // only the background shows the hand.
    void childFrames_data() {
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("用户管理") << "Tuserfm" << true;
        QTest::newRow("用户授权管理") << "Tyhsqglfm" << true;
        QTest::newRow("数据备份与恢复") << "TFormxtbf" << true;
        QTest::newRow("系统初始化") << "TFormcsh" << true;
        QTest::newRow("a list") << "TFormnjcx" << false;
    }
    void childFrames() {
        QFETCH(QString, formClass);
        QFETCH(bool, fixed);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        TFormmain main;
        main.resize(1024, 768);
        main.show();
        main.Timer1->stop();
        QWidget* screen = main.openScreen(formClass);
        QVERIFY(screen);
        settle();
        auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
        QVERIFY(sub);
        if (fixed) QVERIFY(!(sub->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(sub->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        QVERIFY(!QApplication::windowIcon().isNull());
        QCOMPARE(main.mdiArea()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        for (QWidget* w : screen->findChildren<QAbstractItemView*>())
            QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(screen->cursor().shape(), Qt::ArrowCursor);
    }

    // The main window fits a 1024x768 screen that a desktop panel shortens.
    void mainWindowFitsASmallScreen() {
        Fixture f;
        TFormmain main;
        QVERIFY2(main.minimumSizeHint().height() <= 768 - 48 - 30,
                 qPrintable(QString::number(main.minimumSizeHint().height())));
        QVERIFY(main.minimumSizeHint().width() <= 1024);
    }

    // After the "from" date is picked, the "to" field has the focus and shows its ">>>".
    void toDateShowsItsButtonAfterFrom() {
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        std::unique_ptr<QWidget> w(Screens::create(QStringLiteral("TFormnjcx"), nullptr));
        auto* list = qobject_cast<ListScreen*>(w.get());
        list->show();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        list->edit(2)->setFocus();
        settle();
        auto* from = list->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        auto* to = list->findChild<QPushButton*>(QStringLiteral("BitBtn2"));
        QVERIFY(from->isVisible());
        tarvo::test::onModal<QDialog>(
            [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); });
        from->click();
        list->activateWindow();
        settle();
        QCOMPARE(QApplication::focusWidget(), list->edit(3));
        QVERIFY(to->isVisible());
        QVERIFY(!from->isVisible());
    }

    // A column of dates shows the whole date and time in the grid's own font.
    void dateColumnsFitTheirText_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date with a time") << "2024-06-01 12:34:56"
                                          << "2024-06-01 12:34:56";
        QTest::newRow("date alone") << "2024-06-01 00:00:00"
                                    << "2024-06-01";
    }
    void dateColumnsFitTheirText() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        Fixture f;
        Fixture::exec(QStringLiteral("insert into cl_wzjlb(Cphm, Wzrq) values('P1', ?)"), {stored});
        std::unique_ptr<QWidget> w(Screens::create(QStringLiteral("TFormwzjlcx"), nullptr));
        auto* list = qobject_cast<ListScreen*>(w.get());
        QVERIFY(list);
        list->show();
        settle();
        DBGridEh* g = list->grid();
        QCOMPARE(g->dataModel()->cellText(0, 2), shown);
        QVERIFY(g->columnWidth(2) > g->fontMetrics().horizontalAdvance(shown) + 6);
    }

    // Due notices stack above the main window's status bar, whose date stays in sight.
    void dueNoticesLeaveTheStatusBar() {
        Fixture f;
        TFormmain main;
        main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        main.show();
        main.Timer1->stop();
        settle();
        const int barTop = main.statusBar()->mapToGlobal(QPoint(0, 0)).y();
        TMSNPopUp pop;
        pop.Width = 300;
        pop.Height = 120;
        for (int i = 0; i < 3; ++i) pop.ShowPopUp();
        settle();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!qobject_cast<TMSNPopUpWindow*>(w) || !w->isVisible()) continue;
            QVERIFY2(
                w->geometry().bottom() < barTop,
                qPrintable(QStringLiteral("%1 >= %2").arg(w->geometry().bottom()).arg(barTop)));
        }
        pop.ClosePopUps();
    }

    // A ">>>" button showing or hiding moves nothing else.
    void pickButtonsKeepTheirPlace_data() {
        QTest::addColumn<QString>("which");
        for (const char* d : {"vehicle", "employee", "dispatch", "return", "inspection", "accident",
                              "TFormnjcx", "TFormjyjlcx", "TFormpcgl"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void pickButtonsKeepTheirPlace() {
        QFETCH(QString, which);
        Fixture f;
        f.loginAs(QStringLiteral("admin"));
        std::unique_ptr<QWidget> w(makeDialog(which));
        QVERIFY(w);
        w->show();
        settle();
        QList<QPushButton*> picks;
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(">>>")) picks << b;
        QVERIFY(!picks.isEmpty());
        auto geometry = [&] {
            QMap<QWidget*, QRect> g;
            for (QWidget* c : controlsOf(w.get()))
                if (!picks.contains(qobject_cast<QPushButton*>(c)))
                    g[c] = QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            g[w.get()] = w->rect();
            return g;
        };
        for (QPushButton* b : picks) b->setVisible(false);
        settle();
        const auto hidden = geometry();
        for (QPushButton* b : picks) {
            b->setVisible(true);
            settle();
            QVERIFY2(geometry() == hidden, qPrintable(b->objectName() + " shown"));
            b->setVisible(false);
            settle();
            QVERIFY2(geometry() == hidden, qPrintable(b->objectName() + " hidden"));
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_layout.moc"
