#include "print/designer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

#include "core/messages.h"
#include "db/dataset.h"
#include "db/dbware.h"

namespace tarvo {

namespace {

constexpr int kTextTab = 1;
constexpr double kGutter = 56;  // px left of the page, for the band names
constexpr double kSpace = 16;   // px around the page
constexpr double kHandle = 7;   // px, side of a resize handle
constexpr double kStep = 0.5;   // mm: the grid of dragged positions and the arrow key step
constexpr double kBigStep = 5;  // mm: arrow key step with Shift
constexpr double kMinSize = 1;  // mm: the smallest item a resize leaves

// Steps of one kind on the same item join into one undo step.
enum Merge { kMergeText = 1, kMergeFont, kMergeWidth, kMergeNudge, kMergeGeo, kMergeBand = 20 };

const char* const kBandNames[] = {"标题", "页眉", "明细", "页脚"};

double snap(double mm) {
    return std::round(mm / kStep) * kStep;
}

// Captions of the print tables' columns, so that a clerk picks 用车部门 and not ycbm. A column
// without one is offered by its name.
QString caption(const QString& table, const QString& column) {
    static const QHash<QString, QString> byTable{
        {QStringLiteral("tb_khb.ddsl"), QStringLiteral("总数量")},
        {QStringLiteral("tb_khb.gsje"), QStringLiteral("工时费合计")},
        {QStringLiteral("tb_khb.hjje"), QStringLiteral("合计")},
        {QStringLiteral("tb_mxb.hjje"), QStringLiteral("小计")},
        {QStringLiteral("tb_mxb.ddbh"), QStringLiteral("单号")},
        {QStringLiteral("tb_mxb.khmc"), QStringLiteral("维修厂")},
        {QStringLiteral("x_pcdjbdy.hjje"), QStringLiteral("费用合计")},
        {QStringLiteral("x_pcdjbdy.gls"), QStringLiteral("行程")},
        {QStringLiteral("x_pcdjbdy.bzsm"), QStringLiteral("备注")},
    };
    static const QHash<QString, QString> byColumn{
        {QStringLiteral("djh"), QStringLiteral("单据编号")},
        {QStringLiteral("sqdrq"), QStringLiteral("申请时间")},
        {QStringLiteral("ycbm"), QStringLiteral("用车部门")},
        {QStringLiteral("sqr"), QStringLiteral("申请人")},
        {QStringLiteral("ycr"), QStringLiteral("用车人")},
        {QStringLiteral("rs"), QStringLiteral("用车人数")},
        {QStringLiteral("yclx"), QStringLiteral("用车类型")},
        {QStringLiteral("ycsy"), QStringLiteral("用车事由")},
        {QStringLiteral("ycsj"), QStringLiteral("用车时间")},
        {QStringLiteral("sjxm"), QStringLiteral("司机")},
        {QStringLiteral("cphm"), QStringLiteral("车牌号码")},
        {QStringLiteral("cfaddr"), QStringLiteral("出发地址")},
        {QStringLiteral("mdaddr"), QStringLiteral("目的地址")},
        {QStringLiteral("qsbds"), QStringLiteral("起始表读数")},
        {QStringLiteral("pcbzsm"), QStringLiteral("备注说明")},
        {QStringLiteral("ksdrq"), QStringLiteral("开始日期")},
        {QStringLiteral("ksdsj"), QStringLiteral("开始时刻")},
        {QStringLiteral("kssj"), QStringLiteral("开始时间")},
        {QStringLiteral("jsdrq"), QStringLiteral("结束日期")},
        {QStringLiteral("jssj"), QStringLiteral("结束时间")},
        {QStringLiteral("jsbds"), QStringLiteral("结束表读数")},
        {QStringLiteral("sc"), QStringLiteral("总时长")},
        {QStringLiteral("xsgls"), QStringLiteral("行驶里程")},
        {QStringLiteral("glf"), QStringLiteral("过路桥费")},
        {QStringLiteral("tcf"), QStringLiteral("停车费")},
        {QStringLiteral("qtf"), QStringLiteral("其他费用")},
        {QStringLiteral("hcbzsm"), QStringLiteral("交车备注")},
        {QStringLiteral("ddbh"), QStringLiteral("单号")},
        {QStringLiteral("drq"), QStringLiteral("日期")},
        {QStringLiteral("khbh"), QStringLiteral("车牌号码")},
        {QStringLiteral("khmc"), QStringLiteral("维修厂")},
        {QStringLiteral("lxdh"), QStringLiteral("联系电话")},
        {QStringLiteral("czy"), QStringLiteral("制单")},
        {QStringLiteral("bzsm"), QStringLiteral("备注")},
        {QStringLiteral("zdjh"), QStringLiteral("页组")},
        {QStringLiteral("gsje"), QStringLiteral("工时费")},
        {QStringLiteral("pjje"), QStringLiteral("配件费合计")},
        {QStringLiteral("zje"), QStringLiteral("总金额")},
        {QStringLiteral("ixh"), QStringLiteral("序号")},
        {QStringLiteral("wxxm"), QStringLiteral("维修项目")},
        {QStringLiteral("spmc"), QStringLiteral("配件名称")},
        {QStringLiteral("xhgg"), QStringLiteral("规格型号")},
        {QStringLiteral("dw"), QStringLiteral("单位")},
        {QStringLiteral("ddsl"), QStringLiteral("数量")},
        {QStringLiteral("dj"), QStringLiteral("单价")},
        {QStringLiteral("ddje"), QStringLiteral("金额")},
    };
    const QString c = column.toLower();
    const QString t = byTable.value(table.toLower() + u'.' + c, byColumn.value(c));
    return t;
}

bool isOneField(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\[[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?\\]$"));
    return text.isEmpty() || re.match(text).hasMatch();
}

// Left and top of an item whatever way a line runs.
QPointF topLeftOf(const ReportItem& item) {
    return item.rect.normalized().topLeft();
}

// Moves an item by d, keeping it inside its band's left and top edge (the format has no
// negative positions).
void moveItem(ReportItem& item, QPointF d) {
    const QPointF tl = topLeftOf(item);
    d.setX(std::max(d.x(), -tl.x()));
    d.setY(std::max(d.y(), -tl.y()));
    item.rect.translate(d);
}

// The face of the printed sheet, sized for the page as shown, so that text wraps here as it
// will on paper.
QFont pageFont(double pt, bool bold, double pxPerMm) {
    QFont f = printFont(pt, bold);
    f.setPixelSize(std::max(1, int(std::lround(pt * 25.4 / 72 * pxPerMm))));
    return f;
}

double distanceToSegment(const QPointF& p, const QLineF& l) {
    const QPointF d = l.p2() - l.p1();
    const double len2 = QPointF::dotProduct(d, d);
    double t = len2 > 0 ? QPointF::dotProduct(p - l.p1(), d) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, l.p1() + t * d).length();
}

// One undoable change: the whole template before and after, and the selection with each.
class EditStep : public QUndoCommand {
  public:
    EditStep(ReportDesigner* d, ReportTemplate before, ReportTemplate after, ItemRef selBefore,
             ItemRef selAfter, const QString& what, int merge)
        : QUndoCommand(what),
          d_(d),
          before_(std::move(before)),
          after_(std::move(after)),
          selBefore_(selBefore),
          selAfter_(selAfter),
          merge_(merge) {}
    int id() const override { return merge_; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* o = static_cast<const EditStep*>(other);
        if (o->selBefore_ != selAfter_) return false;
        after_ = o->after_;
        selAfter_ = o->selAfter_;
        return true;
    }
    void undo() override { d_->apply(before_, selBefore_); }
    void redo() override { d_->apply(after_, selAfter_); }

  private:
    ReportDesigner* d_;
    ReportTemplate before_, after_;
    ItemRef selBefore_, selAfter_;
    int merge_;
};

}  // namespace

ReportBand& bandOf(ReportTemplate& t, int band) {
    switch (band) {
        case 0:
            return t.title;
        case 1:
            return t.header;
        case 2:
            return t.detailBand;
        default:
            return t.footer;
    }
}

const ReportBand& bandOf(const ReportTemplate& t, int band) {
    return bandOf(const_cast<ReportTemplate&>(t), band);
}

// ---- The page ---------------------------------------------------------------------------

DesignPage::DesignPage(ReportDesigner* designer) : designer_(designer) {
    setObjectName(QStringLiteral("designPage"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    setPalette(p);
}

void DesignPage::setZoom(double pxPerMm) {
    zoom_ = std::clamp(pxPerMm, 0.5, 20.0);
    resize(sizeHint());
    update();
}

QSize DesignPage::sizeHint() const {
    const ReportTemplate& t = designer_->current();
    const QSizeF page = t.pageSizeMm();
    double bands = 0;
    for (int b = 0; b < 4; ++b) bands += bandOf(t, b).height;
    // Bands taller than the paper still show, below its edge.
    const double h = std::max(page.height(), 2 * t.margin + bands);
    return QSize(int(kGutter + page.width() * zoom_ + kSpace), int(2 * kSpace + h * zoom_) + 1);
}

QPointF DesignPage::toPx(const QPointF& mm) const {
    return QPointF(kGutter, kSpace) + mm * zoom_;
}

QPointF DesignPage::toMm(const QPointF& px) const {
    return (px - QPointF(kGutter, kSpace)) / zoom_;
}

QPointF DesignPage::bandOrigin(int band) const {
    const ReportTemplate& t = designer_->current();
    double y = t.margin;
    for (int b = 0; b < band; ++b) y += bandOf(t, b).height;
    return QPointF(t.margin, y);
}

QRectF DesignPage::itemRect(ItemRef ref) const {
    const ReportTemplate& t = designer_->current();
    if (!ref.isValid() || ref.item >= bandOf(t, ref.band).items.size()) return {};
    const QRectF r = bandOf(t, ref.band).items[ref.item].rect;
    const QPointF o = bandOrigin(ref.band);
    return QRectF(toPx(r.topLeft() + o), toPx(r.bottomRight() + o));
}

int DesignPage::bandAt(const QPointF& px) const {
    const ReportTemplate& t = designer_->current();
    const double y = toMm(px).y();
    for (int b = 0; b < 4; ++b) {
        const double top = bandOrigin(b).y();
        const double h = bandOf(t, b).height;
        if (h > 0 && y >= top && y < top + h) return b;
    }
    return -1;
}

QList<QPointF> DesignPage::handles(ItemRef ref) const {
    const ReportTemplate& t = designer_->current();
    if (!ref.isValid() || ref.item >= bandOf(t, ref.band).items.size()) return {};
    const QRectF r = itemRect(ref);
    if (bandOf(t, ref.band).items[ref.item].kind == ReportItem::Line)
        return {r.topLeft(), r.bottomRight()};
    const QRectF n = r.normalized();
    const double cx = n.center().x(), cy = n.center().y();
    return {n.topLeft(),     {cx, n.top()},    n.topRight(),   {n.right(), cy},
            n.bottomRight(), {cx, n.bottom()}, n.bottomLeft(), {n.left(), cy}};
}

int DesignPage::handleAt(const QPointF& px) const {
    const ItemRef sel = designer_->selection();
    if (!sel.isValid()) return -1;
    const QList<QPointF> hs = handles(sel);
    for (int i = 0; i < hs.size(); ++i)
        if (std::abs(hs[i].x() - px.x()) <= kHandle / 2 + 1 &&
            std::abs(hs[i].y() - px.y()) <= kHandle / 2 + 1)
            return i;
    return -1;
}

ItemRef DesignPage::itemAt(const QPointF& px) const {
    // The smallest item under the mouse wins, so that a text inside a frame can be picked;
    // lines, having no area, win within a few pixels.
    const ReportTemplate& t = designer_->current();
    ItemRef best;
    double bestScore = 0;
    for (int b = 0; b < 4; ++b) {
        const QList<ReportItem>& items = bandOf(t, b).items;
        for (int i = 0; i < items.size(); ++i) {
            const QRectF r = itemRect({b, i});
            double score = -1;
            if (items[i].kind == ReportItem::Line) {
                if (distanceToSegment(px, QLineF(r.topLeft(), r.bottomRight())) <= 4) score = 0;
            } else if (r.normalized().adjusted(-2, -2, 2, 2).contains(px)) {
                score = r.width() * r.height();
            }
            if (score >= 0 && (!best.isValid() || score <= bestScore)) {
                best = {b, i};
                bestScore = score;
            }
        }
    }
    return best;
}

void DesignPage::paintEvent(QPaintEvent*) {
    const ReportTemplate& t = designer_->current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF size = t.pageSizeMm();
    const QRectF paper(toPx({0, 0}), toPx({size.width(), size.height()}));
    p.fillRect(paper.translated(3, 3), QColor(0x60, 0x60, 0x60));
    p.fillRect(paper, Qt::white);

    // The bands, tinted in turn, with their names beside the page.
    QFont small = font();
    p.setFont(small);
    for (int b = 0; b < 4; ++b) {
        const double h = bandOf(t, b).height;
        if (h <= 0) continue;
        const QPointF o = bandOrigin(b);
        const QRectF area(toPx(o), toPx(o + QPointF(size.width() - 2 * t.margin, h)));
        p.fillRect(area, b % 2 ? QColor(0xf4, 0xf7, 0xfb) : QColor(0xfb, 0xfb, 0xf4));
        p.setPen(QPen(QColor(0x70, 0x90, 0xc0), 1, Qt::DashLine));
        p.drawLine(QPointF(paper.left(), area.bottom()), QPointF(paper.right(), area.bottom()));
        p.setPen(Qt::white);
        p.drawText(QRectF(0, area.top(), kGutter - 4, 20), Qt::AlignRight | Qt::AlignTop,
                   QString::fromUtf8(kBandNames[b]));
    }

    const ItemRef sel = designer_->selection();
    for (int b = 0; b < 4; ++b) {
        const QList<ReportItem>& items = bandOf(t, b).items;
        for (int i = 0; i < items.size(); ++i) {
            const ReportItem& item = items[i];
            const QRectF r = itemRect({b, i});
            p.setPen(QPen(Qt::black, std::max(item.width * zoom_, 1.0)));
            p.setBrush(Qt::NoBrush);
            switch (item.kind) {
                case ReportItem::Line:
                    p.drawLine(r.topLeft(), r.bottomRight());
                    break;
                case ReportItem::Box:
                    p.drawRect(r);
                    break;
                case ReportItem::Text: {
                    if (item.frame) {
                        p.drawRect(r);
                    } else {
                        // The edges of a text show while designing, never on paper.
                        p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
                        p.drawRect(r);
                    }
                    p.setPen(Qt::black);
                    p.setFont(
                        pageFont(item.fontSize > 0 ? item.fontSize : t.fontSize, item.bold, zoom_));
                    p.drawText(r.adjusted(zoom_, 0, -zoom_, 0),
                               int(item.align | Qt::AlignVCenter) | Qt::TextWordWrap, item.text);
                    break;
                }
            }
        }
    }

    if (sel.isValid()) {
        const QRectF r = itemRect(sel);
        p.setPen(QPen(QColor(0x1e, 0x64, 0xd0), 1));
        p.setBrush(Qt::NoBrush);
        if (bandOf(t, sel.band).items[sel.item].kind != ReportItem::Line)
            p.drawRect(r.normalized().adjusted(-1, -1, 1, 1));
        p.setBrush(Qt::white);
        for (const QPointF& h : handles(sel))
            p.drawRect(QRectF(h - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
    }
}

void DesignPage::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton) return;
    const QPointF pos = event->position();
    pressPx_ = pos;
    dragStarted_ = false;
    drag_ = Drag::None;
    handle_ = handleAt(pos);
    if (handle_ >= 0) {
        drag_ = Drag::Resize;
    } else {
        const ItemRef hit = itemAt(pos);
        designer_->select(hit);
        if (!hit.isValid()) {
            designer_->chooseBand(bandAt(pos));
            return;
        }
        drag_ = Drag::Move;
    }
    before_ = designer_->current();
    const ItemRef sel = designer_->selection();
    start_ = bandOf(before_, sel.band).items[sel.item];
}

void DesignPage::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (drag_ == Drag::None) {
        // The pointer shows what a drag from here would do.
        const int h = handleAt(pos);
        const ItemRef sel = designer_->selection();
        const bool line =
            sel.isValid() &&
            bandOf(designer_->current(), sel.band).items[sel.item].kind == ReportItem::Line;
        static const Qt::CursorShape shapes[] = {
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
            Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        if (h >= 0)
            setCursor(line ? Qt::CrossCursor : shapes[h]);
        else if (itemAt(pos).isValid())
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    if (!dragStarted_ && (pos - pressPx_).manhattanLength() < 3) return;
    dragStarted_ = true;
    const QPointF d = (pos - pressPx_) / zoom_;
    const ItemRef sel = designer_->selection();
    ReportTemplate t = before_;
    ReportItem& item = bandOf(t, sel.band).items[sel.item];
    const QRectF r = start_.rect;
    if (drag_ == Drag::Move) {
        // The top left corner lands on the grid, so that positions stay round numbers.
        const QPointF tl = topLeftOf(start_);
        item.rect = r;
        moveItem(item, QPointF(snap(tl.x() + d.x()), snap(tl.y() + d.y())) - tl);
    } else if (start_.kind == ReportItem::Line) {
        auto place = [&](QPointF p) {
            return QPointF(std::max(0.0, snap(p.x() + d.x())), std::max(0.0, snap(p.y() + d.y())));
        };
        item.rect = r;
        if (handle_ == 0)
            item.rect.setTopLeft(place(r.topLeft()));
        else
            item.rect.setBottomRight(place(r.bottomRight()));
    } else {
        // Handles from the top left corner clockwise: 0 1 2 / 7 · 3 / 6 5 4.
        double l = r.left(), top = r.top(), right = r.right(), bottom = r.bottom();
        if (handle_ == 0 || handle_ == 6 || handle_ == 7)
            l = std::clamp(snap(l + d.x()), 0.0, right - kMinSize);
        if (handle_ >= 2 && handle_ <= 4) right = std::max(snap(right + d.x()), l + kMinSize);
        if (handle_ <= 2) top = std::clamp(snap(top + d.y()), 0.0, bottom - kMinSize);
        if (handle_ >= 4 && handle_ <= 6) bottom = std::max(snap(bottom + d.y()), top + kMinSize);
        item.rect = QRectF(QPointF(l, top), QPointF(right, bottom));
    }
    designer_->dragTo(t);
}

void DesignPage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (drag_ != Drag::None && dragStarted_)
        designer_->finishDrag(
            before_, drag_ == Drag::Move ? QStringLiteral("移动") : QStringLiteral("改变大小"));
    drag_ = Drag::None;
    dragStarted_ = false;
}

void DesignPage::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers() & Qt::ShiftModifier ? kBigStep : kStep;
    if (designer_->selection().isValid()) {
        switch (event->key()) {
            case Qt::Key_Left:
                designer_->nudge(-step, 0);
                return;
            case Qt::Key_Right:
                designer_->nudge(step, 0);
                return;
            case Qt::Key_Up:
                designer_->nudge(0, -step);
                return;
            case Qt::Key_Down:
                designer_->nudge(0, step);
                return;
            case Qt::Key_Delete:
                designer_->deleteSelected();
                return;
            default:
                break;
        }
    }
    QWidget::keyPressEvent(event);
}

// ---- The designer -----------------------------------------------------------------------

ReportDesigner::ReportDesigner(const QString& path, const ReportData& data, QWidget* owner)
    : QDialog(owner), path_(path), data_(data), undo_(new QUndoStack(this)) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - %1[*]").arg(path));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    QString text;
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
    }
    savedText_ = text;
    QString damage;
    try {
        tpl_ = ReportTemplate::parse(text);
    } catch (const ReportError& e) {
        damage = e.text();
    }

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("designerTabs"));

    // The page tab: tools above the page, the panel beside it.
    auto* pageTab = new QWidget;
    page_ = new DesignPage(this);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("designScroll"));
    scroll_->setWidget(page_);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->viewport()->installEventFilter(this);

    auto* undoButton = new QPushButton(QStringLiteral("撤销"));
    undoButton->setObjectName(QStringLiteral("undo"));
    undoButton->setShortcut(QKeySequence::Undo);
    undoButton->setToolTip(QStringLiteral("撤销上一步修改 (Ctrl+Z)"));
    auto* redoButton = new QPushButton(QStringLiteral("重做"));
    redoButton->setObjectName(QStringLiteral("redo"));
    redoButton->setShortcut(QKeySequence::Redo);
    redoButton->setToolTip(QStringLiteral("重做撤销的修改 (Ctrl+Y)"));
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);
    connect(undoButton, &QPushButton::clicked, undo_, &QUndoStack::undo);
    connect(redoButton, &QPushButton::clicked, undo_, &QUndoStack::redo);
    connect(undo_, &QUndoStack::canUndoChanged, undoButton, &QPushButton::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, redoButton, &QPushButton::setEnabled);
    connect(undo_, &QUndoStack::cleanChanged, this, [this] { setWindowModified(isModified()); });

    zoom_ = new QComboBox;
    zoom_->setObjectName(QStringLiteral("zoom"));
    zoom_->setToolTip(QStringLiteral("显示比例"));
    zoom_->addItem(QStringLiteral("适合宽度"), 0);
    for (int z : {50, 75, 100, 125, 150, 200}) zoom_->addItem(QStringLiteral("%1%").arg(z), z);
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] {
        const int z = zoom_->currentData().toInt();
        if (z == 0)
            fitWidth();
        else
            page_->setZoom(z / 100.0 * page_->logicalDpiX() / 25.4);
    });
    auto* tools = new QHBoxLayout;
    tools->addWidget(undoButton);
    tools->addWidget(redoButton);
    tools->addSpacing(16);
    tools->addWidget(new QLabel(QStringLiteral("显示比例")));
    tools->addWidget(zoom_);
    tools->addSpacing(16);
    auto* hint = new QLabel(QStringLiteral("拖动移动，拖动小方块改变大小，方向键微调"));
    hint->setToolTip(QStringLiteral(
        "在页面上单击项目选中它；拖动项目移动，拖动小方块改变大小；方向键微调 0.5 毫米，"
        "按住 Shift 为 5 毫米；Delete 删除。"));
    hint->setStyleSheet(QStringLiteral("color: #555"));
    tools->addWidget(hint, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(tools);
    left->addWidget(scroll_, 1);
    auto* panel = new QWidget;
    buildPanel(panel);
    auto* panelScroll = new QScrollArea;
    panelScroll->setWidget(panel);
    panelScroll->setWidgetResizable(true);
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for the captions; long field names are cut in the closed list only.
    for (QComboBox* c : {field_, band_, align_}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
    }
    panelScroll->setFixedWidth(std::max(300, panel->minimumSizeHint().width()) +
                               panelScroll->verticalScrollBar()->sizeHint().width() + 4);
    auto* pageLayout = new QHBoxLayout(pageTab);
    pageLayout->addLayout(left, 1);
    pageLayout->addWidget(panelScroll);
    tabs_->addTab(pageTab, QStringLiteral("版面"));

    // The text tab: the template as text, with the first wrong line named below it.
    auto* textTab = new QWidget;
    editor_ = new QPlainTextEdit(text);
    editor_->setObjectName(QStringLiteral("templateText"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("templateProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    auto* textLayout = new QVBoxLayout(textTab);
    textLayout->addWidget(editor_);
    textLayout->addWidget(problem_);
    tabs_->addTab(textTab, QStringLiteral("文本"));
    checkDelay_ = new QTimer(this);
    checkDelay_->setSingleShot(true);
    checkDelay_->setInterval(400);
    connect(checkDelay_, &QTimer::timeout, this, &ReportDesigner::checkText);
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (updating_) return;
        textDirty_ = true;
        checkDelay_->start();
        setWindowModified(isModified());
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("saveTemplate"));
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeDesigner"));
    connect(buttons->button(QDialogButtonBox::Save), &QPushButton::clicked, this,
            [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportDesigner::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);

    // Most of the screen: the page and the panel both need room.
    const QScreen* screen =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    resize(std::min(avail.width(), std::max(1000, int(avail.width() * 0.85))),
           std::min(avail.height(), std::max(680, int(avail.height() * 0.85))));

    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    refresh();  // the field list too
    page_->setZoom(page_->logicalDpiX() / 25.4);
    connect(tabs_, &QTabWidget::currentChanged, this, &ReportDesigner::tabChanged);
    if (!damage.isEmpty()) {
        // Opened on the text, so that the named line can be mended there.
        textDirty_ = true;
        showProblem(damage);
        updating_ = true;
        tabs_->setCurrentIndex(kTextTab);
        updating_ = false;
        Msg::error(QStringLiteral("%1\n请在“文本”页改正后保存。").arg(damage),
                   QStringLiteral("报表设计"));
    }
}

// The undo stack is a child and goes only after this class's part is gone; its last signals
// must not reach it.
ReportDesigner::~ReportDesigner() {
    undo_->disconnect(this);
}

void ReportDesigner::buildPanel(QWidget* panel) {
    auto* itemBox = new QGroupBox(QStringLiteral("所选项目"));
    auto* form = new QFormLayout(itemBox);
    kind_ = new QLabel;
    kind_->setObjectName(QStringLiteral("itemKind"));
    kind_->setWordWrap(true);
    form->addRow(QStringLiteral("类型"), kind_);

    text_ = new QLineEdit;
    text_->setObjectName(QStringLiteral("itemText"));
    text_->setToolTip(QStringLiteral("印在单据上的文字；方括号中的字段名印出该字段的值"));
    form->addRow(QStringLiteral("文字"), text_);
    // Any change by the operator, the line's own undo included.
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& s) {
        if (updating_) return;
        editItem([&](ReportItem& i) { i.text = s; }, QStringLiteral("修改文字"), kMergeText);
    });

    field_ = new QComboBox;
    field_->setObjectName(QStringLiteral("itemField"));
    field_->setToolTip(QStringLiteral("选择要印出的字段"));
    form->addRow(QStringLiteral("字段"), field_);
    connect(field_, &QComboBox::activated, this, &ReportDesigner::pickField);

    align_ = new QComboBox;
    align_->setObjectName(QStringLiteral("itemAlign"));
    align_->addItem(QStringLiteral("左对齐"), int(Qt::AlignLeft));
    align_->addItem(QStringLiteral("居中"), int(Qt::AlignHCenter));
    align_->addItem(QStringLiteral("右对齐"), int(Qt::AlignRight));
    form->addRow(QStringLiteral("对齐"), align_);
    connect(align_, &QComboBox::activated, this, [this] {
        const auto a = Qt::Alignment(align_->currentData().toInt());
        editItem([&](ReportItem& i) { i.align = a; }, QStringLiteral("对齐"));
    });

    fontSize_ = new QDoubleSpinBox;
    fontSize_->setObjectName(QStringLiteral("itemFontSize"));
    fontSize_->setRange(0, 72);
    fontSize_->setSingleStep(1);
    fontSize_->setDecimals(1);
    fontSize_->setSpecialValueText(QStringLiteral("默认"));
    fontSize_->setToolTip(QStringLiteral("字号（磅）；默认为模板的字号"));
    form->addRow(QStringLiteral("字号"), fontSize_);
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        editItem([&](ReportItem& i) { i.fontSize = v; }, QStringLiteral("字号"), kMergeFont);
    });

    bold_ = new QCheckBox(QStringLiteral("粗体"));
    bold_->setObjectName(QStringLiteral("itemBold"));
    frame_ = new QCheckBox(QStringLiteral("边框"));
    frame_->setObjectName(QStringLiteral("itemFrame"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(bold_);
    checks->addWidget(frame_);
    checks->addStretch();
    form->addRow(QString(), checks);
    connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        editItem([&](ReportItem& i) { i.bold = on; },
                 on ? QStringLiteral("粗体") : QStringLiteral("取消粗体"));
    });
    connect(frame_, &QCheckBox::toggled, this, [this](bool on) {
        if (updating_) return;
        editItem([&](ReportItem& i) { i.frame = on; },
                 on ? QStringLiteral("加边框") : QStringLiteral("去边框"));
    });

    width_ = new QDoubleSpinBox;
    width_->setObjectName(QStringLiteral("itemWidth"));
    width_->setRange(0.1, 5);
    width_->setSingleStep(0.1);
    width_->setDecimals(1);
    width_->setSuffix(QStringLiteral(" mm"));
    form->addRow(QStringLiteral("线宽"), width_);
    connect(width_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        editItem([&](ReportItem& i) { i.width = v; }, QStringLiteral("线宽"), kMergeWidth);
    });

    const char* const geoNames[] = {"itemX", "itemY", "itemW", "itemH"};
    for (int k = 0; k < 4; ++k) {
        geo_[k] = new QDoubleSpinBox;
        geo_[k]->setObjectName(QLatin1String(geoNames[k]));
        geo_[k]->setRange(0, 1000);
        geo_[k]->setDecimals(1);
        geo_[k]->setSingleStep(kStep);
        geo_[k]->setSuffix(QStringLiteral(" mm"));
        geoLabel_[k] = new QLabel;
        form->addRow(geoLabel_[k], geo_[k]);
        connect(geo_[k], &QDoubleSpinBox::valueChanged, this, [this, k](double v) {
            if (!updating_) setItemGeometry(k, v);
        });
    }

    delete_ = new QPushButton(QStringLiteral("删除"));
    delete_->setObjectName(QStringLiteral("deleteItem"));
    delete_->setToolTip(QStringLiteral("删除所选项目 (Delete)"));
    form->addRow(QString(), delete_);
    connect(delete_, &QPushButton::clicked, this, &ReportDesigner::deleteSelected);

    auto* addBox = new QGroupBox(QStringLiteral("区域和添加"));
    auto* addForm = new QFormLayout(addBox);
    band_ = new QComboBox;
    band_->setObjectName(QStringLiteral("addBand"));
    band_->addItem(QStringLiteral("标题（每组第一页）"));
    band_->addItem(QStringLiteral("页眉（每页）"));
    band_->addItem(QStringLiteral("明细（每行一次）"));
    band_->addItem(QStringLiteral("页脚（每组末尾）"));
    addForm->addRow(QStringLiteral("区域"), band_);
    bandHeight_ = new QDoubleSpinBox;
    bandHeight_->setObjectName(QStringLiteral("bandHeight"));
    bandHeight_->setRange(0, 1000);
    bandHeight_->setDecimals(1);
    bandHeight_->setSuffix(QStringLiteral(" mm"));
    addForm->addRow(QStringLiteral("区域高度"), bandHeight_);
    connect(band_, &QComboBox::currentIndexChanged, this, [this] { refreshPanel(); });
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        const int b = band_->currentIndex();
        edit([&](ReportTemplate& t) { bandOf(t, b).height = v; }, QStringLiteral("区域高度"),
             kMergeBand + b);
    });
    auto* adds = new QGridLayout;
    const QList<std::tuple<const char*, const char*, ReportItem::Kind, bool>> kinds{
        {"addText", "文字", ReportItem::Text, false},
        {"addField", "字段", ReportItem::Text, true},
        {"addLine", "线", ReportItem::Line, false},
        {"addBox", "框", ReportItem::Box, false}};
    for (int i = 0; i < kinds.size(); ++i) {
        const auto& [name, label, kind, field] = kinds[i];
        auto* b = new QPushButton(QStringLiteral("添加") + QString::fromUtf8(label));
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QStringLiteral("在所选区域的左上角添加"));
        adds->addWidget(b, i / 2, i % 2);
        connect(b, &QPushButton::clicked, this,
                [this, kind = kind, field = field] { addItem(kind, field); });
        if (field) addField_ = b;
    }
    addForm->addRow(adds);

    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(itemBox);
    v->addWidget(addBox);
    v->addStretch();
    panel->setMinimumWidth(280);
    panel->setMaximumWidth(320);
}

void ReportDesigner::keyPressEvent(QKeyEvent* event) {
    // Enter in a field of the panel must not press 保存, the dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

bool ReportDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        zoom_->currentData().toInt() == 0)
        QTimer::singleShot(0, this, &ReportDesigner::fitWidth);
    return QDialog::eventFilter(watched, event);
}

void ReportDesigner::fitWidth() {
    if (zoom_->currentData().toInt() != 0) return;
    // As if the vertical scroll bar were there, so that its coming and going cannot make the
    // zoom swing back and forth.
    const double w = scroll_->maximumViewportSize().width() -
                     scroll_->verticalScrollBar()->sizeHint().width() - kGutter - kSpace;
    const double paper = tpl_.pageSizeMm().width();
    if (w > 50 && paper > 0) page_->setZoom(w / paper);
}

void ReportDesigner::rebuildFields() {
    const QString key = tpl_.master + u'|' + tpl_.detail;
    if (key == fieldsKey_ && !fields_.isEmpty()) return;
    fieldsKey_ = key;
    fields_.clear();
    QStringList tables;
    if (!tpl_.detail.isEmpty()) tables << tpl_.detail;
    if (!tpl_.master.isEmpty()) tables << tpl_.master;
    if (tables.isEmpty()) tables = data_.names();  // a new template: what the sheet offers
    QStringList detailColumns;
    for (const QString& table : tables) {
        const QStringList columns = columnsOf(table);
        const bool master = !tpl_.detail.isEmpty() && table == tpl_.master;
        for (const QString& c : columns) {
            // A master column that the detail rows also have must name its table.
            const bool qualify = master && detailColumns.contains(c, Qt::CaseInsensitive);
            const QString insert =
                qualify ? QStringLiteral("[%1.%2]").arg(table, c) : QStringLiteral("[%1]").arg(c);
            const QString cap = caption(table, c);
            fields_ << Field{insert, cap.isEmpty() ? insert : cap + QStringLiteral("  ") + insert,
                             table};
        }
        if (table == tpl_.detail) detailColumns = columns;
    }
    const bool was = updating_;
    updating_ = true;
    field_->clear();
    field_->addItem(QStringLiteral("（选择字段）"));
    for (const Field& f : fields_) field_->addItem(f.caption, f.insert);
    field_->view()->setMinimumWidth(field_->view()->sizeHintForColumn(0) + 24);
    updating_ = was;
}

QStringList ReportDesigner::columnsOf(const QString& table) const {
    QStringList out;
    if (dbhouse && dbhouse->connected()) {
        try {
            DataSet q(QStringLiteral("qdesign"));
            // The name was checked by the template reader: letters, digits and underscores.
            q.setSql(QStringLiteral("pragma table_info(%1)").arg(table));
            q.open();
            const int n = q.recordCount();
            for (int r = 0; r < n; ++r) out << q.valueAt(r, QStringLiteral("name")).toString();
        } catch (const Error&) {
            out.clear();
        }
    }
    if (out.isEmpty())
        if (const ReportTable* t = data_.table(table)) out = t->fields;
    out.removeIf(
        [](const QString& c) { return c.compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0; });
    return out;
}

void ReportDesigner::chooseBand(int band) {
    if (band >= 0) band_->setCurrentIndex(band);
}

void ReportDesigner::select(ItemRef ref) {
    const ReportTemplate& t = tpl_;
    if (ref.isValid() && (ref.band > 3 || ref.item >= bandOf(t, ref.band).items.size())) ref = {};
    sel_ = ref;
    if (ref.isValid()) band_->setCurrentIndex(ref.band);
    refreshPanel();
    page_->update();
}

bool ReportDesigner::isModified() const {
    return !undo_->isClean() || (textDirty_ && editor_->toPlainText() != savedText_);
}

void ReportDesigner::edit(const std::function<void(ReportTemplate&)>& change, const QString& what,
                          int merge, std::optional<ItemRef> selectAfter) {
    if (updating_) return;
    ReportTemplate after = tpl_;
    change(after);
    const ItemRef selAfter = selectAfter.value_or(sel_);
    if (after == tpl_ && selAfter == sel_) return;
    undo_->push(new EditStep(this, tpl_, after, sel_, selAfter, what, merge));
}

void ReportDesigner::editItem(const std::function<void(ReportItem&)>& change, const QString& what,
                              int merge) {
    if (!sel_.isValid()) return;
    const ItemRef sel = sel_;
    edit([&](ReportTemplate& t) { change(bandOf(t, sel.band).items[sel.item]); }, what, merge);
}

void ReportDesigner::dragTo(const ReportTemplate& t) {
    tpl_ = t;
    refreshPanel();
    page_->update();
}

void ReportDesigner::finishDrag(const ReportTemplate& before, const QString& what) {
    const ReportTemplate after = tpl_;
    tpl_ = before;
    if (after == before) {
        page_->update();
        return;
    }
    undo_->push(new EditStep(this, before, after, sel_, sel_, what, -1));
}

void ReportDesigner::nudge(double dx, double dy) {
    editItem([&](ReportItem& i) { moveItem(i, {dx, dy}); }, QStringLiteral("微调"), kMergeNudge);
}

void ReportDesigner::deleteSelected() {
    if (!sel_.isValid()) return;
    const ItemRef sel = sel_;
    edit([&](ReportTemplate& t) { bandOf(t, sel.band).items.removeAt(sel.item); },
         QStringLiteral("删除"), -1, ItemRef{});
}

void ReportDesigner::addItem(ReportItem::Kind kind, bool field) {
    const int b = band_->currentIndex();
    ReportItem item;
    item.kind = kind;
    switch (kind) {
        case ReportItem::Text:
            item.rect = QRectF(0, 0, 40, 8);
            item.text =
                field && !fields_.isEmpty() ? fields_.first().insert : QStringLiteral("文字");
            break;
        case ReportItem::Line:
            item.rect = QRectF(QPointF(0, 0), QPointF(60, 0));
            break;
        case ReportItem::Box:
            item.rect = QRectF(0, 0, 60, 20);
            break;
    }
    // Not on top of an item added there before, so that each one can be seen and picked.
    const QList<ReportItem>& items = bandOf(tpl_, b).items;
    auto taken = [&] {
        for (const ReportItem& other : items)
            if (topLeftOf(other) == topLeftOf(item)) return true;
        return false;
    };
    for (int i = 0; i < 50 && taken(); ++i) item.rect.translate(2, 2);
    const int index = int(items.size());
    edit(
        [&](ReportTemplate& t) {
            if (field && !fields_.isEmpty()) readFrom(t, fields_.first().table);
            ReportBand& band = bandOf(t, b);
            band.items << item;
            // The band grows to hold the new item; it would print over the next band otherwise.
            // A band that was empty gets room to show on the page, even for a line.
            const double bottom = std::ceil(item.rect.normalized().bottom());
            if (band.height < bottom || band.height <= 0)
                band.height = std::max(bottom, band.height > 0 ? band.height : 5.0);
        },
        QStringLiteral("添加"), -1, ItemRef{b, index});
    page_->setFocus();
}

void ReportDesigner::setItemGeometry(int which, double v) {
    editItem(
        [&](ReportItem& item) {
            QRectF& r = item.rect;
            if (item.kind == ReportItem::Line) {
                // From x1 y1 to x2 y2: each end stays where it is while the other moves.
                if (which == 0) r.setLeft(v);
                if (which == 1) r.setTop(v);
                if (which == 2) r.setRight(v);
                if (which == 3) r.setBottom(v);
            } else {
                if (which == 0) r.moveLeft(v);
                if (which == 1) r.moveTop(v);
                if (which == 2) r.setWidth(std::max(v, kMinSize));
                if (which == 3) r.setHeight(std::max(v, kMinSize));
            }
        },
        QStringLiteral("位置和大小"), kMergeGeo + which);
}

void ReportDesigner::pickField(int index) {
    if (index <= 0 || index > fields_.size() || !sel_.isValid()) return;
    const Field field = fields_[index - 1];
    const int cursor = text_->cursorPosition();
    const ItemRef sel = sel_;
    edit(
        [&](ReportTemplate& t) {
            readFrom(t, field.table);
            QString& text = bandOf(t, sel.band).items[sel.item].text;
            // A field alone is replaced; within other words the field goes in at the cursor.
            if (isOneField(text))
                text = field.insert;
            else
                text.insert(std::clamp<qsizetype>(cursor, 0, text.size()), field.insert);
        },
        QStringLiteral("选择字段"));
}

void ReportDesigner::readFrom(ReportTemplate& t, const QString& table) {
    // A template that names no data set prints no field: the first field picked names it.
    if (t.master.isEmpty() && t.detail.isEmpty()) t.master = table;
}

void ReportDesigner::apply(const ReportTemplate& t, ItemRef sel) {
    tpl_ = t;
    textStale_ = true;
    select(sel);
    refresh();
    setWindowModified(isModified());
}

void ReportDesigner::refresh() {
    rebuildFields();
    page_->resize(page_->sizeHint());
    page_->update();
    refreshPanel();
}

void ReportDesigner::refreshPanel() {
    const bool was = updating_;
    updating_ = true;
    const ReportItem* item = sel_.isValid() && sel_.item < bandOf(tpl_, sel_.band).items.size()
                                 ? &bandOf(tpl_, sel_.band).items[sel_.item]
                                 : nullptr;
    const bool isText = item && item->kind == ReportItem::Text;
    const char* const lineLabels[] = {"起点 X", "起点 Y", "终点 X", "终点 Y"};
    const char* const boxLabels[] = {"左", "上", "宽", "高"};
    kind_->setText(!item    ? QStringLiteral("（在页面上单击一个项目）")
                   : isText ? QStringLiteral("文字")
                   : item->kind == ReportItem::Line ? QStringLiteral("线")
                                                    : QStringLiteral("框"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{text_, field_, align_, fontSize_, bold_, frame_})
        w->setEnabled(isText);
    for (QWidget* w :
         std::initializer_list<QWidget*>{width_, delete_, geo_[0], geo_[1], geo_[2], geo_[3]})
        w->setEnabled(item);
    if (item) {
        if (text_->text() != item->text) text_->setText(item->text);
        const int f = field_->findData(item->text);
        field_->setCurrentIndex(isText && f > 0 ? f : 0);
        align_->setCurrentIndex(item->align & Qt::AlignRight     ? 2
                                : item->align & Qt::AlignHCenter ? 1
                                                                 : 0);
        fontSize_->setSpecialValueText(QStringLiteral("默认 (%1)").arg(tpl_.fontSize));
        fontSize_->setValue(item->fontSize);
        bold_->setChecked(item->bold);
        frame_->setChecked(item->frame);
        width_->setValue(item->width);
        const QRectF& r = item->rect;
        const bool line = item->kind == ReportItem::Line;
        const double values[] = {r.left(), r.top(), line ? r.right() : r.width(),
                                 line ? r.bottom() : r.height()};
        for (int k = 0; k < 4; ++k) {
            geoLabel_[k]->setText(QString::fromUtf8(line ? lineLabels[k] : boxLabels[k]));
            geo_[k]->setValue(values[k]);
        }
    } else {
        text_->clear();
        field_->setCurrentIndex(0);
        for (int k = 0; k < 4; ++k) {
            geoLabel_[k]->setText(QString::fromUtf8(boxLabels[k]));
            geo_[k]->setValue(0);
        }
    }
    addField_->setEnabled(!fields_.isEmpty());
    bandHeight_->setValue(bandOf(tpl_, band_->currentIndex()).height);
    updating_ = was;
}

void ReportDesigner::showProblem(const QString& text) {
    problem_->setText(text);
    // The cursor goes to the line the message names, where the mending starts.
    static const QRegularExpression re(QStringLiteral("第(\\d+)行"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return;
    const QTextBlock block = editor_->document()->findBlockByNumber(m.captured(1).toInt() - 1);
    if (!block.isValid()) return;
    editor_->setTextCursor(QTextCursor(block));
    editor_->centerCursor();
}

void ReportDesigner::checkText() {
    try {
        ReportTemplate::parse(editor_->toPlainText());
        problem_->clear();
    } catch (const ReportError& e) {
        problem_->setText(e.text());
    }
}

bool ReportDesigner::takeText() {
    ReportTemplate t;
    try {
        t = ReportTemplate::parse(editor_->toPlainText());
    } catch (const ReportError& e) {
        showProblem(e.text());
        Msg::error(e.text(), QStringLiteral("报表设计"));
        return false;
    }
    useText(t);
    return true;
}

void ReportDesigner::useText(const ReportTemplate& t) {
    problem_->clear();
    if (!(t == tpl_))
        undo_->push(new EditStep(this, tpl_, t, sel_, ItemRef{}, QStringLiteral("修改文本"), -1));
    // The text as typed stands for the template, comments included.
    textStale_ = false;
    textDirty_ = false;
    setWindowModified(isModified());
}

void ReportDesigner::tabChanged(int index) {
    if (updating_) return;
    if (index == kTextTab) {
        if (textStale_ && !textDirty_) {
            updating_ = true;
            editor_->setPlainText(tpl_.toText());
            updating_ = false;
            textStale_ = false;
        }
        problem_->clear();
        checkText();
    } else if (textDirty_ && !takeText()) {
        updating_ = true;
        tabs_->setCurrentIndex(kTextTab);
        updating_ = false;
    }
}

bool ReportDesigner::save() {
    const bool fromText = textDirty_ || !textStale_;
    const QString text = fromText ? editor_->toPlainText() : tpl_.toText();
    ReportTemplate t;
    try {
        t = ReportTemplate::parse(text);
    } catch (const ReportError& e) {
        showProblem(e.text());
        if (tabs_->currentIndex() != kTextTab) {
            updating_ = true;
            tabs_->setCurrentIndex(kTextTab);
            updating_ = false;
        }
        Msg::error(QStringLiteral("%1\n报表模板没有保存。").arg(e.text()),
                   QStringLiteral("报表设计"));
        return false;
    }
    QSaveFile out(path_);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        Msg::error(QStringLiteral("无法保存报表模板 %1").arg(path_));
        return false;
    }
    savedText_ = text;
    if (textDirty_) {
        useText(t);
    } else if (!fromText) {
        updating_ = true;
        editor_->setPlainText(text);
        updating_ = false;
        textStale_ = false;
    }
    undo_->setClean();
    setWindowModified(false);
    return true;
}

void ReportDesigner::reject() {
    if (isModified() &&
        !Msg::confirm(
            QStringLiteral("报表模板已修改，还没有保存。\n关闭后这些修改将丢失，确定关闭吗？"),
            QStringLiteral("报表设计")))
        return;
    QDialog::reject();
}

void designReport(QWidget* owner, const QString& path, const ReportData& data) {
    ReportDesigner designer(path, data, owner);
    execModal(&designer);
}

}  // namespace tarvo
