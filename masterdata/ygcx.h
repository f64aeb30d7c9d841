#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Employees, who are also the drivers, handlers and payers the other screens name.
class TFormygcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormygcx(QWidget* parent = nullptr);

  protected:
    void addRecord() override;
    void editRecord() override;
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
