#include "export/myclass.h"

#include <unistd.h>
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
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "db/dataset.h"
#include "export/exportrows.h"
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

// SQLite types values, not columns, so a column's kind is read from the values it holds: only
// whole numbers make an integer column, numbers with at least one real a real one. The kinds of
// stored value a column has shown are kept one bit each.
constexpr unsigned bit(RawRow::Kind k) {
    return 1u << k;
}

Kind kindOf(unsigned seen) {
    const bool text = seen & (bit(RawRow::Text) | bit(RawRow::Blob));
    const bool numbers = seen & (bit(RawRow::Integer) | bit(RawRow::Real));
    if (text || !numbers) return Kind::Text;
    return seen & bit(RawRow::Real) ? Kind::Real : Kind::Integer;
}

// The stored kinds a column may go on showing without becoming another kind.
unsigned keeping(unsigned seen) {
    unsigned out = 0;
    for (auto k : {RawRow::Null, RawRow::Integer, RawRow::Real, RawRow::Text, RawRow::Blob})
        if (kindOf(seen | bit(k)) == kindOf(seen)) out |= bit(k);
    return out;
}

struct Column {
    int position;  // the column's place in the grid, hidden ones counted
    int field;
    bool key;  // the autonumber key, always written as text
    Kind kind;
    int format;      // the index of its display format, which its cells name
    unsigned keeps;  // the stored kinds that leave its kind as it is
};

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
        Msg::error(cannotCreateFileText(name, error));
        return;
    }
    XlsWriteFormat(file.get(), QByteArrayLiteral("yyyy-mm-dd hh:mm:ss"));
    constexpr int kFirstExtraFormat = 22;  // after the 21 built-in ones and the date-time

    const QAbstractItemModel& model = *grid->model();
    const auto* gridModel = qobject_cast<const DataSetModel*>(&model);
    const QHeaderView* header = grid->horizontalHeader();
    std::vector<Column> columns;
    std::vector<unsigned> seen;  // the stored kinds each column has shown
    QStringList formats;         // the grid's display formats of its columns, in column order
    QStringList extraFormats;
    QVector<QPair<int, QString>> titles;
    QVector<bool> copied;  // the statement's columns the sheet shows
    for (int i = 0; i < header->count(); ++i) {
        const int logical = header->logicalIndex(i);
        if (grid->isColumnHidden(logical)) continue;
        titles.push_back(
            {i, model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString()});
        const int field = columnField(*ds, model, logical);
        if (field < 0) continue;
        const bool key =
            ds->fieldNames().at(field).compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0;
        columns.push_back({i, field, key, Kind::Text, 0, 0});
        seen.push_back(0);
        formats << (gridModel && logical < gridModel->columns().size()
                        ? gridModel->columns()[logical].format
                        : QString());
        if (copied.size() <= field) copied.resize(field + 1);
        copied[field] = true;
    }
    // Texts are written as stored, whatever the column's format.
    const QVector<bool> formatted(copied.size(), false);
    // A column's kind comes from every value it holds, yet a second pass over all rows just to
    // learn it would cost as much as the export. The first rows nearly always settle it: write
    // with what they show, watching every later value, and only when one disagrees learn the
    // kinds from the rest and write the sheet again from the start.
    constexpr int kFirstRows = 256;
    ds->scanRaw(0, [&](int r, const RawRow& row) {
        for (size_t k = 0; k < columns.size(); ++k) seen[k] |= bit(row.kind(columns[k].field));
        return r + 1 < std::min(kFirstRows, kMaxRecords);
    });
    auto decide = [&] {
        extraFormats.clear();
        for (size_t k = 0; k < columns.size(); ++k) {
            Column& c = columns[k];
            // The key is text whatever it holds.
            c.kind = c.key ? Kind::Text : kindOf(seen[k]);
            c.keeps = c.key ? ~0u : keeping(seen[k]);
            // Numbers keep the grid's display format ("0.00") and stay numbers.
            c.format = c.kind != Kind::Text ? XlsFormatIndex(formats[static_cast<int>(k)],
                                                             extraFormats, kFirstExtraFormat)
                                            : 0;
        }
    };
    decide();
    // The sheet goes to the file from a thread of its own, after what was written so far.
    const bool started = file->flush();
    const qint64 sheetStart = file->pos();  // where the sheet starts, should it be written again
    bool settled = true;
    int shortened = 0;  // labels cut to what a label holds
    // Writes the sheet and EOF; false when the file could not be written, with the reason.
    auto writeSheet = [&](bool watch) {
        BackgroundWriter disk(*file);
        {
            XlsBuffer out(&disk);
            // The formats and their XF records before any cell, as readers expect them.
            for (const QString& f : extraFormats) XlsWriteFormat(&out, f.toLatin1());
            XlsWriteXFs(&out, kFirstExtraFormat + static_cast<int>(extraFormats.size()));
            shortened = 0;
            XlsSetFontFormat(0, 0);
            for (const auto& [position, title] : titles)
                if (!XlsWriteLabel(&out, 0, position, title)) ++shortened;
            // The rows are read here and written out on the exporters' writing thread.
            const Column* const first = columns.data();
            const Column* const end = first + columns.size();
            unsigned* const kinds = seen.data();
            int r = 0;
            int format = 0;  // of the cell attributes set
            QByteArray text;
            ForEachCopiedRow(*ds, copied, formatted, kMaxRecords, [&](const RowBatch::Row& row) {
                ++r;
                if (watch) {
                    unsigned changed = 0;  // stored kinds a column has not kept to
                    for (const Column* c = first; c != end; ++c) {
                        const unsigned b = bit(row.kind(c->field));
                        kinds[c - first] |= b;
                        changed |= b & ~c->keeps;
                    }
                    settled = settled && changed == 0;
                    if (!settled) return;  // only learning the kinds now
                }
                for (const Column* c = first; c != end; ++c) {
                    // A value whose kind the column did not expect (another copy changed it
                    // since the kinds were learnt) is written as what it is, never as 0.
                    const unsigned b = bit(row.kind(c->field));
                    const Kind kind = b & c->keeps ? c->kind : kindOf(b);
                    const int wanted = kind == c->kind ? c->format : 0;
                    if (wanted != format) {
                        format = wanted;
                        XlsSetFontFormat(0, format);
                    }
                    switch (kind) {
                        case Kind::Integer:  // a null reads 0
                            XlsWriteInteger(&out, r, c->position, row.integer(c->field));
                            break;
                        case Kind::Real:
                            XlsWriteNumber(&out, r, c->position, row.real(c->field));
                            break;
                        case Kind::Text:
                            if (!XlsWriteLabelUtf8(&out, r, c->position,
                                                   ShownText(row, c->field, -1, text)))
                                ++shortened;
                            break;
                    }
                }
            });
            XlsSetFontFormat(0, 0);
            XlsWriteEOF(&out);
        }
        return disk.finish(&error);
    };
    bool written = started;
    if (!started) error = file->errorString();
    if (written) written = writeSheet(true);
    if (written && !settled) {
        // Back to where the sheet starts: the file is written again from there.
        const int fd = file->handle();
        written = ::ftruncate(fd, sheetStart) == 0 && ::lseek(fd, sheetStart, SEEK_SET) >= 0;
        if (!written) error = QString::fromLocal8Bit(std::strerror(errno));
        decide();
        if (written) written = writeSheet(false);
    }
    if (written) {
        written = file->commit();
        if (!written) error = file->errorString();
    }
    file.reset();
    cursor.dismiss();
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        Msg::error(cannotCreateFileText(name, error));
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
