#pragma once
#include <QDialog>
#include <QSize>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace tarvo {

class TFormxtbf;

// A folder chooser of the backup screen: the folder tree, the database files of the chosen
// folder, a new-folder button and "确定", which hands the folder to the screen and closes.
class FolderChooser : public QDialog {
    Q_OBJECT
  public:
    // The chosen folder: the tree's current one.
    QString folder() const { return folder_; }

    QTreeView* DirectoryListBox1;
    QListWidget* FileListBox1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QLabel* Label1;

  protected:
    FolderChooser(TFormxtbf* screen, const QString& caption, const QString& hint,
                  const QSize& listSize, const QString& start);
    virtual void BitBtn2Click() = 0;
    TFormxtbf* screen_;

  private:
    void BitBtn1Click();
    void folderChanged();

    QFileSystemModel* model_;
    QString folder_;
};

// Chooses the folder of the manual backup.
class Tqdljfm : public FolderChooser {
    Q_OBJECT
  public:
    explicit Tqdljfm(TFormxtbf* screen);

  protected:
    void BitBtn2Click() override;
};

}  // namespace tarvo
