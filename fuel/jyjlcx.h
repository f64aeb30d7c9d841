#pragma once
#include "widgets/listscreen.h"

class QComboBox;
class QRadioButton;

namespace tarvo {

// The fuel records: filters, the add dialog, the administrator's delete with everything the
// record changed elsewhere, the export and the attachments of the selected record.
class TFormjyjlcx : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormjyjlcx(QWidget* parent = nullptr);

    QLineEdit* Edit4;  // card number
    QLineEdit* Edit5;  // person who fuelled
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QComboBox* ComboBox3;
    QRadioButton* rb1;
    QRadioButton* rb2;
    QPushButton* BitBtn6;  // hidden refresh
    DBGridEh* DBGrid3;

  protected:
    void FormShow() override;
    void search() override;
    void deleteRecord() override;
    void fillEditDialog(QDialog* dialog) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // The attachment grid follows the record under the cursor.
    void loadAttachments();
};

}  // namespace tarvo
