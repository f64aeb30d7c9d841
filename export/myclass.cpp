#include "export/myclass.h"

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

#include "core/env.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dataset.h"
#include "export/gridexport.h"
#include "export/xls.h"
#include "widgets/grid.h"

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
    bool key;  // the autonumber key, always written as text
};

// SQLite types values, not columns, so a column's kind is read from the values it holds: only
// whole numbers make an integer column, numbers with at least one real a real one. The
// autonumber key was always written as text.
struct KindSeen {
    bool numbers = false;
    bool real = false;
    bool text = false;
    Kind kind() const {
        if (text || !numbers) return Kind::Text;
        return real ? Kind::Real : Kind::Integer;
    }
};

void see(KindSeen& k, RawRow::Kind kind) {
    switch (kind) {
        case RawRow::Null:
            break;
        case RawRow::Integer:
            k.numbers = true;
            break;
        case RawRow::Real:
            k.numbers = k.real = true;
            break;
        default:
            k.text = true;
    }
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
    XlsBuffer out(file.get());
    XlsWriteFormat(&out, QByteArrayLiteral("yyyy-mm-dd hh:mm:ss"));
    constexpr int kFirstExtraFormat = 22;  // after the 21 built-in ones and the date-time

    const QAbstractItemModel& model = *grid->model();
    const auto* gridModel = qobject_cast<const DataSetModel*>(&model);
    const QHeaderView* header = grid->horizontalHeader();
    QVector<Column> columns;
    QVector<KindSeen> seen;
    QStringList formats;  // the grid's display formats of its columns, in column order
    QStringList extraFormats;
    QVector<QPair<int, QString>> titles;
    for (int i = 0; i < header->count(); ++i) {
        const int logical = header->logicalIndex(i);
        if (grid->isColumnHidden(logical)) continue;
        titles.push_back(
            {i, model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString()});
        const int field = columnField(*ds, model, logical);
        if (field < 0) continue;
        columns.push_back(
            {i, field, Kind::Text,
             ds->fieldNames().at(field).compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0});
        seen.push_back({});
        formats << (gridModel && logical < gridModel->columns().size()
                        ? gridModel->columns()[logical].format
                        : QString());
    }
    // A column's kind comes from every value it holds, yet a second pass over all rows just to
    // learn it would cost as much as the export. The first rows nearly always settle it: write
    // with what they show, watching every later value, and only when one disagrees learn the
    // kinds from the rest and write the sheet again from the start.
    constexpr int kFirstRows = 256;
    ds->scanRaw(0, [&](int r, const RawRow& row) {
        for (int k = 0; k < columns.size(); ++k) see(seen[k], row.kind(columns[k].field));
        return r + 1 < std::min(kFirstRows, kMaxRecords);
    });
    QVector<int> formatOf(columns.size(), 0);
    auto decide = [&] {
        extraFormats.clear();
        for (int k = 0; k < columns.size(); ++k) {
            columns[k].kind = columns[k].key ? Kind::Text : seen[k].kind();
            // Numbers keep the grid's display format ("0.00") and stay numbers.
            formatOf[k] = columns[k].kind != Kind::Text
                              ? XlsFormatIndex(formats[k], extraFormats, kFirstExtraFormat)
                              : 0;
        }
    };
    decide();
    out.flush();  // where the sheet starts in the file, should it be written again
    const qint64 sheetStart = file->pos();
    bool settled = true;
    QByteArray text;
    int shortened = 0;  // labels cut to what a label holds
    auto writeSheet = [&](bool watch) {
        // The formats and their XF records before any cell, as readers expect them.
        for (const QString& f : extraFormats) XlsWriteFormat(&out, f.toLatin1());
        XlsWriteXFs(&out, kFirstExtraFormat + static_cast<int>(extraFormats.size()));
        shortened = 0;
        XlsSetFontFormat(0, 0);
        for (const auto& [position, title] : titles)
            if (!XlsWriteLabel(&out, 0, position, title)) ++shortened;
        ds->scanRaw(0, [&](int k, const RawRow& row) {
            if (watch) {
                for (int i = 0; i < columns.size(); ++i) {
                    see(seen[i], row.kind(columns[i].field));
                    settled = settled && (columns[i].key || seen[i].kind() == columns[i].kind);
                }
                if (!settled) return k + 1 < kMaxRecords;  // only learning the kinds now
            }
            for (int i = 0; i < columns.size(); ++i) {
                const Column& c = columns[i];
                XlsSetFontFormat(0, formatOf[i]);
                switch (c.kind) {
                    case Kind::Integer:  // a null reads 0
                        XlsWriteInteger(&out, k + 1, c.position, row.integer(c.field));
                        break;
                    case Kind::Real:
                        XlsWriteNumber(&out, k + 1, c.position, row.real(c.field));
                        break;
                    case Kind::Text:
                        text.resize(0);
                        AppendShownText(text, row, c.field, -1);
                        if (!XlsWriteLabelUtf8(&out, k + 1, c.position, text)) ++shortened;
                        break;
                }
            }
            return k + 1 < kMaxRecords;
        });
    };
    writeSheet(true);
    if (!settled) {
        out.flush();
        file->resize(sheetStart);
        file->seek(sheetStart);
        decide();
        writeSheet(false);
    }
    XlsSetFontFormat(0, 0);
    ds->first();

    out.flush();
    const bool written = XlsClose(file, &error);
    cursor.dismiss();
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        Msg::error(QStringLiteral("Cannot create file \"%1\". %2")
                       .arg(QDir::toNativeSeparators(name), error));
        return;
    }
    // The file is written all the same, but the operator must not take it for the whole list.
    if (shortened > 0)
        Msg::warning(XlsShortenedNotice(shortened), QStringLiteral("提示"));
    else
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
