#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvo {

class DataSet;
class DBGridEh;

// Keeps the firm types that the add dialog offers after "类型管理" and the firm pick filters
// by.
class TFormwlgl : public QDialog {
    Q_OBJECT
  public:
    explicit TFormwlgl(QWidget* owner);

    QLineEdit* Edit1;
    QPushButton* BitBtn1;  // 保存
    QPushButton* BitBtn2;  // 删除
    QPushButton* BitBtn3;  // 返回
    DBGridEh* DBGrid1;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void reload();
    void BitBtn1Click();
    void BitBtn2Click();

    DataSet* qlx_;
    bool shown_ = false;
};

}  // namespace tarvo
