#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarvo {

// The vehicle list's advanced query: one column chosen by its caption and the text its values
// begin with. 确定 ends with 6, 取消 with 7; the list reads the two controls afterwards.
class TFormzhcxtj : public QDialog {
    Q_OBJECT
  public:
    explicit TFormzhcxtj(QWidget* owner);

    // The column of a caption of the list; empty for the empty entry and for any other text, so
    // that nothing but these columns ever reaches a statement.
    static QString columnOf(const QString& caption);

    QComboBox* ComboBox1;  // 条件选择
    QLineEdit* Edit1;      // 指定内容
    QPushButton* BitBtn1;  // 确定
    QPushButton* BitBtn2;  // 取消
};

}  // namespace tarvo
