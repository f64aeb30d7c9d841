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

// Copies of the database file, made and restored while the connection is closed.
namespace BackupFiles {

// Every manual backup has this name: a folder holds one, replaced by the next.
inline const QString kBackupName = QStringLiteral("qelvDemo.mdb");

// True when both names lead to one file on disk (links and letter case of case-blind file
// systems included).
bool sameFile(const QString& a, const QString& b);

// Copies src over dst through a temporary file beside dst, so that a failed copy leaves the
// earlier dst as it was. Refuses to copy a file onto itself.
bool copyReplacing(const QString& src, const QString& dst);

// True when the file opens as a sound database with exactly the tables and columns of this
// system; it is read without changing it.
bool isOwnDatabase(const QString& path);

// Copies the database src to dst through SQLite, so that the copy is one consistent state even
// while another program writes to src; written under a temporary name, then renamed over dst.
// Refuses to copy a file onto itself.
bool copyDatabase(const QString& src, const QString& dst);

// Moves file into folder (made when missing) under a name dated now, never replacing a file;
// the new path, or empty when it could not be moved.
QString keepAside(const QString& file, const QString& folder);

// Tests: called after each copy with its outcome; may damage dst and returns the outcome to
// report.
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
    bool restoreFrom(const QString& source, const QString& live);

    bool shown_ = false;
};

}  // namespace tarvo
