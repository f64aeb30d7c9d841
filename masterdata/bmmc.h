#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The code list: names offered by the pick dialogs of the record screens.
class TFormbmmc : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormbmmc(QWidget* parent = nullptr);

  protected:
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;
};

}  // namespace tarvo
