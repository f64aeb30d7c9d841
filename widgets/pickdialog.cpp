#include "widgets/pickdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "widgets/desk.h"

namespace tarvo {

PickDialog::PickDialog(QWidget* owner, PickSpec spec)
    : QDialog(owner), spec_(std::move(spec)), buffer_(dbhouse->query(spec_.buffer)) {
    setWindowTitle(spec_.caption);
    // Without any caption button the window manager would offer them all; the close
    // button alone keeps minimise and maximise away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    resize(spec_.width, spec_.height);
    installButtonRules();

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(box);
    if (!spec_.labelBefore.isEmpty()) row->addWidget(new QLabel(spec_.labelBefore, box));
    Edit1 = new QLineEdit(box);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    row->addWidget(Edit1, 1);
    if (!spec_.labelAfter.isEmpty()) row->addWidget(new QLabel(spec_.labelAfter, box));
    spSkinButton1 = new QPushButton(QStringLiteral("查询"), box);
    spSkinButton1->setObjectName(QStringLiteral("spSkinButton1"));
    BitBtn1 = new QPushButton(QStringLiteral("选择"), box);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("返回"), box);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("新增"), box);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setVisible(static_cast<bool>(spec_.addDialog));
    // An operator without the table's own screen adds nothing through its pick either.
    if (spec_.addDialog) BitBtn3->setEnabled(mayAdd());
    for (QPushButton* b : {spSkinButton1, BitBtn1, BitBtn2, BitBtn3}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }

    DBGrid1 = new DBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setRowSelect(spec_.rowSelect);
    DBGrid1->setWheelMovesRow(true);
    // Enter chooses the highlighted row; it never moves on to another one.
    DBGrid1->setEnterMovesCell(false);
    DBGrid1->setDataSet(buffer_);
    DBGrid1->setColumns(spec_.columns);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(box);
    outer->addWidget(DBGrid1, 1);

    connect(spSkinButton1, &QPushButton::clicked, this, guard([this] { search(); }));
    connect(Edit1, &QLineEdit::returnPressed, this, guard([this] { search(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { choose(); }));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(7); });
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn3Click(); }));
    auto chooseIfRows = [this] {
        if (spec_.emptyGuard && (!buffer_->isOpen() || buffer_->isEmpty())) return;
        BitBtn1->click();
    };
    connect(DBGrid1, &DBGridEh::doubleClickedRow, this, guard(chooseIfRows));
    connect(DBGrid1, &DBGridEh::enterPressed, this, guard(chooseIfRows));
}

namespace {

// The width a line edit needs to show `chars` Chinese characters in its own font, frame and
// margins included (the way the line edit sizes itself).
int widthForChineseChars(QLineEdit* e, int chars) {
    const QFontMetrics fm(e->font());
    const QMargins tm = e->textMargins();
    const QMargins cm = e->contentsMargins();
    const int text = fm.horizontalAdvance(QString(chars, QChar(0x4E2D)));  // 中
    // 2 px beside the text on each side, as the line edit keeps.
    const int w = text + 4 + tm.left() + tm.right() + cm.left() + cm.right();
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return e->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(w, fm.height()), e)
        .width();
}

}  // namespace

void PickDialog::showEvent(QShowEvent* e) {
    // The search field always has room for a name of eight Chinese characters, however many
    // labels and buttons share its row; the dialog grows for it. Measured now, in the font
    // the field shows.
    Edit1->setMinimumWidth(widthForChineseChars(Edit1, 8));
    layout()->activate();
    // A fixed border: the designed size, or what the controls need where that is more.
    setFixedSize(QSize(spec_.width, spec_.height).expandedTo(minimumSizeHint()));
    QDialog::showEvent(e);
    DBGrid1->setFocus();
}

void PickDialog::choose() {
    done(6);
}

void PickDialog::search() {
    buffer_->close();
    buffer_->setSql(spec_.searchSql);
    const QString value = spec_.containsMatch ? '%' + Edit1->text() + '%' : Edit1->text() + '%';
    for (const QString& p : spec_.searchParams) buffer_->setParam(p, value);
    buffer_->open();
}

bool PickDialog::mayAdd() const {
    return spec_.addDialog && mayOpen(spec_.addItem);
}

void PickDialog::BitBtn3Click() {
    if (!mayAdd()) return;
    {
        std::unique_ptr<QDialog> add(spec_.addDialog(this));
        execModal(add.get());
    }
    reload();
    if (spec_.lastRowAfterAdd) {
        DBGrid1->setCurrentRow(buffer_->recordCount() - 1);
    }
}

void PickDialog::reload() {
    if (spec_.reloadSql.isEmpty()) {
        search();
        return;
    }
    buffer_->close();
    buffer_->setSql(spec_.reloadSql);
    buffer_->open();
}

void PickDialog::addSearchControl(QWidget* label, QWidget* control) {
    auto* row = qobject_cast<QHBoxLayout*>(Edit1->parentWidget()->layout());
    const int at = row->indexOf(spSkinButton1);
    if (label) {
        label->setParent(Edit1->parentWidget());
        row->insertWidget(at, label);
    }
    control->setParent(Edit1->parentWidget());
    row->insertWidget(label ? at + 1 : at, control);
}

bool runPick(QDialog* dialog, const QString& bufferName, const QString& preload,
             const std::function<void(DataSet&)>& copy) {
    return runPick(dialog, bufferName, PickSearch{preload, {}, {}, false}, copy);
}

bool runPick(QDialog* dialog, const QString& bufferName, const PickSearch& first,
             const std::function<void(DataSet&)>& copy) {
    DataSet* buffer = dbhouse->query(bufferName);
    struct Release {
        DataSet* b;
        ~Release() { b->close(); }
    } release{buffer};
    buffer->close();
    buffer->setSql(first.sql);
    for (auto it = first.params.cbegin(); it != first.params.cend(); ++it)
        buffer->setParam(it.key(), it.value());
    buffer->open();
    if (first.stopWhenEmpty && buffer->isEmpty()) {
        if (!first.notFound.isEmpty()) Msg::show(first.notFound);
        return false;
    }
    if (execModal(dialog) != 6) return false;
    copy(*buffer);
    return true;
}

}  // namespace tarvo
