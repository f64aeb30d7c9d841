#pragma once
#include "widgets/dialogs.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tarvo {

class DataSet;

// The fields of one partner firm as both firm dialogs show them: Edit1 (name), Edit2 (pinyin
// code), the type box ComboBox1, Edit3…Edit12 (address, postal code, telephone, fax, contact,
// account, bank, web site, e-mail, remark) and the disabled flag cb1, which is never visible.
// The type box counts as the third field of the dialog, so field(n) of the base reaches
// Edit1, Edit2, the box, then Edit3…; edit(n) reaches EditN by its name.
class FirmDialog : public RecordDialog {
    Q_OBJECT
  public:
    FirmDialog(QWidget* owner, const QString& caption);

    // The types both dialogs start with.
    static const QStringList kFixedTypes;

    QLineEdit* edit(int n) const { return field(n < 3 ? n : n + 1); }
    // Replaces the entries of the type box; none is selected afterwards.
    void setTypes(const QStringList& types);
    void clearType();

    QComboBox* ComboBox1;
    QCheckBox* cb1;

  protected:
    // Binds the 14 columns of cl_wldwb under their lower-case names.
    void bindColumns(DataSet* q) const;
};

// Adds partner firms; stays open for the next one. "类型管理" keeps the firm types.
class TFormxzwldw : public FirmDialog {
    Q_OBJECT
  public:
    explicit TFormxzwldw(QWidget* owner);

    QPushButton* BitBtn2;  // 类型管理

  protected:
    void BitBtn1Click() override;

  private:
    void BitBtn2Click();
    void clearAll();
};

}  // namespace tarvo
