#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a repair shop; the repair order copies its name `khmc` and phone `khdh`.
class TFormdcwxcxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcwxcxx(QWidget* owner);

    // The caller's side: searches the shops with the caller's text; with none found it says so
    // and stops, otherwise it shows the dialog (also for a single shop) and on "选择" hands the
    // chosen row to `copy`. True when a row was taken.
    static bool run(QWidget* owner, const QString& text, const std::function<void(DataSet&)>& copy);
};

}  // namespace tarvo
