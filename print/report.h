#pragma once
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/errors.h"

class QFont;
class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace tarvo {

// The printed sheets are laid out by templates in a small text format of our own, one
// statement a line, so that operators can change a sheet without a new program:
//
//   # a comment
//   page A4 portrait margin 10          page size, orientation, margin (mm)
//   font 10                             default font size (pt)
//   master tb_khb                       one group of pages per row of this data set
//   detail tb_mxb link zdjh             detail rows of the group: those whose link field
//                                       equals the master row's
//   band title 30                       bands: title (top of a group's first page), header
//   band header 8                       (every page, below the title), detail (once per
//   band detail 6                       detail row), footer (end of a group); height in mm
//   band footer 10
//   text 0 2 190 8 size 16 bold center box "派车单 [djh]"
//   line 0 10 190 10 width 0.3          from x1 y1 to x2 y2
//   box 0 0 190 30
//
// Items belong to the band above them; positions are mm from the band's top left corner.
// In text, [column] is a field of the current detail row or else of the master row,
// [table.column] a field of that data set's current row, [page] and [pages] the page number
// and count. An unknown field stays as written so that a typing error shows on the sheet.

class ReportError : public Error {
  public:
    using Error::Error;
};

struct ReportItem {
    enum Kind { Text, Line, Box };
    Kind kind = Text;
    QRectF rect;  // mm within the band; for a line, from topLeft to bottomRight
    QString text;
    double fontSize = 0;  // 0: the template's default
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool frame = false;
    double width = 0.2;  // pen width in mm

    bool operator==(const ReportItem&) const = default;
};

struct ReportBand {
    double height = 0;
    QList<ReportItem> items;

    bool operator==(const ReportBand&) const = default;
};

struct ReportTemplate {
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double margin = 10;
    double fontSize = 10;
    QString master;
    QString detail;
    QString link;
    ReportBand title, header, detailBand, footer;
    QString source;  // the text it was read from

    bool isEmpty() const;
    QSizeF pageSizeMm() const;

    // Reads template text; throws ReportError naming the line and what is wrong with it.
    static ReportTemplate parse(const QString& text);
    // Reads a template file. A missing file gives an empty template, silently; a damaged one
    // throws ReportError naming the line and the file.
    static ReportTemplate load(const QString& path);
    // The template in the text format, one statement a line; parse() reads it back equal. The
    // comments and spacing of the source text are not kept.
    QString toText() const;
    // Same page, data sets and bands; the source text is not compared.
    bool operator==(const ReportTemplate& other) const;
};

// Rows of the data sets a template reads, by data set name.
struct ReportTable {
    QStringList fields;
    QList<QVariantList> rows;
    int fieldIndex(const QString& field) const;  // any letter case; -1 when absent
};

class ReportData {
  public:
    void set(const QString& name, const ReportTable& table);
    // Reads all rows of a working table of the database, in the order they were written.
    void readTable(const QString& table);
    const ReportTable* table(const QString& name) const;
    QStringList names() const;  // lower case, sorted

  private:
    QHash<QString, ReportTable> tables_;
};

// One laid-out page: what to draw, positioned in mm from the paper's top left corner.
struct ReportOp {
    ReportItem::Kind kind = ReportItem::Text;
    QRectF rect;
    QLineF line;
    QString text;
    double fontSize = 10;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool frame = false;
    double width = 0.2;
};

struct ReportPage {
    QList<ReportOp> ops;
};

// Laid-out pages with the paper they were laid out for: what the preview shows, prints, saves
// and exports. Once prepared, the pages no longer depend on the data they were made from.
struct PreparedReport {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<ReportPage> pages;

    QSizeF paperMm() const;  // as oriented
};

QList<ReportPage> layoutReport(const ReportTemplate& tpl, const ReportData& data);
// Laid-out pages with the template's paper.
PreparedReport prepared(const ReportTemplate& tpl, const QList<ReportPage>& pages);

// The one face of every printed sheet and list, for every character of a text (Latin letters
// and digits included), so that a line never mixes faces and its PDF text reads as printed.
QFont printFont(double pointSize, bool bold);

// Paints laid-out pages onto a printer or PDF writer, in the template's page format.
void paintReport(const ReportTemplate& tpl, const QList<ReportPage>& pages,
                 QPagedPaintDevice* device);
// The same for prepared pages, on their own paper.
bool paintPages(const PreparedReport& doc, QPagedPaintDevice* device);  // false: could not start
// Paints one page onto any painter whose origin is the paper's top left corner, at the given
// device pixels per millimetre.
void paintPage(QPainter& painter, const ReportPage& page, double pxPerMm);

}  // namespace tarvo
