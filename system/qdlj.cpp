#include "system/qdlj.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "system/xtbf.h"

namespace tarvo {

FolderChooser::FolderChooser(TFormxtbf* screen, const QString& caption, const QString& hint,
                             const QSize& listSize, const QString& start)
    : QDialog(screen), screen_(screen) {
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c) DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();
    DirectoryListBox1->setMinimumSize(listSize);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setMinimumSize(listSize.width() * 2 / 3, listSize.height());
    FileListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    Label1 = new QLabel(hint, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    BitBtn1 = new QPushButton(QStringLiteral("新建文件夹"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(QStringLiteral("确定&Y"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    grid->addWidget(DirectoryListBox1, 0, 0);
    grid->addWidget(FileListBox1, 0, 1);
    grid->addWidget(Label1, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guard([this] { folderChanged(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    // The dialog closes after "确定" even when its handler reported an error.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        runGuarded([this] { BitBtn2Click(); });
        accept();
    });

    QString first = start;
    if (first.isEmpty() || !QFileInfo(first).isDir()) first = Env::programDir();
    folder_ = QDir::cleanPath(QFileInfo(first).absoluteFilePath());
    const QModelIndex index = model_->index(folder_);
    if (index.isValid()) {
        DirectoryListBox1->setCurrentIndex(index);
        DirectoryListBox1->expand(index);
        DirectoryListBox1->scrollTo(index);
    }
    folderChanged();
}

void FolderChooser::folderChanged() {
    const QModelIndex current = DirectoryListBox1->currentIndex();
    if (current.isValid()) folder_ = model_->filePath(current);
    FileListBox1->clear();
    FileListBox1->addItems(
        QDir(folder_).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name));
}

void FolderChooser::BitBtn1Click() {
    QString name;
    if (!Msg::input(QStringLiteral("新建文件夹"), QStringLiteral("新文件夹名称："), name)) return;
    if (name.isEmpty()) return;
    // The new folder goes into the folder shown, and nowhere else.
    const bool plain = name != QLatin1String(".") && name != QLatin1String("..") &&
                       !name.contains('/') && !name.contains('\\') && !name.contains(QChar(0));
    const QModelIndex parent = model_->index(folder_);
    if (!plain || !parent.isValid() || !model_->mkdir(parent, name).isValid())
        throw Error(QStringLiteral("Unable to create folder '%1'.").arg(name));
}

Tqdljfm::Tqdljfm(TFormxtbf* screen)
    : FolderChooser(screen, QStringLiteral("确定路径"),
                    QStringLiteral("提示：双击左边列表的目录选择备份目录"), QSize(260, 260),
                    screen->Edit1->text()) {
    setObjectName(QStringLiteral("qdljfm"));
}

void Tqdljfm::BitBtn2Click() {
    screen_->Edit1->setText(folder());
}

}  // namespace tarvo
