#include "system/user.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "core/errors.h"
#include "core/messages.h"
#include "core/screens.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "system/mmlr1.h"
#include "system/xgyhm.h"
#include "widgets/dialogfm.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "widgets/helpers.h"
#include "widgets/password.h"

namespace tarvo {

TARVO_SCREEN(Tuserfm, Child);

namespace {

const QString kTip = QStringLiteral("提示");

QPushButton* hiddenButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setVisible(false);
    return b;
}

const QString kDuplicate = QStringLiteral("用户重复，请重新输入!");

// Code points that show nothing, or only a blank, although they are neither control, format
// nor space characters: the Hangul fillers, the braille blank, joiners and selectors.
bool rendersAsNothing(char32_t c) {
    return c == 0x034F || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || c == 0x2800 || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
           (c >= 0xE0000 && c <= 0xE0FFF) || (c >= 0x2060 && c <= 0x206F);
}

// Another operator already holds the code, compared as codes are folded; `self` is the row
// being edited (0 for a new one).
bool codeTaken(const QString& code, qint64 self) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select iid, dm from userk where iid<>:iid order by iid"));
    q->setParam(QStringLiteral("iid"), self);
    q->open();
    const QString folded = foldedOperatorCode(code);
    bool taken = false;
    for (int r = 0; r < q->recordCount() && !taken; ++r)
        taken = foldedOperatorCode(q->valueAt(r, QStringLiteral("dm")).toString()) == folded;
    q->close();
    return taken;
}

// The code the operator of that key holds now; none when another desk deleted it.
std::optional<QString> storedCode(qint64 iid) {
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(QStringLiteral("select dm from userk where iid=:iid"));
    q->setParam(QStringLiteral("iid"), iid);
    q->open();
    std::optional<QString> code;
    if (!q->isEmpty()) code = q->value(QStringLiteral("dm")).toString();
    q->close();
    return code;
}

}  // namespace

bool hasHiddenCharacters(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return true;  // half a character
        }
        switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return true;
            case QChar::Separator_Space:
                // Only the plain space may stand between words: any other blank would make
                // a code look like another one.
                if (c != U' ') return true;
                break;
            default:
                if (rendersAsNothing(c)) return true;
        }
    }
    return false;
}

QString foldedOperatorCode(const QString& code) {
    // Upper-cased before the case folding: some letters only meet their look-alike that way
    // (a dotless ı upper-cases to I, which folds to i), and the administrator check once
    // compared upper-cased codes.
    // The capital sharp s has no upper-case mapping of its own to "SS", as ß has: it is made
    // ß first, so that "groẞ", "groß" and "gross" are one code.
    QString text = code.normalized(QString::NormalizationForm_KC);
    text.replace(QChar(0x1E9E), QChar(0x00DF));
    return text.toUpper().toCaseFolded().normalized(QString::NormalizationForm_KC).trimmed();
}

Tuserfm::Tuserfm(QWidget* parent)
    : QWidget(parent), quserk(dbhouse->query(QStringLiteral("quserk"))) {
    setObjectName(QStringLiteral("userfm"));
    setWindowTitle(QStringLiteral("用户管理"));

    auto* fields = new QGridLayout;
    auto addField = [&](int row, const QString& label, const char* labelName, const char* name,
                        int length) {
        auto* l = new QLabel(label, this);
        l->setObjectName(QLatin1String(labelName));
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(length);  // the column sizes of userk
        fields->addWidget(l, row, 0);
        fields->addWidget(e, row, 1);
        return e;
    };
    DBEdit1 = addField(0, QStringLiteral("用户代号:"), "Label1", "DBEdit1", 7);
    DBEdit2 = addField(1, QStringLiteral("用户姓名:"), "Label2", "DBEdit2", 10);
    DBEdit3 = addField(2, QStringLiteral("用户ID"), "Label3", "DBEdit3", 3);
    auto addHint = [&](int row, const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        fields->addWidget(l, row, 0, 1, 2);
    };
    addHint(3, QStringLiteral("注：用户ID号不能有重复！"), "Label4");
    addHint(4, QStringLiteral("admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改"),
            "Label5");
    addHint(5, QStringLiteral("输入用户ID后请直接回车或点上面的“保存”按钮！"), "Label6");

    DBGrid1 = new DBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setRowSelect(true);
    DBGrid1->setDataSet(quserk);
    DBGrid1->setColumns({GridColumn(QStringLiteral("用户代码"), QStringLiteral("dm"), 100),
                         GridColumn(QStringLiteral("用户姓名"), QStringLiteral("loginuser"), 120),
                         GridColumn(QStringLiteral("用户ID"), QStringLiteral("userid"), 80)});
    DBGrid1->setMinimumSize(380, 220);

    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    spSkinButton1 = addButton(QStringLiteral("新增"), "spSkinButton1");
    spSkinButton2 = addButton(QStringLiteral("修改"), "spSkinButton2");
    spSkinButton3 = addButton(QStringLiteral("删除"), "spSkinButton3");
    spSkinButton4 = addButton(QStringLiteral("取消"), "spSkinButton4");
    spSkinButton5 = addButton(QStringLiteral("保存"), "spSkinButton5");
    spSkinButton6 = addButton(QStringLiteral("密码修改"), "spSkinButton6");
    spSkinButton8 = addButton(QStringLiteral("修改姓名"), "spSkinButton8");
    spSkinButton7 = addButton(QStringLiteral("返回"), "spSkinButton7");
    BitBtn1 = hiddenButton(this, "BitBtn1");
    BitBtn2 = hiddenButton(this, "BitBtn2");
    BitBtn3 = hiddenButton(this, "BitBtn3");
    BitBtn4 = hiddenButton(this, "BitBtn4");
    BitBtn6 = hiddenButton(this, "BitBtn6");
    BitBtn7 = hiddenButton(this, "BitBtn7");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("密码修改"));
    N1->setObjectName(QStringLiteral("N1"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addWidget(DBGrid1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(spSkinButton1, &QPushButton::clicked, this, guard([this] { spSkinButton1Click(); }));
    connect(spSkinButton2, &QPushButton::clicked, BitBtn2, &QPushButton::click);
    connect(spSkinButton3, &QPushButton::clicked, BitBtn3, &QPushButton::click);
    connect(spSkinButton4, &QPushButton::clicked, BitBtn6, &QPushButton::click);
    connect(spSkinButton5, &QPushButton::clicked, BitBtn1, &QPushButton::click);
    connect(spSkinButton6, &QPushButton::clicked, BitBtn7, &QPushButton::click);
    connect(spSkinButton7, &QPushButton::clicked, BitBtn4, &QPushButton::click);
    connect(spSkinButton8, &QPushButton::clicked, this, guard([this] { spSkinButton8Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guard([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, [this] { close(); });
    connect(BitBtn6, &QPushButton::clicked, this, guard([this] { BitBtn6Click(); }));
    connect(BitBtn7, &QPushButton::clicked, N1, &QAction::trigger);
    connect(N1, &QAction::triggered, this, guard([this] { N1Click(); }));

    connect(DBGrid1, &DBGridEh::cellClicked, this,
            guard([this](int row, int) { DBGrid1CellClick(row); }));
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guard([this](const QModelIndex& current, const QModelIndex&) {
                if (!current.isValid()) return;
                // Leaving a new row that was never typed into abandons it.
                if (mode_ == Mode::Insert && !dirty_) mode_ = Mode::Browse;
                if (mode_ == Mode::Browse) showRow(current.row());
            }));
    for (QLineEdit* e : {DBEdit1, DBEdit2, DBEdit3})
        connect(e, &QLineEdit::textEdited, this, [this] { fieldEdited(); });
    connect(DBEdit1, &QLineEdit::textChanged, this, [this] { DBEdit1Change(); });
    DBEdit1->installEventFilter(this);
    DBEdit2->installEventFilter(this);
    installNumericFilter(DBEdit3, [this] { BitBtn1Click(); });
}

void Tuserfm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (shown_) return;
    shown_ = true;
    runGuarded([this] { FormShow(); });
}

void Tuserfm::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

void Tuserfm::FormShow() {
    reopen();
    setWritable(true);
    appendRow();
}

void Tuserfm::FormClose() {
    quserk->close();
}

bool Tuserfm::eventFilter(QObject* o, QEvent* e) {
    if (o == DBEdit1 && e->type() == QEvent::FocusIn) DBEdit1Enter();
    if (o == DBEdit1 && e->type() == QEvent::FocusOut) DBEdit1Exit();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == DBEdit1) DBEdit2->setFocus();
            if (o == DBEdit2) DBEdit3->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void Tuserfm::reopen() {
    quserk->close();
    quserk->setSql(QStringLiteral("select * from userk order by iid"));
    quserk->open();
}

int Tuserfm::currentRow() const {
    const int row = DBGrid1->currentRow();
    return row >= 0 && row < quserk->recordCount() ? row : -1;
}

bool Tuserfm::listed(const QString& code) const {
    for (int r = 0; r < quserk->recordCount(); ++r) {
        if (quserk->valueAt(r, QStringLiteral("dm"))
                .toString()
                .compare(code, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Tuserfm::showRow(int row) {
    const bool has = row >= 0 && row < quserk->recordCount();
    DBEdit1->setText(has ? quserk->valueAt(row, QStringLiteral("dm")).toString() : QString());
    DBEdit2->setText(has ? quserk->valueAt(row, QStringLiteral("loginuser")).toString()
                         : QString());
    DBEdit3->setText(has ? quserk->valueAt(row, QStringLiteral("userid")).toString() : QString());
}

void Tuserfm::appendRow() {
    mode_ = Mode::Insert;
    dirty_ = false;
    editIid_ = 0;
    editCode_.clear();
    DBGrid1->setEnabled(true);
    DBGrid1->selectionModel()->clearCurrentIndex();
    DBGrid1->clearSelection();
    showRow(-1);
}

void Tuserfm::cancelRow() {
    mode_ = Mode::Browse;
    dirty_ = false;
    DBGrid1->setEnabled(true);
    const int row = quserk->current();
    if (row < quserk->recordCount()) DBGrid1->setCurrentRow(row);
    showRow(currentRow());
}

// Typing puts the row into editing. While a row holds changes the grid stays where it is:
// the row is written by "保存" with its checks or given up by "取消", never posted by moving.
void Tuserfm::fieldEdited() {
    if (mode_ == Mode::Browse) {
        const int row = currentRow();
        if (row < 0) {
            mode_ = Mode::Insert;
        } else {
            mode_ = Mode::Edit;
            editIid_ = quserk->valueAt(row, QStringLiteral("iid")).toLongLong();
            editCode_ = quserk->valueAt(row, QStringLiteral("dm")).toString();
        }
    }
    dirty_ = true;
    DBGrid1->setEnabled(false);
}

void Tuserfm::setWritable(bool on) {
    DBEdit1->setReadOnly(!on);
    DBEdit2->setReadOnly(!on);
}

void Tuserfm::protectAdminCode(bool emptyWritable) {
    if (DBEdit1->text().trimmed().isEmpty()) {
        if (emptyWritable) DBEdit1->setReadOnly(false);
        return;
    }
    DBEdit1->setReadOnly(isAdministratorCode(DBEdit1->text()));
}

void Tuserfm::DBEdit1Enter() {
    protectAdminCode(true);
}

void Tuserfm::DBEdit1Exit() {
    protectAdminCode(true);
}

void Tuserfm::DBEdit1Change() {
    protectAdminCode(false);
}

void Tuserfm::DBGrid1CellClick(int row) {
    if (!quserk->isOpen() || quserk->isEmpty()) return;
    if (row < 0 || row >= quserk->recordCount()) return;
    const QString stored = quserk->valueAt(row, QStringLiteral("dm")).toString();
    SelectedUserCode = stored.trimmed().toUpper();
    // Judged on the stored code: the upper-cased one could make another code look like it.
    selectedIsAdmin_ = isAdministratorCode(stored);
    protectAdminCode(true);
}

void Tuserfm::spSkinButton1Click() {
    // A row that holds changes is saved first, with its checks; if the save stops, it stays.
    if (dirty_) {
        BitBtn1Click();
        if (dirty_) return;
    }
    setWritable(true);
    appendRow();
    DBEdit2->setFocus();
}

void Tuserfm::BitBtn2Click() {
    if ((!DBEdit1->text().isEmpty() && isAdministratorCode(DBEdit1->text())) || selectedIsAdmin_) {
        DBEdit1->setReadOnly(true);
        Msg::show(QStringLiteral("超级用户不能修改！"));
        return;
    }
    setWritable(true);
}

void Tuserfm::BitBtn1Click() {
    // The row being written: a new one, or the edited (or shown) one by its key.
    bool isNew = mode_ == Mode::Insert;
    qint64 iid = editIid_;
    QString oldCode = editCode_;
    if (mode_ == Mode::Browse) {
        const int row = currentRow();
        isNew = row < 0;
        if (!isNew) {
            iid = quserk->valueAt(row, QStringLiteral("iid")).toLongLong();
            oldCode = quserk->valueAt(row, QStringLiteral("dm")).toString();
        }
    }

    // The administrator's row is protected as "修改" protects it.
    if (!isNew && isAdministratorCode(oldCode)) {
        DBEdit1->setReadOnly(true);
        Msg::show(QStringLiteral("超级用户不能修改！"));
        return;
    }
    const QString code = DBEdit1->text().trimmed();
    const QString name = DBEdit2->text();
    const QString id = DBEdit3->text();
    if (code.isEmpty()) {
        Msg::info(QStringLiteral("请输入用户代号!"), kTip);
        DBEdit1->setFocus();
        return;
    }
    if (hasHiddenCharacters(code)) {
        Msg::info(QStringLiteral("用户代号不能含有换行、控制字符或不可见字符!"), kTip);
        DBEdit1->setFocus();
        return;
    }
    if (name.trimmed().isEmpty()) {
        Msg::info(QStringLiteral("请输入用户姓名!"), kTip);
        DBEdit2->setFocus();
        return;
    }
    if (hasHiddenCharacters(name)) {
        Msg::info(QStringLiteral("用户姓名不能含有换行、控制字符或不可见字符!"), kTip);
        DBEdit2->setFocus();
        return;
    }
    if (id.isEmpty()) {
        Msg::info(QStringLiteral("请输入用户ID号!"), kTip);
        DBEdit3->setFocus();
        return;
    }
    if (id.size() != 3) {
        Msg::info(QStringLiteral("输入用户ID号长度应为3位!"), kTip);
        DBEdit3->setFocus();
        return;
    }

    // The operator id goes into every document number, so it must stay unique on edits too.
    DataSet* q = dbhouse->qcx;
    q->close();
    q->setSql(isNew ? QStringLiteral("select * from userk where userid=:userid")
                    : QStringLiteral("select * from userk where userid=:userid and iid<>:iid"));
    q->setParam(QStringLiteral("userid"), id);
    if (!isNew) q->setParam(QStringLiteral("iid"), iid);
    q->open();
    const bool taken = !q->isEmpty();
    q->close();
    if (taken) {
        Msg::info(QStringLiteral("用户ID不能重复！"), kTip);
        DBEdit3->setFocus();
        return;
    }

    // A password is asked for a new operator only: an existing one changes it through
    // "密码修改", which asks for the old password first.
    QString pd;
    if (isNew) {
        TDialogfm dialog(this, code);
        // Only "确定" (or Enter) goes on; "取消" and the close box leave the row as it is.
        if (execModal(&dialog) != 1) return;
        NewUserPassword = dialog.Edit1->text();
        // An empty password stays empty: such an operator cannot log in.
        pd = NewUserPassword.isEmpty() ? QStringLiteral("") : hashPassword(NewUserPassword);
    }

    // Written in one unit with its checks. A database error (busy past the wait, a full disk)
    // reaches the error box and leaves the typed row for another try.
    enum class Refused { No, Duplicate, Gone } refused = Refused::No;
    {
        Transaction t;
        // The code as stored now: the grants to carry over are those of this code.
        const std::optional<QString> stored = isNew ? std::optional<QString>() : storedCode(iid);
        if (stored) oldCode = *stored;
        if (!isNew && !stored) {
            refused = Refused::Gone;  // deleted at another desk meanwhile
        } else if (codeTaken(code, isNew ? 0 : iid)) {
            // The database tells codes apart by ASCII letter case only; a full-width or
            // otherwise compatible spelling of a code is the same code to the operator.
            refused = Refused::Duplicate;
        } else {
            DataSet* w = isNew ? dbhouse->qins : dbhouse->qup;
            w->close();
            if (isNew) {
                w->setSql(
                    QStringLiteral("insert into userk(dm,loginuser,pd,userid) "
                                   "values(:dm,:loginuser,:pd,:userid)"));
            } else {
                w->setSql(
                    QStringLiteral("update userk set dm=:dm,loginuser=:loginuser,"
                                   "userid=:userid where iid=:iid"));
                w->setParam(QStringLiteral("iid"), iid);
            }
            w->setParam(QStringLiteral("dm"), code);
            w->setParam(QStringLiteral("loginuser"), name);
            if (isNew) w->setParam(QStringLiteral("pd"), pd);
            w->setParam(QStringLiteral("userid"), id);
            w->exec();
            // Grant rows under a code no operator holds are left from one deleted elsewhere
            // meanwhile: an operator taking that code starts without them.
            DataSet* g = dbhouse->pub;
            g->close();
            if (isNew) {
                g->setSql(QStringLiteral("delete from yhqxb where loginuser=:dm"));
                g->setParam(QStringLiteral("dm"), code);
                g->exec();
            } else if (oldCode != code) {
                // Unless the code only changed its letter case, which the database does not
                // tell apart.
                g->setSql(
                    QStringLiteral("delete from yhqxb where loginuser=:dm and loginuser<>:olddm"));
                g->setParam(QStringLiteral("dm"), code);
                g->setParam(QStringLiteral("olddm"), oldCode);
                g->exec();
                // Grants name the operator by code: they follow a changed code.
                g->close();
                g->setSql(QStringLiteral("update yhqxb set loginuser=:dm where loginuser=:olddm"));
                g->setParam(QStringLiteral("dm"), code);
                g->setParam(QStringLiteral("olddm"), oldCode);
                g->exec();
            }
            t.commit();
        }
    }
    if (refused == Refused::Duplicate) {
        Msg::info(kDuplicate, kTip);
        cancelRow();
        return;
    }
    // Saved, or gone: either way the list is read again and shows what is stored.
    if (refused == Refused::Gone) Msg::show(kRecordGone);
    setWritable(false);
    mode_ = Mode::Browse;
    dirty_ = false;
    DBGrid1->setEnabled(true);
    reopen();
    showRow(currentRow());
}

void Tuserfm::BitBtn6Click() {
    setWritable(false);
    cancelRow();
}

void Tuserfm::BitBtn3Click() {
    DataSet* p = dbhouse->pub;
    p->close();
    p->setSql(QStringLiteral("select * from userk"));
    p->open();
    const int operators = p->recordCount();
    p->close();
    if (operators == 1) {
        Msg::info(QStringLiteral("系统至少要有一条用户登录记录!"), kTip);
        return;
    }
    if (!quserk->isOpen() || quserk->isEmpty()) {
        Msg::info(QStringLiteral("没有数据记录可删除了!"), kTip);
        return;
    }
    if (!Msg::ask(QStringLiteral("您确定要删除该记录吗？!"), kTip)) return;
    if (mode_ == Mode::Insert) {
        // The current row is the new one, not yet written: deleting it gives it up.
        if (isAdministratorCode(DBEdit1->text())) {
            Msg::info(QStringLiteral("超级用户，不能删除!"), kTip);
            return;
        }
        cancelRow();
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    const QString dm = quserk->valueAt(row, QStringLiteral("dm")).toString();
    if (isAdministratorCode(dm)) {
        Msg::info(QStringLiteral("超级用户，不能删除!"), kTip);
        return;
    }
    {
        // The grants go with the operator, or a later operator of that code would inherit them.
        Transaction t;
        p->close();
        p->setSql(QStringLiteral("delete from userk where iid=:iid"));
        p->setParam(QStringLiteral("iid"), quserk->valueAt(row, QStringLiteral("iid")));
        p->exec();
        p->close();
        p->setSql(QStringLiteral("delete from yhqxb where loginuser=:loginuser"));
        p->setParam(QStringLiteral("loginuser"), dm);
        p->exec();
        t.commit();
    }
    p->close();
    mode_ = Mode::Browse;
    dirty_ = false;
    DBGrid1->setEnabled(true);
    reopen();
    const int next = std::min(row, quserk->recordCount() - 1);
    if (next >= 0) DBGrid1->setCurrentRow(next);
    showRow(currentRow());
}

void Tuserfm::N1Click() {
    Tmmlr1_fm dialog(this);
    if (execModal(&dialog) != 1) return;
    DataSet* p = dbhouse->pub;
    p->close();
    p->setSql(QStringLiteral("select * from userk where dm= :sm order by iid"));
    p->setParam(QStringLiteral("sm"), DBEdit1->text().trimmed());
    p->open();
    const bool found = !p->isEmpty() && passwordMatches(EnteredOldPassword,
                                                        p->value(QStringLiteral("pd")).toString());
    const QVariant iid = p->value(QStringLiteral("iid"));
    p->close();
    if (!found) {
        Msg::show(QStringLiteral("原密码输入不对！"));
        return;
    }
    {
        Transaction t;
        p->setSql(QStringLiteral("update userk set pd=:aaspd where iid=:iid"));
        p->setParam(QStringLiteral("aaspd"), hashPassword(EnteredNewPassword));
        p->setParam(QStringLiteral("iid"), iid);
        p->exec();
        t.commit();
    }
    Msg::show(QStringLiteral("密码成功更改！"));
}

void Tuserfm::spSkinButton8Click() {
    if (DBEdit1->text().trimmed().isEmpty()) {
        Msg::show(QStringLiteral("请先选择好一个操作员！"));
        return;
    }
    // The administrator's row is protected as "修改" and "保存" protect it; only the
    // administrator may rename himself.
    if (isAdministratorCode(DBEdit1->text().trimmed()) && !isAdmin()) {
        Msg::show(QStringLiteral("超级用户不能修改！"));
        return;
    }
    TFormxgyhm dialog(this);
    dialog.Edit1->setText(DBEdit2->text());
    if (execModal(&dialog) != 6) return;
    bool renamed = false;
    {
        Transaction t;
        DataSet* q = dbhouse->qup;
        q->close();
        q->setSql(QStringLiteral("update userk set loginuser= :t0 where dm= :t1 "));
        q->setParam(QStringLiteral("t0"), dialog.Edit1->text());
        q->setParam(QStringLiteral("t1"), DBEdit1->text().trimmed());
        q->exec();
        renamed = q->rowsAffected() > 0;
        t.commit();
    }
    // The list showed an operator of that code, but none holds it now: another desk deleted
    // it (or changed its code) meanwhile.
    if (!renamed && listed(DBEdit1->text().trimmed())) Msg::show(kRecordGone);
    mode_ = Mode::Browse;
    dirty_ = false;
    reopen();
    setWritable(true);
    appendRow();
    SelectedUserCode.clear();
    selectedIsAdmin_ = false;
    DBEdit1->setFocus();
}

}  // namespace tarvo
