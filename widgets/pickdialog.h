#pragma once
#include <QDialog>
#include <functional>

#include "widgets/grid.h"

class QLineEdit;
class QPushButton;
class QLabel;

namespace tarvo {

// What a pick dialog over one master table offers; each pick dialog class states one.
struct PickSpec {
    QString caption = QStringLiteral("信息查询");
    QString buffer = QStringLiteral("qty");  // the data module's pick buffer
    QVector<GridColumn> columns;
    QString labelBefore;  // the labels around the search field Edit1
    QString labelAfter;
    // The search: its statement and the parameters that receive Edit1's text in like form.
    QString searchSql;
    QStringList searchParams;
    bool containsMatch = false;  // "%text%" instead of "text%"
    // Double click and Enter choose only when the list has rows.
    bool emptyGuard = true;
    bool rowSelect = true;
    // "新增": the add dialog of the table; empty means the dialog has no such button.
    std::function<QDialog*(QWidget*)> addDialog;
    // The menu item whose screen the add belongs to: "新增" is there only for an operator
    // who may open that screen.
    QString addItem;
    QString reloadSql;             // after "新增"; empty runs the search again
    bool lastRowAfterAdd = false;  // the grid moves to its last row after "新增"
    int width = 560;
    int height = 420;
};

// A pick dialog: search field, "查询", "选择" (result 6), "返回" (result 7), optional "新增",
// and the grid over the pick buffer that the caller loaded.
class PickDialog : public QDialog {
    Q_OBJECT
  public:
    PickDialog(QWidget* owner, PickSpec spec);

    DataSet* buffer() const { return buffer_; }
    const PickSpec& spec() const { return spec_; }
    DBGridEh* grid() const { return DBGrid1; }

    QLineEdit* Edit1;
    DBGridEh* DBGrid1;
    QPushButton* spSkinButton1;  // 查询
    QPushButton* BitBtn1;        // 选择
    QPushButton* BitBtn2;        // 返回
    QPushButton* BitBtn3;        // 新增

    // Whether this operator may add through "新增": the dialog has an add and its screen's
    // menu item is open to the operator.
    bool mayAdd() const;

    // "查询": the search over Edit1; dialogs with more filters override it.
    virtual void search();

  protected:
    // What "新增" shows afterwards: the reload statement, or the search again.
    virtual void reload();
    // Places a further filter control in the search row, before the buttons.
    void addSearchControl(QWidget* label, QWidget* control);
    void showEvent(QShowEvent* e) override;
    // What "选择" does after the guard: ends with result 6.
    virtual void choose();

  private:
    void BitBtn3Click();
    PickSpec spec_;
    DataSet* buffer_;
};

// The caller's side of the protocol: loads the pick buffer with `preload`, shows the dialog
// and, on result 6, hands the buffer's current row to `copy`. The dialog and the buffer are
// released in every case. Returns true when a row was taken.
bool runPick(QDialog* dialog, const QString& buffer, const QString& preload,
             const std::function<void(DataSet&)>& copy);

// For callers that search first: the buffer opens with `sql` and its parameters; when nothing
// is found, `notFound` is shown (if any) and the dialog does not open.
struct PickSearch {
    QString sql;
    QHash<QString, QVariant> params;
    QString notFound;
    bool stopWhenEmpty = true;
};
bool runPick(QDialog* dialog, const QString& buffer, const PickSearch& first,
             const std::function<void(DataSet&)>& copy);

template <typename Dialog>
bool pick(QWidget* owner, const QString& preload, const std::function<void(DataSet&)>& copy) {
    Dialog dialog(owner);
    return runPick(&dialog, dialog.spec().buffer, preload, copy);
}

}  // namespace tarvo
