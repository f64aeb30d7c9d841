#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The departments: the units that employees and vehicles belong to.
class TFormgsbmcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormgsbmcx(QWidget* parent = nullptr);

  protected:
    void addRecord() override;
};

}  // namespace tarvo
