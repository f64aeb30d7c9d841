#pragma once
#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QVector>
#include <QWidget>
#include <functional>

#include "widgets/grid.h"

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace tarvo {

// A text filter of a list screen: its field is matched with like against one column.
struct TextFilter {
    TextFilter(QString l, QString c, bool contains_ = false, bool bindWhenEmpty_ = false)
        : label(std::move(l)),
          column(std::move(c)),
          contains(contains_),
          bindWhenEmpty(bindWhenEmpty_) {}
    // One field matched against either of two columns: "(a like :a or b like :b)".
    static TextFilter either(QString l, QString a, QString b, bool contains = false) {
        TextFilter f(std::move(l), std::move(a), contains);
        f.orColumn = std::move(b);
        return f;
    }
    QString label;
    QString column;
    bool contains = false;       // "%text%" instead of "text%"
    bool bindWhenEmpty = false;  // an empty field still adds its clause (matching everything)
    QString orColumn;
};

// A date range filter "from"/"to" over one date column, with its date buttons.
struct DateFilter {
    QString labelFrom;
    QString labelTo;
    QString column;
};

// A statement of a delete; its parameters take the current row's fields of the same names.
struct DeleteStatement {
    DeleteStatement(QString s) : sql(std::move(s)) {}
    QString sql;
};

// What one list screen is: a screen states these and only codes what goes beyond them.
struct ListSpec {
    QString caption;
    QString query;  // the data module's query behind the grid
    QString gridName = QStringLiteral("dbgrid1");
    QVector<GridColumn> columns;

    // Filters: text fields first (Edit1, Edit2, …), then the two date fields.
    QVector<TextFilter> filters;
    std::optional<DateFilter> dates;

    // The opening: the last `defaultDays` days of the date filter's column (date fields
    // filled), or every row when negative; `openingSql` is the statement (with :rq0/:rq1 for a
    // window).
    int defaultDays = -1;
    bool fillDateFields = true;
    QString openingSql;

    // The search: base statement (ending in a where clause), the filter clauses, the order.
    QString searchBase;
    QString orderBy = QStringLiteral(" order by iid ");
    QString noRowsMessage;      // shown by a search without rows; empty: none
    bool searchCounts = false;  // the search updates the count
    // The hidden refresh runs the statement the query holds instead of a new search.
    bool refreshRequeries = false;

    // The title of a group box framing the filters and buttons of the top panel; empty: none.
    QString panelBox;

    bool counted = true;  // the status bar shows the count after this label
    QString countLabel = QStringLiteral("记录数：");
    bool canSearch = true;  // "查询" exists; without a search statement refresh reopens
    bool footer = false;    // totals under the summed columns
    bool wheel = true;
    bool rowSelect = false;
    bool cellClickSelects = true;  // a click stores the row's key in SelectedRecordId

    // Buttons that exist.
    bool canAdd = true;
    bool canEdit = true;
    bool canDelete = true;
    bool canExport = true;
    // The export of the "导出Excel" button.
    enum class Exporter { File, Excel, DataSetXls, GridXls };
    Exporter exporter = Exporter::File;
    QString returnCaption = QStringLiteral("返回");

    // Dialogs: made with the screen as owner. The edit dialog's fields get the current row's
    // fields by this map (field number → column).
    std::function<QDialog*(QWidget*)> addDialog;
    std::function<QDialog*(QWidget*)> editDialog;
    QMap<int, QString> editFill;

    // Delete: the question is deletePrompt + the row's deleteKey field + deletePromptEnd (a
    // screen without a key field gives the whole text in deletePrompt); the statements run in
    // one unit.
    QString deletePrompt = QStringLiteral("您确定要删除");
    QString deletePromptEnd = QStringLiteral("记录吗？");
    QString deleteKey;
    QVector<DeleteStatement> deletes;
};

// The list screen every module is entered through.
class ListScreen : public QWidget {
    Q_OBJECT
  public:
    ListScreen(QWidget* parent, ListSpec spec);
    ~ListScreen() override;

    DataSet* query() const { return query_; }
    DBGridEh* grid() const { return dbgrid1; }
    const ListSpec& spec() const { return spec_; }
    QLineEdit* edit(int n) const;
    QString countText() const { return countPanel_->text(); }
    void setCountText(const QString& t) { countPanel_->setText(t); }

    // The opening statement with the default window, as dialogs re-run it after a save.
    void openDefault();
    // Re-runs the default window of a screen's query from a dialog, whether or not the screen
    // is open (the query lives in the data module).
    static void reopen(const QString& queryName, const QString& sql, int days = -1);
    // Runs a named query again with the statement and parameters it holds.
    static void requery(const QString& queryName);

    // Tests may take the export over; empty runs the real one.
    static std::function<void(DBGridEh*, bool)> exportHook;
    // The real one: the exporters (export/) sit above the list pattern and hand it in.
    static void (*exportList)(ListSpec::Exporter exporter, DataSet* query, DBGridEh* grid);

    DBGridEh* dbgrid1;
    QPushButton* spSkinButton1 = nullptr;  // 查询
    QPushButton* spSkinButton2 = nullptr;  // 返回
    QPushButton* spSkinButton3 = nullptr;  // 新增
    QPushButton* spSkinButton4 = nullptr;  // 修改
    QPushButton* spSkinButton5 = nullptr;  // 删除
    QPushButton* spSkinButton6 = nullptr;  // 导出Excel
    QPushButton* BitBtn3 = nullptr;        // hidden refresh

  protected:
    // Adds a caption panel and a value panel to the status bar, named sb1_panel<n> and
    // sb1_panel<n+1>; returns the value panel.
    QLabel* addStatusPanels(int n, const QString& caption);

    // The steps of the pattern; a screen overrides those where it differs.
    virtual void FormShow();
    virtual void search();
    virtual void addRecord();
    virtual void editRecord();
    virtual void deleteRecord();
    virtual void exportGrid();
    // Fills the edit dialog from the current row (by editFill).
    virtual void fillEditDialog(QDialog* dialog);

    // Extra buttons of a screen, placed after the pattern's own.
    // `after`: the button it follows; none places it before the stretch at the end.
    QPushButton* addButton(const QString& name, const QString& caption, std::function<void()> fn,
                           QPushButton* after = nullptr);
    // A further filter control (with its label) after the filter fields.
    void addFilterControl(QWidget* label, QWidget* control);
    // A pane beside the grid (a photo, say), in a splitter with it.
    void setSidePane(QWidget* pane);
    QHBoxLayout* topRow() const { return buttons_; }
    // Runs the statements of the search over the filter fields (without opening).
    void buildSearch();
    void reopenQuery();
    // The hidden refresh after an add, edit or delete: the statement the list shows again,
    // the opening's until the operator has searched, else the search last submitted.
    virtual void refresh();
    // The search again over the filter texts last submitted.
    void searchAsSubmitted();
    bool hasRows() const;
    void sumsOff();
    void sumsOn();
    void showCount();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    ListSpec spec_;
    DataSet* query_;
    QVector<QLineEdit*> edits_;
    QStringList submitted_;  // the filter texts of the last search the operator ran
    bool searched_ = false;  // the operator has run a search since the opening
    QHBoxLayout* buttons_ = nullptr;
    QHBoxLayout* fields_ = nullptr;
    QLabel* countPanel_;
    QWidget* statusBar_;
    bool shown_ = false;
    bool countPending_ = false;  // counted once the hidden status bar shows
};

}  // namespace tarvo
