#pragma once
#include <Qt>

class QTableView;

namespace tarvo {

class DataSet;

// The header role under which a model other than the program's grid model names the data set
// field a column shows. A column named nowhere shows the field at its own (logical) index.
inline constexpr int kFieldNameRole = Qt::UserRole;

// Saves the rows of a data set shown in a grid as an Excel 2.x worksheet (export/xls.h) in a file
// the operator chooses: the titles of the grid's visible columns in row 0, one row per record
// below, each cell in the column's place in the grid (hidden columns leave theirs empty) and
// typed by its field: integers as integers, reals as numbers, everything else as the text the
// screens show. At most 65535 records fit below the titles; the rest are left out.
void ExportGridEhToXls(DataSet* dataSet, QTableView* grid);
// The same for a plain grid.
void ExportDBGridToXls(DataSet* dataSet, QTableView* grid);

}  // namespace tarvo
