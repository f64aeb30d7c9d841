#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// Accidents of the vehicles, each with at most one photo.
class TFormsgcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormsgcx(QWidget* parent = nullptr);

  protected:
    void fillEditDialog(QDialog* dialog) override;
};

}  // namespace tarvo
