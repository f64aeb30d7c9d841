#pragma once
#include <QStyledItemDelegate>

#include "widgets/listscreen.h"

class QComboBox;

namespace tarvo {

// Draws a dispatch row in red unless its returned flag reads "否".
class ReturnedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The dispatches with their return data: enter or clear a return, by default of the
// dispatches not yet returned.
class TFormjcgl : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormjcgl(QWidget* parent = nullptr);

    QPushButton* ini() const { return BitBtn3; }
    QComboBox* ComboBox1;  // 是否交车: "所有", "是", "否"

  protected:
    void FormShow() override;
    void search() override;
    void addRecord() override;     // 编辑交车
    void deleteRecord() override;  // 删除: clears the return data

  private:
    void relocate();
};

}  // namespace tarvo
