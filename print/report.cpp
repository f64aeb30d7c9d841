#include "print/report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dataset.h"

namespace tarvo {

namespace {

// ---- Reading templates ------------------------------------------------------------------

// Splits a line into words; a double-quoted word may hold spaces, \" and \\.
QStringList tokenize(const QString& line, QString* error) {
    QStringList out;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        while (i < n && line[i].isSpace()) ++i;
        if (i >= n || line[i] == u'#') break;
        QString word;
        if (line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'\\' && i + 1 < n) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == u'"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed) {
                *error = QStringLiteral("引号没有结束");
                return {};
            }
            out << QStringLiteral("\"") + word;  // marks a quoted word
        } else {
            while (i < n && !line[i].isSpace()) word += line[i++];
            out << word;
        }
    }
    return out;
}

bool isQuoted(const QString& w) {
    return w.startsWith(u'"');
}

// The long side of A0, in mm, with room for rounding.
constexpr double kLargestPaperMm = 1189.5;

struct LineReader {
    QStringList words;
    int pos = 0;
    QString problem;

    bool atEnd() const { return pos >= words.size(); }
    QString word() { return atEnd() ? QString() : words[pos++]; }
    bool number(double& out, const QString& what) {
        if (atEnd()) {
            problem = QStringLiteral("缺少%1").arg(what);
            return false;
        }
        bool ok = false;
        const QString w = words[pos];
        out = isQuoted(w) ? 0 : w.toDouble(&ok);
        // "nan" and "inf" read as numbers too; no size may be one.
        if (!ok || !std::isfinite(out) || out < 0) {
            problem = QStringLiteral("%1 \"%2\" 不是一个数").arg(what, w.mid(isQuoted(w) ? 1 : 0));
            return false;
        }
        // Every size of a template lies on one sheet, so none exceeds the largest paper (the
        // long side of A0): a band of a kilometre would lay out millions of pages.
        if (out > kLargestPaperMm) {
            problem = QStringLiteral("%1 \"%2\" 超出最大纸张").arg(what, w);
            return false;
        }
        ++pos;
        return true;
    }
};

const QHash<QString, QPageSize::PageSizeId>& pageSizes() {
    static const QHash<QString, QPageSize::PageSizeId> sizes{
        {QStringLiteral("a3"), QPageSize::A3},
        {QStringLiteral("a4"), QPageSize::A4},
        {QStringLiteral("a5"), QPageSize::A5},
        {QStringLiteral("b5"), QPageSize::B5},
        {QStringLiteral("letter"), QPageSize::Letter}};
    return sizes;
}

bool isName(const QString& w) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(w).hasMatch();
}

// Reads the options after an item's numbers: size, bold, alignment, box, width, and the text.
bool readOptions(LineReader& r, ReportItem& item) {
    while (!r.atEnd()) {
        const QString w = r.word();
        if (isQuoted(w)) {
            if (item.kind != ReportItem::Text) {
                r.problem = QStringLiteral("只有 text 带文字");
                return false;
            }
            item.text = w.mid(1);
            continue;
        }
        const QString k = w.toLower();
        if (k == QLatin1String("size")) {
            if (!r.number(item.fontSize, QStringLiteral("字号"))) return false;
        } else if (k == QLatin1String("width")) {
            if (!r.number(item.width, QStringLiteral("线宽"))) return false;
        } else if (k == QLatin1String("bold")) {
            item.bold = true;
        } else if (k == QLatin1String("box")) {
            item.frame = true;
        } else if (k == QLatin1String("left")) {
            item.align = Qt::AlignLeft;
        } else if (k == QLatin1String("center")) {
            item.align = Qt::AlignHCenter;
        } else if (k == QLatin1String("right")) {
            item.align = Qt::AlignRight;
        } else {
            r.problem = QStringLiteral("不认识的选项 \"%1\"").arg(w);
            return false;
        }
    }
    return true;
}

ReportBand* bandNamed(ReportTemplate& t, const QString& name) {
    if (name == QLatin1String("title")) return &t.title;
    if (name == QLatin1String("header")) return &t.header;
    if (name == QLatin1String("detail")) return &t.detailBand;
    if (name == QLatin1String("footer")) return &t.footer;
    return nullptr;
}

// Reads one statement into the template; false with r.problem set when it is wrong.
bool readStatement(LineReader& r, ReportTemplate& t, ReportBand*& band) {
    const QString key = r.word().toLower();
    if (key == QLatin1String("page")) {
        const QString size = r.word().toLower();
        if (!pageSizes().contains(size)) {
            r.problem = QStringLiteral("不认识的纸张 \"%1\"").arg(size);
            return false;
        }
        t.pageSize = pageSizes().value(size);
        while (!r.atEnd()) {
            const QString w = r.word().toLower();
            if (w == QLatin1String("portrait")) {
                t.orientation = QPageLayout::Portrait;
            } else if (w == QLatin1String("landscape")) {
                t.orientation = QPageLayout::Landscape;
            } else if (w == QLatin1String("margin")) {
                if (!r.number(t.margin, QStringLiteral("页边距"))) return false;
            } else {
                r.problem = QStringLiteral("不认识的选项 \"%1\"").arg(w);
                return false;
            }
        }
        return true;
    }
    if (key == QLatin1String("font")) {
        if (!r.number(t.fontSize, QStringLiteral("字号"))) return false;
    } else if (key == QLatin1String("master") || key == QLatin1String("detail")) {
        const QString name = r.word();
        if (!isName(name)) {
            r.problem = QStringLiteral("缺少数据集名称");
            return false;
        }
        if (key == QLatin1String("master")) {
            t.master = name;
        } else {
            t.detail = name;
            if (!r.atEnd()) {
                const QString link = r.word();
                const QString field = r.word();
                if (link.toLower() != QLatin1String("link") || !isName(field)) {
                    r.problem = QStringLiteral("应为 link 字段名");
                    return false;
                }
                t.link = field;
            }
        }
    } else if (key == QLatin1String("band")) {
        const QString name = r.word().toLower();
        band = bandNamed(t, name);
        if (!band) {
            r.problem = QStringLiteral("不认识的区域 \"%1\"").arg(name);
            return false;
        }
        if (!r.number(band->height, QStringLiteral("高度"))) return false;
        if (!r.atEnd() &&
            r.words[r.pos].compare(QLatin1String("fixed"), Qt::CaseInsensitive) == 0) {
            band->fixed = true;
            ++r.pos;
        }
    } else if (key == QLatin1String("text") || key == QLatin1String("line") ||
               key == QLatin1String("box")) {
        if (!band) {
            r.problem = QStringLiteral("%1 之前缺少 band").arg(key);
            return false;
        }
        ReportItem item;
        item.kind = key == QLatin1String("text")   ? ReportItem::Text
                    : key == QLatin1String("line") ? ReportItem::Line
                                                   : ReportItem::Box;
        double a = 0, b = 0, c = 0, d = 0;
        if (!r.number(a, QStringLiteral("x")) || !r.number(b, QStringLiteral("y")) ||
            !r.number(
                c, item.kind == ReportItem::Line ? QStringLiteral("x2") : QStringLiteral("宽度")) ||
            !r.number(
                d, item.kind == ReportItem::Line ? QStringLiteral("y2") : QStringLiteral("高度")))
            return false;
        item.rect = item.kind == ReportItem::Line ? QRectF(QPointF(a, b), QPointF(c, d))
                                                  : QRectF(a, b, c, d);
        if (!readOptions(r, item)) return false;
        band->items << item;
        return true;
    } else {
        r.problem = QStringLiteral("不认识的指令 \"%1\"").arg(key);
        return false;
    }
    if (!r.atEnd()) {
        r.problem = QStringLiteral("多余的内容 \"%1\"").arg(r.word());
        return false;
    }
    return true;
}

// ---- Laying out -------------------------------------------------------------------------

struct Rows {
    const ReportTable* master = nullptr;
    int masterRow = -1;
    const ReportTable* detail = nullptr;
    int detailRow = -1;
    const ReportData* data = nullptr;
    QString masterName, detailName;
};

QVariant fieldOf(const ReportTable* t, int row, const QString& field, bool* found) {
    if (!t || row < 0 || row >= t->rows.size()) return {};
    const int c = t->fieldIndex(field);
    if (c < 0) return {};
    *found = true;
    return t->rows[row].value(c);
}

// Fills in the fields of a text; [page] and [pages] are left for the page count.
QString fillFields(const QString& text, const Rows& r) {
    static const QRegularExpression re(
        QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)(?:\\.([A-Za-z_][A-Za-z0-9_]*))?\\]"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        bool found = false;
        QVariant v;
        if (m.hasCaptured(2)) {
            const QString t = m.captured(1);
            const QString f = m.captured(2);
            if (t.compare(r.detailName, Qt::CaseInsensitive) == 0 && !r.detailName.isEmpty())
                v = fieldOf(r.detail, r.detailRow, f, &found);
            else if (t.compare(r.masterName, Qt::CaseInsensitive) == 0 && !r.masterName.isEmpty())
                v = fieldOf(r.master, r.masterRow, f, &found);
            else
                v = fieldOf(r.data->table(t), 0, f, &found);
        } else {
            const QString f = m.captured(1);
            v = fieldOf(r.detail, r.detailRow, f, &found);
            if (!found) v = fieldOf(r.master, r.masterRow, f, &found);
        }
        out += found ? Fmt::showValue(v) : m.captured(0);
    }
    out += text.mid(last);
    return out;
}

class Layout {
    // Room below which a band that continues is not begun on a page.
    static constexpr double kLeastRoom = 5;

  public:
    Layout(const ReportTemplate& t) : t_(t) {
        const QSizeF size = t.pageSizeMm();
        top_ = t.margin;
        bottom_ = size.height() - t.margin;
    }

    // A new page: the title on the first page of a group, then the page header.
    void newPage(bool withTitle, const Rows& r) {
        pages_.append(ReportPage{});
        y_ = top_;
        const qsizetype page = pages_.size();
        if (withTitle) put(t_.title, r, true);
        // A title that continued on the next page put the header there already.
        if (pages_.size() == page) put(t_.header, r, false);
        bodyTop_ = y_;
    }
    void place(const ReportBand& band, const Rows& r) {
        if (band.height <= 0 && band.items.isEmpty()) return;
        double height = 0;
        QList<ReportOp> ops = fit(band, r, &height);
        // A band that does not fit goes to the next page, unless the page holds none yet; one
        // taller than a page starts where it is and continues on the next.
        if (y_ + height > bottom_ + 1e-6 && y_ > bodyTop_ + 1e-6 &&
            (height <= bottom_ - bodyTop_ || bottom_ - y_ <= kLeastRoom))
            newPage(false, r);
        flow(ops, height, r, true);
    }
    void put(const ReportBand& band, const Rows& r, bool mayContinue) {
        if (band.height <= 0 && band.items.isEmpty()) return;
        double height = 0;
        QList<ReportOp> ops = fit(band, r, &height);
        flow(ops, height, r, mayContinue);
    }

    Rows rows_;
    QList<ReportPage> pages_;

  private:
    // The band's items with their fields filled in, from the band's top, every text with room
    // for all its lines.
    QList<ReportOp> fit(const ReportBand& band, const Rows& r, double* height) const {
        QList<ReportOp> ops;
        const QPointF origin(t_.margin, 0);
        for (const ReportItem& item : band.items) {
            ReportOp op;
            op.kind = item.kind;
            if (item.kind == ReportItem::Line)
                op.line = QLineF(item.rect.topLeft() + origin, item.rect.bottomRight() + origin);
            else
                op.rect = item.rect.translated(origin);
            if (item.kind == ReportItem::Text) op.text = fillFields(item.text, r);
            op.fontSize = item.fontSize > 0 ? item.fontSize : t_.fontSize;
            op.bold = item.bold;
            op.align = item.align;
            op.frame = item.frame;
            op.width = item.width;
            ops << op;
        }
        *height = growBand(ops, band.height, band.fixed);
        return ops;
    }
    // Puts laid-out ops at the current position; what the page cannot hold continues on the
    // next, below its page header (the header itself never continues: it would start again). A
    // page whose header leaves no room takes the rest as it is.
    void flow(QList<ReportOp> ops, double height, const Rows& r, bool mayContinue) {
        while (mayContinue && y_ + height > bottom_ + 1e-6 && bottom_ - y_ > kLeastRoom) {
            double rest = 0;
            auto [here, below] = splitBand(ops, height, bottom_ - y_, &rest);
            if (rest >= height - 1e-6) break;  // no room for a single line here
            putOps(here);
            newPage(false, r);
            ops = below;
            height = rest;
        }
        putOps(ops);
        y_ += height;
    }
    void putOps(const QList<ReportOp>& ops) {
        for (ReportOp op : ops) {
            op.rect.translate(0, y_);
            op.line.translate(0, y_);
            pages_.last().ops << op;
        }
    }

    const ReportTemplate& t_;
    double top_ = 0, bottom_ = 0, y_ = 0, bodyTop_ = 0;
};

}  // namespace

PreparedReport prepared(const ReportTemplate& tpl, const QList<ReportPage>& pages) {
    PreparedReport doc;
    doc.pageSize = QPageSize(tpl.pageSize);
    doc.orientation = tpl.orientation;
    doc.pages = pages;
    return doc;
}

// ---- Template ---------------------------------------------------------------------------

bool ReportTemplate::isEmpty() const {
    return title.items.isEmpty() && header.items.isEmpty() && detailBand.items.isEmpty() &&
           footer.items.isEmpty();
}

QSizeF ReportTemplate::pageSizeMm() const {
    const QSizeF s = QPageSize(pageSize).size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

ReportTemplate ReportTemplate::parse(const QString& text) {
    ReportTemplate t;
    t.source = text;
    ReportBand* band = nullptr;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        LineReader r;
        r.words = tokenize(lines[i], &r.problem);
        if (r.problem.isEmpty() && !r.words.isEmpty()) readStatement(r, t, band);
        if (!r.problem.isEmpty())
            throw ReportError(QStringLiteral("报表模板第%1行有误：%2").arg(i + 1).arg(r.problem));
    }
    return t;
}

ReportTemplate ReportTemplate::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    try {
        return parse(QString::fromUtf8(f.readAll()));
    } catch (const ReportError& e) {
        // Whoever mends the file needs to know which one it is.
        throw ReportError(
            QStringLiteral("%1\n文件：%2").arg(e.text(), QDir::toNativeSeparators(path)));
    }
}

namespace {

// Numbers as a person would type them: rounding to a millionth of a millimetre hides the
// binary noise of arithmetic on positions, far below anything a printer shows.
QString number(double v) {
    return QString::number(std::round(v * 1e6) / 1e6, 'g', QLocale::FloatingPointShortest);
}

QString quoted(QString text) {
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u'"', QLatin1String("\\\""));
    text.replace(u'\n', u' ');  // a statement is one line
    return u'"' + text + u'"';
}

}  // namespace

QString ReportTemplate::toText() const {
    QString paper = QStringLiteral("A4");
    for (auto it = pageSizes().cbegin(); it != pageSizes().cend(); ++it)
        if (it.value() == pageSize) paper = it.key().toUpper();
    if (pageSize == QPageSize::Letter) paper = QStringLiteral("Letter");
    QStringList out;
    out << QStringLiteral("page %1 %2 margin %3")
               .arg(paper,
                    orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"),
                    number(margin));
    out << QStringLiteral("font ") + number(fontSize);
    if (!master.isEmpty()) out << QStringLiteral("master ") + master;
    if (!detail.isEmpty())
        out << QStringLiteral("detail ") + detail +
                   (link.isEmpty() ? QString() : QStringLiteral(" link ") + link);
    const QList<QPair<QString, const ReportBand*>> bands{{QStringLiteral("title"), &title},
                                                         {QStringLiteral("header"), &header},
                                                         {QStringLiteral("detail"), &detailBand},
                                                         {QStringLiteral("footer"), &footer}};
    for (const auto& [name, band] : bands) {
        if (band->height <= 0 && band->items.isEmpty()) continue;
        out << QString()
            << QStringLiteral("band %1 %2").arg(name, number(band->height)) +
                   (band->fixed ? QStringLiteral(" fixed") : QString());
        for (const ReportItem& item : band->items) {
            const QRectF& r = item.rect;
            QStringList w{item.kind == ReportItem::Text   ? QStringLiteral("text")
                          : item.kind == ReportItem::Line ? QStringLiteral("line")
                                                          : QStringLiteral("box")};
            if (item.kind == ReportItem::Line)
                w << number(r.left()) << number(r.top()) << number(r.right()) << number(r.bottom());
            else
                w << number(r.x()) << number(r.y()) << number(r.width()) << number(r.height());
            if (item.fontSize > 0) w << QStringLiteral("size") << number(item.fontSize);
            if (item.bold) w << QStringLiteral("bold");
            if (item.align & Qt::AlignHCenter) w << QStringLiteral("center");
            if (item.align & Qt::AlignRight) w << QStringLiteral("right");
            if (item.frame) w << QStringLiteral("box");
            if (item.width != ReportItem().width)
                w << QStringLiteral("width") << number(item.width);
            if (item.kind == ReportItem::Text) w << quoted(item.text);
            out << w.join(u' ');
        }
    }
    return out.join(u'\n') + u'\n';
}

bool ReportTemplate::operator==(const ReportTemplate& o) const {
    return pageSize == o.pageSize && orientation == o.orientation && margin == o.margin &&
           fontSize == o.fontSize && master == o.master && detail == o.detail && link == o.link &&
           title == o.title && header == o.header && detailBand == o.detailBand &&
           footer == o.footer;
}

// ---- Data -------------------------------------------------------------------------------

int ReportTable::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void ReportData::set(const QString& name, const ReportTable& table) {
    tables_.insert(name.toLower(), table);
}

void ReportData::readTable(const QString& table) {
    DataSet q(QStringLiteral("qreport"));
    q.setSql(QStringLiteral("select * from %1 order by iid").arg(table));
    q.open();
    ReportTable t;
    t.fields = q.fieldNames();
    const int n = q.recordCount();
    for (int row = 0; row < n; ++row) {
        QVariantList values;
        for (int c = 0; c < t.fields.size(); ++c) values << q.valueAt(row, c);
        t.rows << values;
    }
    set(table, t);
}

const ReportTable* ReportData::table(const QString& name) const {
    const auto it = tables_.constFind(name.toLower());
    return it == tables_.constEnd() ? nullptr : &*it;
}

QStringList ReportData::names() const {
    QStringList out = tables_.keys();
    out.sort();
    return out;
}

// ---- Layout -----------------------------------------------------------------------------

QList<ReportPage> layoutReport(const ReportTemplate& tpl, const ReportData& data) {
    if (tpl.isEmpty()) return {};
    Layout l(tpl);
    Rows& r = l.rows_;
    r.data = &data;
    r.masterName = tpl.master;
    r.detailName = tpl.detail;
    r.master = tpl.master.isEmpty() ? nullptr : data.table(tpl.master);
    r.detail = tpl.detail.isEmpty() ? nullptr : data.table(tpl.detail);

    // Without a master the report is one group; with one, a group per master row.
    const int groups = tpl.master.isEmpty() ? 1 : (r.master ? int(r.master->rows.size()) : 0);
    for (int g = 0; g < groups; ++g) {
        r.masterRow = r.master ? g : -1;
        r.detailRow = -1;
        l.newPage(true, r);
        if (r.detail) {
            const int linkM = r.master ? r.master->fieldIndex(tpl.link) : -1;
            const int linkD = r.detail->fieldIndex(tpl.link);
            const bool linked = !tpl.link.isEmpty() && linkM >= 0 && linkD >= 0;
            for (int d = 0; d < r.detail->rows.size(); ++d) {
                if (linked && Fmt::showValue(r.detail->rows[d].value(linkD)) !=
                                  Fmt::showValue(r.master->rows[g].value(linkM)))
                    continue;
                r.detailRow = d;
                l.place(tpl.detailBand, r);
            }
            r.detailRow = -1;
        }
        l.place(tpl.footer, r);
    }

    QList<ReportPage> pages = l.pages_;
    const QString count = QString::number(pages.size());
    for (int p = 0; p < pages.size(); ++p)
        for (ReportOp& op : pages[p].ops) {
            op.text.replace(QLatin1String("[page]"), QString::number(p + 1));
            op.text.replace(QLatin1String("[pages]"), count);
        }
    return pages;
}

// ---- Painting ---------------------------------------------------------------------------

QSizeF PreparedReport::paperMm() const {
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QFont printFont(double pointSize, bool bold) {
    QFont f;
    // The Noto CJK faces map the Kangxi radicals to the glyphs of the common ideographs, and the
    // PDF writer names each glyph by its lowest code point: 车 and 日 would read back as ⻋ and
    // ⽇. WenQuanYi Zen Hei keeps them apart and carries its own Latin letters and digits.
    f.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    // No fallback to another face for digits and letters; unshaped Latin keeps each glyph
    // reachable from its character, so digits stay in the PDF's text.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    // Unhinted, a text keeps its proportions at every resolution: as laid out for paper, so on
    // a screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// ---- Setting text -------------------------------------------------------------------------

namespace {

constexpr double kMeasureDpi = 1200;

// Text measured as a printer sets it, in mm.
class Measure {
  public:
    Measure(double pt, bool bold) : device_(1, 1, QImage::Format_RGB32) {
        device_.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        device_.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        metrics_.emplace(printFont(pt, bold), &device_);
    }
    double width(const QString& s) const {
        return metrics_->horizontalAdvance(s) * 25.4 / kMeasureDpi;
    }
    double lineHeight() const { return metrics_->height() * 25.4 / kMeasureDpi; }

  private:
    QImage device_;
    std::optional<QFontMetricsF> metrics_;
};

// One Measure per face and size, kept while the application runs: a list of thousands of rows
// sets its texts in a few faces, and making the metrics costs far more than using them.
using MeasureCache = std::map<std::pair<qint64, bool>, std::unique_ptr<Measure>>;
MeasureCache* g_measures = nullptr;

class MeasureRef {
  public:
    MeasureRef(double pt, bool bold) {
        // Fonts are kept for the thread of the application only, and go before it does.
        if (!QCoreApplication::instance() ||
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            own_ = std::make_unique<Measure>(pt, bold);
            m_ = own_.get();
            return;
        }
        if (!g_measures) {
            g_measures = new MeasureCache;
            qAddPostRoutine([] {
                delete g_measures;
                g_measures = nullptr;
            });
        }
        auto& m = (*g_measures)[{qRound64(pt * 1000), bold}];
        if (!m) m = std::make_unique<Measure>(pt, bold);
        m_ = m.get();
    }
    const Measure* operator->() const { return m_; }

  private:
    std::unique_ptr<Measure> own_;
    const Measure* m_ = nullptr;
};

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

QStringView withoutTrailingSpace(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1].isSpace() || isLineBreak(s[n - 1]))) --n;
    return s.left(n);
}

// The pieces a text may be broken between, in order; each piece carries the spaces and line
// breaks that end it.
QList<QStringView> breakPieces(QStringView text) {
    QList<QStringView> pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.toString());
    qsizetype last = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype at = finder.position();
        if (at > last) pieces << text.mid(last, at - last);
        last = at;
    }
    if (last < text.size()) pieces << text.mid(last);
    return pieces;
}

// The characters (grapheme clusters) of a piece.
QList<QStringView> characters(QStringView piece) {
    QList<QStringView> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece.toString());
    qsizetype last = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype at = finder.position();
        if (at > last) out << piece.mid(last, at - last);
        last = at;
    }
    return out;
}

}  // namespace

double printLineHeight(double pt, bool bold) {
    return MeasureRef(pt, bold)->lineHeight();
}

double printTextWidth(const QString& text, double pt, bool bold) {
    return MeasureRef(pt, bold)->width(withoutTrailingSpace(text).toString());
}

double printWidestPiece(const QString& text, double pt, bool bold) {
    const MeasureRef m(pt, bold);
    double widest = 0;
    for (QStringView piece : breakPieces(text))
        widest = std::max(widest, m->width(withoutTrailingSpace(piece).toString()));
    return widest;
}

QStringList printLines(const QString& text, double pt, bool bold, double widthMm) {
    const MeasureRef m(pt, bold);
    constexpr double kEps = 1e-9;
    if (widthMm <= 0) widthMm = std::numeric_limits<double>::infinity();  // a box of no width
    if (std::none_of(text.cbegin(), text.cend(), isLineBreak) &&
        m->width(withoutTrailingSpace(text).toString()) <= widthMm + kEps)
        return {text};
    QStringList lines;
    QString line;
    double used = 0;  // the line's width with the spaces it ends with
    auto endLine = [&] {
        lines << line;
        line.clear();
        used = 0;
    };
    for (QStringView piece : breakPieces(text)) {
        const QStringView body = withoutTrailingSpace(piece);
        const bool hardBreak = isLineBreak(piece.back());
        QStringView kept = piece;  // the piece without the line break that ends it
        while (!kept.isEmpty() && isLineBreak(kept.back())) kept.chop(1);
        const double bodyWidth = m->width(body.toString());
        if (!line.isEmpty() && used + bodyWidth > widthMm + kEps) endLine();
        if (bodyWidth <= widthMm + kEps) {
            line += kept;
            used += m->width(kept.toString());
        } else {
            // Wider than the box by itself: broken at the character that overflows.
            for (QStringView c : characters(kept)) {
                const double w = m->width(c.toString());
                if (!line.isEmpty() && !c.front().isSpace() && used + w > widthMm + kEps) endLine();
                line += c;
                used += w;
            }
        }
        if (hardBreak) endLine();
    }
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

namespace {

// The box a text is set in: its rect less the room kept inside it.
QRectF textBox(const ReportOp& op) {
    const double padY = op.frame ? kPrintPadY : 0;
    return op.rect.adjusted(kPrintPadX, padY, -kPrintPadX, -padY);
}

}  // namespace

double printNeededHeight(const ReportOp& op) {
    if (op.kind != ReportItem::Text || op.text.trimmed().isEmpty()) return 0;
    const qsizetype lines =
        printLines(op.text, op.fontSize, op.bold, op.rect.width() - 2 * kPrintPadX).size();
    return double(lines) * printLineHeight(op.fontSize, op.bold) + (op.frame ? 2 * kPrintPadY : 0);
}

double growBand(QList<ReportOp>& ops, double height, bool shrinkFirst) {
    constexpr double kEps = 1e-6;
    // Where the band grows, top down: from `at` on, everything is `by` lower.
    std::map<double, double> growth;
    auto map = [&](double y) {
        double d = 0;
        for (const auto& [at, by] : growth) {
            if (at > y + kEps) break;
            d += by;
        }
        return y + d;
    };
    QList<qsizetype> texts;
    for (qsizetype i = 0; i < ops.size(); ++i)
        if (ops[i].kind == ReportItem::Text) texts << i;
    std::stable_sort(texts.begin(), texts.end(), [&](qsizetype a, qsizetype b) {
        return ops[a].rect.bottom() < ops[b].rect.bottom();
    });
    for (qsizetype i : texts) {
        ReportOp& op = ops[i];
        const double have = map(op.rect.bottom()) - map(op.rect.top());
        double need = printNeededHeight(op);
        if (need <= have + kEps) continue;
        if (shrinkFirst) {
            // The largest face, down to the smallest readable one, whose lines fit the box.
            const double from = op.fontSize;
            const double least = std::min(from, kPrintMinPt);
            for (double pt = from - 0.5; pt >= least - kEps; pt -= 0.5) {
                op.fontSize = pt;
                need = printNeededHeight(op);
                if (need <= have + kEps) break;
            }
            if (need > have + kEps) {
                op.fontSize = least;
                need = printNeededHeight(op);
            }
            if (need <= have + kEps) continue;
        }
        // Rounded, so that the items of one row meet the same growth.
        const double at = std::round(op.rect.bottom() * 1e6) / 1e6;
        growth[at] += need - have;
    }
    if (growth.empty()) return height;
    for (ReportOp& op : ops) {
        if (op.kind == ReportItem::Line) {
            op.line.setP1(QPointF(op.line.x1(), map(op.line.y1())));
            op.line.setP2(QPointF(op.line.x2(), map(op.line.y2())));
        } else {
            const double top = map(op.rect.top());
            op.rect = QRectF(op.rect.left(), top, op.rect.width(), map(op.rect.bottom()) - top);
        }
    }
    return map(height);
}

std::pair<QList<ReportOp>, QList<ReportOp>> splitBand(const QList<ReportOp>& ops, double height,
                                                      double cut, double* restHeight) {
    constexpr double kEps = 1e-6;
    QList<ReportOp> above, below;
    auto lower = [&](ReportOp op) {
        op.rect.translate(0, -cut);
        op.line.translate(0, -cut);
        below << op;
    };
    for (const ReportOp& op : ops) {
        if (op.kind == ReportItem::Line) {
            const double y1 = op.line.y1(), y2 = op.line.y2();
            if (std::max(y1, y2) <= cut + kEps) {
                above << op;
            } else if (std::min(y1, y2) >= cut - kEps) {
                lower(op);
            } else {
                // Drawn to the cut on this page and on from it on the next.
                const QPointF at = op.line.pointAt((cut - y1) / (y2 - y1));
                ReportOp a = op, b = op;
                a.line = QLineF(y1 < y2 ? op.line.p1() : op.line.p2(), at);
                b.line = QLineF(at, y1 < y2 ? op.line.p2() : op.line.p1());
                above << a;
                lower(b);
            }
            continue;
        }
        if (op.rect.bottom() <= cut + kEps) {
            above << op;
            continue;
        }
        if (op.rect.top() >= cut - kEps) {
            lower(op);
            continue;
        }
        ReportOp a = op, b = op;
        a.rect.setBottom(cut);
        b.rect.setTop(cut);
        if (op.kind == ReportItem::Text) {
            // The lines that end above the cut, where the painter puts them, stay.
            const QStringList lines =
                printLines(op.text, op.fontSize, op.bold, op.rect.width() - 2 * kPrintPadX);
            const double lineHeight = printLineHeight(op.fontSize, op.bold);
            const QRectF box = textBox(op);
            const double first = box.top() + (box.height() - lines.size() * lineHeight) / 2;
            const double limit = cut - (op.frame ? kPrintPadY : 0);
            qsizetype kept = 0;
            while (kept < lines.size() && first + (kept + 1) * lineHeight <= limit + kEps) ++kept;
            a.text = lines.mid(0, kept).join(u'\n');
            b.text = lines.mid(kept).join(u'\n');
        }
        above << a;
        lower(b);
    }
    *restHeight = growBand(below, std::max(height - cut, 0.0), false);
    return {above, below};
}

namespace {

// Paints a text as printLines sets it, line by line at the line height it was laid out with,
// centred in its box. A line the device draws a little wider than the printer's measure (a
// coarser screen) is narrowed to its box rather than broken again.
void paintText(QPainter& p, const ReportOp& op, double k, double pointScale) {
    const QRectF box = textBox(op);
    const QStringList lines = printLines(op.text, op.fontSize, op.bold, box.width());
    const double lineHeight = printLineHeight(op.fontSize, op.bold);
    const QFont font = printFont(op.fontSize * pointScale, op.bold);
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    const int align = int(op.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    double top = box.top() + (box.height() - double(lines.size()) * lineHeight) / 2;
    for (const QString& line : lines) {
        const QString shown = withoutTrailingSpace(line).toString();
        const QRectF r(box.left() * k, top * k, box.width() * k, lineHeight * k);
        top += lineHeight;
        if (shown.isEmpty()) continue;
        const double wide = metrics.horizontalAdvance(shown);
        if (wide <= r.width() || r.width() <= 0) {
            p.drawText(r, align, shown);
            continue;
        }
        p.save();
        p.translate(r.left(), 0);
        p.scale(r.width() / wide, 1);
        p.drawText(QRectF(0, r.top(), wide, r.height()), align, shown);
        p.restore();
    }
}

}  // namespace

void paintPage(QPainter& p, const ReportPage& page, double k) {
    // Font sizes are points on paper, whatever the device's own resolution.
    const double dpi = p.device() ? p.device()->logicalDpiY() : 72.0;
    const double pointScale = k * 25.4 / dpi;
    auto rectDev = [&](const QRectF& mm) { return QRectF(mm.topLeft() * k, mm.bottomRight() * k); };
    for (const ReportOp& op : page.ops) {
        p.setPen(QPen(Qt::black, std::max(op.width * k, 1.0)));
        p.setBrush(Qt::NoBrush);
        switch (op.kind) {
            case ReportItem::Line:
                p.drawLine(QLineF(op.line.p1() * k, op.line.p2() * k));
                break;
            case ReportItem::Box:
                p.drawRect(rectDev(op.rect));
                break;
            case ReportItem::Text:
                if (op.frame) p.drawRect(rectDev(op.rect));
                paintText(p, op, k, pointScale);
                break;
        }
    }
}

bool paintPages(const PreparedReport& doc, QPagedPaintDevice* device) {
    if (auto* printer = dynamic_cast<QPrinter*>(device)) printer->setFullPage(true);
    device->setPageLayout(QPageLayout(doc.pageSize, doc.orientation, QMarginsF()));
    QPainter p(device);
    if (!p.isActive()) return false;
    // Millimetres to device pixels, measured from the paper's corner.
    const QRectF paint = device->pageLayout().paintRect(QPageLayout::Millimeter);
    const double k = device->width() / paint.width();
    p.translate(-paint.topLeft() * k);
    for (int i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) device->newPage();
        paintPage(p, doc.pages[i], k);
    }
    return true;
}

void paintReport(const ReportTemplate& tpl, const QList<ReportPage>& pages,
                 QPagedPaintDevice* device) {
    paintPages(prepared(tpl, pages), device);
}

}  // namespace tarvo
