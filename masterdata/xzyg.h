#pragma once
#include "widgets/dialogs.h"

class QCheckBox;
class QComboBox;

namespace tarvo {

class DataSet;

// The fields of one employee as both employee dialogs show them: Edit1…Edit17, the sex box
// ComboBox1 in the place of a fifth edit, and the disabled flag cb1, which is never visible.
// The department and code pick buttons are the same in both.
class EmployeeDialog : public RecordDialog {
    Q_OBJECT
  public:
    EmployeeDialog(QWidget* owner, const QString& caption, const QString& nameLabel);

    QComboBox* ComboBox1;
    QCheckBox* cb1;

  protected:
    // Name and department, in this order; false after the message.
    bool checkRequired();
    // Binds the 18 columns of cl_ygb, all as text as typed, under their lower-case names.
    void bindColumns(DataSet* q) const;
};

// Adds employees; stays open for the next one.
class TFormxzyg : public EmployeeDialog {
    Q_OBJECT
  public:
    explicit TFormxzyg(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
