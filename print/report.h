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
#include <utility>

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
//   band title 30 fixed                 bands: title (top of a group's first page), header
//   band header 8                       (every page, below the title), detail (once per
//   band detail 6                       detail row), footer (end of a group); height in mm
//   band footer 10
//   text 0 2 190 8 size 16 bold center box "派车单 [djh]"
//   line 0 10 190 10 width 0.3          from x1 y1 to x2 y2
//   box 0 0 190 30
//
// Items belong to the band above them; positions are mm from the band's top left corner.
// A text that does not fit its box wraps, and its box grows to hold every line: the band grows
// with it, the items beside it stretch to its new bottom and those below move down. In a band
// marked fixed (a form whose layout must keep its shape) such a text first takes a smaller
// face, down to a readable minimum, and only then grows. A band taller than the rest of a page
// continues on the next.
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
    bool fixed = false;  // texts shrink before the band grows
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

// How every printed sheet and list sets a text in a box, the same when laying the pages out as
// when painting them on any device: measured in mm at a printer's resolution, broken into
// lines where a reader would break it (after a space, between Chinese characters; never inside
// a number, a date or a date and its time), a piece wider than the box at the character that
// overflows it, and at the text's own line breaks. A line keeps the spaces it ends with.
QStringList printLines(const QString& text, double pt, bool bold, double widthMm);
double printLineHeight(double pt, bool bold);                      // mm
double printTextWidth(const QString& text, double pt, bool bold);  // on one line, mm
// The widest piece of the text that printLines keeps on one line whenever the box allows, mm.
double printWidestPiece(const QString& text, double pt, bool bold);
// The room a text leaves inside its box: on each side, and above and below inside a frame.
inline constexpr double kPrintPadX = 1.0;
inline constexpr double kPrintPadY = 0.6;
// The smallest face a text is shrunk to; smaller would not be read comfortably on paper.
inline constexpr double kPrintMinPt = 7;
// The height a text op needs for all its lines, its room included.
double printNeededHeight(const ReportOp& op);

// Makes every text of a laid-out band (positions from the band's top) tall enough for its lines:
// a text that needs more room grows, the items beside it stretch to its new bottom and those
// below it move down. With `shrinkFirst`, a text first takes a smaller face, down to
// kPrintMinPt. Returns the band's new height.
double growBand(QList<ReportOp>& ops, double height, bool shrinkFirst);
// Splits a laid-out band (positions from its top) at `cut` mm: what stays above, and what
// continues below with positions from the cut. A text crossing the cut keeps the lines that end
// above it and hands the rest on; frames, boxes and lines crossing it are drawn in both parts.
// The part below is grown again to hold the lines handed on; its height goes to `restHeight`.
std::pair<QList<ReportOp>, QList<ReportOp>> splitBand(const QList<ReportOp>& ops, double height,
                                                      double cut, double* restHeight);

// Paints laid-out pages onto a printer or PDF writer, in the template's page format.
void paintReport(const ReportTemplate& tpl, const QList<ReportPage>& pages,
                 QPagedPaintDevice* device);
// The same for prepared pages, on their own paper.
bool paintPages(const PreparedReport& doc, QPagedPaintDevice* device);  // false: could not start
// Paints one page onto any painter whose origin is the paper's top left corner, at the given
// device pixels per millimetre.
void paintPage(QPainter& painter, const ReportPage& page, double pxPerMm);

}  // namespace tarvo
