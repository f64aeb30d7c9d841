#pragma once
#include <QString>
#include <QWidget>
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvo {

// Copies of the database, made and restored through SQLite.
namespace BackupFiles {

// Every manual backup has this name: a folder holds one, replaced by the next.
inline const QString kBackupName = QStringLiteral("qelvDemo.mdb");

// True when both names lead to one file on disk (links and letter case of case-blind file
// systems included).
bool sameFile(const QString& a, const QString& b);

// True when the file opens as a sound database of this system: SQLite's full integrity check
// passed, its tables and columns exactly the program's, no code of its own (see
// Schema::differences), text in UTF-8, the administrator among its operators, and no record
// key or key sequence above 2^62. It is read without changing it.
bool isOwnDatabase(const QString& path);

// Copies the database src to dst through SQLite, so that the copy is one consistent state even
// while another program writes to src; written under a temporary name, then renamed over dst.
// Refuses to copy a file onto itself.
bool copyDatabase(const QString& src, const QString& dst);

enum class Restore { Done, NotOurs, Busy, Failed, Unreadable, DiskFull, CannotKeep };

// Takes the database file src in, in place of the data of the program's open connection.
// Only a plain file is read, read-only and by SQLite, into a private copy: one committed state
// of it (commits still in its -wal included, another program's write under way waited for),
// its own pages and nothing beyond them. Only that copy is checked and taken in, so that a file
// put under src's name afterwards never gets in; it must pass what isOwnDatabase asks, and
// loses SQLite's statistics and any index that is not the program's. The data it replaces is
// first kept under a dated name in keepFolder. SQLite then writes the checked data into the
// live database under its write lock, waiting for other copies of the program as a save does:
// they see the new data at their next statement, and none of their writes can land anywhere
// but in the live file. No record key is handed out twice: each table's key sequence becomes
// the larger of the replaced one (up to 2^62) and the restored table's largest key. Anything
// but Done leaves the live data untouched; Busy when src or the live database stayed locked
// past the busy wait; Unreadable when src cannot be read, with the reason in Chinese; DiskFull
// when the disk of the live file has no room for the private copy or the data; CannotKeep when
// the replaced data cannot be written into keepFolder, with the message naming the file and
// the reason.
Restore restoreDatabase(const QString& src, const QString& keepFolder, QString* reason = nullptr);

// Removes the private copies that interrupted restores left beside the live file; those of a
// restore under way stay.
void removeLeftovers();

// Tests: called after each copy (a backup, the exit copy, the private copy a restore checks and
// takes in) with its outcome; may change dst or src and returns the outcome to report.
using AfterCopy = std::function<bool(const QString& src, const QString& dst, bool copied)>;
void setAfterCopyHook(AfterCopy hook);

}  // namespace BackupFiles

// Manual backup into a folder, restore by the administrator, and the folder of the automatic
// backup made at every exit.
class TFormxtbf : public QWidget {
    Q_OBJECT
  public:
    explicit TFormxtbf(QWidget* owner = nullptr);

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* rb3;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn4;
    QLineEdit* Edit2;
    QPushButton* BitBtn5;
    QPushButton* spb1;
    QPushButton* spb2;
    QPushButton* spSkinButton3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QGroupBox* GroupBox1;
    QLabel* Label237;
    QLineEdit* Edit213;
    QPushButton* BitBtn151;

  protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void rb3Click();
    void BitBtn5Click();
    void BitBtn4Click();
    void BitBtn151Click();
    void BitBtn1Click();
    void BitBtn2Click();

    bool shown_ = false;
};

}  // namespace tarvo
