#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The fleets that vehicles belong to: add and delete only.
class TFormsscdcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormsscdcx(QWidget* parent = nullptr);
};

}  // namespace tarvo
