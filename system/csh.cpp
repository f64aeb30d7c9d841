#include "system/csh.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"

namespace tarvo {

TARVO_SCREEN(TFormcsh, Child);

namespace {

// Steps of one group ('A', 'C') are passed over after the first failure in the group; any
// other failure stops the whole run. bar: the progress shown after the step, 0 for none.
struct Step {
    char group;
    const char* table;
    int bar;
};

const Step kSteps[] = {
    {'A', "s_yprkhzb", 0},   {'A', "s_yprkmxb", 0}, {'A', "x_pcdjb", 0},   {'A', "jf_spmcb", 0},
    {'B', "cl_bmb", 0},      {'B', "cl_bsjb", 0},   {'B', "cl_bxdqb", 0},  {'B', "cl_bxjlb", 10},
    {'B', "cl_bydqb", 0},    {'B', "cl_ccdjb", 0},  {'B', "cl_cldab", 0},  {'B', "cl_cltpb", 0},
    {'B', "cl_fylbb", 30},   {'B', "cl_gbxxb", 0},  {'B', "cl_gfdqb", 0},  {'B', "cl_gfglb", 60},
    {'B', "cl_hcdjb", 0},    {'B', "cl_jsyb", 0},   {'B', "cl_jsytpb", 0}, {'B', "cl_jyjlb", 0},
    {'B', "cl_jzdqb", 0},    {'B', "cl_njdqb", 0},  {'B', "cl_pjb", 70},   {'B', "cl_sgb", 0},
    {'B', "cl_sgzpb", 0},    {'B', "cl_srgl", 0},   {'B', "cl_sscdb", 0},  {'B', "cl_sygsmcb", 0},
    {'B', "cl_tmpxhmxb", 0}, {'B', "cl_wbjlb", 0},  {'B', "cl_wbpjb", 0},  {'B', "cl_wbqcb", 0},
    {'B', "cl_wldwb", 0},    {'B', "cl_wzjlb", 80}, {'B', "cl_xhmxb", 0},  {'B', "cl_xtbmb", 0},
    {'B', "cl_ycsqb", 0},    {'B', "cl_ygb", 0},    {'B', "cl_yjjlb", 95}, {'B', "cl_ykczb", 0},
    {'C', "x_zyb", 0},       {'C', "x_khqkmxb", 0}, {'C', "x_khqkb", 0},   {'C', "x_hkb", 0},
    {'D', "cl_ykxxb", 100},
};

bool grouped(char group) {
    return group == 'A' || group == 'C';
}

bool tableExists(const QString& table) {
    DataSet* q = dbhouse->qcsh;
    q->close();
    q->setSql(
        QStringLiteral("select count(*) as n from sqlite_master where type='table' and "
                       "name=:name collate nocase"));
    q->setParam(QStringLiteral("name"), table);
    q->open();
    const bool found = q->asInteger(QStringLiteral("n")) > 0;
    q->close();
    return found;
}

// The reason as the database layer words it; a missing table, which only some steps pass over,
// in the operator's words too.
QString chineseReason(const QString& reason) {
    if (reason.startsWith(QLatin1String("no such table"), Qt::CaseInsensitive))
        return QStringLiteral("数据库中没有这个数据表");
    return reason;
}

QString failureText(const QString& table, const QString& reason) {
    const QString where = table.isEmpty()
                              ? QStringLiteral("系统初始化失败")
                              : QStringLiteral("清空数据表 %1 时出错，系统初始化失败").arg(table);
    return QStringLiteral("%1：%2\n所有数据均未改动。").arg(where, chineseReason(reason));
}

}  // namespace

QStringList TFormcsh::tables() {
    QStringList out;
    for (const Step& s : kSteps) out << QLatin1String(s.table);
    return out;
}

TFormcsh::TFormcsh(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Formcsh"));
    setWindowTitle(QStringLiteral("系统初始化"));
    auto* box = new QVBoxLayout(this);
    const char* warnings[][2] = {{"Label1", "注意："},
                                 {"Label2", "系统如果被初始化，则原有的"},
                                 {"Label3", "数据将被清空，且不可恢复！"}};
    for (const auto& [name, text] : warnings) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        box->addWidget(l);
    }
    pg1 = new QProgressBar(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    pg1->setRange(0, 100);
    pg1->setValue(0);
    box->addWidget(pg1);
    spSkinButton1 = new QPushButton(QStringLiteral("初始化"), this);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    spSkinButton2 = new QPushButton(QStringLiteral("返回"), this);
    spSkinButton2->setObjectName(QStringLiteral("spSkinButton2"));
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setVisible(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spSkinButton1);
    buttons->addWidget(spSkinButton2);
    box->addLayout(buttons);
    setMinimumWidth(320);

    connect(spSkinButton1, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { close(); });
}

bool TFormcsh::event(QEvent* e) {
    // No caption buttons on the frame the main window puts around the screen.
    if (e->type() == QEvent::ParentChange) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && !sub->isVisible())
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    return QWidget::event(e);
}

void TFormcsh::BitBtn1Click() {
    if (!Msg::ask(QStringLiteral("您确定要初始化吗？"), QStringLiteral("提示"))) return;
    pg1->setRange(0, 100);
    DataSet* q = dbhouse->qcsh;
    // One unit that stops at the first failure: a failed delete may have ended the database's
    // own transaction (a full disk, an I/O error), and a run going on from there would empty
    // and keep every later table one by one. Only a table missing from the first or third
    // group is passed over, together with the rest of its group.
    QString failed;  // the step that stopped the run, empty for beginning or committing
    try {
        Transaction t;
        char skipping = 0;
        for (const Step& s : kSteps) {
            if (grouped(s.group) && skipping == s.group) continue;
            if (grouped(s.group) && !tableExists(QLatin1String(s.table))) {
                skipping = s.group;
                continue;
            }
            failed = QLatin1String(s.table);
            q->close();
            q->clearSql();
            q->addSql(QStringLiteral("delete from ") + QLatin1String(s.table));
            q->exec();
            failed.clear();
            if (s.bar > 0) {
                pg1->setValue(s.bar);
                pg1->repaint();
            }
        }
        t.commit();
    } catch (const DbError& e) {
        pg1->setValue(0);
        Msg::error(failureText(failed, e.text()));
        return;
    } catch (...) {
        pg1->setValue(0);
        throw;
    }
    Msg::info(QStringLiteral("系统初始化完毕!"), QStringLiteral("系统提示"));
    pg1->setValue(0);
}

}  // namespace tarvo
