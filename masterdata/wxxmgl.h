#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The repair items with their labour charge, from which the repair orders fill their lines.
class TFormwxxmgl : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormwxxmgl(QWidget* parent = nullptr);

  protected:
    void FormShow() override;
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;
};

}  // namespace tarvo
