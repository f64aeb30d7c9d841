#pragma once
#include "fuel/ztocgl.h"

namespace tarvo {

// The allocations seen from the sub-cards: search, the total received, print, export.
class TFormfkcx : public AllocationList {
    Q_OBJECT
  public:
    explicit TFormfkcx(QWidget* parent = nullptr);
};

}  // namespace tarvo
