#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a code of the code list; callers copy its name `bmmc`.
class TFormdcpub : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcpub(QWidget* owner);
    // The preload every caller uses.
    static QString preload() { return QStringLiteral("select * from cl_xtbmb order by iid "); }
};

}  // namespace tarvo
