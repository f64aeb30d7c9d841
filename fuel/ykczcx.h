#pragma once
#include "widgets/listscreen.h"

class QComboBox;

namespace tarvo {

// The top-ups of main and single cards (and the opening rows of new cards): search, top-up,
// the administrator's delete, print, export, and the files of the current top-up.
class TFormykczcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormykczcx(QWidget* parent = nullptr);

    QComboBox* cbyk;              // 油卡类型
    QPushButton* spSkinButton4;   // 充值删除
    QPushButton* spSkinButton5;   // 打印列表
    DBGridEh* DBGrid3;            // the files of the current top-up
    QPushButton* spSkinButton10;  // 添加文件
    QPushButton* spSkinButton11;  // 删除文件
    QPushButton* spSkinButton12;  // 下载文件
    QPushButton* spSkinButton7;   // 打开文件
    QPushButton* spSkinButton13;  // 打开文件所在目录 (hidden)

  protected:
    void search() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void deleteTopUp();
    void print();
    // Shows the files of the current top-up.
    void loadFiles();
    // The hidden refresh, and the files of the top-up it leaves current.
    void refreshWithFiles();
};

}  // namespace tarvo
