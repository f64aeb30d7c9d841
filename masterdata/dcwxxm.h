#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a repair item; the repair order copies its name `wxxm` and charge `gsje` into a line.
// Its buttons are 查询 (BitBtn1), 选择 (BitBtn2) and 取消 (BitBtn3).
class TFormdcwxxm : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcwxxm(QWidget* owner);

    // The caller's side: searches the items with the caller's text; with none found nothing
    // is shown, otherwise the dialog, and on "选择" the chosen row goes to `copy`. True when a
    // row was taken.
    static bool run(QWidget* owner, const QString& text, const std::function<void(DataSet&)>& copy);
};

}  // namespace tarvo
