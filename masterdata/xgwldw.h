#pragma once
#include "masterdata/xzwldw.h"

namespace tarvo {

// Changes one partner firm; closes after the save. The pinyin code is kept by hand here.
class TFormxgwldw : public FirmDialog {
    Q_OBJECT
  public:
    explicit TFormxgwldw(QWidget* owner);

    // Selects the stored type; one outside the offered types is added to the box, so that a
    // save keeps it instead of writing an empty type.
    void showType(const QString& type);

    qint64 recordId = 0;  // the row the list filled the dialog from

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
