#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QVector>

#include "db/dataset.h"

namespace tarvo {

// One column of a grid: its title and the field of the query it shows.
struct GridColumn {
    GridColumn() = default;
    GridColumn(QString t, QString f, int w = 0)
        : title(std::move(t)), field(std::move(f)), width(w) {}
    // Summed in the footer row.
    GridColumn& summed() {
        sum = true;
        return *this;
    }
    // "0.00" shows two decimals.
    GridColumn& shownAs(const QString& fmt) {
        format = fmt;
        return *this;
    }
    // Read with the row but not shown.
    GridColumn& hidden() {
        isHidden = true;
        return *this;
    }

    QString title;
    QString field;
    int width = 0;  // pixels; 0 lets the grid size it
    bool sum = false;
    bool isHidden = false;
    QString format;  // empty shows the value as text
};

// The model between a query buffer and a grid: every row of the list is there once it is open,
// its values read from the query as the view shows them; every cell is read-only.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return ds_; }
    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    // Sort markers shown in the titles: column → ascending.
    void setSortMarkers(const QVector<QPair<int, bool>>& markers);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    QString cellText(int row, int column) const;
    // A value as the column shows it.
    QString textOf(const QVariant& value, int column) const;

  private:
    void reload();
    QPointer<DataSet> ds_;
    QVector<GridColumn> columns_;
    QVector<int> fieldIndex_;
    QVector<QPair<int, bool>> markers_;
    int rows_ = 0;
    QMetaObject::Connection resetConn_, removeConn_;
};

class GridFooter;

// The grid of every list screen and pick dialog: row numbers, sorting by one or several title
// clicks (the database orders the rows; Ctrl adds a column), an optional footer row of sums, Enter
// to the next cell, find, and read-only cells.
class DBGridEh : public QTableView {
    Q_OBJECT
  public:
    explicit DBGridEh(QWidget* parent = nullptr);

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return model_->dataSet(); }
    void setColumns(const QVector<GridColumn>& columns);
    DataSetModel* dataModel() const { return model_; }

    // Whole-row selection, as pick dialogs and some lists use.
    void setRowSelect(bool on);
    // One wheel notch moves the current row by one, while the grid has the focus.
    void setWheelMovesRow(bool on) { wheelMovesRow_ = on; }
    // Enter walks to the next cell (lists); off where Enter ends a choice (picks).
    void setEnterMovesCell(bool on) { enterNextCell_ = on; }

    // The footer row: "合计：" under the first column and the sums under the summed columns,
    // with two decimals. A list held whole is added up in memory, any other by one aggregate
    // statement over the query's own statement.
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setSumsActive(bool on);  // off around every rebuild of the query
    bool sumsActive() const { return sumsActive_; }
    QString footerText(int column) const;

    // Moves the current row of the grid and of its query together.
    void setCurrentRow(int row);
    int currentRow() const;

    // Looks for text in the loaded cells from the row after the current one; true when found.
    bool find(const QString& text);

    // Sorts by columns (title clicks do this); ascending per column.
    void sortBy(const QVector<QPair<int, bool>>& columnsAscending);

  signals:
    void cellClicked(int row, int column);
    void doubleClickedRow(int row);
    void enterPressed();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

  private:
    void titleClicked(int section);
    void titleSort(int section);
    // Widens columns that show dates (with or without a time), and columns of document and
    // policy numbers, to the whole text of the first page's values.
    void widenForValues();
    void refreshSums();

    DataSetModel* model_;
    GridFooter* footer_ = nullptr;
    bool sumsActive_ = false;
    bool wheelMovesRow_ = false;
    bool enterNextCell_ = true;
    bool removing_ = false;  // rows of the model are being removed
    QVector<QPair<int, bool>> sortOrder_;
    QVector<QString> sums_;
    QMetaObject::Connection followConn_;
    QMetaObject::Connection widenConn_, widenRowsConn_;
};

}  // namespace tarvo
