#include "core/myclass.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>
#include <QUrl>
#include <QVector>
#include <algorithm>

#include "core/dataset.h"
#include "core/env.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "core/xls.h"

namespace tarvo {

namespace {

// Row 0 holds the titles; the row word ends at 65535.
constexpr int kMaxRecords = 65535;

// Set while an export runs; a second one started meanwhile (from a nested event loop) would
// write the same data set from the middle of the first.
bool g_exporting = false;

enum class Kind { Integer, Real, Text };

struct Column {
    int position;  // the column's place in the grid, hidden ones counted
    int field;
    Kind kind;
};

// SQLite types values, not columns, so a column's kind is read from the values it holds: only
// whole numbers make an integer column, numbers with at least one real a real one. The
// autonumber key was always written as text.
Kind fieldKind(const DataSet& ds, int field, int rows) {
    if (ds.fieldNames().at(field).compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0)
        return Kind::Text;
    bool numbers = false;
    bool real = false;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = ds.valueAt(r, field);
        if (v.isNull()) continue;
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                numbers = true;
                break;
            case QMetaType::Double:
                numbers = real = true;
                break;
            default:
                return Kind::Text;
        }
    }
    if (!numbers) return Kind::Text;
    return real ? Kind::Real : Kind::Integer;
}

// The field a grid column shows: the program's grids name it in their columns, other models in
// their header; failing both, the field at the column's own index.
int columnField(const DataSet& ds, const QAbstractItemModel& model, int logical) {
    if (const auto* m = qobject_cast<const DataSetModel*>(&model))
        return logical < m->columns().size() ? ds.fieldIndex(m->columns()[logical].field) : -1;
    const QVariant name = model.headerData(logical, Qt::Horizontal, kFieldNameRole);
    if (name.isValid() && !name.toString().isEmpty()) return ds.fieldIndex(name.toString());
    return logical < ds.fieldNames().size() ? logical : -1;
}

void exportToXls(DataSet* ds, QTableView* grid) {
    if (g_exporting || !ds || !grid || !grid->model()) return;
    if (!ds->isOpen() || ds->isEmpty()) return;
    g_exporting = true;
    auto done = qScopeGuard([] { g_exporting = false; });

    QString name = Msg::saveFile(QString(), QString(), QStringLiteral("Excel files (*.xls)"));
    if (name.trimmed().isEmpty()) return;
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1String(".xls");

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QString error;
    XlsHandle file = XlsCreate(name, &error);
    if (!file) {
        cursor.dismiss();
        QGuiApplication::restoreOverrideCursor();
        Msg::error(QStringLiteral("Cannot create file \"%1\". %2")
                       .arg(QDir::toNativeSeparators(name), error));
        return;
    }
    XlsWriteFormat(file.get(), QByteArrayLiteral("yyyy-mm-dd hh:mm:ss"));

    const int records = std::min(ds->recordCount(), kMaxRecords);
    const QAbstractItemModel& model = *grid->model();
    const QHeaderView* header = grid->horizontalHeader();
    QVector<Column> columns;
    for (int i = 0; i < header->count(); ++i) {
        const int logical = header->logicalIndex(i);
        if (grid->isColumnHidden(logical)) continue;
        XlsWriteLabel(file.get(), 0, i,
                      model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        const int field = columnField(*ds, model, logical);
        if (field >= 0) columns.push_back({i, field, fieldKind(*ds, field, records)});
    }

    for (int k = 0; k < records; ++k) {
        for (const Column& c : columns) {
            const QVariant v = ds->valueAt(k, c.field);
            switch (c.kind) {
                case Kind::Integer:
                    XlsWriteInteger(file.get(), k + 1, c.position, v.toLongLong());
                    break;
                case Kind::Real:
                    XlsWriteNumber(file.get(), k + 1, c.position, v.toDouble());
                    break;
                case Kind::Text:
                    XlsWriteLabel(file.get(), k + 1, c.position, Fmt::showValue(v));
                    break;
            }
        }
    }
    ds->first();

    const bool written = XlsClose(file, &error);
    cursor.dismiss();
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        Msg::error(QStringLiteral("Cannot create file \"%1\". %2")
                       .arg(QDir::toNativeSeparators(name), error));
        return;
    }
    Msg::show(QStringLiteral("数据导出完毕！"));
    Env::openUrl(QUrl::fromLocalFile(QFileInfo(name).absolutePath()));
}

}  // namespace

void ExportGridEhToXls(DataSet* dataSet, QTableView* grid) {
    exportToXls(dataSet, grid);
}

void ExportDBGridToXls(DataSet* dataSet, QTableView* grid) {
    exportToXls(dataSet, grid);
}

}  // namespace tarvo
