#pragma once
#include <QDialog>
#include <QHash>
#include <QWidget>
#include <functional>
#include <optional>

#include "print/report.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class QUndoStack;

namespace tarvo {

// An item of a template: its band (0 title, 1 header, 2 detail, 3 footer) and its place there.
struct ItemRef {
    int band = -1;
    int item = -1;
    bool isValid() const { return band >= 0 && item >= 0; }
    bool operator==(const ItemRef&) const = default;
};

// The bands in the order the designer shows them, top to bottom.
ReportBand& bandOf(ReportTemplate& t, int band);
const ReportBand& bandOf(const ReportTemplate& t, int band);

class ReportDesigner;

// The page as it will print: the bands one below the other with their items. The mouse
// selects, moves and resizes items; the arrow keys nudge the selected one.
class DesignPage : public QWidget {
    Q_OBJECT
  public:
    explicit DesignPage(ReportDesigner* designer);

    void setZoom(double pxPerMm);
    double zoom() const { return zoom_; }
    // Where an item lies on this widget in pixels; for a line, from its start to its end.
    QRectF itemRect(ItemRef ref) const;
    // The band under a point of this widget, -1 when none.
    int bandAt(const QPointF& px) const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPointF toPx(const QPointF& pageMm) const;
    QPointF toMm(const QPointF& px) const;
    QPointF bandOrigin(int band) const;  // mm on the page
    QList<QPointF> handles(ItemRef ref) const;
    int handleAt(const QPointF& px) const;
    ItemRef itemAt(const QPointF& px) const;

    ReportDesigner* designer_;
    double zoom_ = 3;
    enum class Drag { None, Move, Resize } drag_ = Drag::None;
    int handle_ = -1;
    bool dragStarted_ = false;
    QPointF pressPx_;
    ReportTemplate before_;  // the template when the drag began
    ReportItem start_;       // the dragged item then
};

// The report designer: the page to edit with the mouse, a panel for the selected item, and
// the template's text on a second tab. Saves back to the template file.
class ReportDesigner : public QDialog {
    Q_OBJECT
  public:
    ReportDesigner(const QString& path, const ReportData& data, QWidget* owner = nullptr);
    ~ReportDesigner() override;

    const ReportTemplate& current() const { return tpl_; }
    ItemRef selection() const { return sel_; }
    void select(ItemRef ref);
    DesignPage* page() const { return page_; }
    QUndoStack* undoStack() const { return undo_; }
    bool isModified() const;
    // Writes the template to its file; false, after saying why, when it does not read back
    // or cannot be written.
    bool save();
    // Closing with changes not saved asks first.
    void reject() override;

    // The current template changed as one step that can be undone. Steps of the same `merge`
    // kind on the same item join into one (typing, spin boxes, nudges).
    void edit(const std::function<void(ReportTemplate&)>& change, const QString& what,
              int merge = -1, std::optional<ItemRef> selectAfter = {});
    // The same for the selected item; nothing without a selection.
    void editItem(const std::function<void(ReportItem&)>& change, const QString& what,
                  int merge = -1);
    // A drag shows each position without a step; the release records the whole drag as one.
    void dragTo(const ReportTemplate& t);
    void finishDrag(const ReportTemplate& before, const QString& what);
    void nudge(double dx, double dy);
    void deleteSelected();
    // Used by undo and redo.
    void apply(const ReportTemplate& t, ItemRef sel);
    // The band that items are added to.
    void chooseBand(int band);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void buildPanel(QWidget* panel);
    void addItem(ReportItem::Kind kind, bool field);
    void refresh();
    void refreshPanel();
    void setItemGeometry(int which, double value);
    void pickField(int index);
    static void readFrom(ReportTemplate& t, const QString& table);
    void fitWidth();
    void tabChanged(int index);
    bool takeText();  // the text tab's edits into the template; false when it does not read
    void useText(const ReportTemplate& t);
    void checkText();
    void showProblem(const QString& text);
    void rebuildFields();
    QStringList columnsOf(const QString& table) const;

    QString path_;
    ReportData data_;
    QString savedText_;  // as last read from or written to the file
    QString fieldsKey_;
    ReportTemplate tpl_;
    ItemRef sel_;
    QUndoStack* undo_;
    bool textDirty_ = false;  // the text tab holds edits not yet read into the template
    bool textStale_ = false;  // the template changed since the text tab was filled
    bool updating_ = false;
    struct Field {
        QString insert;  // as it goes into a text: [column] or [table.column]
        QString caption;
        QString table;
    };
    QList<Field> fields_;

    QTabWidget* tabs_;
    DesignPage* page_;
    QScrollArea* scroll_;
    QComboBox* zoom_;
    QPlainTextEdit* editor_;
    QLabel* problem_;
    QTimer* checkDelay_;
    QLabel* kind_;
    QLineEdit* text_;
    QComboBox* field_;
    QComboBox* align_;
    QDoubleSpinBox* fontSize_;
    QCheckBox* bold_;
    QCheckBox* frame_;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* geo_[4];
    QLabel* geoLabel_[4];
    QPushButton* delete_;
    QPushButton* addField_ = nullptr;
    QComboBox* band_;
    QDoubleSpinBox* bandHeight_;
};

// Opens the template file in the report designer, which saves back to the file. The data names
// the print tables whose columns a template without data sets is offered. A missing file opens
// as an empty template.
void designReport(QWidget* owner, const QString& path, const ReportData& data);

}  // namespace tarvo
