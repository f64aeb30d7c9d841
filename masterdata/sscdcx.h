#pragma once
#include "core/listscreen.h"

namespace tarvo {

// The fleets that vehicles belong to: add and delete only.
class TFormsscdcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormsscdcx(QWidget* parent = nullptr);

  protected:
    // Every refresh shows all fleets again: the screen has no filter.
    void search() override { openDefault(); }
};

}  // namespace tarvo
