#pragma once
#include <QPageLayout>
#include <QString>

#include "print/report.h"

class QPagedPaintDevice;
class QTableView;
class QWidget;
class QByteArray;

namespace tarvo {

class RawRow;

// Three ways out of a grid for what it shows: all its rows, its visible columns in their screen
// order under their titles, each cell as the grid shows it.

// Appends, as UTF-8, the text a grid column shows for a value of a row read straight from the
// database: `decimals` from the column's display format ("0.00" gives 2), -1 for none.
void AppendShownText(QByteArray& out, const RawRow& row, int column, int decimals);

// Saves the grid to a file the operator chooses, as an Excel 2.x worksheet (xls), tab-separated
// text (txt), comma-separated values (csv), an HTML table (htm) or an RTF table (rtf), the
// format being the filter chosen in the save dialog; then opens the file's folder.
void ExportGridToFile(QTableView* grid);

// Writes the grid into a new workbook (.xlsx) the operator names, at most 65535 rows below the
// title row, and opens it with the desktop's spreadsheet program. False when the operator
// declined or the workbook could not be written.
bool ExportGridToExcel(QTableView* grid);

// Shows the grid in a print preview, from which the operator prints or saves a PDF. The title
// is centred in the page header, a line break starting a new line; `lineType` draws no (0), a
// single (1) or a double (2) line below it; `orientation` "s" is portrait, anything else
// landscape.
void PrintGridPreview(QTableView* grid, QWidget* owner, const QString& title, int lineType,
                      const QString& orientation);

// The pages of that preview, prepared for a paper: the header on every page, then the title
// row, the rows and, after the last, the grid's footer row. Each column is as wide as its title
// or its longest value and the columns fill the page width; only when they do not fit is the
// text made smaller, and at the smallest size the widest cells wrap.
PreparedReport PrepareGridPages(QTableView* grid, const QString& title, int lineType,
                                const QPageSize& paper, QPageLayout::Orientation orientation);
// The same pages painted onto any paged device (a printer, a PDF writer), on its paper.
void PaintGridPages(QTableView* grid, QPagedPaintDevice* device, const QString& title,
                    int lineType);

}  // namespace tarvo
