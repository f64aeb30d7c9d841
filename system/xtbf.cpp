#include "system/xtbf.h"
#include "widgets/helpers.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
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
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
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

// No record key or key sequence of a restored file lies above this: no office comes near it,
// and the keys above it leave room for every record after.
constexpr sqlite3_int64 kKeyCeiling = sqlite3_int64(1) << 62;

std::filesystem::path fsPath(const QString& name) {
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

sqlite3* liveHandle() {
    return handleOf(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
}

// The first column of the statement's first row, when it has one.
std::optional<sqlite3_int64> scalar(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    std::optional<sqlite3_int64> out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return out;
}

QString quoted(QString name) {
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The program's busy wait, which every wait of a restore keeps to.
int busyTimeout() {
    sqlite3* live = liveHandle();
    const std::optional<sqlite3_int64> ms =
        live ? scalar(live, QStringLiteral("pragma busy_timeout")) : std::nullopt;
    return ms ? static_cast<int>(*ms) : 5000;
}

// Why a file could not be read, as the operator reads it.
QString reasonOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("没有读取它的权限");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("文件不存在");
        case EIO:
            return QStringLiteral("读取时发生输入输出错误");
        case ELOOP:
            return QStringLiteral("路径中的符号链接过多");
        default:
            return QStringLiteral("系统错误 %1（%2）")
                .arg(error)
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// SQLite reads a database as far as its header says and no further, whatever follows in the
// file, as long as the header vouches for that size (SQLite writes it so since long ago).
bool headerVouchesForSize(const unsigned char* h) {
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return false;
    const unsigned size = unsigned(h[16]) << 8 | h[17];
    const unsigned page = size == 1 ? 65536 : size;
    if (page < 512 || (page & (page - 1)) != 0) return false;
    const auto word = [h](int at) {
        return quint32(h[at]) << 24 | quint32(h[at + 1]) << 16 | quint32(h[at + 2]) << 8 |
               quint32(h[at + 3]);
    };
    return word(28) != 0 && word(24) == word(92);
}

// Looks at the chosen file without reading more than its header: a pipe or a device could block
// or never end, so nothing but a plain file is opened for SQLite.
Restore checkChosen(const QString& src, QString* reason) {
    const QByteArray name = QFile::encodeName(src);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        *reason = reasonOf(errno);
        return Restore::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) return Restore::NotOurs;
    // Not blocking, in case something else was put under the name meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = reasonOf(errno);
        return Restore::Unreadable;
    }
    unsigned char header[100];
    ssize_t n = -1;
    int error = 0;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        n = ::pread(fd, header, sizeof header, 0);
        error = errno;
    }
    ::close(fd);
    if (!regular) return Restore::NotOurs;
    if (n < 0) {
        *reason = reasonOf(error);
        return Restore::Unreadable;
    }
    return n == qint64(sizeof header) && headerVouchesForSize(header) ? Restore::Done
                                                                      : Restore::NotOurs;
}

// What a failed read of the chosen file means.
Restore readOutcome(int rc, QString* reason) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
            return Restore::Done;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Restore::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Restore::NotOurs;
        case SQLITE_FULL:
            return Restore::DiskFull;
        case SQLITE_READONLY:
            *reason =
                rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY
                    ? QStringLiteral("其中有一次中断的写入尚未恢复，只读时无法读取")
                    : QStringLiteral("它是预写日志（WAL）模式的数据库，所在文件夹不可写，无法读取");
            return Restore::Unreadable;
        case SQLITE_CANTOPEN:
            *reason = QStringLiteral(
                "它是预写日志（WAL）模式的数据库，所在文件夹不可写，无法读取它的日志文件");
            return Restore::Unreadable;
        case SQLITE_PERM:
        case SQLITE_AUTH:
            *reason = reasonOf(EACCES);
            return Restore::Unreadable;
        case SQLITE_IOERR:
            if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ) {
                *reason = reasonOf(EIO);
                return Restore::Unreadable;
            }
            return Restore::Failed;
        default:
            return Restore::Failed;
    }
}

// Copies the chosen file into the new file copy through SQLite, reading it read-only: one
// committed state, with the commits still in its -wal; a write under way is waited for within
// the busy wait.
Restore copyChosen(const QString& src, const QString& copy, QString* reason) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    Restore outcome = Restore::Failed;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &to,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        const QByteArray uri =
            (QUrl::fromLocalFile(src).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro"))
                .toUtf8();
        int rc = sqlite3_open_v2(uri.constData(), &from, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                 nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(from, busyTimeout());
            // Pages only: nothing of the file's schema is read, let alone run.
            if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
                rc = sqlite3_backup_step(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (rc == SQLITE_DONE) rc = finished;
            } else {
                rc = sqlite3_extended_errcode(to);
            }
        }
        outcome = readOutcome(rc, reason);
    }
    sqlite3_close(from);
    if (sqlite3_close(to) != SQLITE_OK && outcome == Restore::Done) outcome = Restore::Failed;
    return outcome;
}

// Reading the schema of a file makes SQLite load the statistics in it, computing whatever their
// tables compute. Until the file is known to define them as SQLite does, values stay small and
// the connection gives up after a few seconds.
class Guard {
  public:
    explicit Guard(sqlite3* db) : db_(db) {
        length_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 1 << 20);
        pattern_ = sqlite3_limit(db_, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 64);
        clock_.start();
        sqlite3_progress_handler(db_, 1000, &Guard::tick, this);
    }
    ~Guard() {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, length_);
        sqlite3_limit(db_, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, pattern_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool expired() const { return expired_; }

  private:
    static int tick(void* self) {
        auto* g = static_cast<Guard*>(self);
        g->expired_ = g->expired_ || g->clock_.hasExpired(2000);
        return g->expired_ ? 1 : 0;
    }
    sqlite3* db_;
    int length_ = 0;
    int pattern_ = 0;
    QElapsedTimer clock_;
    bool expired_ = false;
};

// A table of the checked copy: its name as stored and its largest key.
struct Table {
    QString name;
    sqlite3_int64 largest = 0;
};
using Tables = QList<Table>;

// A failure while readying the copy: a damaged file is not ours, no room is said as such,
// anything else a failure.
Restore failureOf(sqlite3* db) {
    switch (sqlite3_errcode(db)) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return Restore::NotOurs;
        case SQLITE_FULL:
            return Restore::DiskFull;
        default:
            return Restore::Failed;
    }
}

// Ends the copy's open transaction, if any, after a failure; the outcome is passed through.
Restore abandon(sqlite3* db, Restore outcome) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    return outcome;
}

// What a file must pass before anything of it is used; with ready, the private copy is readied
// on the way to become the live data. Nothing of the file's own runs: its definitions are
// compared first, then SQLite's full check reads every table and index, indexes against their
// tables included.
Restore checkCopy(const QSqlDatabase& db, bool ready, Tables* tables = nullptr) {
    sqlite3* h = handleOf(db);
    if (!h) return Restore::Failed;
    QSqlQuery q(db);
    {
        Guard guard(h);
        bool ok = q.exec(QStringLiteral("select count(*) from main.sqlite_master")) && q.next();
        q.finish();
        // Every connection reads text in the file's encoding; a file in another one would stop
        // every copy of the program once it is the live data.
        ok = ok && q.exec(QStringLiteral("pragma encoding")) && q.next() &&
             q.value(0).toString() == QLatin1String("UTF-8");
        q.finish();
        // The program's tables and columns, SQLite's own tables as SQLite defines them, and no
        // code of the file's own: a trigger or view would run inside the program with its
        // rights, and a look-alike file would stop the program.
        ok = ok && !guard.expired() && Schema::differences(db).isEmpty() && !guard.expired();
        if (!ok) return Restore::NotOurs;
        if (ready) {
            // Kept with a rollback journal as the live file is (SQLite takes that setting over
            // with the data).
            if (!q.exec(QStringLiteral("pragma journal_mode=delete")) || !q.next() ||
                q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                return failureOf(h);
            q.finish();
            // Everything dropped goes in one transaction: a statement each would wait for the
            // disk each time, for seconds in all with many of them.
            if (sqlite3_exec(h, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
                return failureOf(h);
            // Statistics would be loaded at every start of every copy of the program.
            for (const char* stat :
                 {"sqlite_stat4", "sqlite_stat3", "sqlite_stat2", "sqlite_stat1"})
                if (!q.exec(
                        QStringLiteral("drop table if exists main.%1").arg(QLatin1String(stat))))
                    return abandon(h, guard.expired() ? Restore::NotOurs : failureOf(h));
        }
    }
    // The program's indexes and no others: an index of the file's own could refuse the
    // program's writes, and the check below would compute it.
    if (ready) {
        for (const QString& name : Schema::foreignIndexes(db))
            if (!q.exec(QStringLiteral("drop index main.%1").arg(quoted(name))))
                return abandon(h, failureOf(h));
        if (sqlite3_exec(h, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            return abandon(h, failureOf(h));
    }
    bool ok = q.exec(QStringLiteral("pragma integrity_check")) && q.next() &&
              q.value(0).toString() == QLatin1String("ok") && !q.next();
    q.finish();
    // Without the administrator's row nobody could log in to restore again once the operator
    // logs out.
    bool administrator = false;
    ok = ok && q.exec(QStringLiteral("select dm from main.userk"));
    while (ok && !administrator && q.next())
        administrator = isAdministratorCode(q.value(0).toString());
    q.finish();
    if (!ok || !administrator) return Restore::NotOurs;
    // A key or key sequence beyond the ceiling would soon leave no key for a new record of its
    // table; the copy's own sequences are not taken in, but a file that has one is not sound.
    const std::optional<sqlite3_int64> beyond =
        scalar(h, QStringLiteral("select count(*) from main.sqlite_sequence where seq > %1")
                      .arg(kKeyCeiling));
    if (!beyond || *beyond != 0) return Restore::NotOurs;
    QStringList names;
    if (!q.exec(QStringLiteral("select name from main.sqlite_master where type='table' and "
                               "name not like 'sqlite\\_%' escape '\\'")))
        return Restore::NotOurs;
    while (q.next()) names << q.value(0).toString();
    q.finish();
    for (const QString& name : names) {
        const std::optional<sqlite3_int64> largest = scalar(
            h, QStringLiteral("select coalesce(max(rowid), 0) from main.%1").arg(quoted(name)));
        if (!largest || *largest > kKeyCeiling) return Restore::NotOurs;
        if (tables) *tables << Table{name, *largest};
    }
    if (ready) {
        if (sqlite3_exec(h, "begin", nullptr, nullptr, nullptr) != SQLITE_OK) return failureOf(h);
        for (const QString& s : Schema::indexStatements())
            if (!q.exec(s)) return abandon(h, failureOf(h));
        if (sqlite3_exec(h, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            return abandon(h, failureOf(h));
    }
    return Restore::Done;
}

// The file change counter of the connection's main database as on disk: every commit in
// rollback journal mode changes it.
std::optional<quint32> changeCounter(sqlite3* db) {
    sqlite3_file* file = nullptr;
    unsigned char word[4];
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xRead(file, word, 4, 24) != SQLITE_OK)
        return std::nullopt;
    return quint32(word[0]) << 24 | quint32(word[1]) << 16 | quint32(word[2]) << 8 | word[3];
}

// The key sequences of the live database (folded table names) and the change counter they
// belong to, read in one read transaction. A sequence beyond the ceiling would soon refuse
// every insert into its table; the table's largest key up to the ceiling stands in for it, so
// that taking in a sound file mends such a table.
struct LiveKeys {
    QHash<QString, sqlite3_int64> sequences;
    quint32 counter = 0;
};
Restore readLiveKeys(sqlite3* live, LiveKeys* out) {
    if (!sqlite3_get_autocommit(live)) return Restore::Failed;
    if (sqlite3_exec(live, "begin", nullptr, nullptr, nullptr) != SQLITE_OK) return Restore::Failed;
    sqlite3_stmt* st = nullptr;
    int rc =
        sqlite3_prepare_v2(live, "select name, seq from main.sqlite_sequence", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st))
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER)
            out->sequences.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                    .toLower(),
                sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
    bool ok = rc == SQLITE_DONE;
    for (auto it = out->sequences.begin(); ok && it != out->sequences.end(); ++it)
        if (*it > kKeyCeiling)
            *it = scalar(live, QStringLiteral(
                                   "select coalesce(max(rowid), 0) from main.%1 where rowid <= %2")
                                   .arg(quoted(it.key()))
                                   .arg(kKeyCeiling))
                      .value_or(0);
    const std::optional<quint32> counter = ok ? changeCounter(live) : std::nullopt;
    sqlite3_exec(live, "commit", nullptr, nullptr, nullptr);
    if (!counter) return (rc & 0xff) == SQLITE_BUSY ? Restore::Busy : Restore::Failed;
    out->counter = *counter;
    return Restore::Done;
}

// Gives each table of the copy the larger of the live sequence and its own largest key; the
// copy's own sequences are not taken in.
Restore writeSequences(sqlite3* copy, const Tables& tables, const LiveKeys& live) {
    bool ok = sqlite3_exec(copy, "begin immediate; delete from main.sqlite_sequence", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(copy, "insert into main.sqlite_sequence(name, seq) values(?, ?)",
                                  -1, &st, nullptr) == SQLITE_OK;
    for (const Table& t : tables) {
        if (!ok) break;
        const sqlite3_int64 seq = std::max(t.largest, live.sequences.value(t.name.toLower(), 0));
        if (seq <= 0) continue;
        const QByteArray name = t.name.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, seq);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(copy, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    return ok ? Restore::Done : abandon(copy, failureOf(copy));
}

// A free name for the data a restore replaces, dated now, in folder, which is made when
// missing; error says why the folder could not be made.
QString keptName(const QString& folder, QString* error) {
    std::error_code ec;
    std::filesystem::create_directories(fsPath(folder), ec);
    if (ec) *error = QString::fromLocal8Bit(ec.message());
    const QString stamp = Env::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    for (int n = 0;; ++n) {
        const QString target = QDir(folder).filePath(
            QStringLiteral("恢复前") + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) +
            QStringLiteral("qelvdemo.mdb"));
        if (ec || !QFileInfo::exists(target)) return target;
    }
}

// Copies the file of the connection's main database as it is on disk, through the connection's
// own file handle: closing another descriptor of the file would drop the locks the connection
// holds on it. When the target cannot be written, writeError says why.
bool copyOpenFile(sqlite3* db, const QString& target, QString* writeError) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) return false;
    QSaveFile out(target);
    const auto cannotWrite = [&] {
        *writeError = out.errorString();
        out.cancelWriting();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly)) return cannotWrite();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(buffer.size(), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK) {
            out.cancelWriting();
            return false;
        }
        if (out.write(buffer.constData(), n) != n) return cannotWrite();
        at += n;
    }
    return out.commit() || cannotWrite();
}

Restore outcomeOf(int rc) {
    switch (rc) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Restore::Busy;
        case SQLITE_FULL:
            return Restore::DiskFull;
        default:
            return Restore::Failed;
    }
}

// Copies the pages of the checked copy into the live database of the program's connection,
// provided nobody committed to it since its key sequences were read (moved says so). When the
// replaced data cannot be kept, reason names the file and says why.
Restore takeIn(sqlite3* live, sqlite3* source, const QString& keepFolder, quint32 counter,
               bool* moved, QString* reason) {
    sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
    if (!backup) return Restore::Failed;
    // The first step copies nothing: it takes the write lock of the live database, waiting for
    // other copies of the program within the busy timeout. From then on nobody changes it, so
    // the file on disk is exactly the data about to be replaced, and is kept before any page of
    // it is overwritten.
    int rc = sqlite3_backup_step(backup, 0);
    if (rc == SQLITE_OK && changeCounter(live) != counter) {
        *moved = true;
        rc = SQLITE_ABORT;
    }
    QString kept, keepError;
    bool written = false;
    if (rc == SQLITE_OK) {
        kept = keptName(keepFolder, &keepError);
        written = keepError.isEmpty() && copyOpenFile(live, kept, &keepError);
        if (!written) rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK) rc = sqlite3_backup_step(backup, -1);
    // Rolls the live database back unless every page was copied.
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished == SQLITE_OK) return Restore::Done;
    if (written) QFile::remove(kept);
    if (!keepError.isEmpty()) {
        *reason = cannotCreateFileText(kept, keepError);
        return Restore::CannotKeep;
    }
    return outcomeOf(rc == SQLITE_DONE ? finished : rc);
}

// The folder of a restore's private copy beside the live file, for this user only. It holds a
// lock for as long as the restore runs, so that a restore or start elsewhere can tell an
// abandoned folder from one in use.
class PrivateFolder {
  public:
    explicit PrivateFolder(const QString& parent) {
        QByteArray path = QFile::encodeName(parent + QStringLiteral("/.restore-XXXXXX"));
        if (!::mkdtemp(path.data())) {
            error_ = errno;
            return;
        }
        path_ = QFile::decodeName(path);
        const QByteArray lock = path + "/lock";
        lock_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_ < 0) error_ = errno;
        struct stat held {
        }, named{};
        // Still there once locked: a removal of old folders may have come in between.
        if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock_, &held) != 0 ||
            ::stat(lock.constData(), &named) != 0 || held.st_ino != named.st_ino) {
            if (lock_ >= 0) ::close(lock_);
            lock_ = -1;
        }
    }
    ~PrivateFolder() {
        std::error_code ec;
        if (!path_.isEmpty()) std::filesystem::remove_all(fsPath(path_), ec);
        if (lock_ >= 0) ::close(lock_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    bool isValid() const { return lock_ >= 0; }
    // Why it could not be made: no room on the disk, or anything else.
    Restore failure() const {
        return error_ == ENOSPC || error_ == EDQUOT ? Restore::DiskFull : Restore::Failed;
    }
    QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

  private:
    QString path_;
    int lock_ = -1;
    int error_ = 0;
};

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
        ok = db.open() && checkCopy(db, false) == Restore::Done;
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

void removeLeftovers() {
    const QDir folder = QFileInfo(liveFile()).absoluteDir();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& entry : folder.entryInfoList(
             {QStringLiteral(".restore-*")},
             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QByteArray lock =
            QFile::encodeName(entry.absoluteFilePath() + QStringLiteral("/lock"));
        const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        bool abandoned = false;
        if (fd >= 0) {
            abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        } else if (errno == ENOENT) {
            // Made and left before its lock was taken, or being made this moment.
            abandoned = entry.lastModified().toUTC().secsTo(now) > 60;
        }
        std::error_code ec;
        if (abandoned) std::filesystem::remove_all(fsPath(entry.absoluteFilePath()), ec);
        if (fd >= 0) ::close(fd);
    }
}

Restore restoreDatabase(const QString& src, const QString& keepFolder, QString* reason) {
    QString why;
    const auto refuse = [&](Restore outcome) {
        if (reason) *reason = why;
        return outcome;
    };
    removeLeftovers();
    const Restore chosen = checkChosen(src, &why);
    if (chosen != Restore::Done) return refuse(chosen);
    sqlite3* live = liveHandle();
    if (!live) return Restore::Failed;
    // Beside the live file, whose disk holds the data anyway.
    const PrivateFolder work(QFileInfo(liveFile()).absolutePath());
    if (!work.isValid()) return work.failure();
    const QString copy = work.filePath(QStringLiteral("restore.mdb"));
    const Restore read = copyChosen(src, copy, &why);
    bool copied = read == Restore::Done;
    if (g_afterCopy) copied = g_afterCopy(src, copy, copied);
    if (!copied) return refuse(read == Restore::Done ? Restore::Failed : read);
    const QString connection = QStringLiteral("tarvo_restore");
    Restore outcome = Restore::NotOurs;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        Tables tables;
        if (db.open()) outcome = checkCopy(db, true, &tables);
        // The live sequences are read anew when another copy of the program committed before
        // the write lock was had.
        for (int attempt = 0; outcome == Restore::Done; ++attempt) {
            LiveKeys keys;
            bool moved = false;
            outcome = readLiveKeys(live, &keys);
            if (outcome == Restore::Done) outcome = writeSequences(handleOf(db), tables, keys);
            if (outcome == Restore::Done)
                outcome = takeIn(live, handleOf(db), keepFolder, keys.counter, &moved, &why);
            if (!moved) break;
            outcome = attempt < 4 ? Restore::Done : Restore::Busy;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return refuse(outcome);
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
        Msg::info(QStringLiteral("所选文件就是正在使用的数据库，不能恢复！"), kCaption);
        return;
    }
    // The data it replaces stays within reach: an operator who restored the wrong file can
    // restore this one.
    QString folder = Global ? Global->AutoBackupPath : QString();
    if (folder.isEmpty()) folder = Env::programPath(QStringLiteral("backup"));
    QString reason;
    const BackupFiles::Restore outcome = BackupFiles::restoreDatabase(
        source, QDir(Env::programDir()).absoluteFilePath(folder), &reason);
    notice.close();
    switch (outcome) {
        case BackupFiles::Restore::NotOurs:
            Msg::info(QStringLiteral("所选文件不是本系统的数据文件,不能恢复！"), kCaption);
            return;
        case BackupFiles::Restore::Unreadable:
            Msg::info(QStringLiteral("无法读取文件“%1”：%2，不能恢复！")
                          .arg(QDir::toNativeSeparators(source), reason),
                      kCaption);
            return;
        case BackupFiles::Restore::Busy:
            throw DbError(QString::fromUtf8(kDatabaseBusy));
        case BackupFiles::Restore::DiskFull:
            Msg::info(QStringLiteral("磁盘空间不足，“%1”所在的磁盘已满，不能恢复！")
                          .arg(QDir::toNativeSeparators(QFileInfo(liveFile()).absolutePath())),
                      kCaption);
            return;
        case BackupFiles::Restore::CannotKeep:
            Msg::info(reason + QStringLiteral("，不能恢复！"), kCaption);
            return;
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
