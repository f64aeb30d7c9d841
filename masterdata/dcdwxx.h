#pragma once
#include "widgets/pickdialog.h"

class QComboBox;

namespace tarvo {

// Picks a partner firm, searched by pinyin code or name and filtered by type; callers copy
// its name `Gsmc` (the debts also its telephone `Tell`).
class TFormdcdwxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcdwxx(QWidget* owner);
    // The preload every caller uses.
    static QString preload() { return QStringLiteral("select * from cl_wldwb   order by iid "); }

    QComboBox* ComboBox1;  // the type filter; any text may be typed

  protected:
    void showEvent(QShowEvent* e) override;

    void search() override;

  private:
    bool shown_ = false;
};

}  // namespace tarvo
