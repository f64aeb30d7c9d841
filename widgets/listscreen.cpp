/*
 * Builds a list screen from a ListSpec. The top panel holds the text filters, then an optional
 * from/to date pair with ">>>" pick buttons, then a row of action buttons; both rows are placed by
 * FlowRow so they wrap when the screen is narrow. Below it sits a DBGridEh on the spec's named
 * query, and under that an optional status bar with a row count. The first show runs FormShow,
 * which opens the opening statement. Search builds a statement from searchBase plus one clause per
 * filled field. Add, edit and delete end by clicking the hidden BitBtn3, whose refresh repeats the
 * last submitted search or the opening statement. Footer sums are switched off around every
 * rebuild of the query.
 */
#include "widgets/listscreen.h"
#include "widgets/helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/textfmt.h"
#include "db/dbware.h"
#include "widgets/dialogs.h"

namespace tarvo {

namespace {

// A row of filter controls that wraps onto further rows when the screen is too narrow for it,
// so that no field or button ends up out of reach. It stays a box layout for the screens that
// insert into it; only the placing differs. A label never ends a row and a ">>>" button never
// starts one, so each stays beside the field it belongs to.
class FlowRow : public QHBoxLayout {
  public:
    using QHBoxLayout::QHBoxLayout;

    // Height depends on width because groups wrap, so the parent layout must ask heightForWidth
    // instead of trusting sizeHint.
    bool hasHeightForWidth() const override { return true; }
    // place with apply false only measures: it walks the same wrapping as setGeometry without
    // moving any item.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    QSize minimumSize() const override {
        // The widest group must fit; everything else may wrap.
        QSize s;
        for (const auto& g : groups()) s = s.expandedTo(QSize(g.width, g.height));
        const QMargins m = contentsMargins();
        return s + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // The hint is every group on one row: widths plus one gap between groups, height of the
    // tallest; for groups 100 and 60 wide with gap 6 that is 166 plus the left and right margins.
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (const auto& g : groups()) {
            w += g.width + (w ? gap() : 0);
            h = std::max(h, g.height);
        }
        const QMargins m = contentsMargins();
        return {w + m.left() + m.right(), h + m.top() + m.bottom()};
    }
    // Only width may grow; the height comes from heightForWidth.
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        place(r, true);
    }

  private:
    // Items that must stay on one row together; width already includes the gaps between its own
    // items.
    struct Group {
        QVector<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };

    // spacing() can be negative, so it is clamped to keep widths from shrinking.
    int gap() const { return std::max(0, spacing()); }

    // Pick buttons are recognised by their caption alone, so any button captioned ">>>" sticks to
    // the item before it.
    static bool isPickButton(QLayoutItem* item) {
        auto* b = qobject_cast<QPushButton*>(item->widget());
        return b && b->text() == QLatin1String(">>>");
    }

    // Empty items and spacers, such as the trailing stretch, take no place. A new group starts
    // unless the previous item was a label or this one is a pick button: Label3, Edit3, BitBtn1,
    // Label4, Edit4 gives the groups [Label3 Edit3 BitBtn1] and [Label4 Edit4].
    QVector<Group> groups() const {
        QVector<Group> out;
        bool glueNext = false;
        for (int i = 0; i < count(); ++i) {
            QLayoutItem* item = itemAt(i);
            if (item->isEmpty() || item->spacerItem()) continue;
            if (out.isEmpty() || !(glueNext || isPickButton(item))) out.push_back({});
            Group& g = out.back();
            // The hint is capped by the maximum size, so a filter edit counts as at most 150
            // pixels wide.
            const QSize hint = item->sizeHint().boundedTo(item->maximumSize());
            g.width += hint.width() + (g.items.isEmpty() ? 0 : gap());
            g.height = std::max(g.height, hint.height());
            g.items << item;
            glueNext = qobject_cast<QLabel*>(item->widget()) != nullptr;
        }
        return out;
    }

    // Lays the groups out in rows within r; returns the height used.
    int place(const QRect& r, bool apply) const {
        const QRect area = r.marginsRemoved(contentsMargins());
        int x = area.x(), y = area.y(), rowHeight = 0;
        for (const Group& g : groups()) {
            // A group wraps only when it is not first on its row, so a group wider than the whole
            // area stays on a row of its own and overflows instead of wrapping forever. Example:
            // area 300 wide, groups 200 and 150, so the second starts a new row at y plus the
            // first row's height plus the gap.
            if (x > area.x() && x + g.width > area.right() + 1) {
                x = area.x();
                y += rowHeight + gap();
                rowHeight = 0;
            }
            if (apply) {
                int ix = x;
                for (QLayoutItem* item : g.items) {
                    const QSize hint = item->sizeHint().boundedTo(item->maximumSize());
                    item->setGeometry(
                        QRect(ix, y + (g.height - hint.height()) / 2, hint.width(), hint.height()));
                    ix += hint.width() + gap();
                }
            }
            x += g.width + gap();
            rowHeight = std::max(rowHeight, g.height);
        }
        const QMargins m = contentsMargins();
        // The height is measured from the area's top and adds back both vertical margins, matching
        // what minimumSize and sizeHint add.
        return y + rowHeight - area.y() + m.top() + m.bottom();
    }
};

}  // namespace

ListScreen::ListScreen(QWidget* parent, ListSpec spec)
    : QWidget(parent), spec_(std::move(spec)), query_(dbhouse->query(spec_.query)) {
    setWindowTitle(spec_.caption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
    installButtonRules();

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    // The controls go into the panel or into the group box that frames them there; either way
    // the layouts take them over from the panel, their first parent.
    QWidget* holder = panel;
    if (!spec_.panelBox.isEmpty()) {
        auto* box = new QGroupBox(spec_.panelBox, panel);
        box->setObjectName(QStringLiteral("GroupBox1"));
        auto* frame = new QVBoxLayout(panel);
        frame->setContentsMargins(4, 2, 4, 2);
        frame->addWidget(box);
        holder = box;
    }
    auto* top = new QVBoxLayout(holder);
    top->setContentsMargins(6, 6, 6, 6);
    auto* fields = new FlowRow;
    int n = 0;
    // n numbers the fields from 1 in the order they are added, giving Label<n> and Edit<n>;
    // edit(n) returns the same nth field from edits_.
    auto addEdit = [&](const QString& label) {
        ++n;
        auto* l = new QLabel(label, panel);
        l->setObjectName(QStringLiteral("Label%1").arg(n));
        auto* e = new QLineEdit(panel);
        e->setObjectName(QStringLiteral("Edit%1").arg(n));
        e->setMaximumWidth(150);
        // A date must stay readable however many filters share the row.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
        l->setBuddy(e);
        fields->addWidget(l);
        fields->addWidget(e);
        edits_ << e;
        return e;
    };
    // Text filters come first, so edits_[i] matches spec_.filters[i], and the date pair sits at
    // indexes filters.size() and one more; buildSearch and FormShow rely on this order.
    for (const TextFilter& f : spec_.filters) addEdit(f.label);
    if (spec_.dates) {
        // The date fields carry their ">>>" buttons, shown while the field has the focus.
        const int firstDate = n + 1;
        addEdit(spec_.dates->labelFrom);
        auto* b1 = new QPushButton(QStringLiteral(">>>"), panel);
        b1->setObjectName(QStringLiteral("BitBtn1"));
        fields->addWidget(b1);
        addEdit(spec_.dates->labelTo);
        auto* b2 = new QPushButton(QStringLiteral(">>>"), panel);
        b2->setObjectName(QStringLiteral("BitBtn2"));
        fields->addWidget(b2);
        for (auto [b, idx] : {std::pair{b1, firstDate}, std::pair{b2, firstDate + 1}}) {
            // Hidden, it keeps its place, so that "到" and the next field never jump.
            keepPlaceWhenHidden(b);
            b->setVisible(false);
            b->setFixedWidth(36);
            b->setAutoDefault(false);
            QLineEdit* e = edits_[idx - 1];
            connect(b, &QPushButton::clicked, this, guard([this, b, idx, firstDate] {
                        // Hide puts the button away on every exit, including when pickDateInto
                        // fails or throws. After a from date is picked, the focus moves to the
                        // next field, edits_[idx], which is the to field.
                        struct Hide {
                            QPushButton* b;
                            ~Hide() { b->setVisible(false); }
                        } hide{b};
                        if (pickDateInto(this, edits_[idx - 1]) && idx == firstDate)
                            edits_[idx]->setFocus();
                    }));
            showWhileFocused(b, e);
        }
    }
    // The stretch must stay last: addFilterControl and addButton insert at count() - 1 to land
    // before it.
    fields->addStretch();
    top->addLayout(fields);
    fields_ = fields;

    buttons_ = new FlowRow;
    // Buttons the spec does not allow are never created and stay null; every connect below checks
    // for that.
    auto make = [&](const char* name, const QString& caption, bool exists) -> QPushButton* {
        if (!exists) return nullptr;
        auto* b = new QPushButton(caption, panel);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons_->addWidget(b);
        return b;
    };
    spSkinButton1 = make("spSkinButton1", QStringLiteral("查询"), spec_.canSearch);
    spSkinButton3 = make("spSkinButton3", QStringLiteral("新增"), spec_.canAdd);
    spSkinButton4 = make("spSkinButton4", QStringLiteral("修改"), spec_.canEdit);
    spSkinButton5 = make("spSkinButton5", QStringLiteral("删除"), spec_.canDelete);
    spSkinButton6 = make("spSkinButton6", QStringLiteral("导出Excel"), spec_.canExport);
    // The return button is always created, so its connect needs no check.
    spSkinButton2 = make("spSkinButton2", spec_.returnCaption, true);
    buttons_->addStretch();
    top->addLayout(buttons_);
    // A hidden button used as the refresh trigger: add, edit and delete click it, and its slot
    // runs refresh.
    BitBtn3 = new QPushButton(panel);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setVisible(false);

    dbgrid1 = new DBGridEh(this);
    dbgrid1->setObjectName(spec_.gridName);
    dbgrid1->setRowSelect(spec_.rowSelect);
    dbgrid1->setWheelMovesRow(spec_.wheel);
    dbgrid1->setDataSet(query_);
    dbgrid1->setColumns(spec_.columns);
    dbgrid1->setFooterVisible(spec_.footer);

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("sb1"));
    auto* sb = new QHBoxLayout(statusBar_);
    sb->setContentsMargins(2, 2, 2, 2);
    sb->addStretch();
    // Adds the caption panel sb1_panel0 and the value panel sb1_panel1, keeping the value label
    // for the count.
    countPanel_ = addStatusPanels(0, spec_.countLabel);
    statusBar_->setVisible(spec_.counted);
    // The filter watches the status bar's Show event to run a count that was put off while it was
    // hidden.
    statusBar_->installEventFilter(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(panel);
    // Stretch 1 gives the grid all height the panel and status bar leave.
    outer->addWidget(dbgrid1, 1);
    outer->addWidget(statusBar_);

    if (spSkinButton1)
        connect(spSkinButton1, &QPushButton::clicked, this, guard([this] {
                    // The texts are read before search runs and stored only after it returns; a
                    // search that throws leaves submitted_ as it was.
                    QStringList texts;
                    for (QLineEdit* e : edits_) texts << e->text();
                    search();
                    // Only a search that ran is what later refreshes repeat.
                    submitted_ = texts;
                    searched_ = true;
                }));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { refresh(); }));
    connect(spSkinButton2, &QPushButton::clicked, this, [this] { close(); });
    if (spSkinButton3)
        connect(spSkinButton3, &QPushButton::clicked, this, guard([this] { addRecord(); }));
    if (spSkinButton4)
        connect(spSkinButton4, &QPushButton::clicked, this, guard([this] { editRecord(); }));
    if (spSkinButton5)
        connect(spSkinButton5, &QPushButton::clicked, this, guard([this] { deleteRecord(); }));
    if (spSkinButton6)
        connect(spSkinButton6, &QPushButton::clicked, this, guard([this] { exportGrid(); }));
    // With cellClickSelects, a click records the current row's iid in SelectedRecordId; nothing
    // happens on an empty list.
    connect(dbgrid1, &DBGridEh::cellClicked, this, guard([this] {
                if (!spec_.cellClickSelects || !hasRows()) return;
                SelectedRecordId = query_->asInteger(QStringLiteral("iid"));
            }));
}

ListScreen::~ListScreen() = default;

// Hooks shared by all list screens; exportHook takes precedence over exportList, and neither set
// means export does nothing.
std::function<void(DBGridEh*, bool)> ListScreen::exportHook;
void (*ListScreen::exportList)(ListSpec::Exporter, DataSet*, DBGridEh*) = nullptr;

QLineEdit* ListScreen::edit(int n) const {
    // n is 1-based; out of range gives null.
    return n >= 1 && n <= edits_.size() ? edits_[n - 1] : nullptr;
}

// Controls a screen adds later join the panel and go before the trailing stretch, so they wrap
// with the other filters.
void ListScreen::addFilterControl(QWidget* label, QWidget* control) {
    QWidget* panel = findChild<QWidget*>(QStringLiteral("Panel1"));
    for (QWidget* w : {label, control}) {
        if (!w) continue;
        w->setParent(panel);
        fields_->insertWidget(fields_->count() - 1, w);
    }
}

void ListScreen::setSidePane(QWidget* pane) {
    // The grid is moved into a splitter placed at its old index in the outer layout; stretch
    // factors let the grid, not the pane, take extra width.
    auto* outer = qobject_cast<QVBoxLayout*>(layout());
    const int at = outer->indexOf(dbgrid1);
    outer->removeWidget(dbgrid1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(dbgrid1);
    split->addWidget(pane);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    outer->insertWidget(at, split, 1);
}

QPushButton* ListScreen::addButton(const QString& name, const QString& caption,
                                   std::function<void()> fn, QPushButton* after) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // With after, the button goes right behind it; otherwise before the trailing stretch, so it
    // stays among the buttons.
    buttons_->insertWidget(after ? buttons_->indexOf(after) + 1 : buttons_->count() - 1, b);
    connect(b, &QPushButton::clicked, this, guard(fn));
    return b;
}

bool ListScreen::hasRows() const {
    // A closed query counts as no rows, so add, edit, delete and export guards never touch a
    // closed query.
    return query_->isOpen() && query_->hasRow(0);
}

void ListScreen::sumsOff() {
    if (spec_.footer) dbgrid1->setSumsActive(false);
}

void ListScreen::sumsOn() {
    if (spec_.footer) dbgrid1->setSumsActive(true);
}

void ListScreen::showCount() {
    if (!spec_.counted) return;
    // A status bar a screen keeps hidden is not worth a pass over a long list; it is counted
    // when it shows.
    countPending_ = statusBar_->isHidden();
    // countRows walks the whole list, which is why a hidden bar puts it off.
    if (!countPending_) countPanel_->setText(QString::number(query_->countRows()));
}

bool ListScreen::eventFilter(QObject* o, QEvent* e) {
    // A count put off earlier runs once the bar shows, and only while the query is open.
    if (o == statusBar_ && e->type() == QEvent::Show && countPending_ && query_->isOpen())
        runGuarded([this] { showCount(); });
    return QWidget::eventFilter(o, e);
}

void ListScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only the first show runs FormShow; later shows, after a restore for example, keep the list
    // as it is.
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
    // What the opening filled in counts as submitted.
    submitted_.clear();
    // Snapshotting after FormShow makes a refresh before any search repeat the opening's filter
    // texts, including the default dates.
    for (QLineEdit* e : edits_) submitted_ << e->text();
}

void ListScreen::refresh() {
    // These screens refresh by running the same statement and parameters again, whatever the
    // fields hold.
    if (spec_.refreshRequeries) {
        reopenQuery();
        if (spec_.searchCounts) showCount();
        return;
    }
    // Until the operator searches, the list shows its opening statement, and a refresh must
    // not swap in the search: its like clauses drop rows whose column is NULL.
    if (!searched_ && !spec_.openingSql.isEmpty()) {
        sumsOff();
        openDefault();
        if (spec_.searchCounts) showCount();
        sumsOn();
        return;
    }
    searchAsSubmitted();
}

void ListScreen::searchAsSubmitted() {
    // The refresh after an add, edit or delete runs the search the operator last submitted
    // (or the opening's), never one from filter text typed since but not yet submitted; the
    // typed text stays in its fields.
    QStringList typed;
    for (QLineEdit* e : edits_) typed << e->text();
    // Without a snapshot matching the fields, the typed text is used as submitted.
    if (submitted_.size() != edits_.size()) submitted_ = typed;
    auto put = [this](const QStringList& texts) {
        for (int i = 0; i < edits_.size(); ++i) {
            // Signals are blocked so handlers on textChanged do not react to the swap of texts.
            const QSignalBlocker quiet(edits_[i]);
            edits_[i]->setText(texts[i]);
        }
    };
    struct Restore {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&] { put(typed); }};
    put(submitted_);
    search();
}

void ListScreen::FormShow() {
    // The dates are filled only when the spec asks for it; the from field shows today minus
    // defaultDays, the to field today.
    if (spec_.dates && spec_.defaultDays >= 0 && spec_.fillDateFields) {
        const int from = static_cast<int>(spec_.filters.size()) + 1;
        edit(from)->setText(Fmt::showDate(Env::today().addDays(-spec_.defaultDays)));
        edit(from + 1)->setText(Fmt::showDate(Env::today()));
    }
    sumsOff();
    openDefault();
    showCount();
    sumsOn();
}

void ListScreen::openDefault() {
    // The query is closed before its statement changes.
    query_->close();
    query_->setSql(spec_.openingSql);
    if (spec_.defaultDays >= 0) {
        // The window runs from the start of the day N days ago to the end of today.
        query_->setParam(QStringLiteral("rq0"), Env::today().addDays(-spec_.defaultDays));
        // rq1 is the first ten characters of today's database date followed by 23:59:59, so rows
        // of the whole current day are inside the window.
        query_->setParam(QStringLiteral("rq1"), Fmt::dbDate(Env::today()).left(10) + " 23:59:59");
    }
    query_->open();
}

// Same window as openDefault, for another query of the data module named by the caller; a negative
// days binds no dates.
void ListScreen::reopen(const QString& queryName, const QString& sql, int days) {
    DataSet* q = dbhouse->query(queryName);
    q->close();
    q->setSql(sql);
    if (days >= 0) {
        q->setParam(QStringLiteral("rq0"), Env::today().addDays(-days));
        q->setParam(QStringLiteral("rq1"), Fmt::dbDate(Env::today()).left(10) + " 23:59:59");
    }
    q->open();
}

void ListScreen::buildSearch() {
    query_->close();
    query_->clearSql();
    query_->addSql(spec_.searchBase);
    for (int i = 0; i < spec_.filters.size(); ++i) {
        const TextFilter& f = spec_.filters[i];
        const QString text = edits_[i]->text();
        // An empty field adds no clause unless bindWhenEmpty is set; then the pattern is just "%"
        // or "%%", which matches every non-NULL value.
        if (text.isEmpty() && !f.bindWhenEmpty) continue;
        // contains searches anywhere in the column, otherwise from its start: "A1" becomes "%A1%"
        // or "A1%".
        const QString value = f.contains ? '%' + text + '%' : text + '%';
        if (f.orColumn.isEmpty()) {
            // Each clause starts with " and", so searchBase has to end inside a where condition;
            // the parameter is named after the column.
            query_->addSql(QStringLiteral(" and %1 like :%1 ").arg(f.column));
        } else {
            query_->addSql(
                QStringLiteral(" and (%1 like :%1 or %2 like :%2) ").arg(f.column, f.orColumn));
            // The second column gets the same pattern under its own parameter name.
            query_->setParam(f.orColumn, value);
        }
        query_->setParam(f.column, value);
    }
    if (spec_.dates) {
        // from is a 0-based index here, unlike the 1-based edit() numbers in FormShow.
        const int from = static_cast<int>(spec_.filters.size());
        const QString a = edits_[from]->text();
        const QString b = edits_[from + 1]->text();
        if (!a.isEmpty()) {
            query_->addSql(QStringLiteral(" and %1>= :rq0 ").arg(spec_.dates->column));
            query_->setParam(QStringLiteral("rq0"), Fmt::parseDateTime(a));
        }
        if (!b.isEmpty()) {
            query_->addSql(QStringLiteral(" and %1<= :rq1 ").arg(spec_.dates->column));
            // A to date typed without a time is moved to 23:59:59 of that day, so that day's rows
            // are included.
            query_->setParam(QStringLiteral("rq1"), wholeDayUpTo(Fmt::parseDateTime(b)));
        }
    }
    // orderBy is appended last, after every filter clause.
    query_->addSql(spec_.orderBy);
}

void ListScreen::search() {
    if (spec_.searchBase.isEmpty()) {
        // A screen without a search statement shows its default window again.
        sumsOff();
        openDefault();
        sumsOn();
        return;
    }
    sumsOff();
    buildSearch();
    query_->open();
    // With a no-rows message set, an empty result shows it and blanks the count instead of showing
    // zero.
    if (!spec_.noRowsMessage.isEmpty() && query_->isEmpty()) {
        Msg::show(spec_.noRowsMessage);
        if (spec_.counted) countPanel_->clear();
        return;
    }
    if (spec_.searchCounts) showCount();
    sumsOn();
}

void ListScreen::requery(const QString& queryName) {
    DataSet* q = dbhouse->query(queryName);
    // The statement and parameters are read before close, then set again and the query reopened,
    // so the list shows the current rows under the same filter.
    const QString sql = q->sql();
    const auto params = q->params();
    q->close();
    q->setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q->setParam(it.key(), it.value());
    q->open();
}

void ListScreen::reopenQuery() {
    sumsOff();
    requery(spec_.query);
    sumsOn();
}

void ListScreen::addRecord() {
    if (!spec_.addDialog) return;
    {
        // The dialog is destroyed before the refresh, which runs whatever the dialog's result was.
        std::unique_ptr<QDialog> dlg(spec_.addDialog(this));
        execModal(dlg.get());
    }
    BitBtn3->click();
}

void ListScreen::fillEditDialog(QDialog* dialog) {
    // editFill maps a field number of the dialog, Edit<key>, to a field of the current row whose
    // text fills it.
    for (auto it = spec_.editFill.cbegin(); it != spec_.editFill.cend(); ++it) {
        auto* e = dialog->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(it.key()));
        if (e) e->setText(query_->asString(it.value()));
    }
}

void ListScreen::editRecord() {
    if (!hasRows() || !spec_.editDialog) return;
    {
        std::unique_ptr<QDialog> dlg(spec_.editDialog(this));
        fillEditDialog(dlg.get());
        execModal(dlg.get());
    }
    BitBtn3->click();
    // After the refresh, the grid moves back to the row whose iid is SelectedRecordId, when locate
    // finds it.
    if (query_->locate(QStringLiteral("iid"), SelectedRecordId))
        dbgrid1->setCurrentRow(query_->current());
}

void ListScreen::deleteRecord() {
    if (!hasRows()) return;
    // The prompt shows the row's deleteKey field; without one, only the spec's prompt texts are
    // joined.
    const QString key = spec_.deleteKey.isEmpty() ? QString() : query_->asString(spec_.deleteKey);
    if (!Msg::ask(spec_.deletePrompt + key + spec_.deletePromptEnd, QStringLiteral("询问"))) return;
    // The row's fields feed the statements' parameters by name.
    QHash<QString, QVariant> row;
    // Names are lowercased so a statement's :IID and :iid bind the same field; riid is one more
    // name for the row's iid.
    for (const QString& f : query_->fieldNames()) row.insert(f.toLower(), query_->value(f));
    row.insert(QStringLiteral("riid"), query_->value(QStringLiteral("iid")));
    {
        Transaction t;
        DataSet* up = dbhouse->qup;
        for (const DeleteStatement& d : spec_.deletes) {
            up->close();
            up->setSql(d.sql);
            static const QRegularExpression param(QStringLiteral(":(\\w+)"));
            for (auto m = param.globalMatch(d.sql); m.hasNext();) {
                const QString name = m.next().captured(1);
                // Each :name found in a statement is bound from the row; a name the row lacks
                // binds an empty QVariant.
                up->setParam(name, row.value(name.toLower()));
            }
            // Any failure rolls the whole delete back: a record must not go while its
            // dependent rows stay (a statement that finds no row is no failure).
            up->exec();
        }
        t.commit();
    }
    BitBtn3->click();
}

void ListScreen::exportGrid() {
    if (!hasRows()) return;
    if (exportHook) {
        // The hook gets the grid and whether the spec's exporter is Excel.
        exportHook(dbgrid1, spec_.exporter == ListSpec::Exporter::Excel);
        return;
    }
    if (exportList) exportList(spec_.exporter, query_, dbgrid1);
}

void ListScreen::closeEvent(QCloseEvent* e) {
    // Sums are switched off before the query closes, as around every rebuild.
    sumsOff();
    query_->close();
    QWidget::closeEvent(e);
}

// Adds a raised caption panel and a sunken value panel, named sb1_panel<n> and sb1_panel<n+1>,
// both 200 pixels wide; the value panel is returned for the caller to fill.
QLabel* ListScreen::addStatusPanels(int n, const QString& caption) {
    auto* row = static_cast<QHBoxLayout*>(statusBar_->layout());
    auto* label = new QLabel(caption, statusBar_);
    label->setObjectName(QStringLiteral("sb1_panel%1").arg(n));
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    auto* value = new QLabel(statusBar_);
    value->setObjectName(QStringLiteral("sb1_panel%1").arg(n + 1));
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    for (QLabel* l : {label, value}) {
        l->setFixedWidth(200);
        l->setAlignment(Qt::AlignCenter);
        row->insertWidget(row->count() - 1, l);  // before the closing stretch
    }
    return value;
}

}  // namespace tarvo
