#include "system/qdlj2.h"

#include <QLineEdit>

#include "core/global.h"
#include "system/xtbf.h"

namespace tarvo {

TFormqdlj2::TFormqdlj2(TFormxtbf* screen)
    : FolderChooser(screen, QStringLiteral("自动备份路径选择"),
                    QStringLiteral("提示：双击左上边的列表可以选择备份路径！"), QSize(340, 360),
                    Global->AutoBackupPath) {
    setObjectName(QStringLiteral("Formqdlj2"));
}

void TFormqdlj2::BitBtn2Click() {
    screen_->Edit213->setText(folder());
    Global->AutoBackupPath = screen_->Edit213->text();
    Global->SaveSettings();
}

}  // namespace tarvo
