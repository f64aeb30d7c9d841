#pragma once
#include "widgets/pickdialog.h"

namespace tarvo {

// Picks a vehicle. A caller states which status it offers: dispatch, repair orders and fuel ask
// for "可用" vehicles, the compliance records for every vehicle (an empty status). The preload,
// 查询 and the reload after 新增 all keep to that status.
class TFormdcclxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdcclxx(QWidget* owner, const QString& status = QString());

    const QString& status() const { return status_; }

    // The caller's side: loads the vehicles of the status, shows the dialog and, on 选择, hands
    // the chosen row to `copy` (with no rows, empty texts). True when a row was taken.
    static bool run(QWidget* owner, const QString& status,
                    const std::function<void(DataSet&)>& copy);

    static inline const QString kAvailable = QStringLiteral("可用");

  private:
    // Opens the pick buffer on every vehicle of the status, with an optional plate clause.
    void load(bool byPlate);
    void search() override;
    void reload() override;
    QString status_;
};

}  // namespace tarvo
