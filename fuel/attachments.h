#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvo {

class DataSet;
class DBGridEh;

// Chooses the file to store with a top-up, its name and its description.
class TFormxzddwj : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzddwj(QWidget* owner, const QString& caption = QStringLiteral("选择文件"));

    QLabel* Label1;
    QLineEdit* Edit1;  // the owner's card number
    QLineEdit* Edit2;  // the file name without its extension
    QLineEdit* epath;  // hidden: the chosen file
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;  // 选择文件
    QPushButton* BitBtn2;  // 确定
    QPushButton* BitBtn3;  // 取消

    static constexpr int kMaxDescription = 250;

  private:
    void BitBtn1Click();
};

// The same for a fuel record.
class TFormxzddwj_jy : public TFormxzddwj {
    Q_OBJECT
  public:
    explicit TFormxzddwj_jy(QWidget* owner) : TFormxzddwj(owner, QStringLiteral("选择附件")) {}
};

// Files stored in the database with a fuel record or a top-up, keyed by the record's document
// number.
namespace Attachments {

enum class Owner { FuelRecord, TopUp };

// Connects the panel buttons (spSkinButton10 添加文件, 11 删除文件, 12 下载文件, 7 打开文件)
// beside `files` to the records of `owners`. `requery` shows the owners' list (and the files
// of its current row) as they are now; it runs when the owner turns out to be gone.
void wire(QWidget* screen, Owner kind, DataSet* owners, DBGridEh* files,
          std::function<void()> requery);

// Adding and deleting a file name the owner by its key and number as the list read them, and
// write nothing when another desk deleted it since (or its number went to a newer record):
// no file is ever stored, or taken away, under a number its owner no longer holds.
void add(QWidget* screen, Owner kind, DataSet* owners, DataSet* files,
         const std::function<void()>& requery);
void remove(Owner kind, DataSet* owners, DataSet* files, const std::function<void()>& requery);
void download(DataSet* files);
void open(DataSet* files);

// A stored name and extension as one file name for a folder of ours: directories are
// stripped; empty when no usable name is left ("", ".", "..", control characters).
QString fileNameIn(const QString& name, const QString& extension);

}  // namespace Attachments

}  // namespace tarvo
