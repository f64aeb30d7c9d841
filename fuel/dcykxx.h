#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a fuel card. Callers load the buffer (every card, or their own search) and copy what
// they need of the chosen row; the dialog's own search lists cards of every type.
class TFormdcykxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcykxx(QWidget* owner);
    // The preload of the callers that offer every card.
    static QString preload() { return QStringLiteral("select * from cl_ykxxb order by iid "); }
};

}  // namespace tarvo
