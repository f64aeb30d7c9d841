#include "system/xtbf.h"
#include "widgets/helpers.h"

#include <sqlite3.h>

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
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/env.h"
#include "core/errors.h"
#include "core/global.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "db/schema.h"
#include "system/qdlj.h"
#include "system/qdlj2.h"
#include "widgets/helpers.h"
#include "widgets/tsfm.h"

namespace tarvo {

TARVO_SCREEN(TFormxtbf, Child);

namespace {
QString liveFile() {
    return Env::programPath(QLatin1String(Env::kDatabaseFile));
}
}  // namespace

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

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// What a file must pass before it may replace the live data.
bool checkOwn(const QSqlDatabase& db) {
    QSqlQuery q(db);
    // A cut-off or damaged copy fails here.
    bool ok = q.exec(QStringLiteral("pragma quick_check")) && q.next() &&
              q.value(0).toString() == QLatin1String("ok");
    q.finish();
    // Every connection to a file reads text in the file's encoding; a file in another one would
    // stop every copy of the program once it is the live data.
    ok = ok && q.exec(QStringLiteral("pragma encoding")) && q.next() &&
         q.value(0).toString() == QLatin1String("UTF-8");
    q.finish();
    // The program's tables and columns, and no code of the file's own: a trigger or view would
    // run inside the program with its rights, and a look-alike file would stop the program.
    ok = ok && Schema::differences(db).isEmpty();
    ok = ok && q.exec(QStringLiteral("select count(*) from userk")) && q.next();
    q.finish();
    return ok;
}

// Readies a checked private copy to become the live data: kept with a rollback journal as the
// live file is (SQLite takes that setting over with the data), with the program's indexes and
// no others (an index of the file's own could refuse the program's writes).
bool readyCopy(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("pragma journal_mode=delete")) || !q.next() ||
        q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return false;
    q.finish();
    for (QString name : Schema::foreignIndexes(db)) {
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!q.exec(QStringLiteral("drop index main.\"%1\"").arg(name))) return false;
    }
    for (const QString& s : Schema::indexStatements())
        if (!q.exec(s)) return false;
    return true;
}

// A free name for the data a restore replaces, dated now.
QString keptName(const QString& folder) {
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) return {};
    const QString stamp = Env::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 0;; ++n) {
        const QString target = QDir(folder).filePath(
            QStringLiteral("恢复前") + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) +
            QStringLiteral("qelvdemo.mdb"));
        if (!QFileInfo::exists(target)) return target;
    }
}

// Copies the file of the connection's main database as it is on disk, through the connection's
// own file handle: closing another descriptor of the file would drop the locks the connection
// holds on it.
bool copyOpenFile(sqlite3* db, const QString& target) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(buffer.size(), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK ||
            out.write(buffer.constData(), n) != n) {
            out.cancelWriting();
            return false;
        }
        at += n;
    }
    return out.commit();
}

Restore outcomeOf(int rc) {
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? Restore::Busy : Restore::Failed;
}

// Copies the pages of the checked copy into the live database of the program's connection.
Restore takeIn(sqlite3* source, const QString& keepFolder) {
    sqlite3* live =
        handleOf(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    if (!live || !source) return Restore::Failed;
    sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
    if (!backup) return Restore::Failed;
    // The first step copies nothing: it takes the write lock of the live database, waiting for
    // other copies of the program within the busy timeout. From then on nobody changes it, so
    // the file on disk is exactly the data about to be replaced, and is kept before any page of
    // it is overwritten.
    int rc = sqlite3_backup_step(backup, 0);
    const QString kept = rc == SQLITE_OK ? keptName(keepFolder) : QString();
    if (rc == SQLITE_OK && (kept.isEmpty() || !copyOpenFile(live, kept))) rc = SQLITE_ERROR;
    if (rc == SQLITE_OK) rc = sqlite3_backup_step(backup, -1);
    // Rolls the live database back unless every page was copied.
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished == SQLITE_OK) return Restore::Done;
    if (!kept.isEmpty()) QFile::remove(kept);
    return outcomeOf(rc == SQLITE_DONE ? finished : rc);
}

}  // namespace

bool sameFile(const QString& a, const QString& b) {
    std::error_code ec;
    if (std::filesystem::equivalent(fsPath(a), fsPath(b), ec)) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool isOwnDatabase(const QString& path) {
    const QString connection = QStringLiteral("tarvo_restore_check");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=ro"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        ok = db.open() && checkOwn(db);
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
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        // Opened without create: a file that vanished is never copied as an empty database.
        if (sqlite3_open_v2(QFile::encodeName(src).constData(), &from, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK &&
            sqlite3_open_v2(QFile::encodeName(partial).constData(), &to,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(from, 5000);
            if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
                // Every page in one step, under one read lock of the source: the copy is one
                // committed state. Another copy of the program goes on reading meanwhile; its
                // commit waits for the copy, and the copy waits for a commit under way.
                const int rc = sqlite3_backup_step(backup, -1);
                copied = sqlite3_backup_finish(backup) == SQLITE_OK && rc == SQLITE_DONE;
            }
        }
        sqlite3_close(from);
        if (sqlite3_close(to) != SQLITE_OK) copied = false;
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

Restore restoreDatabase(const QString& src, const QString& keepFolder) {
    if (!QFileInfo(src).isReadable()) return Restore::NotOurs;
    // Private: made for this user only, beside the live file, whose disk holds the data anyway.
    QTemporaryDir work(QFileInfo(liveFile()).absolutePath() + QStringLiteral("/.restore-XXXXXX"));
    if (!work.isValid()) return Restore::Failed;
    const QString copy = work.filePath(QStringLiteral("restore.mdb"));
    bool copied = copyFile(src, copy);
    if (g_afterCopy) copied = g_afterCopy(src, copy, copied);
    if (!copied) return Restore::Failed;
    const QString connection = QStringLiteral("tarvo_restore");
    Restore outcome = Restore::NotOurs;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (db.open() && checkOwn(db))
            outcome = readyCopy(db) ? takeIn(handleOf(db), keepFolder) : Restore::Failed;
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return outcome;
}

void setAfterCopyHook(AfterCopy hook) {
    g_afterCopy = std::move(hook);
}

}  // namespace BackupFiles

namespace {

const QString kCaption = QStringLiteral("提示");
const QString kRestoreFailed =
    QStringLiteral("出错!系统恢复数据时,应关闭所有数据表,建议您先退出本系统,再登录进行恢复!");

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

bool restoreAllowed() {
    return isAdministratorCode(OperatorCodeCopy);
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
    // The live file itself is never taken in over itself.
    if (BackupFiles::sameFile(source, liveFile())) {
        notice.close();
        Msg::info(kRestoreFailed, kCaption);
        return;
    }
    // The data it replaces stays within reach: an operator who restored the wrong file can
    // restore this one.
    QString folder = Global ? Global->AutoBackupPath : QString();
    if (folder.isEmpty()) folder = Env::programPath(QStringLiteral("backup"));
    const BackupFiles::Restore outcome =
        BackupFiles::restoreDatabase(source, QDir(Env::programDir()).absoluteFilePath(folder));
    notice.close();
    switch (outcome) {
        case BackupFiles::Restore::NotOurs:
            Msg::info(QStringLiteral("所选文件不是本系统的数据文件,不能恢复！"), kCaption);
            return;
        case BackupFiles::Restore::Busy:
            throw DbError(QString::fromUtf8(kDatabaseBusy));
        case BackupFiles::Restore::Failed:
            Msg::info(kRestoreFailed, kCaption);
            return;
        case BackupFiles::Restore::Done:
            break;
    }
    Msg::info(QStringLiteral("数据已经恢复!"), kCaption);
    close();
}

}  // namespace tarvo
