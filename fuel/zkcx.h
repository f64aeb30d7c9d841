#pragma once
#include "fuel/ztocgl.h"

namespace tarvo {

// The allocations seen from the main cards: search, the total allocated, print, export.
class TFormzkcx : public AllocationList {
    Q_OBJECT
  public:
    explicit TFormzkcx(QWidget* parent = nullptr);
};

}  // namespace tarvo
