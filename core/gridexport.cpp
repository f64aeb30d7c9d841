#include "core/gridexport.h"

#include <xlsxwriter.h>
#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/env.h"
#include "core/errors.h"
#include "core/grid.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "core/xls.h"

namespace tarvo {

namespace {

// What the grid shows, read once: its visible columns in screen order and all its rows.
class GridTable {
  public:
    explicit GridTable(QTableView* grid) {
        if (!grid || !grid->model()) return;
        model_ = grid->model();
        while (model_->canFetchMore({})) model_->fetchMore({});
        dataModel_ = qobject_cast<DataSetModel*>(model_);
        const QHeaderView* header = grid->horizontalHeader();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (grid->isColumnHidden(logical)) continue;
            columns_ << logical;
            titles_ << model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            widths_ << std::max(grid->columnWidth(logical), 1);
            fields_ << (dataModel_ && dataModel_->dataSet() &&
                                logical < dataModel_->columns().size()
                            ? dataModel_->dataSet()->fieldIndex(
                                  dataModel_->columns()[logical].field)
                            : -1);
        }
        rows_ = model_->rowCount();
    }

    int rows() const { return rows_; }
    int columns() const { return static_cast<int>(columns_.size()); }
    const QStringList& titles() const { return titles_; }
    int width(int c) const { return widths_[c]; }  // on screen, in pixels

    // The text of a cell as the grid shows it.
    QString text(int r, int c) const {
        const QVariant v = model_->index(r, columns_[c]).data(Qt::DisplayRole);
        return v.typeId() == QMetaType::QString ? v.toString() : Fmt::showValue(v);
    }
    // A number when the cell holds one, for the spreadsheet formats; invalid otherwise. The
    // program's grids show formatted text, so their numbers come from the query itself.
    QVariant number(int r, int c) const {
        const QVariant v = fields_[c] >= 0 ? dataModel_->dataSet()->valueAt(r, fields_[c])
                                           : model_->index(r, columns_[c]).data(Qt::EditRole);
        if (v.isNull()) return {};
        switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                return v;
            default:
                return {};
        }
    }
    Qt::Alignment alignment(int r, int c) const {
        const QVariant a = model_->index(r, columns_[c]).data(Qt::TextAlignmentRole);
        if (a.metaType() == QMetaType::fromType<Qt::Alignment>()) return a.value<Qt::Alignment>();
        return a.isValid() ? Qt::Alignment(a.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
    }

  private:
    QAbstractItemModel* model_ = nullptr;
    DataSetModel* dataModel_ = nullptr;
    QVector<int> columns_;
    QVector<int> fields_;  // the query's field of each column, -1 when not known
    QStringList titles_;
    QVector<int> widths_;
    int rows_ = 0;
};

// The hourglass while a file is written.
class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A spreadsheet row word ends at 65535, and row 0 holds the titles.
constexpr int kMaxSheetRecords = 65535;

QString cannotCreate(const QString& name, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2")
        .arg(QDir::toNativeSeparators(name), reason);
}

// ---- The five file formats ------------------------------------------------------------------

enum class Format { Xls = 1, Txt, Csv, Htm, Rtf };

struct FormatEntry {
    const char* filter;  // the save dialog's line
    const char* extension;
};
const FormatEntry kFormats[] = {
    {"Excel 文档 (*.xls)", "xls"},
    {"Text files (*.txt)", "txt"},
    {"Comma separated values (*.csv)", "csv"},
    {"HTML file (*.htm)", "htm"},
    {"Word 文档 (*.rtf)", "rtf"},
};

QString fileFilter() {
    QStringList lines;
    for (const FormatEntry& f : kFormats) lines << QString::fromUtf8(f.filter);
    return lines.join(QLatin1String(";;"));
}

// The 1-based index of the chosen filter line; the first when the dialog named none.
int filterIndex(const QString& selected) {
    for (int i = 0; i < 5; ++i)
        if (selected == QString::fromUtf8(kFormats[i].filter)) return i + 1;
    return 1;
}

// Text files start with a byte-order mark, so that spreadsheets and editors on every desktop
// read them as UTF-8.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

void writeXls(const GridTable& t, QSaveFile& out) {
    // The worksheet records go through the writer onto our own file, which replaces the target
    // only when complete; the writer's own create and close do the same for a bare file name.
    XlsWriteBOF(&out, 5, 0x0010);
    XlsWriteCodePage(&out, 936);
    for (int c = 0; c < t.columns(); ++c) XlsWriteLabel(&out, 0, c, t.titles()[c]);
    const int rows = std::min(t.rows(), kMaxSheetRecords);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < t.columns(); ++c) {
            const QVariant n = t.number(r, c);
            if (n.typeId() == QMetaType::Double || n.typeId() == QMetaType::Float)
                XlsWriteNumber(&out, r + 1, c, n.toDouble());
            else if (n.isValid())
                XlsWriteInteger(&out, r + 1, c, n.toLongLong());
            else if (const QString s = t.text(r, c); !s.isEmpty())
                XlsWriteLabel(&out, r + 1, c, s);
        }
    }
    XlsWriteEOF(&out);
}

QString txtField(const QString& text) {
    // A tab or line break inside a cell would start a new column or row.
    QString s = text;
    for (QChar& ch : s)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return s;
}

QString csvField(const QString& s) {
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeDelimited(const GridTable& t, QSaveFile& out, QChar separator,
                    QString (*field)(const QString&)) {
    out.write(kBom);
    QString line;
    for (int c = 0; c < t.columns(); ++c) {
        if (c) line += separator;
        line += field(t.titles()[c]);
    }
    line += QLatin1String("\r\n");
    out.write(line.toUtf8());
    for (int r = 0; r < t.rows(); ++r) {
        line.clear();
        for (int c = 0; c < t.columns(); ++c) {
            if (c) line += separator;
            line += field(t.text(r, c));
        }
        line += QLatin1String("\r\n");
        out.write(line.toUtf8());
    }
}

void appendHtmlCell(QString& html, const char* tag, const QString& s) {
    html += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
    QString e = s.toHtmlEscaped();
    if (e.contains(QLatin1Char('\n')) || e.contains(QLatin1Char('\r'))) {
        e.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        e.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        e.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    }
    html += e;
    html += QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>');
}

void writeHtm(const GridTable& t, QSaveFile& out) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>");
    for (const QString& title : t.titles()) appendHtmlCell(html, "th", title);
    html += QLatin1String("</tr>\n");
    out.write(html.toUtf8());
    for (int r = 0; r < t.rows(); ++r) {
        html = QStringLiteral("<tr>");
        for (int c = 0; c < t.columns(); ++c) appendHtmlCell(html, "td", t.text(r, c));
        html += QLatin1String("</tr>\n");
        out.write(html.toUtf8());
    }
    out.write("</table>\n</body>\n</html>\n");
}

// RTF is 7-bit: every other character goes as a \uN escape with '?' for old readers.
QByteArray rtfText(const QString& s) {
    QByteArray out;
    out.reserve(s.size() * 2);
    for (int i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') continue;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u";
            out += QByteArray::number(static_cast<qint16>(u));
            out += '?';
        }
    }
    return out;
}

void writeRtf(const GridTable& t, QSaveFile& out) {
    // Column widths follow the screen (15 twips a pixel), narrowed together to the text width
    // of an A4 page when the grid is wider.
    constexpr double kTwipsPerPixel = 15.0;
    constexpr double kTextWidth = 11906 - 2 * 1134;  // A4 less 2 cm margins
    double total = 0;
    for (int c = 0; c < t.columns(); ++c) total += t.width(c) * kTwipsPerPixel;
    const double scale = total > kTextWidth ? kTextWidth / total : 1.0;
    QByteArray cells = "\\trowd\\trgaph60\\trleft-60";
    double edge = 0;
    for (int c = 0; c < t.columns(); ++c) {
        edge += t.width(c) * kTwipsPerPixel * scale;
        cells += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
                 QByteArray::number(qRound(edge));
    }

    out.write(
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
        "{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n"
        "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs20\n");
    QByteArray row = cells + "\\trhdr\n";
    for (const QString& title : t.titles())
        row += "\\pard\\intbl{\\b " + rtfText(title) + "}\\cell\n";
    row += "\\row\n";
    out.write(row);
    for (int r = 0; r < t.rows(); ++r) {
        row = cells + '\n';
        for (int c = 0; c < t.columns(); ++c)
            row += "\\pard\\intbl " + rtfText(t.text(r, c)) + "\\cell\n";
        row += "\\row\n";
        out.write(row);
    }
    out.write("\\pard\n}\n");
}

// Writes the file whole or not at all: an existing file is replaced only once the new one is
// complete. Throws Error when it cannot be written.
void writeGridFile(const GridTable& t, const QString& name, Format format) {
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly)) throw Error(cannotCreate(name, out.errorString()));
    switch (format) {
        case Format::Xls:
            writeXls(t, out);
            break;
        case Format::Txt:
            writeDelimited(t, out, QLatin1Char('\t'), txtField);
            break;
        case Format::Csv:
            writeDelimited(t, out, QLatin1Char(','), csvField);
            break;
        case Format::Htm:
            writeHtm(t, out);
            break;
        case Format::Rtf:
            writeRtf(t, out);
            break;
    }
    if (!out.commit()) throw Error(cannotCreate(name, out.errorString()));
}

// ---- The workbook -------------------------------------------------------------------------

// Writes the workbook beside the target and renames it into place, so that a failure leaves an
// existing file as it was. Returns the reason of a failure, empty on success.
QString writeWorkbook(const GridTable& t, const QString& name) {
    const QFileInfo target(name);
    if (target.exists() && !target.isWritable())
        return cannotCreate(name, QStringLiteral("Permission denied"));
    QTemporaryFile tmp(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                       QLatin1String(".XXXXXX"));
    if (!tmp.open()) return cannotCreate(name, tmp.errorString());
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());

    lxw_workbook* book = workbook_new(tmpName.constData());
    if (!book) return cannotCreate(name, QStringLiteral("Out of memory"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // A cell holds at most 32767 characters, a sheet at most 16384 columns.
    constexpr int kMaxChars = 32767;
    const int columns = std::min(t.columns(), 16384);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c),
                               t.titles()[c].left(kMaxChars).toUtf8().constData(), nullptr);
    const int rows = std::min(t.rows(), kMaxSheetRecords);
    for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (int c = 0; c < columns; ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (const QVariant n = t.number(r, c); n.isValid()) {
                worksheet_write_number(sheet, row, col, n.toDouble(), nullptr);
            } else if (const QString s = t.text(r, c); !s.isEmpty()) {
                worksheet_write_string(sheet, row, col, s.left(kMaxChars).toUtf8().constData(),
                                       nullptr);
            }
        }
    }
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) return cannotCreate(name, QString::fromUtf8(lxw_strerror(err)));

    tmp.setPermissions(target.exists() ? target.permissions()
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther);
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath())) != 0)
        return cannotCreate(name, QString::fromLocal8Bit(std::strerror(errno)));
    tmp.setAutoRemove(false);
    return {};
}

// ---- Pages --------------------------------------------------------------------------------

QFont headerFont() {
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(12);
    f.setBold(true);
    return f;
}

}  // namespace

void ExportGridToFile(QTableView* grid) {
    runGuarded([&] {
        const GridTable t(grid);
        if (t.rows() == 0) {
            Msg::info(QStringLiteral("没有可导出的数据"), QStringLiteral("提示"));
            return;
        }
        QString selected;
        QString name = Msg::saveFile(QString(), QString(), fileFilter(), &selected);
        QString folder;  // empty: the file manager opens its default folder
        if (!name.trimmed().isEmpty()) {
            const int index = filterIndex(selected);
            const QString ext = QString::fromLatin1(kFormats[index - 1].extension);
            if (name.right(3).toUpper() != ext.toUpper()) name += QLatin1Char('.') + ext;
            if (QFileInfo::exists(name) &&
                !Msg::confirm(QStringLiteral("文件名已存在，是否覆盖   "), QStringLiteral("提示"),
                              MsgEvent::Icon::Information))
                return;
            {
                WaitCursor wait;
                writeGridFile(t, name, static_cast<Format>(index));
            }
            Msg::info(QStringLiteral("导出成功  "), QStringLiteral("提示"));
            folder = QFileInfo(name).absolutePath();
        }
        Env::openUrl(QUrl::fromLocalFile(folder.isEmpty() ? QDir::homePath() : folder));
    });
}

bool ExportGridToExcel(QTableView* grid) {
    bool result = false;
    runGuarded([&] {
        const GridTable t(grid);
        if (t.rows() > 65536 &&
            !Msg::ask(QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"),
                      QStringLiteral("询问")))
            return;
        QString name = Msg::saveFile(QString(), QString(), QStringLiteral("Excel文件(*.xlsx)"));
        if (name.isEmpty()) {
            result = true;
            return;
        }
        if (!name.endsWith(QLatin1String(".xlsx"))) name += QLatin1String(".xlsx");
        if (QFileInfo::exists(name) &&
            !Msg::ask(QStringLiteral("该文件已经存在，要覆盖吗？"), QStringLiteral("询问")))
            return;
        QString error;
        {
            WaitCursor wait;
            error = writeWorkbook(t, name);
        }
        if (!error.isEmpty()) {
            Msg::error(error);
            return;
        }
        Env::openUrl(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath()));
        result = true;
    });
    return result;
}

void PaintGridPages(QTableView* grid, QPagedPaintDevice* device, const QString& title,
                    int lineType) {
    const GridTable t(grid);
    if (t.columns() == 0) return;
    QPainter p(device);
    if (!p.isActive()) return;

    const double pageW = device->width();
    const double pageH = device->height();
    // Screen pixels to device pixels, then every column scaled by one factor so that the grid
    // spans the page width; text shrinks with a grid wider than the page.
    const double toDevice = device->logicalDpiX() / 96.0;
    double gridW = 0;
    for (int c = 0; c < t.columns(); ++c) gridW += t.width(c) * toDevice;
    const double fit = pageW / gridW;

    QFont body = grid->font();
    if (body.pointSizeF() <= 0) body.setPointSizeF(9);
    if (fit < 1) body.setPointSizeF(std::max(body.pointSizeF() * fit, 4.0));
    QFont bold = body;
    bold.setBold(true);
    const QFont head = headerFont();

    const QFontMetricsF bodyMetrics(body, device);
    const QFontMetricsF headMetrics(head, device);
    const double rowH = bodyMetrics.height() * 1.5;
    const double pad = bodyMetrics.averageCharWidth() * 0.5;
    QVector<double> edges{0};
    for (int c = 0; c < t.columns(); ++c) edges << edges.last() + t.width(c) * toDevice * fit;
    edges.last() = pageW - 1;  // the right border stays on the page

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = title.split(lineBreak);
    const double lineGap = device->logicalDpiY() / 72.0;  // one point
    QPen gridPen(Qt::black);
    gridPen.setWidthF(std::max(1.0, device->logicalDpiX() / 300.0));

    auto pageHeader = [&]() -> double {
        double y = 0;
        p.setFont(head);
        for (const QString& line : lines) {
            p.drawText(QRectF(0, y, pageW, headMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                       line);
            y += headMetrics.height();
        }
        p.setPen(gridPen);
        if (lineType >= 1) {
            y += 2 * lineGap;
            p.drawLine(QPointF(0, y), QPointF(pageW, y));
        }
        if (lineType >= 2) {
            y += 2 * lineGap;
            p.drawLine(QPointF(0, y), QPointF(pageW, y));
        }
        return y + 6 * lineGap;
    };
    auto drawRow = [&](double y, const QFont& font, auto cellText, auto cellAlign) {
        p.setFont(font);
        p.setPen(gridPen);
        for (int c = 0; c < t.columns(); ++c) {
            const QRectF cell(edges[c], y, edges[c + 1] - edges[c], rowH);
            p.drawRect(cell);
            const QRectF inner = cell.adjusted(pad, 0, -pad, 0);
            const QString text = cellText(c);
            p.drawText(inner, cellAlign(c) | Qt::AlignVCenter,
                       QFontMetricsF(font, device).elidedText(text, Qt::ElideRight, inner.width()));
        }
    };
    auto titleRow = [&](double y) {
        drawRow(
            y, bold, [&](int c) { return t.titles()[c]; },
            [](int) { return Qt::Alignment(Qt::AlignHCenter); });
    };

    double y = pageHeader();
    titleRow(y);
    y += rowH;
    for (int r = 0; r < t.rows(); ++r) {
        if (y + rowH > pageH) {
            device->newPage();
            y = pageHeader();
            titleRow(y);
            y += rowH;
        }
        drawRow(
            y, body, [&](int c) { return t.text(r, c).simplified(); },
            [&](int c) { return t.alignment(r, c) & Qt::AlignHorizontal_Mask; });
        y += rowH;
    }
}

void PrintGridPreview(QTableView* grid, QWidget* owner, const QString& title, int lineType,
                      const QString& orientation) {
    if (!grid || !grid->model()) return;
    if (GridTable(grid).rows() == 0) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation == QLatin1String("s") ? QPageLayout::Portrait
                                                                 : QPageLayout::Landscape);
    QPrintPreviewDialog dialog(&printer, owner);
    const QPointer<QTableView> shown(grid);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
        if (shown) PaintGridPages(shown, target, title, lineType);
    });
    execModal(&dialog);
}

}  // namespace tarvo
