#pragma once
#include "widgets/listscreen.h"

class QComboBox;

namespace tarvo {

// The vehicle archive: search, advanced query, add, edit and export of vehicles, with the photo
// of the current vehicle beside the grid.
class TFormcldacx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormcldacx(QWidget* parent = nullptr);

    QComboBox* ComboBox1;        // 状态
    QPushButton* spSkinButton7;  // 高级查询
    QPushButton* BitBtn1;        // hidden: the edit
    QLabel* Image1;              // the current vehicle's photo

  protected:
    void search() override;
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;

  private:
    void spSkinButton7Click();
    void BitBtn1Click();
    void showPhoto();
};

}  // namespace tarvo
