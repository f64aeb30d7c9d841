#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks an employee (driver, handler, payer); callers copy the name `ygxm`.
class TFormdcycr : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcycr(QWidget* owner);
    // The preload every caller uses.
    static QString preload() { return QStringLiteral("select * from cl_ygb order by iid"); }
};

}  // namespace tarvo
