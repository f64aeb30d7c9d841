#include "widgets/helpers.h"
#include "system/xtbf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "db/dbware.h"
#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "system/qdlj.h"
#include "system/qdlj2.h"
#include "db/schema.h"
#include "core/screens.h"
#include "widgets/tsfm.h"

namespace tarvo {

TARVO_SCREEN(TFormxtbf, Child);

namespace BackupFiles {

namespace {
AfterCopy g_afterCopy;

std::filesystem::path fsPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

bool copyFile(const QString& src, const QString& dst) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(buffer.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}
}  // namespace

bool sameFile(const QString& a, const QString& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(fsPath(a), fsPath(b), ec)) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool copyReplacing(const QString& src, const QString& dst) {
    bool copied = !sameFile(src, dst) && copyFile(src, dst);
    if (g_afterCopy) copied = g_afterCopy(src, dst, copied);
    return copied;
}

bool isOwnDatabase(const QString& path) {
    const QString connection = QStringLiteral("tarvo_restore_check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // A cut-off or damaged copy fails here, before it can replace the live file.
            ok = q.exec(QStringLiteral("pragma quick_check")) && q.next() &&
                 q.value(0).toString() == QLatin1String("ok");
            q.finish();
            // Every table and column the program uses, and no others: a look-alike file with
            // the right table names would otherwise replace the live file and stop the program.
            ok = ok && Schema::differences(db).isEmpty();
            ok = ok && q.exec(QStringLiteral("select count(*) from userk")) && q.next();
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool copyDatabase(const QString& src, const QString& dst) {
    bool copied = false;
    if (!sameFile(src, dst) && QFileInfo(src).isFile()) {
        const QString partial = dst + QStringLiteral(".part");
        QFile::remove(partial);
        const QString connection = QStringLiteral("tarvo_copy");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(QUrl::fromLocalFile(src).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?mode=ro"));
            db.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
            if (db.open()) {
                // SQLite reads the file as one transaction: another copy of the program that
                // is writing makes it wait for the commit, never copy half of it.
                QSqlQuery q(db);
                q.prepare(QStringLiteral("vacuum into :target"));
                q.bindValue(QStringLiteral(":target"), partial);
                copied = q.exec();
                q.finish();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        std::error_code ec;
        if (copied) std::filesystem::rename(fsPath(partial), fsPath(dst), ec);
        if (!copied || ec) {
            copied = false;
            QFile::remove(partial);
        }
    }
    if (g_afterCopy) copied = g_afterCopy(src, dst, copied);
    return copied;
}

QString keepAside(const QString& file, const QString& folder) {
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) return {};
    const QString stamp = Env::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target;
    for (int n = 0;; ++n) {
        target = QDir(folder).filePath(QStringLiteral("恢复前") + stamp +
                                       (n ? QStringLiteral("-%1").arg(n) : QString()) +
                                       QStringLiteral("qelvdemo.mdb"));
        if (!QFileInfo::exists(target)) break;
    }
    std::error_code ec;
    std::filesystem::rename(fsPath(file), fsPath(target), ec);
    if (!ec) return target;
    // Another file system: copy, and drop the original only once the copy is whole.
    if (!copyFile(file, target)) return {};
    QFile::remove(file);
    return target;
}

void setAfterCopyHook(AfterCopy hook) {
    g_afterCopy = std::move(hook);
}

}  // namespace BackupFiles

namespace {

const QString kCaption = QStringLiteral("提示");

// The notice stays up for the copy and goes on every way out of the handler.
class Notice {
  public:
    explicit Notice(const QString& text) { tsfm()->showNotice(text); }
    ~Notice() { close(); }
    void close() {
        if (up_) tsfm()->closeNotice();
        up_ = false;
    }

  private:
    bool up_ = true;
};

QString liveFile() {
    return Env::programPath(QLatin1String(Env::kDatabaseFile));
}

bool restoreAllowed() {
    return OperatorCodeCopy.toUpper().trimmed() == QLatin1String("ADMIN");
}

}  // namespace

TFormxtbf::TFormxtbf(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("Formxtbf"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));

    auto* grid = new QGridLayout(this);
    RadioButton1 = new QRadioButton(QStringLiteral("备份到系统默认路径"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("备份到指定路径"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    Label1 = new QLabel(QStringLiteral("路径:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEnabled(false);
    // Typed paths would bypass the key filter through the input method.
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    BitBtn4 = new QPushButton(QStringLiteral("..."), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setEnabled(false);
    rb3 = new QRadioButton(QStringLiteral("数据恢复时需选择的源数据路径(备份时的路径)"), this);
    rb3->setObjectName(QStringLiteral("rb3"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEnabled(false);
    BitBtn5 = new QPushButton(QStringLiteral("..."), this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setVisible(false);
    keepPlaceWhenHidden(BitBtn5);

    spb1 = new QPushButton(QStringLiteral("备份"), this);
    spb1->setObjectName(QStringLiteral("spb1"));
    spb2 = new QPushButton(QStringLiteral("恢复"), this);
    spb2->setObjectName(QStringLiteral("spb2"));
    spSkinButton3 = new QPushButton(QStringLiteral("返回"), this);
    spSkinButton3->setObjectName(QStringLiteral("spSkinButton3"));
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setVisible(false);

    GroupBox1 = new QGroupBox(
        QStringLiteral("自动备份目录设置(退出软件时，会自动备份到指定的目录下)"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* auto_ = new QHBoxLayout(GroupBox1);
    Label237 = new QLabel(QStringLiteral("自动备份目录"), GroupBox1);
    Label237->setObjectName(QStringLiteral("Label237"));
    Edit213 = new QLineEdit(GroupBox1);
    Edit213->setObjectName(QStringLiteral("Edit213"));
    BitBtn151 = new QPushButton(QStringLiteral("选择备份目录"), GroupBox1);
    BitBtn151->setObjectName(QStringLiteral("BitBtn151"));
    auto_->addWidget(Label237);
    auto_->addWidget(Edit213, 1);
    auto_->addWidget(BitBtn151);

    grid->addWidget(RadioButton1, 0, 0, 1, 3);
    grid->addWidget(RadioButton2, 1, 0, 1, 3);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(BitBtn4, 2, 2);
    grid->addWidget(rb3, 3, 0, 1, 3);
    grid->addWidget(Edit2, 4, 1);
    grid->addWidget(BitBtn5, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(spb1);
    buttons->addWidget(spb2);
    buttons->addWidget(spSkinButton3);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->addWidget(GroupBox1, 6, 0, 1, 3);
    grid->setColumnMinimumWidth(1, 360);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // fixed border

    connect(RadioButton1, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on) RadioButton1Click();
            }));
    connect(RadioButton2, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on) RadioButton2Click();
            }));
    connect(rb3, &QRadioButton::toggled, this, guard([this](bool on) {
                if (on) rb3Click();
            }));
    connect(spb1, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(spb2, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guard([this] { BitBtn4Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, guard([this] { BitBtn5Click(); }));
    connect(BitBtn151, &QPushButton::clicked, this, guard([this] { BitBtn151Click(); }));
    connect(spSkinButton3, &QPushButton::clicked, this, [this] { close(); });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    BitBtn5->installEventFilter(this);
}

void TFormxtbf::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void TFormxtbf::FormShow() {
    Edit1->setText(Env::programPath(QStringLiteral("backup")));
    const bool admin = restoreAllowed();
    for (QWidget* w : {static_cast<QWidget*>(spb2), static_cast<QWidget*>(rb3),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(BitBtn5)})
        w->setVisible(admin);
}

void TFormxtbf::RadioButton1Click() {
    Edit1->setText(Env::programPath(QStringLiteral("backup")));
    Edit1->setEnabled(false);
    Edit2->setEnabled(false);
    BitBtn4->setEnabled(false);
}

void TFormxtbf::RadioButton2Click() {
    Edit1->setEnabled(true);
    BitBtn4->setEnabled(true);
    Edit2->setEnabled(false);
    Edit1->setFocus();
}

void TFormxtbf::rb3Click() {
    Edit2->setEnabled(true);
    Edit2->setFocus();
    Edit1->setEnabled(false);
}

bool TFormxtbf::eventFilter(QObject* o, QEvent* e) {
    if (o == Edit1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        if (k->key() == Qt::Key_Backspace || t.isEmpty() || k->key() == Qt::Key_Tab ||
            k->key() == Qt::Key_Backtab)
            return false;
        // Only letters and digits are typed here; folders are chosen with "...".
        const QChar c = t.at(0);
        const bool alnum = c.unicode() < 128 && c.isLetterOrNumber();
        if (t.size() == 1 && alnum) return false;
        QApplication::beep();
        return true;
    }
    if (o == Edit2 && e->type() == QEvent::FocusIn) {
        if (restoreAllowed()) BitBtn5->setVisible(true);
    } else if (o == Edit2 && e->type() == QEvent::FocusOut) {
        if (!BitBtn5->hasFocus()) BitBtn5->setVisible(false);
    } else if (o == BitBtn5 && e->type() == QEvent::FocusOut) {
        BitBtn5->setVisible(false);
    }
    return QWidget::eventFilter(o, e);
}

void TFormxtbf::BitBtn5Click() {
    const QString dir = Edit2->text().isEmpty() ? Env::programPath(QStringLiteral("backup"))
                                                : QFileInfo(Edit2->text()).absolutePath();
    const QString chosen = Msg::openFile(QStringLiteral("选择需恢复的数据文件"), dir,
                                         QStringLiteral("数据库文件 (*.mdb);;mdb文件 (*.mdb)"));
    if (!chosen.isEmpty()) Edit2->setText(QFileInfo(chosen).absoluteFilePath());
}

void TFormxtbf::BitBtn4Click() {
    Tqdljfm dlg(this);
    execModal(&dlg);
}

void TFormxtbf::BitBtn151Click() {
    TFormqdlj2 dlg(this);
    execModal(&dlg);
}

void TFormxtbf::BitBtn1Click() {
    if (rb3->isChecked()) {
        Msg::show(QStringLiteral("请您先选择备份路径！"));
        return;
    }
    Notice notice(QStringLiteral("系统正在进行数据备份,请稍候..."));
    // A relative folder is taken from the program folder, not from wherever the process runs.
    const QDir program(Env::programDir());
    const QString typed = Edit1->text();
    if (typed.isEmpty() || !QFileInfo(program.absoluteFilePath(typed)).isDir()) {
        notice.close();
        Msg::info(QStringLiteral("路径不存在，不能备份！"), kCaption);
        return;
    }
    const QString live = liveFile();
    const QString target =
        QDir(program.absoluteFilePath(typed.trimmed())).filePath(BackupFiles::kBackupName);
    // The live file itself (under any name that leads to it) is never a backup target.
    if (typed.trimmed() == live || BackupFiles::sameFile(target, live)) {
        notice.close();
        Msg::info(QStringLiteral("备份路径不对，不能备份！"), kCaption);
        return;
    }
    dbhouse->disconnectDatabase();
    if (!BackupFiles::copyDatabase(live, target)) {
        notice.close();
        Msg::info(QStringLiteral("数据备份出错，请确定退出了所有应用程序！"), kCaption);
        dbhouse->connectDatabase();
        return;
    }
    dbhouse->connectDatabase();
    notice.close();
    Msg::info(QStringLiteral("数据备份完毕"), kCaption);
    close();
}

void TFormxtbf::BitBtn2Click() {
    // The button is hidden from everyone else; a click that reaches it anyway does nothing.
    if (!restoreAllowed()) return;
    if (!rb3->isChecked() || Edit2->text().isEmpty()) {
        Msg::show(QStringLiteral("请您先选择需恢复的源数据路径！"));
        return;
    }
    if (!Msg::ask(QStringLiteral(
                      "您确定要恢复数据吗?数据如果被恢复,则原有的数据将被覆盖,且不可重新恢复!"),
                  kCaption))
        return;
    Notice notice(QStringLiteral("系统正在进行数据恢复,请稍候..."));
    const QString source = Edit2->text();
    if (!QFileInfo(source).isFile()) {
        notice.close();
        Msg::info(QStringLiteral("以前备份的路径或文件找不到,不能恢复！"), kCaption);
        return;
    }
    const QString live = liveFile();
    if (!BackupFiles::sameFile(source, live) && !BackupFiles::isOwnDatabase(source)) {
        notice.close();
        Msg::info(QStringLiteral("所选文件不是本系统的数据文件,不能恢复！"), kCaption);
        return;
    }
    // Only a sound database of this system, other than the live file, may replace it.
    const bool restored = !BackupFiles::sameFile(source, live) && restoreFrom(source, live);
    notice.close();
    if (!restored) {
        Msg::info(QStringLiteral(
                      "出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!"),
                  kCaption);
        return;
    }
    Msg::info(QStringLiteral("数据已经恢复!"), kCaption);
    close();
}

// Replaces the live file by source and reopens it. Any failure puts the live file back as it
// was and reopens that; false then.
bool TFormxtbf::restoreFrom(const QString& source, const QString& live) {
    const QString safety = live + QStringLiteral(".restore");
    dbhouse->disconnectDatabase();
    if (!BackupFiles::copyReplacing(live, safety)) {
        QFile::remove(safety);
        dbhouse->connectDatabase();
        return false;
    }
    bool ok = BackupFiles::copyReplacing(source, live);
    if (ok) {
        try {
            dbhouse->connectDatabase();
        } catch (const Error&) {
            ok = false;
        }
    }
    if (ok) {
        // The replaced data stays within reach: an operator who restored the wrong file can
        // restore this one.
        QString folder = Global ? Global->AutoBackupPath : QString();
        if (folder.isEmpty()) folder = Env::programPath(QStringLiteral("backup"));
        BackupFiles::keepAside(safety, QDir(Env::programDir()).absoluteFilePath(folder));
        return true;
    }
    dbhouse->disconnectDatabase();
    std::error_code ec;
    std::filesystem::rename(BackupFiles::fsPath(safety), BackupFiles::fsPath(live), ec);
    // Should even that fail, the safety copy stays on disk and the reopen below reports it.
    dbhouse->connectDatabase();
    return false;
}

}  // namespace tarvo
