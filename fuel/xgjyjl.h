#pragma once
#include "widgets/dialogs.h"

class QComboBox;

namespace tarvo {

class DataSet;

// Edits one fuel record of the list; the list keeps its "修改" hidden.
class TFormxgjyjl : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxgjyjl(QWidget* owner);

    // Takes the fields of the list's current row, without running the computations, so that
    // the dialog opens with the stored values.
    void fill(const DataSet& row);

    QComboBox* ComboBox1;
    QPushButton* BitBtn7;  // card pick
    qint64 recordId = 0;

  protected:
    void BitBtn1Click() override;  // the save (BitBtn5)
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void amountChanged();
    void litresChanged();
    void distanceChanged();
    // Set while the fields are filled or one computation writes another field.
    bool quiet_ = false;
};

}  // namespace tarvo
