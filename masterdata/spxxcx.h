#pragma once
#include "widgets/listscreen.h"

class QRadioButton;

namespace tarvo {

// The catalogue of goods and spare parts, from which the repair orders fill their part lines.
class TFormspxxcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormspxxcx(QWidget* parent = nullptr);

    QRadioButton* rb2;  // 按配件名称
    QRadioButton* rb3;  // 按输入顺序

  protected:
    void FormShow() override;
    void search() override;
    void addRecord() override;
    void editRecord() override;
};

}  // namespace tarvo
