#pragma once
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>

#include "print/report.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tarvo {

// Our file of prepared pages: the pages exactly as laid out, so that a saved report opens the
// same later, on any machine, whatever became of the data behind it.
inline const QString kPreparedSuffix = QStringLiteral("tvp");
QByteArray encodePrepared(const PreparedReport& doc);
// False for a file that is not ours, is damaged or was cut short; `out` is then untouched.
bool decodePrepared(const QByteArray& bytes, PreparedReport* out);

// One page as a picture at the given resolution, white paper; at a lower one when the picture
// would have more than kMaxPicturePixels pixels or a side longer than 16384.
inline constexpr qint64 kMaxPicturePixels = 36'000'000;
QImage renderPage(const PreparedReport& doc, int page, double dpi);

// Where each text of a page goes in a table: rows by vertical, columns by horizontal position,
// so that a table on the page becomes a table of cells. Texts sharing a cell are joined.
struct PageCell {
    int row = 0;
    int column = 0;
    QString text;
};
QList<PageCell> pageCells(const ReportPage& page);

class PageView;

// The preview of every printed sheet and list: zoom, page navigation, page setup, print, find,
// open and save of prepared pages, export to pictures and a workbook.
class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    explicit ReportPreview(QWidget* owner = nullptr);
    ~ReportPreview() override;

    void setDocument(const PreparedReport& doc);
    const PreparedReport& document() const { return doc_; }
    // Lays the pages out again for the paper chosen in the page setup. Without it (an opened
    // file) the pages keep their layout and only the paper changes.
    using Relayout = std::function<PreparedReport(const QPageLayout&)>;
    void setRelayout(Relayout relayout) { relayout_ = std::move(relayout); }

    int pageCount() const { return int(doc_.pages.size()); }
    int currentPage() const { return page_; }  // from 0
    void showPage(int index);

    enum class Zoom { FitWidth, WholePage, Percent };
    Zoom zoomMode() const { return zoomMode_; }
    int zoomPercent() const;  // as shown now, whatever the mode

    // The next hit of `text` after the one marked, from the current page on and round again;
    // it shows the hit's page and marks the hit. False, with a message, when there is none.
    bool find(const QString& text);
    // The marked text on the current page, in mm; empty when none.
    QRectF marked() const;

    // Export formats, as the export dialog's filter lines.
    enum class Export { Png, Jpeg, Xlsx };

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QToolButton* addButton(const char* name, const QString& caption, const QString& tip,
                           void (ReportPreview::*slot)());
    void setZoom(Zoom mode, int percent = 100);
    void refresh();
    void updateNavigation();
    double pxPerMm() const;

    void fitWidth() { setZoom(Zoom::FitWidth); }
    void wholePage() { setZoom(Zoom::WholePage); }
    void firstPage() { showPage(0); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void pageSetup();
    void print();
    void findClicked();
    void openFile();
    void saveFile();
    void exportFile();

    bool exportPictures(const QString& name, Export format);
    bool exportWorkbook(const QString& name);

    PreparedReport doc_;
    Relayout relayout_;
    std::unique_ptr<QPrinter> printer_;
    int page_ = 0;
    Zoom zoomMode_ = Zoom::WholePage;
    int percent_ = 100;
    QString findText_;
    int hitPage_ = -1, hitOp_ = -1;

    QScrollArea* scroll_;
    PageView* view_;
    QComboBox* zoomBox_;
    QSpinBox* pageBox_;
    QLabel* pageCountLabel_;
    QLineEdit* findEdit_;
};

// The print preview, from which the operator prints, saves, finds and exports.
void previewReport(QWidget* owner, const ReportTemplate& tpl, const ReportData& data,
                   const QString& title);

}  // namespace tarvo
