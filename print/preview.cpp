#include "print/preview.h"

#include <xlsxwriter.h>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "core/env.h"
#include "core/messages.h"

namespace tarvo {

// ---- The file of prepared pages -----------------------------------------------------------

namespace {

// Layout: magic, format version, payload length, SHA-256 of the payload, payload. The hash
// refuses a damaged file as a whole instead of showing a page that is partly wrong.
const QByteArray kMagic = QByteArrayLiteral("TARVOPRP");
constexpr quint16 kVersion = 1;
constexpr int kHashSize = 32;
constexpr qsizetype kHeaderSize = 8 + 2 + 4 + kHashSize;
constexpr quint32 kMaxPages = 100000;
// A page of a sheet or list holds some thousands of drawing steps even on the largest paper;
// a page far beyond that would keep every showing and export busy for minutes.
constexpr quint32 kMaxOps = 100000;
constexpr qsizetype kMaxPageText = 1000000;  // characters of all texts of a page
// The largest sheet a printer takes, A0, either way round (mm, with room for rounding).
constexpr double kMaxPaperShort = 841.5;
constexpr double kMaxPaperLong = 1189.5;

QDataStream& setup(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    return s;
}

bool sane(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

bool saneRect(const QRectF& r) {
    return sane(r.x(), -1e5, 1e5) && sane(r.y(), -1e5, 1e5) && sane(r.width(), -1e5, 1e5) &&
           sane(r.height(), -1e5, 1e5);
}

}  // namespace

QByteArray encodePrepared(const PreparedReport& doc) {
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        setup(s);
        const QSizeF size = doc.pageSize.size(QPageSize::Millimeter);
        s << qint32(doc.pageSize.id()) << size.width() << size.height()
          << qint32(doc.orientation == QPageLayout::Landscape ? 1 : 0);
        s << quint32(doc.pages.size());
        for (const ReportPage& page : doc.pages) {
            s << quint32(page.ops.size());
            for (const ReportOp& op : page.ops)
                s << quint8(op.kind) << op.rect << op.line << op.text << op.fontSize << op.bold
                  << quint32(op.align) << op.frame << op.width;
        }
    }
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    setup(s);
    s.writeRawData(kMagic.constData(), int(kMagic.size()));
    s << kVersion << quint32(payload.size());
    const QByteArray hash = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
    s.writeRawData(hash.constData(), int(hash.size()));
    s.writeRawData(payload.constData(), int(payload.size()));
    return out;
}

bool decodePrepared(const QByteArray& bytes, PreparedReport* out) {
    if (bytes.size() < kHeaderSize || !bytes.startsWith(kMagic)) return false;
    QDataStream head(bytes);
    setup(head);
    head.skipRawData(int(kMagic.size()));
    quint16 version = 0;
    quint32 length = 0;
    head >> version >> length;
    if (version != kVersion || qsizetype(length) != bytes.size() - kHeaderSize) return false;
    const QByteArray hash = bytes.mid(kHeaderSize - kHashSize, kHashSize);
    const QByteArray payload = bytes.mid(kHeaderSize);
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != hash) return false;

    QDataStream s(payload);
    setup(s);
    qint32 sizeId = 0, orientation = 0;
    double width = 0, height = 0;
    quint32 pages = 0;
    s >> sizeId >> width >> height >> orientation >> pages;
    if (s.status() != QDataStream::Ok || !sane(width, 1, 10000) || !sane(height, 1, 10000) ||
        (orientation != 0 && orientation != 1) || pages > kMaxPages)
        return false;
    PreparedReport doc;
    const auto id = QPageSize::PageSizeId(sizeId);
    doc.pageSize = sizeId >= 0 && sizeId <= QPageSize::LastPageSize && id != QPageSize::Custom
                       ? QPageSize(id)
                       : QPageSize(QSizeF(width, height), QPageSize::Millimeter);
    doc.orientation = orientation ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The paper as it will be drawn, also for a paper named by its standard size.
    const QSizeF paper = doc.pageSize.size(QPageSize::Millimeter);
    if (!doc.pageSize.isValid() || std::min(paper.width(), paper.height()) > kMaxPaperShort ||
        std::max(paper.width(), paper.height()) > kMaxPaperLong)
        return false;
    for (quint32 p = 0; p < pages; ++p) {
        quint32 ops = 0;
        s >> ops;
        if (s.status() != QDataStream::Ok || ops > kMaxOps) return false;
        ReportPage page;
        qsizetype text = 0;
        for (quint32 i = 0; i < ops; ++i) {
            ReportOp op;
            quint8 kind = 0;
            quint32 align = 0;
            s >> kind >> op.rect >> op.line >> op.text >> op.fontSize >> op.bold >> align >>
                op.frame >> op.width;
            if (s.status() != QDataStream::Ok || kind > ReportItem::Box || !saneRect(op.rect) ||
                !saneRect(QRectF(op.line.p1(), op.line.p2())) || !sane(op.fontSize, 0, 1000) ||
                !sane(op.width, 0, 100) || (align & ~quint32(Qt::AlignHorizontal_Mask)) ||
                (text += op.text.size()) > kMaxPageText)
                return false;
            op.kind = ReportItem::Kind(kind);
            op.align = Qt::Alignment(align);
            page.ops << op;
        }
        doc.pages << page;
    }
    if (!s.atEnd()) return false;
    *out = doc;
    return true;
}

QImage renderPage(const PreparedReport& doc, int page, double dpi) {
    // However large the paper, the picture stays within a fixed number of pixels (and within
    // what the painter draws on one side): the resolution goes down instead.
    constexpr double kMaxPixels = double(kMaxPicturePixels);  // A0 at 150 dpi fits
    constexpr double kMaxSide = 16384;
    const QSizeF mm = doc.paperMm();
    double k = dpi / 25.4;
    bool reduced = false;
    if (mm.width() * mm.height() * k * k > kMaxPixels) {
        k = std::sqrt(kMaxPixels / (mm.width() * mm.height()));
        reduced = true;
    }
    if (std::max(mm.width(), mm.height()) * k > kMaxSide) {
        k = kMaxSide / std::max(mm.width(), mm.height());
        reduced = true;
    }
    // A reduced picture rounds down, so that rounding never takes it over the budget.
    auto pixels = [&](double v) {
        return std::max(1, int(reduced ? std::floor(v * k) : std::round(v * k)));
    };
    dpi = k * 25.4;
    QImage img(pixels(mm.width()), pixels(mm.height()), QImage::Format_RGB32);
    if (img.isNull()) return img;
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    if (page < 0 || page >= doc.pages.size()) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, doc.pages[page], k);
    return img;
}

QList<PageCell> pageCells(const ReportPage& page) {
    QList<const ReportOp*> texts;
    for (const ReportOp& op : page.ops)
        if (op.kind == ReportItem::Text && !op.text.trimmed().isEmpty()) texts << &op;
    // Positions closer than this fall into one row or column.
    constexpr double kTolerance = 1.0;
    auto bands = [&](auto pos) {
        QList<double> starts;
        QList<double> all;
        for (const ReportOp* op : texts) all << pos(op);
        std::sort(all.begin(), all.end());
        for (double v : all)
            if (starts.isEmpty() || v > starts.last() + kTolerance) starts << v;
        return starts;
    };
    const QList<double> rows = bands([](const ReportOp* op) { return op->rect.top(); });
    const QList<double> cols = bands([](const ReportOp* op) { return op->rect.left(); });
    auto indexOf = [&](const QList<double>& starts, double v) {
        const auto it = std::upper_bound(starts.begin(), starts.end(), v + 1e-9);
        return int(it - starts.begin()) - 1;
    };
    QList<PageCell> cells;
    for (const ReportOp* op : texts) {
        const int r = indexOf(rows, op->rect.top());
        const int c = indexOf(cols, op->rect.left());
        auto same = std::find_if(cells.begin(), cells.end(), [&](const PageCell& cell) {
            return cell.row == r && cell.column == c;
        });
        if (same != cells.end())
            same->text += u' ' + op->text;
        else
            cells << PageCell{r, c, op->text};
    }
    std::sort(cells.begin(), cells.end(), [](const PageCell& a, const PageCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return cells;
}

// ---- The page on screen -------------------------------------------------------------------

class PageView : public QWidget {
  public:
    explicit PageView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageView"));
    }

    void display(const PreparedReport* doc, int page, double pxPerMm, const QRectF& mark) {
        doc_ = doc;
        page_ = page;
        k_ = pxPerMm;
        mark_ = mark;
        const QSizeF mm = doc->paperMm();
        setFixedSize(int(mm.width() * k_) + 2 * kGap, int(mm.height() * k_) + 2 * kGap);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!doc_) return;
        const QSizeF mm = doc_->paperMm();
        const QRectF paper(kGap, kGap, mm.width() * k_, mm.height() * k_);
        p.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(paper, Qt::white);
        if (page_ < 0 || page_ >= doc_->pages.size()) return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(paper.topLeft());
        p.setClipRect(QRectF(QPointF(), paper.size()));
        paintPage(p, doc_->pages[page_], k_);
        if (!mark_.isEmpty()) {
            const QRectF r(mark_.topLeft() * k_, mark_.bottomRight() * k_);
            p.fillRect(r, QColor(255, 200, 0, 90));
            p.setPen(QPen(QColor(220, 0, 0), 2));
            p.drawRect(r);
        }
    }

  private:
    static constexpr int kGap = 12;
    const PreparedReport* doc_ = nullptr;
    int page_ = 0;
    double k_ = 1;
    QRectF mark_;
};

// ---- The window ---------------------------------------------------------------------------

namespace {

const QString kPreparedFilter = QStringLiteral("报表文件 (*.tvp)");
const QString kPngFilter = QStringLiteral("PNG 图片 (*.png)");
const QString kJpegFilter = QStringLiteral("JPEG 图片 (*.jpg)");
const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
const QList<int> kPercents{25, 50, 75, 100, 125, 150, 200, 300, 400};

QString withSuffix(const QString& name, const QString& suffix) {
    return QFileInfo(name).suffix().compare(suffix, Qt::CaseInsensitive) == 0
               ? name
               : name + u'.' + suffix;
}

QString cannotWrite(const QString& name, const QString& reason) {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(name), reason);
}

}  // namespace

ReportPreview::ReportPreview(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer_->setFullPage(true);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    auto add = [&](QWidget* w) { bar->addWidget(w); };
    add(addButton("btnFitWidth", QStringLiteral("适合宽度"), QStringLiteral("按窗口宽度显示页面"),
                  &ReportPreview::fitWidth));
    add(addButton("btnWholePage", QStringLiteral("整页"), QStringLiteral("显示整个页面"),
                  &ReportPreview::wholePage));
    zoomBox_ = new QComboBox;
    zoomBox_->setObjectName(QStringLiteral("zoomPercent"));
    zoomBox_->setToolTip(QStringLiteral("显示比例"));
    for (int p : kPercents) zoomBox_->addItem(QStringLiteral("%1%").arg(p), p);
    connect(zoomBox_, &QComboBox::activated, this,
            [this](int i) { setZoom(Zoom::Percent, zoomBox_->itemData(i).toInt()); });
    add(zoomBox_);
    bar->addSpacing(8);
    add(addButton("btnFirst", QStringLiteral("首页"), QStringLiteral("第一页"),
                  &ReportPreview::firstPage));
    add(addButton("btnPrevious", QStringLiteral("上一页"), QStringLiteral("上一页 (PgUp)"),
                  &ReportPreview::previousPage));
    pageBox_ = new QSpinBox;
    pageBox_->setObjectName(QStringLiteral("pageNumber"));
    pageBox_->setToolTip(QStringLiteral("当前页，输入页码后回车转到该页"));
    pageBox_->setKeyboardTracking(false);
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    add(pageBox_);
    pageCountLabel_ = new QLabel;
    pageCountLabel_->setObjectName(QStringLiteral("pageCount"));
    add(pageCountLabel_);
    add(addButton("btnNext", QStringLiteral("下一页"), QStringLiteral("下一页 (PgDn)"),
                  &ReportPreview::nextPage));
    add(addButton("btnLast", QStringLiteral("末页"), QStringLiteral("最后一页"),
                  &ReportPreview::lastPage));
    bar->addSpacing(8);
    add(addButton("btnPageSetup", QStringLiteral("页面设置"), QStringLiteral("选择纸张大小和方向"),
                  &ReportPreview::pageSetup));
    add(addButton("btnPrint", QStringLiteral("打印"), QStringLiteral("打印报表"),
                  &ReportPreview::print));
    bar->addSpacing(8);
    findEdit_ = new QLineEdit;
    findEdit_->setObjectName(QStringLiteral("findText"));
    findEdit_->setPlaceholderText(QStringLiteral("查找内容"));
    findEdit_->setToolTip(QStringLiteral("要在报表中查找的文字"));
    findEdit_->setMaximumWidth(160);
    connect(findEdit_, &QLineEdit::returnPressed, this, &ReportPreview::findClicked);
    add(findEdit_);
    add(addButton("btnFind", QStringLiteral("查找"),
                  QStringLiteral("查找下一处 (F3)，转到它所在的页并标出"),
                  &ReportPreview::findClicked));
    bar->addSpacing(8);
    add(addButton("btnOpen", QStringLiteral("打开"), QStringLiteral("打开保存过的报表文件"),
                  &ReportPreview::openFile));
    add(addButton("btnSave", QStringLiteral("保存"), QStringLiteral("把报表保存为报表文件"),
                  &ReportPreview::saveFile));
    add(addButton("btnExport", QStringLiteral("导出"),
                  QStringLiteral("导出为图片（PNG、JPEG）或 Excel 工作簿"),
                  &ReportPreview::exportFile));
    bar->addStretch();
    add(addButton("btnClose", QStringLiteral("关闭"), QStringLiteral("关闭预览"),
                  &ReportPreview::reject));

    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("pageArea"));
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);
    // Large, but never beyond a small screen.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(1200, room.width() - 40), std::min(900, room.height() - 60));
    refresh();
}

ReportPreview::~ReportPreview() = default;

QToolButton* ReportPreview::addButton(const char* name, const QString& caption, const QString& tip,
                                      void (ReportPreview::*slot)()) {
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this, slot);
    return b;
}

void ReportPreview::setDocument(const PreparedReport& doc) {
    doc_ = doc;
    printer_->setPageLayout(QPageLayout(doc_.pageSize, doc_.orientation, QMarginsF()));
    page_ = 0;
    hitPage_ = hitOp_ = -1;
    refresh();
}

void ReportPreview::showPage(int index) {
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (index != page_) {
        page_ = index;
        scroll_->verticalScrollBar()->setValue(0);
    }
    refresh();
}

double ReportPreview::pxPerMm() const {
    const QSizeF mm = doc_.paperMm();
    const QSize area = scroll_->maximumViewportSize() - QSize(30, 30);
    switch (zoomMode_) {
        case Zoom::FitWidth: {
            // A page taller than the area brings the vertical scroll bar: leave room for it.
            double k = area.width() / mm.width();
            if (mm.height() * k > area.height())
                k = (area.width() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_)) /
                    mm.width();
            return std::max(0.5, k);
        }
        case Zoom::WholePage:
            return std::max(0.5, std::min(area.width() / mm.width(), area.height() / mm.height()));
        case Zoom::Percent:
            break;
    }
    return percent_ / 100.0 * logicalDpiX() / 25.4;
}

int ReportPreview::zoomPercent() const {
    return qRound(pxPerMm() * 25.4 / logicalDpiX() * 100);
}

void ReportPreview::setZoom(Zoom mode, int percent) {
    zoomMode_ = mode;
    percent_ = percent;
    refresh();
}

void ReportPreview::refresh() {
    view_->display(&doc_, page_, pxPerMm(), marked());
    updateNavigation();
}

void ReportPreview::updateNavigation() {
    const QSignalBlocker block(pageBox_);
    pageBox_->setRange(pageCount() ? 1 : 0, std::max(pageCount(), 0));
    pageBox_->setValue(pageCount() ? page_ + 1 : 0);
    pageCountLabel_->setText(QStringLiteral("共%1页").arg(pageCount()));
    const QString shown = zoomMode_ == Zoom::Percent ? QStringLiteral("%1%").arg(percent_)
                                                     : QStringLiteral("%1%").arg(zoomPercent());
    const QSignalBlocker blockZoom(zoomBox_);
    const int i = zoomBox_->findText(shown);
    if (i >= 0) {
        zoomBox_->setCurrentIndex(i);
    } else {
        zoomBox_->setCurrentIndex(-1);
        zoomBox_->setPlaceholderText(shown);
    }
    for (const char* n : {"btnFirst", "btnPrevious"})
        findChild<QToolButton*>(QLatin1String(n))->setEnabled(page_ > 0);
    for (const char* n : {"btnNext", "btnLast"})
        findChild<QToolButton*>(QLatin1String(n))->setEnabled(page_ + 1 < pageCount());
}

void ReportPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    if (zoomMode_ != Zoom::Percent) refresh();
}

void ReportPreview::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_PageDown:
            nextPage();
            return;
        case Qt::Key_PageUp:
            previousPage();
            return;
        case Qt::Key_F3:
            findClicked();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return;  // Enter belongs to the find field, never to closing the window
        default:
            QDialog::keyPressEvent(e);
    }
}

// ---- Find ---------------------------------------------------------------------------------

QRectF ReportPreview::marked() const {
    if (hitPage_ != page_ || hitPage_ < 0 || hitPage_ >= pageCount()) return {};
    const QList<ReportOp>& ops = doc_.pages[hitPage_].ops;
    if (hitOp_ < 0 || hitOp_ >= ops.size()) return {};
    return ops[hitOp_].rect;
}

bool ReportPreview::find(const QString& text) {
    if (text.isEmpty()) return false;
    // A new text is looked for from the top of the page shown.
    if (text != findText_ || hitPage_ < 0) {
        findText_ = text;
        hitPage_ = page_;
        hitOp_ = -1;
    }
    const int pages = pageCount();
    for (int step = 0; step <= pages; ++step) {
        const int p = (hitPage_ + step) % std::max(pages, 1);
        if (p >= pages) break;
        const QList<ReportOp>& ops = doc_.pages[p].ops;
        for (int i = step == 0 ? hitOp_ + 1 : 0; i < ops.size(); ++i) {
            if (ops[i].kind == ReportItem::Text &&
                ops[i].text.contains(text, Qt::CaseInsensitive)) {
                hitPage_ = p;
                hitOp_ = i;
                page_ = p;
                refresh();
                // Bring the mark into view.
                const QRectF r = marked();
                const double k = pxPerMm();
                scroll_->ensureVisible(int(r.center().x() * k), int(r.center().y() * k), 50, 80);
                return true;
            }
        }
    }
    hitPage_ = hitOp_ = -1;
    refresh();
    Msg::show(QStringLiteral("没有找到“%1”。").arg(text));
    return false;
}

void ReportPreview::findClicked() {
    if (findEdit_->text().isEmpty()) {
        findEdit_->setFocus();
        return;
    }
    find(findEdit_->text());
}

// ---- Paper and printer --------------------------------------------------------------------

void ReportPreview::pageSetup() {
    printer_->setPageLayout(QPageLayout(doc_.pageSize, doc_.orientation, QMarginsF()));
    QPageSetupDialog dialog(printer_.get(), this);
    if (execModal(&dialog) != QDialog::Accepted) return;
    const QPageLayout chosen = printer_->pageLayout();
    if (relayout_) {
        setDocument(relayout_(chosen));
    } else {
        doc_.pageSize = chosen.pageSize();
        doc_.orientation = chosen.orientation();
        refresh();
    }
}

void ReportPreview::print() {
    if (doc_.pages.isEmpty()) return;
    printer_->setDocName(windowTitle());
    printer_->setPageLayout(QPageLayout(doc_.pageSize, doc_.orientation, QMarginsF()));
    QPrintDialog dialog(printer_.get(), this);
    dialog.setMinMax(1, pageCount());
    if (execModal(&dialog) != QDialog::Accepted) return;
    PreparedReport chosen = doc_;
    if (printer_->printRange() == QPrinter::PageRange && printer_->fromPage() > 0) {
        const int from = printer_->fromPage() - 1;
        const int to = std::min(printer_->toPage(), pageCount());
        chosen.pages = doc_.pages.mid(from, std::max(0, to - from));
    } else if (printer_->printRange() == QPrinter::CurrentPage) {
        chosen.pages = {doc_.pages[page_]};
    }
    if (!paintPages(chosen, printer_.get()) || printer_->printerState() == QPrinter::Error)
        Msg::error(QStringLiteral("打印没有完成：打印机报告了错误。"));
}

// ---- Files --------------------------------------------------------------------------------

void ReportPreview::saveFile() {
    QString name = Msg::saveFile(QStringLiteral("保存报表"), QString(), kPreparedFilter);
    if (name.trimmed().isEmpty()) return;
    name = withSuffix(name, kPreparedSuffix);
    if (QFileInfo::exists(name) &&
        !Msg::ask(QStringLiteral("文件“%1”已经存在，要覆盖吗？").arg(name), QStringLiteral("询问")))
        return;
    QSaveFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(encodePrepared(doc_)) < 0 || !out.commit()) {
        Msg::error(cannotWrite(name, out.errorString()));
        return;
    }
}

void ReportPreview::openFile() {
    const QString name = Msg::openFile(QStringLiteral("打开报表"), QString(), kPreparedFilter);
    if (name.isEmpty()) return;
    QFile in(name);
    // A file of pages is small; anything far larger is not one of ours.
    constexpr qint64 kMaxSize = 512LL * 1024 * 1024;
    PreparedReport doc;
    if (!in.open(QIODevice::ReadOnly)) {
        Msg::error(QStringLiteral("无法打开文件“%1”：%2")
                       .arg(QDir::toNativeSeparators(name), in.errorString()));
        return;
    }
    if (in.size() > kMaxSize || !decodePrepared(in.readAll(), &doc)) {
        Msg::error(QStringLiteral("文件“%1”不是有效的报表文件，或者已经损坏。")
                       .arg(QDir::toNativeSeparators(name)));
        return;
    }
    // The pages are those of the file: a new paper no longer lays out today's data.
    relayout_ = nullptr;
    setWindowTitle(QFileInfo(name).fileName());
    setDocument(doc);
}

void ReportPreview::exportFile() {
    if (doc_.pages.isEmpty()) {
        Msg::info(QStringLiteral("没有可导出的数据"), QStringLiteral("提示"));
        return;
    }
    QString selected;
    QString name = Msg::saveFile(
        QStringLiteral("导出"), QString(),
        QStringList{kPngFilter, kJpegFilter, kXlsxFilter}.join(QStringLiteral(";;")), &selected);
    if (name.trimmed().isEmpty()) return;
    // The filter chosen decides; without one, the name's suffix does.
    const QString suffix = QFileInfo(name).suffix().toLower();
    Export format = Export::Png;
    if (selected == kJpegFilter ||
        (selected.isEmpty() && (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))))
        format = Export::Jpeg;
    else if (selected == kXlsxFilter || (selected.isEmpty() && suffix == QLatin1String("xlsx")))
        format = Export::Xlsx;
    if (format == Export::Xlsx)
        exportWorkbook(withSuffix(name, QStringLiteral("xlsx")));
    else
        exportPictures(name, format);
}

bool ReportPreview::exportPictures(const QString& name, Export format) {
    const char* kind = format == Export::Jpeg ? "JPG" : "PNG";
    QFileInfo info(name);
    const QString suffix = format == Export::Jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
    const bool hasSuffix = info.suffix().compare(suffix, Qt::CaseInsensitive) == 0 ||
                           (format == Export::Jpeg &&
                            info.suffix().compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0);
    const QString base = hasSuffix ? info.path() + u'/' + info.completeBaseName() : name;
    const QString ext = hasSuffix ? info.suffix() : suffix;
    QStringList names;
    for (int p = 1; p <= pageCount(); ++p)
        names << QStringLiteral("%1_%2.%3").arg(base, QString::number(p), ext);
    if (std::any_of(names.begin(), names.end(),
                    [](const QString& n) { return QFileInfo::exists(n); }) &&
        !Msg::ask(QStringLiteral("要导出的图片文件已经存在，要覆盖吗？"), QStringLiteral("询问")))
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString failed;
    for (int p = 0; p < pageCount() && failed.isEmpty(); ++p) {
        const QImage img = renderPage(doc_, p, 150);
        QSaveFile out(names[p]);
        if (!out.open(QIODevice::WriteOnly))
            failed = cannotWrite(names[p], out.errorString());
        else if (!img.save(&out, kind, format == Export::Jpeg ? 90 : -1) || !out.commit())
            failed = cannotWrite(names[p], out.errorString());
    }
    QGuiApplication::restoreOverrideCursor();
    if (!failed.isEmpty()) {
        Msg::error(failed);
        return false;
    }
    Msg::info(QStringLiteral("导出成功，共%1页：%2")
                  .arg(pageCount())
                  .arg(QDir::toNativeSeparators(names.first())),
              QStringLiteral("提示"));
    return true;
}

namespace {

// Writes an .xlsx workbook beside `name` with libxlsxwriter, which writes by file name, and
// renames it into place, so that a failure leaves an existing file as it was; `fill` adds the
// sheets. Returns the reason of a failure, empty on success.
QString writeXlsxReplacing(const QString& name, const std::function<void(lxw_workbook*)>& fill) {
    const QFileInfo target(name);
    if (target.exists() && !target.isWritable()) return QStringLiteral("Permission denied");
    QTemporaryFile tmp(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                       QLatin1String(".XXXXXX"));
    if (!tmp.open()) return tmp.errorString();
    tmp.close();
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    lxw_workbook* book = workbook_new(tmpName.constData());
    if (!book) return QStringLiteral("Out of memory");
    fill(book);
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) return QString::fromUtf8(lxw_strerror(err));
    tmp.setPermissions(target.exists() ? target.permissions()
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::ReadOther);
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath())) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    tmp.setAutoRemove(false);
    return {};
}

}  // namespace

namespace {

// A text that reads as a number as the pages print numbers: an optional minus, digits without
// a leading zero (codes such as 007 keep theirs and stay text), an optional point and decimals,
// at most fifteen digits (as many as a spreadsheet keeps). Gives the value and the decimals
// shown, so that the cell shows what the page does.
bool printedNumber(const QString& text, double* value, int* decimals) {
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    if (m.captured(1).size() + m.captured(3).size() > 15) return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    // "-0.00" would show as 0.00.
    if (!ok || (*value == 0 && text.startsWith(u'-'))) return false;
    *decimals = int(m.captured(3).size());
    return true;
}

}  // namespace

bool ReportPreview::exportWorkbook(const QString& name) {
    const QFileInfo target(name);
    if (target.exists() &&
        !Msg::ask(QStringLiteral("文件“%1”已经存在，要覆盖吗？").arg(name), QStringLiteral("询问")))
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QList<QByteArray> pictures;  // alive until the workbook is closed
    const QString failed = writeXlsxReplacing(name, [&](lxw_workbook* book) {
        // The number format of each count of decimals, made once for the workbook.
        QHash<int, lxw_format*> numberFormats;
        auto numberFormat = [&](int decimals) {
            lxw_format*& f = numberFormats[decimals];
            if (!f) {
                f = workbook_add_format(book);
                const QByteArray code =
                    decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
                format_set_num_format(f, code.constData());
            }
            return f;
        };
        for (int p = 0; p < pageCount(); ++p) {
            const QByteArray sheetName = QStringLiteral("第%1页").arg(p + 1).toUtf8();
            lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());
            int lastRow = -1;
            QList<int> widths;
            for (const PageCell& cell : pageCells(doc_.pages[p])) {
                if (cell.row > 1048000 || cell.column > 16000) continue;
                const QString text = cell.text.left(32767);
                // Amounts and sums as numbers, to be added up; everything else as printed.
                double value = 0;
                int decimals = 0;
                if (printedNumber(text, &value, &decimals))
                    worksheet_write_number(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column),
                                           value, numberFormat(decimals));
                else
                    worksheet_write_string(sheet, lxw_row_t(cell.row), lxw_col_t(cell.column),
                                           text.toUtf8().constData(), nullptr);
                lastRow = std::max(lastRow, cell.row);
                while (widths.size() <= cell.column) widths << 8;
                int w = 0;
                for (QChar ch : text) w += ch.unicode() >= 0x2E80 ? 2 : 1;
                widths[cell.column] = std::clamp(w + 1, widths[cell.column], 60);
            }
            for (int c = 0; c < widths.size(); ++c)
                worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
            // The page itself below its texts, at screen size.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            renderPage(doc_, p, 96).save(&buffer, "PNG");
            pictures << png;
            worksheet_insert_image_buffer(
                sheet, lxw_row_t(lastRow + 2), 0,
                reinterpret_cast<const unsigned char*>(pictures.last().constData()),
                size_t(pictures.last().size()));
        }
    });
    QGuiApplication::restoreOverrideCursor();
    if (!failed.isEmpty()) {
        Msg::error(cannotWrite(name, failed));
        return false;
    }
    Env::openUrl(QUrl::fromLocalFile(target.absoluteFilePath()));
    return true;
}

void previewReport(QWidget* owner, const ReportTemplate& tpl, const ReportData& data,
                   const QString& title) {
    ReportPreview preview(owner);
    preview.setWindowTitle(title);
    preview.setDocument(prepared(tpl, layoutReport(tpl, data)));
    // A new paper from the page setup lays the sheet out again on it.
    preview.setRelayout([tpl, data](const QPageLayout& layout) {
        ReportTemplate t = tpl;
        if (layout.pageSize().id() != QPageSize::Custom) t.pageSize = layout.pageSize().id();
        t.orientation = layout.orientation();
        return prepared(t, layoutReport(t, data));
    });
    execModal(&preview);
}

}  // namespace tarvo
