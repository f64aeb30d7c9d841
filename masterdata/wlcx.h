#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The partner firms: dealers, fuel stations, vehicle offices, insurers and other parties whose
// names other records copy.
class TFormwlcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormwlcx(QWidget* parent = nullptr);

  protected:
    void addRecord() override;
    void editRecord() override;
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
