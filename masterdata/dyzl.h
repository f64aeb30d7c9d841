#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
struct FreeXL_CellValue_str;

namespace tarvo {

// Reads drivers (cl_jsyb) and parts (cl_pjb) from an Excel workbook; each row replaces the
// stored row of the same key. The labels open the folder of import templates.
class TFormdyzl : public QDialog {
    Q_OBJECT
  public:
    explicit TFormdyzl(QWidget* owner);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn6;
    QProgressBar* pg1;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void BitBtn4Click();
    void BitBtn6Click();
    void openTemplates();
    // Asks for the workbook; empty when the dialog was cancelled.
    QString chooseWorkbook();
    void finished();
};

// A worksheet cell as text, as the imports read it: numbers with up to 15 significant digits,
// dates in the screen's short form, and blanks and control characters trimmed at both ends.
QString ImportCellText(const FreeXL_CellValue_str& cell);

// How long the reading of a workbook may take before it counts as unreadable (5 s).
void setWorkbookReadLimit(int ms);

}  // namespace tarvo
