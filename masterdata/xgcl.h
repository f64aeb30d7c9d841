#pragma once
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
    // The plate stored for the vehicle now (the field may have been changed since).
    QString storedPlate() const;
    void spSkinButton4Click();
    void spSkinButton3Click();
    qint64 iid_ = 0;
};

}  // namespace tarvo
