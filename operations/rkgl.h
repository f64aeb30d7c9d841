#pragma once
#include "widgets/listscreen.h"

class QLabel;

namespace tarvo {

// The repair orders of a period, with the lines of the selected order below; new, open and
// delete an order, export headers and lines.
class TFormrkgl : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormrkgl(QWidget* parent = nullptr);

    QPushButton* BitBtn1;  // hidden query
    DBGridEh* DBGrid2;     // lines of the selected order

  protected:
    void FormShow() override;
    void search() override;
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;
    void closeEvent(QCloseEvent* e) override;

  private:
    // The lines grid shows the order of the header grid's current row.
    void loadLines();
};

}  // namespace tarvo
