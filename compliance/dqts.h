#pragma once
#include <QStyledItemDelegate>
#include <QVector>
#include <QWidget>

#include "widgets/grid.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarvo {

class Desk;

// Draws the rows of a due-row grid: handled rows (sfcl "是") in red.
class HandledRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor textColor(const QModelIndex& index);

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The reminder window: per kind of due row, the rows whose reminder date has come, with the
// handled flag set and cleared from here. Listing a kind first recomputes the reminder dates of
// its unhandled rows from the days field.
class TFormdqts : public QWidget {
    Q_OBJECT
  public:
    // The pages of pg1, in order.
    enum Page { Insurance, Maintenance, Fees, Licences, Inspections };

    struct Tab {
        QWidget* sheet = nullptr;
        QLineEdit* days = nullptr;
        QComboBox* fleet = nullptr;
        QComboBox* handled = nullptr;
        QPushButton* query = nullptr;
        QPushButton* exportButton = nullptr;
        QPushButton* handle = nullptr;
        QPushButton* unhandle = nullptr;
        QPushButton* back = nullptr;
        DBGridEh* grid = nullptr;
    };

    explicit TFormdqts(QWidget* parent = nullptr);

    QTabWidget* pg1;
    const Tab& tab(int page) const { return tabs_[page]; }
    DataSet* query(int page) const;

    // The entry of the due-date notices: the page made active (which is no tab change of the
    // operator's) and its query run. Errors reach the caller.
    void showPage(int page);

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void FormShow();
    void pg1Change(int page);
    void search(int page);
    void mark(int page, bool handled);
    void exportPage(int page);

    QVector<Tab> tabs_;
    bool shown_ = false;
};

// The due-date notices of the main window, run once after the login.
void showDuePopups(Desk* main);

}  // namespace tarvo
