#pragma once
#include <optional>

#include "masterdata/vehicledialog.h"

namespace tarvo {

// Changes one vehicle, and stores or deletes its photo at once.
class TFormxgcl : public VehicleDialog {
    Q_OBJECT
  public:
    explicit TFormxgcl(QWidget* owner);

    // What the vehicle list does before showing the dialog: the fleet list, the fields of the
    // list's current row and its stored photo. The row's key addresses every later write.
    void fill(const DataSet& row);

    QPushButton* spSkinButton4;  // 保存图片

  protected:
    void BitBtn1Click() override;

  private:
    // The plate stored for the vehicle now (the field may have been changed since); none when
    // another copy deleted the vehicle.
    std::optional<QString> storedPlate() const;
    // The same within a write, which it stops with recordGone() when the vehicle is gone: no
    // row or photo is written for it.
    QString plateToWrite() const;
    void spSkinButton4Click();
    void spSkinButton3Click();
    qint64 iid_ = 0;
};

}  // namespace tarvo
