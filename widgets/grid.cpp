#include "widgets/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QWheelEvent>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"

namespace tarvo {

// ---- model ----------------------------------------------------------------------------------

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(DataSet* ds) {
    disconnect(resetConn_);
    disconnect(removeConn_);
    ds_ = ds;
    if (ds_) {
        resetConn_ = connect(ds_, &DataSet::reset, this, [this] { reload(); });
        removeConn_ = connect(ds_, &DataSet::rowsRemoved, this, [this](int at, int count) {
            // Rows another copy of the program deleted while the list was open.
            beginRemoveRows({}, at, at + count - 1);
            rows_ -= count;
            endRemoveRows();
        });
    }
    reload();
}

void DataSetModel::setColumns(const QVector<GridColumn>& columns) {
    beginResetModel();
    columns_ = columns;
    endResetModel();
    reload();
}

void DataSetModel::setSortMarkers(const QVector<QPair<int, bool>>& markers) {
    markers_ = markers;
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void DataSetModel::reload() {
    beginResetModel();
    fieldIndex_.clear();
    for (const GridColumn& c : columns_) fieldIndex_ << (ds_ ? ds_->fieldIndex(c.field) : -1);
    rows_ = ds_ ? ds_->recordCount() : 0;
    markers_.clear();
    endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString DataSetModel::cellText(int row, int column) const {
    if (!ds_ || column < 0 || column >= columns_.size()) return {};
    return textOf(ds_->valueAt(row, fieldIndex_[column]), column);
}

namespace {

// The text a cell shows for a value: `decimals` from its column's display format ("0.00"
// gives 2), -1 for none.
QString shownText(const QVariant& v, int decimals) {
    if (decimals >= 0 && !v.isNull()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) return QString::number(d, 'f', decimals);
    }
    return Fmt::showValue(v);
}

int decimalsOf(const QString& fmt) {
    if (fmt.isEmpty()) return -1;
    const int dot = fmt.indexOf('.');
    return dot < 0 ? 0 : static_cast<int>(fmt.size()) - dot - 1;
}

}  // namespace

QString DataSetModel::textOf(const QVariant& v, int column) const {
    if (column < 0 || column >= columns_.size()) return {};
    return shownText(v, decimalsOf(columns_[column].format));
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const QVariant v =
            ds_ ? ds_->valueAt(index.row(), fieldIndex_[index.column()]) : QVariant();
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                            v.typeId() == QMetaType::Int;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Vertical) {
        if (role == Qt::DisplayRole) return section + 1;  // the record number
        return {};
    }
    if (section < 0 || section >= columns_.size()) return {};
    if (role == Qt::DisplayRole) return columns_[section].title;
    if (role == Qt::DecorationRole) {
        for (int i = 0; i < markers_.size(); ++i) {
            if (markers_[i].first != section) continue;
            return QApplication::style()->standardIcon(markers_[i].second ? QStyle::SP_ArrowUp
                                                                          : QStyle::SP_ArrowDown);
        }
    }
    return {};
}

// ---- footer ---------------------------------------------------------------------------------

class GridFooter : public QWidget {
  public:
    explicit GridFooter(DBGridEh* grid) : QWidget(grid), grid_(grid) {
        setObjectName(QStringLiteral("footer"));
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        QHeaderView* h = grid_->horizontalHeader();
        const int offset =
            grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0;
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int c = 0; c < grid_->dataModel()->columnCount(); ++c) {
            if (grid_->isColumnHidden(c)) continue;
            const QString text = grid_->footerText(c);
            if (text.isEmpty()) continue;
            const int x = offset + h->sectionViewportPosition(c);
            const QRect cell(x + 3, 0, h->sectionSize(c) - 6, height());
            p.drawText(cell, Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight), text);
        }
    }

  private:
    DBGridEh* grid_;
};

// ---- grid -----------------------------------------------------------------------------------

DBGridEh::DBGridEh(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
    setObjectName(QStringLiteral("dbgrid1"));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGridEh::titleClicked);
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& i) { emit cellClicked(i.row(), i.column()); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        sortOrder_.clear();
        // The header forgets hidden sections when the model resets.
        const auto& cols = model_->columns();
        for (int c = 0; c < cols.size(); ++c) setColumnHidden(c, cols[c].isHidden);
        if (model_->rowCount() > 0) {
            const QModelIndex first = model_->index(0, 0);
            selectionModel()->setCurrentIndex(
                first, QItemSelectionModel::ClearAndSelect |
                           (selectionBehavior() == SelectRows ? QItemSelectionModel::Rows
                                                              : QItemSelectionModel::NoUpdate));
        }
    });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removing_ = true; });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        removing_ = false;
        if (currentIndex().isValid() && dataSet() && currentRow() != dataSet()->current())
            dataSet()->setCurrent(currentRow());
    });
    auto* findKey = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetShortcut);
    connect(findKey, &QShortcut::activated, this, [this] {
        QString text;
        if (Msg::input(QStringLiteral("查找"), QStringLiteral("查找内容："), text) &&
            !text.isEmpty())
            if (!find(text)) Msg::show(QStringLiteral("没有找到“%1”。").arg(text));
    });
}

void DBGridEh::setDataSet(DataSet* ds) {
    disconnect(followConn_);
    model_->setDataSet(ds);
    // The grid shows the list's current row wherever it moves: what the operator sees
    // highlighted is what 修改, 删除 and the exports act on.
    if (ds)
        followConn_ = connect(ds, &DataSet::currentChanged, this, [this](int row) {
            if (row < 0 || row >= model_->rowCount() || currentRow() == row) return;
            setCurrentIndex(model_->index(row, std::max(0, currentIndex().column())));
        });
}

void DBGridEh::setColumns(const QVector<GridColumn>& columns) {
    model_->setColumns(columns);
    // Titles measured in the header's own font.
    const QFontMetrics titles = horizontalHeader()->fontMetrics();
    for (int c = 0; c < columns.size(); ++c) {
        setColumnHidden(c, columns[c].isHidden);
        if (columns[c].width > 0)
            setColumnWidth(c, columns[c].width);
        else
            setColumnWidth(c, std::max(80, titles.horizontalAdvance(columns[c].title) + 40));
    }
    if (!widenConn_) {
        widenConn_ =
            connect(model_, &QAbstractItemModel::modelReset, this, [this] { widenForValues(); });
        // Only the first rows decide; rows coming later further down change nothing.
        widenRowsConn_ = connect(model_, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex&, int first) {
                                     if (first < 64) widenForValues();
                                 });
    }
    widenForValues();
}

namespace {

// Fields that hold the number of a document or a policy, in whichever table: a number is only
// of use read whole. djh, njh and zddh are the numbers the program gives (dispatch, repair,
// fuel, top-up, inspection, debt, repayment), sddh the hand-written number of a debt or
// repayment, qkdh the debt a repayment pays, xsdh the record an attachment belongs to, and
// bsdh and tbdh the insurance policy number.
bool holdsDocumentNumber(const QString& field) {
    static const QStringList kFields = {QStringLiteral("djh"),  QStringLiteral("njh"),
                                        QStringLiteral("zddh"), QStringLiteral("sddh"),
                                        QStringLiteral("qkdh"), QStringLiteral("xsdh"),
                                        QStringLiteral("bsdh"), QStringLiteral("tbdh")};
    return kFields.contains(field, Qt::CaseInsensitive);
}

}  // namespace

void DBGridEh::widenForValues() {
    static const QRegularExpression date(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{1,2}:\\d{2}:\\d{2})?$"));
    // The first page of rows tells how wide a column must be; a later row never narrows it.
    const int rows = std::min(model_->rowCount(), 64);
    const QFontMetrics cells = fontMetrics();
    const int dateWidth = cells.horizontalAdvance(QStringLiteral("2024-06-01")) + 16;
    const int dateTimeWidth = cells.horizontalAdvance(QStringLiteral("2024-06-01 12:00:00")) + 16;
    // A number typed past all reason must not push every other column out of sight.
    const int numberCap = cells.horizontalAdvance(QString(40, QLatin1Char('0'))) + 16;
    const QVector<GridColumn>& columns = model_->columns();
    for (int c = 0; c < model_->columnCount(); ++c) {
        int need = 0;
        if (c < columns.size() && holdsDocumentNumber(columns[c].field)) {
            for (int r = 0; r < rows && need < numberCap; ++r)
                need = std::max(need, cells.horizontalAdvance(model_->cellText(r, c)) + 16);
            need = std::min(need, numberCap);
        } else {
            for (int r = 0; r < rows && need < dateTimeWidth; ++r) {
                const auto m = date.match(model_->cellText(r, c));
                if (m.hasMatch())
                    need = std::max(need, m.capturedLength(1) > 0 ? dateTimeWidth : dateWidth);
            }
        }
        if (need > columnWidth(c)) setColumnWidth(c, need);
    }
}

void DBGridEh::setRowSelect(bool on) {
    setSelectionBehavior(on ? SelectRows : SelectItems);
}

void DBGridEh::setFooterVisible(bool on) {
    if (on && !footer_) {
        footer_ = new GridFooter(this);
        connect(horizontalHeader(), &QHeaderView::sectionResized, footer_,
                [this] { footer_->update(); });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_,
                [this] { footer_->update(); });
    }
    if (footer_) footer_->setVisible(on);
    updateGeometries();
}

bool DBGridEh::footerVisible() const {
    return footer_ && !footer_->isHidden();
}

void DBGridEh::setSumsActive(bool on) {
    sumsActive_ = on;
    refreshSums();
}

QString DBGridEh::footerText(int column) const {
    if (!footerVisible()) return {};
    if (column == 0) return QStringLiteral("合计：");
    if (!sumsActive_ || column >= sums_.size()) return {};
    return sums_[column];
}

namespace {

// A footer sum as money reads: two decimals (or the column's own format), never "inf" or "nan".
QString sumText(double v, const GridColumn& c) {
    if (!std::isfinite(v)) return {};
    int decimals = 2;
    if (const int dot = static_cast<int>(c.format.indexOf('.')); !c.format.isEmpty())
        decimals = dot < 0 ? 0 : static_cast<int>(c.format.size()) - dot - 1;
    QString s = QString::number(v, 'f', decimals);
    if (QString::number(0.0, 'f', decimals) == QString(s).remove(QLatin1Char('-')))
        s.remove(QLatin1Char('-'));  // a sum that rounds to nothing shows no sign
    return s;
}

}  // namespace

void DBGridEh::refreshSums() {
    sums_.clear();
    DataSet* ds = dataSet();
    const auto& cols = model_->columns();
    if (sumsActive_ && footer_ && ds && ds->isOpen()) {
        QVector<int> summed;
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].sum) summed << c;
        if (!summed.isEmpty()) {
            QVector<double> totals(cols.size(), 0.0);
            bool done = false;
            if (ds->heldWhole() || ds->recordCount() <= DataSet::kPageRows) {
                // Every row is in memory (or one page away): add them up there.
                done = true;
                for (int c : summed) {
                    const int f = ds->fieldIndex(cols[c].field);
                    if (f < 0) {
                        done = false;
                        break;
                    }
                    double t = 0;
                    for (int r = 0; r < ds->recordCount(); ++r) {
                        const QVariant v = ds->valueAt(r, f);
                        if (v.isNull()) continue;
                        if (v.typeId() == QMetaType::QString)
                            t += QStringView(v.toString()).trimmed().toDouble();
                        else
                            t += v.toDouble();
                    }
                    totals[c] = t;
                }
            }
            if (!done) {
                // One aggregate statement over the grid's own statement.
                QStringList exprs;
                for (int c : summed) exprs << QStringLiteral("sum(%1)").arg(cols[c].field);
                QSqlQuery q;
                q.setForwardOnly(true);
                q.prepare(QStringLiteral("select %1 from (\n%2\n)")
                              .arg(exprs.join(','), ds->sql().trimmed()));
                for (auto it = ds->params().cbegin(); it != ds->params().cend(); ++it)
                    q.bindValue(':' + it.key(), it.value());
                if (q.exec() && q.next()) {
                    done = true;
                    int k = 0;
                    for (int c : summed) totals[c] = q.value(k++).toDouble();  // no rows: 0
                }
            }
            if (done) {
                sums_.resize(cols.size());
                for (int c : summed) sums_[c] = sumText(totals[c], cols[c]);
            }
        }
    }
    if (footer_) footer_->update();
}

void DBGridEh::updateGeometries() {
    QTableView::updateGeometries();
    // The width of the record numbers as the table view itself reckons it, not the header's
    // present width: inside a nested layout pass that is still the width of an earlier (say
    // empty) result, and the numbers would be left a thin strip.
    QHeaderView* numbers = verticalHeader();
    int left = 0;
    if (!numbers->isHidden())
        left = std::min(std::max(numbers->minimumWidth(), numbers->sizeHint().width()),
                        numbers->maximumWidth());
    const int top = horizontalHeader()->isHidden()
                        ? 0
                        : std::min(std::max(horizontalHeader()->minimumHeight(),
                                            horizontalHeader()->sizeHint().height()),
                                   horizontalHeader()->maximumHeight());
    if (!footer_ || footer_->isHidden()) {
        setViewportMargins(left, top, 0, 0);
        return;
    }
    const int h = verticalHeader()->defaultSectionSize();
    setViewportMargins(left, top, 0, h);
    const QRect vp = viewport()->geometry();
    footer_->setGeometry(frameWidth(), vp.bottom() + 1, vp.right() + 1 - frameWidth(), h);
}

void DBGridEh::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    updateGeometries();
}

void DBGridEh::setCurrentRow(int row) {
    DataSet* ds = dataSet();
    if (ds) ds->hasRow(row);
    if (row < 0 || row >= model_->rowCount()) return;
    const int col = std::max(0, currentIndex().column());
    setCurrentIndex(model_->index(row, col));
    scrollTo(model_->index(row, col));
}

int DBGridEh::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void DBGridEh::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While rows are being removed the index still counts them; the list follows once they
    // are gone.
    if (removing_) return;
    if (current.isValid() && dataSet() && current.row() != dataSet()->current())
        dataSet()->setCurrent(current.row());
}

namespace {

// Looks for a text in cells as the grid shows them, letter case aside as QString::contains
// takes it (each character folded), straight in the database's UTF-8 and without making the
// text of a cell that cannot hold it: a number shows only digits and a few marks, a stored
// date-time only digits and separators.
class ShownMatcher {
  public:
    explicit ShownMatcher(const QString& needle) {
        for (char32_t c : needle.toUcs4()) folded_ << QChar::toCaseFolded(c);
        if (folded_.isEmpty()) return;
        // Every character that folds to the first one, by the first byte of its UTF-8 form.
        const char32_t first = folded_[0];
        const char32_t from = first < 0x10000 ? 0 : first & ~char32_t(0xFFFF);
        for (char32_t c = from; c <= from + 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            if (QChar::toCaseFolded(c) != first) continue;
            lead_[c < 0x80      ? c
                  : c < 0x800   ? 0xC0 | (c >> 6)
                  : c < 0x10000 ? 0xE0 | (c >> 12)
                                : 0xF0 | (c >> 18)] = true;
        }
        auto within = [this](const char* marks) {
            for (char32_t c : folded_)
                if (c >= 0x80 || !std::strchr(marks, static_cast<char>(c))) return false;
            return true;
        };
        // The texts of numbers ("-1.5", "1.5E+20", "inf") and of stored date-times.
        numeric_ = within("0123456789.-+einfa");
        dateLike_ = within("0123456789-: ");
        replacement_ = folded_.contains(char32_t(0xFFFD));
    }

    // Whether the cell of `column` (-1: no field) shows the text, `decimals` being its
    // column's format.
    bool cell(const RawRow& row, int column, int decimals, QByteArray& scratch) const {
        if (folded_.isEmpty()) return true;
        if (column < 0) return false;
        // The shown text of numbers and stored date-times is written straight from the stored
        // value; anything else is shown as the grid shows it.
        auto shown = [&] {
            char text[Fmt::kNumberRoom];
            int n = -1;
            switch (row.kind(column)) {
                case RawRow::Integer:
                    n = decimals >= 0
                            ? Fmt::writeFixed(text, static_cast<double>(row.integer(column)),
                                              decimals)
                            : static_cast<int>(
                                  std::to_chars(text, text + sizeof text, row.integer(column)).ptr -
                                  text);
                    break;
                case RawRow::Real:
                    n = decimals >= 0 ? Fmt::writeFixed(text, row.real(column), decimals)
                                      : Fmt::writeFloat(text, row.real(column));
                    break;
                case RawRow::Text:
                    if (decimals < 0) n = Fmt::writeStoredDateTime(text, row.utf8(column));
                    break;
                default:
                    break;
            }
            if (n >= 0) return in(QByteArrayView(text, n));
            scratch = shownText(row.value(column), decimals).toUtf8();
            return in(scratch);
        };
        switch (row.kind(column)) {
            case RawRow::Null:
                return false;
            case RawRow::Integer:
            case RawRow::Real:
                return numeric_ && shown();
            case RawRow::Blob:
                return shown();
            case RawRow::Text:
                break;
        }
        const QByteArrayView s = row.utf8(column);
        if (replacement_) return shown();  // what text not in UTF-8 shows is the reader's
        // A text in a column with decimals shows as a number when it reads as one.
        if (decimals >= 0 && numeric_) return shown();
        bool found;
        if (s.size() == 19 && dateShaped(s))
            found = dateLike_ && shown();
        else
            found = in(s);
        return found && (decimals < 0 || shown());
    }

  private:
    static bool dateShaped(QByteArrayView s) {
        for (int i = 0; i < 19; ++i) {
            const char c = s[i];
            const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : 0;
            if (want ? c != want : (c < '0' || c > '9')) return false;
        }
        return true;
    }

    // The code point at `i` and the byte after it; U+FFFD for bytes that are not UTF-8.
    static char32_t decode(QByteArrayView s, qsizetype& i) {
        const auto b = static_cast<quint8>(s[i++]);
        if (b < 0x80) return b;
        const int n = b >= 0xF0 && b < 0xF5 ? 3
                      : b >= 0xE0           ? (b < 0xF0 ? 2 : -1)
                      : b >= 0xC2           ? 1
                                            : -1;
        if (n < 0 || i + n > s.size()) return 0xFFFD;
        char32_t c = b & (0x3F >> n);
        for (int k = 0; k < n; ++k) {
            const auto x = static_cast<quint8>(s[i + k]);
            if ((x & 0xC0) != 0x80) return 0xFFFD;
            c = (c << 6) | (x & 0x3F);
        }
        if ((n == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (n == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return 0xFFFD;
        i += n;
        return c;
    }

    bool in(QByteArrayView s) const {
        const qsizetype n = s.size();
        for (qsizetype at = 0; at < n; ++at) {
            if (!lead_[static_cast<quint8>(s[at])]) continue;
            qsizetype i = at;
            int k = 0;
            while (k < folded_.size() && i < n && QChar::toCaseFolded(decode(s, i)) == folded_[k])
                ++k;
            if (k == folded_.size()) return true;
        }
        return false;
    }

    QVector<char32_t> folded_;
    std::bitset<256> lead_;
    bool numeric_ = false;
    bool dateLike_ = false;
    bool replacement_ = false;
};

}  // namespace

bool DBGridEh::find(const QString& text) {
    DataSet* ds = dataSet();
    if (!ds || !ds->isOpen()) return false;
    const auto& columns = model_->columns();
    const int cols = static_cast<int>(columns.size());
    QVector<int> fields, decimals;
    for (const GridColumn& c : columns) {
        fields << ds->fieldIndex(c.field);
        decimals << decimalsOf(c.format);
    }
    const ShownMatcher matcher(text);
    // One pass over the rows after the current one, held or not.
    int foundRow = -1, foundColumn = -1;
    QByteArray scratch;
    ds->scanRaw(currentRow() + 1, [&](int r, const RawRow& row) {
        for (int c = 0; c < cols; ++c) {
            const int f = fields[c] < row.columns() ? fields[c] : -1;
            if (matcher.cell(row, f, decimals[c], scratch)) {
                foundRow = r;
                foundColumn = c;
                return false;
            }
        }
        return true;
    });
    if (foundRow < 0 || !ds->hasRow(foundRow)) return false;
    const QModelIndex at = model_->index(foundRow, foundColumn);
    setCurrentIndex(at);
    scrollTo(at);
    return true;
}

void DBGridEh::titleClicked(int section) {
    if (!dataSet() || !dataSet()->isOpen()) return;
    runGuarded([&] { titleSort(section); });
}

void DBGridEh::titleSort(int section) {
    const bool adding = QApplication::keyboardModifiers() & Qt::ControlModifier;
    QVector<QPair<int, bool>> order = adding ? sortOrder_ : QVector<QPair<int, bool>>{};
    bool found = false;
    for (auto& [col, asc] : order)
        if (col == section) {
            asc = !asc;
            found = true;
        }
    if (!found) {
        bool asc = true;
        for (const auto& [col, a] : sortOrder_)
            if (col == section) asc = !a;
        order.push_back({section, asc});
    }
    sortBy(order);
}

void DBGridEh::sortBy(const QVector<QPair<int, bool>>& columnsAscending) {
    DataSet* ds = dataSet();
    if (!ds) return;
    QVector<QPair<int, bool>> byField;
    for (const auto& [col, asc] : columnsAscending) {
        const int f = ds->fieldIndex(model_->columns().value(col).field);
        if (f >= 0) byField.push_back({f, asc});
    }
    ds->sortRows(byField);  // resets the model, which clears the markers
    sortOrder_ = columnsAscending;
    model_->setSortMarkers(columnsAscending);
}

void DBGridEh::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        e->modifiers() == Qt::NoModifier) {
        emit enterPressed();
        // A handler that closed the window has already taken the current row; moving now
        // would hand its caller the next one.
        if (!enterNextCell_ || !isVisible() || !currentIndex().isValid()) return;
        // Enter walks the cells like Tab, row by row.
        QModelIndex i = currentIndex();
        int r = i.row(), c = i.column() + 1;
        while (c < model_->columnCount() && isColumnHidden(c)) ++c;
        if (c >= model_->columnCount()) {
            c = 0;
            ++r;
            if (r >= model_->rowCount()) return;
        }
        setCurrentIndex(model_->index(r, c));
        return;
    }
    QTableView::keyPressEvent(e);
}

void DBGridEh::wheelEvent(QWheelEvent* e) {
    // Without the focus the wheel only scrolls: the row a pick copies stays where it was.
    if (!wheelMovesRow_ || !hasFocus()) {
        QTableView::wheelEvent(e);
        return;
    }
    // One notch, one row, whatever the wheel's step.
    const int delta = e->angleDelta().y();
    QKeyEvent key(QEvent::KeyPress, delta <= 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QTableView::keyPressEvent(&key);
    e->accept();
}

void DBGridEh::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    emit doubleClickedRow(currentRow());
}

}  // namespace tarvo
