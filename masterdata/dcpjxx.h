#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks an article of the catalogue; the repair order copies `spmc`, `xhgg`, `dw` and `dj`
// into a part line.
class TFormdcpjxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcpjxx(QWidget* owner);

    // The caller's side: searches the catalogue with the caller's text; with none found it
    // says so and stops, otherwise it shows the dialog and on "选择" hands the chosen row to
    // `copy`. True when a row was taken.
    static bool run(QWidget* owner, const QString& text, const std::function<void(DataSet&)>& copy);
};

}  // namespace tarvo
