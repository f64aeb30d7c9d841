#pragma once
#include <QDialog>
#include <QTableWidget>

#include "core/errors.h"

class QLineEdit;
class QPushButton;

namespace tarvo {

// The lines of the order being entered, edited in place over the working table
// s_yprkmxb_ls: one row per stored row (its key in the row's first item), the columns of the
// order line. Ctrl+Enter or a double click in 维修项目 or 配件名称 opens that column's pick
// (the grid's ellipsis button); Ctrl+Delete deletes the current line.
class RepairLinesGrid : public QTableWidget {
    Q_OBJECT
  public:
    enum Column { Item, Labour, Part, Spec, Unit, Quantity, Price, Amount, Subtotal, Note };
    explicit RepairLinesGrid(QWidget* parent = nullptr);

  signals:
    void editButtonClicked();
    void deleteLineRequested();
    void focusLeft();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// An amount of a repair order that cannot be stored; its text is the refusal to show.
class AmountRefused : public Error {
  public:
    using Error::Error;
};

// Entry of one repair order: the header in fields, the lines in the grid over the working
// table, totals recomputed from the working table whenever a line is saved. A save replaces
// the order the form opened while its header still holds that order's number, or stores a new
// one (under the next free number when another desk has stored the one shown meanwhile, and
// the operator is told the number), and starts a new order.
class TFormxzrk : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzrk(QWidget* owner);

    QLineEdit* Edit1;       // date
    QLineEdit* Edit2;       // order number
    QLineEdit* Edit21;      // plate
    QLineEdit* Edit3;       // repair shop
    QLineEdit* Edit17;      // shop's phone
    QLineEdit* Edit22;      // labour total
    QLineEdit* Edit23;      // parts total
    QLineEdit* Edit24;      // grand total
    QLineEdit* Edit20;      // note
    QPushButton* BitBtn12;  // date pick
    QPushButton* BitBtn10;  // vehicle pick
    QPushButton* BitBtn3;   // shop search and pick
    QPushButton* BitBtn4;   // 重填维保单
    QPushButton* BitBtn5;   // 打印预览
    QPushButton* BitBtn6;   // 保存整张维保单
    QPushButton* BitBtn8;   // 报表设计
    QPushButton* BitBtn9;   // 返回
    QPushButton* ini;       // hidden: a new order
    QPushButton* ini2;      // hidden: an order the list has put into the working table
    RepairLinesGrid* DBGrid1;

    // Reloads the grid from the working table and reads the total quantity.
    void openLines();
    // Saves a line that was changed into the working table (empty amounts count as 0) and
    // recomputes the totals. A value that cannot be stored throws its error.
    void postLine(int row);
    // The current line, posted with its errors ignored (as every automatic post is).
    void postCurrentQuietly();
    // Posts every changed line; the first that cannot be saved becomes current and its error
    // is thrown.
    void postPending();
    // The order's totals over the lines that will be stored.
    struct Totals {
        double quantity = 0, labour = 0, parts = 0, grand = 0;
    };
    Totals lineTotals();
    // The totals a save or print stores: those of the lines, except a grand total typed over,
    // each checked as money (the error is thrown).
    Totals totalsToStore();
    double totalQuantity() const { return totalQuantity_; }

    // The stored order the list put into the working table, by the key of its header.
    void openedOrder(qint64 iid) { storedIid_ = iid; }

    // Appends `count` blank lines of order `djh` to the working table.
    static void addBlankLines(const QString& djh, int count);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void iniClick();
    void ini2Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void BitBtn10Click();
    void editButtonClick();
    void deleteLine();
    void readTotals();
    bool lineChanged(int row) const;
    void markStored(int row);
    void resetHeader();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    double totalQuantity_ = 0;
    qint64 storedIid_ = 0;  // header of the order this form opened; 0 for a new one
    bool loading_ = false;
    QString computedGrand_ = QStringLiteral("0");  // the grand total as last computed
};

}  // namespace tarvo
