#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The repair shops that vehicles are sent to; the repair orders copy a shop's name and phone.
class TFormkhcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormkhcx(QWidget* parent = nullptr);

  protected:
    void FormShow() override;
    void search() override;
    void addRecord() override;
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
