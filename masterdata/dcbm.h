#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a department; callers copy its name `bmmc`.
class TFormdcbm : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcbm(QWidget* owner);
    // The preload every caller uses.
    static QString preload() { return QStringLiteral("select * from cl_bmb order by iid "); }
};

}  // namespace tarvo
