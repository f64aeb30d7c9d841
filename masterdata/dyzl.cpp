#include "masterdata/dyzl.h"

#include <freexl.h>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "core/env.h"
#include "core/errors.h"
#include "core/helperprogram.h"
#include "core/hzspell.h"
#include "core/messages.h"
#include "core/screens.h"
#include "core/textfmt.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "widgets/desk.h"

namespace tarvo {

TARVO_SCREEN(TFormdyzl, Modal);

namespace {

const QString kTemplateFolder = QStringLiteral("导入模板");
const QString kWorkbookFilter = QStringLiteral("excel (*.xls)");
// The menu items of the screens whose tables the imports fill: 员工/驾驶员信息, 配件信息设置.
const QString kDriversItem = QStringLiteral("s_ygxx");
const QString kPartsItem = QStringLiteral("N7");

// An import is the work of the screen whose table it fills: the operator needs its grant.
bool granted(const QString& item) {
    if (mayOpen(item)) return true;
    Msg::show(QStringLiteral("您没有此权限，请和管理员联系！"));
    return false;
}

// Blanks and control characters count as padding, as typed cells often carry them.
QString trimCell(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

QString columnName(int col) {
    return QString(QChar('A' + col - 1));
}

int g_readLimitMs = 5000;

// More output than the largest sheet an .xls holds could give is no workbook's.
constexpr qsizetype kMaxReaderOutput = 256LL * 1024 * 1024;
constexpr qint64 kMaxRows = 65536;

// The columns any import reads (A..Y).
const int kColumnsRead = 25;

QString unescape(QByteArrayView v) {
    QByteArray out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return QString::fromUtf8(out);
}

// The first worksheet of an .xls workbook, every cell read at once as text. The reading library
// runs in a process of its own; one time limit covers the whole read, the reader's work and the
// taking in of what it wrote. A workbook that crashes the reader, hangs it, makes it say
// something unexpected or takes too long is "not a readable workbook", and nothing has been
// written yet.
class Workbook {
  public:
    explicit Workbook(const QString& path) {
        const QString shown = QDir::toNativeSeparators(path);
        const Error unreadable(
            QStringLiteral("无法打开文件“%1”，它不是可读取的Excel工作簿（*.xls）。").arg(shown));
        clock_.start();
        const HelperRun run =
            runHelper(helperProgram("tarvo-xlsread", "TARVO_XLSREAD"),
                      {path, QString::number(kColumnsRead)}, {}, g_readLimitMs, kMaxReaderOutput);
        if (!run.ended) throw unreadable;
        if (run.exitCode == 3)
            throw Error(QStringLiteral("文件“%1”中没有可读取的工作表。").arg(shown));
        if (run.exitCode != 0 || !parse(run.out)) throw unreadable;
    }

    int rows() const { return rows_; }

    // Row and column count from 1; a cell beyond the used columns is empty.
    QString text(int row, int col) const {
        if (row < 1 || row > rows_ || col < 1 || col > cols_) return {};
        return cells_[(row - 1) * cols_ + (col - 1)];
    }

  private:
    // Takes the reader's output; false when it is not exactly what the reader writes. A cell
    // the reader could not read refuses the whole workbook, naming its place.
    bool parse(const QByteArray& out) {
        QList<QByteArrayView> lines;
        qsizetype from = 0;
        for (qsizetype at; (at = out.indexOf('\n', from)) >= 0; from = at + 1)
            lines << QByteArrayView(out).sliced(from, at - from);
        if (from != out.size()) return false;  // cut off in the middle of a line
        if (lines.size() < 3 || lines.front() != "TARVO-XLS 1" || lines.back() != "END")
            return false;
        const QList<QByteArray> dims = lines[1].toByteArray().split(' ');
        bool okRows = false;
        bool okCols = false;
        if (dims.size() != 2) return false;
        const qint64 rows = dims[0].toLongLong(&okRows);
        const qint64 cols = dims[1].toLongLong(&okCols);
        if (!okRows || !okCols || rows < 0 || rows > kMaxRows || cols < 0 || cols > kColumnsRead ||
            rows * cols != lines.size() - 3)
            return false;
        rows_ = static_cast<int>(rows);
        cols_ = static_cast<int>(cols);
        cells_.reserve(rows * cols);
        for (qsizetype i = 2; i < lines.size() - 1; ++i) {
            if (i % 4096 == 0 && clock_.elapsed() > g_readLimitMs) return false;
            const QByteArrayView line = lines[i];
            const qsizetype n = cells_.size();
            if (line == "E")
                throw Error(QStringLiteral("第%1行%2列的单元格无法读取，没有导入任何数据。")
                                .arg(n / cols_ + 1)
                                .arg(columnName(static_cast<int>(n % cols_) + 1)));
            const qsizetype blank = line.indexOf(' ');
            bool okType = false;
            const int type = line.first(blank < 0 ? line.size() : blank).toInt(&okType);
            const QByteArrayView value = blank < 0 ? QByteArrayView() : line.sliced(blank + 1);
            FreeXL_CellValue cell;
            cell.type = static_cast<unsigned char>(type);
            QByteArray text;
            bool ok = okType;
            switch (type) {
                case FREEXL_CELL_NULL:
                    ok = ok && blank < 0;
                    break;
                case FREEXL_CELL_INT:
                    cell.value.int_value = value.toInt(&ok);
                    ok = ok && okType;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.value.double_value = value.toDouble(&ok);
                    ok = ok && okType;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    ok = ok && blank >= 0;
                    text = unescape(value).toUtf8();
                    cell.value.text_value = text.constData();
                    break;
                default:
                    ok = false;
            }
            if (!ok) return false;
            cells_ << ImportCellText(cell);
        }
        return true;
    }

    QElapsedTimer clock_;
    QStringList cells_;
    int rows_ = 0;
    int cols_ = 0;
};

// One worksheet row with the conversions of the date and number columns. A cell that holds
// something else than its column's kind stops the import with its place in the sheet, rather
// than being stored as a made-up date or 0.
class Row {
  public:
    Row(const Workbook& book, int row) : book_(book), row_(row) {}

    QString text(int col) const { return book_.text(row_, col); }

    // An empty cell stands for today.
    QString dateTime(int col) const {
        const QString t = text(col);
        if (t.isEmpty()) return Fmt::dbDate(Env::today());
        if (!Fmt::isDate(t)) bad(col, t, QStringLiteral("日期"));
        return Fmt::dbDateTime(Fmt::parseDateTime(t));
    }

    // An empty cell reads 0.
    double number(int col) const {
        const QString t = text(col);
        if (t.isEmpty()) return 0;
        if (!Fmt::isFloat(t)) bad(col, t, QStringLiteral("数字"));
        return Fmt::parseFloat(t);
    }

  private:
    [[noreturn]] void bad(int col, const QString& t, const QString& kind) const {
        throw Error(QStringLiteral("第%1行%2列的“%3”不是有效的%4，没有导入任何数据。")
                        .arg(row_)
                        .arg(columnName(col), t, kind));
    }

    const Workbook& book_;
    int row_;
};

struct Import {
    QString deleteSql;
    QString insertSql;
    // The parameters of the delete, and the row's values for them.
    QStringList keyParams;
    std::function<QStringList(const Row&)> key;
    // The column of the name, without which a row only deletes (and its heading, as the
    // message of a workbook without a row to import names it).
    int nameColumn;
    QString nameHeading;
    std::function<void(const Row&, DataSet*)> bind;
};

const Import& drivers() {
    static const Import imp{
        QStringLiteral("delete from cl_jsyb  where Ygxm= :Ygxm   "),
        QStringLiteral(
            "insert into cl_jsyb(Pyzjh,Ygxm,Bmmc,zw,Xb,Csrq,Mz,jg,Sfzh,Xl,Byxx,Tell,Sjhm,Email,"
            "Addr,Rzrq,Sfty,Jsyzh,Fzrq,Yxqx,Zjcx,Fzjg,Jl,Nsdq,bz) values(:Pyzjh,:Ygxm,:Bmmc,:zw,"
            ":Xb,:Csrq,:Mz,:jg,:Sfzh,:Xl,:Byxx,:Tell,:Sjhm,:Email,:Addr,:Rzrq,:Sfty,:Jsyzh,:Fzrq,"
            ":Yxqx,:Zjcx,:Fzjg,:Jl,:Nsdq,:bz)"),
        {QStringLiteral("Ygxm")},
        [](const Row& r) { return QStringList{r.text(2)}; },
        2,
        QStringLiteral("姓名"),
        [](const Row& r, DataSet* q) {
            const QString name = r.text(2);
            q->setParam(QStringLiteral("Pyzjh"), GetPinyinInitials(name));
            q->setParam(QStringLiteral("Ygxm"), name);
            // Text columns C..O, R, U, V and Y; Q is not read.
            static const QList<QPair<const char*, int>> texts = {
                {"Bmmc", 3},  {"zw", 4},     {"Xb", 5},    {"Csrq", 6},   {"Mz", 7},
                {"jg", 8},    {"Sfzh", 9},   {"Xl", 10},   {"Byxx", 11},  {"Tell", 12},
                {"Sjhm", 13}, {"Email", 14}, {"Addr", 15}, {"Jsyzh", 18}, {"Zjcx", 21},
                {"Fzjg", 22}, {"bz", 25}};
            for (const auto& [param, col] : texts)
                q->setParam(QString::fromLatin1(param), r.text(col));
            q->setParam(QStringLiteral("Rzrq"), r.dateTime(16));
            q->setParam(QStringLiteral("Sfty"), QStringLiteral("否"));
            q->setParam(QStringLiteral("Fzrq"), r.dateTime(19));
            q->setParam(QStringLiteral("Yxqx"), r.number(20));
            q->setParam(QStringLiteral("Jl"), r.number(23));
            q->setParam(QStringLiteral("Nsdq"), r.dateTime(24));
        }};
    return imp;
}

const Import& parts() {
    static const Import imp{
        QStringLiteral("delete from cl_pjb  where pjbm= :pjbm and pjmc= :pjmc  "),
        QStringLiteral("insert into cl_pjb(pjbm,Pjmc,Pyzjh,Xhgg,Jldw,Dj,czy,bz,sfty) "
                       "values(:pjbm,:Pjmc,:Pyzjh,:Xhgg,:Jldw,:Dj,:czy,:bz,:sfty)"),
        {QStringLiteral("pjbm"), QStringLiteral("pjmc")},
        [](const Row& r) {
            return QStringList{r.text(1), r.text(3)};
        },
        3,
        QStringLiteral("名称"),
        [](const Row& r, DataSet* q) {
            const QString name = r.text(3);
            q->setParam(QStringLiteral("pjbm"), r.text(1));
            q->setParam(QStringLiteral("Pjmc"), name);
            q->setParam(QStringLiteral("Pyzjh"), GetPinyinInitials(name));
            q->setParam(QStringLiteral("Xhgg"), r.text(4));
            q->setParam(QStringLiteral("Jldw"), r.text(5));
            q->setParam(QStringLiteral("Dj"), r.number(6));
            q->setParam(QStringLiteral("czy"), OperatorCode);
            q->setParam(QStringLiteral("bz"), r.text(7));
            q->setParam(QStringLiteral("sfty"), QStringLiteral("否"));
        }};
    return imp;
}

// Rows 2..last of the first worksheet (row 1 holds the headings), all in one transaction: a
// workbook that fails on any row, or has no row with a name, leaves the tables as they were.
void runImport(const Import& imp, const QString& path, QProgressBar* bar) {
    const Workbook book(path);
    const int rows = book.rows();
    bar->setMinimum(0);
    bar->setMaximum(std::max(rows, 1));  // a range of 0..0 would show as busy
    bar->setValue(0);
    Transaction t;
    int imported = 0;
    // Keys of rows without a name that have been deleted: no later row can store such a key
    // again, so deleting it once more changes nothing.
    QSet<QStringList> cleared;
    for (int r = 2; r <= rows; ++r) {
        bar->setValue(r);
        bar->repaint();
        const Row row(book, r);
        const QStringList key = imp.key(row);
        const bool named = !row.text(imp.nameColumn).isEmpty();
        if (!named && cleared.contains(key)) {
            bar->setValue(rows);
            continue;
        }
        DataSet* up = dbhouse->qup;
        up->close();
        up->setSql(imp.deleteSql);
        for (int k = 0; k < key.size(); ++k) up->setParam(imp.keyParams[k], key[k]);
        up->exec();
        if (!named) {
            cleared.insert(key);
            bar->setValue(rows);
            continue;
        }
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(imp.insertSql);
        imp.bind(row, ins);
        ins->exec();
        ++imported;
    }
    if (imported == 0)
        throw Error(
            QStringLiteral("文件“%1”中没有可导入的数据：第2行起每一行的%2列（%3）都是空的。")
                .arg(QDir::toNativeSeparators(path), columnName(imp.nameColumn), imp.nameHeading));
    t.commit();
}

}  // namespace

void setWorkbookReadLimit(int ms) {
    g_readLimitMs = ms;
}

QString ImportCellText(const FreeXL_CellValue_str& cell) {
    QString s;
    switch (cell.type) {
        case FREEXL_CELL_INT:
            s = QString::number(cell.value.int_value);
            break;
        case FREEXL_CELL_DOUBLE:
            s = Fmt::showFloat(cell.value.double_value);
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            s = QString::fromUtf8(cell.value.text_value);
            break;
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
            const QString raw = QString::fromUtf8(cell.value.text_value);
            const QDateTime t = Fmt::fromDb(raw);
            s = t.isValid() ? Fmt::showDateTime(t) : raw;
            break;
        }
        case FREEXL_CELL_TIME: {
            const QString raw = QString::fromUtf8(cell.value.text_value);
            const QTime t = QTime::fromString(raw, QStringLiteral("HH:mm:ss"));
            s = t.isValid() ? Fmt::showTime(t) : raw;
            break;
        }
        default:
            break;
    }
    return trimCell(s);
}

TFormdyzl::TFormdyzl(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("导入资料信息"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);  // a fixed frame with close only

    auto link = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    Label2 = link("Label2", QStringLiteral("车辆信息导入格式"));
    Label1 = link("Label1", QStringLiteral("员工信息导入格式"));
    Label3 = link("Label3", QStringLiteral("驾驶员导入格式"));
    Label4 = link("Label4", QStringLiteral("往来单位导入格式"));
    Label7 = link("Label7", QStringLiteral("配件信息导入格式"));
    Label8 = link("Label8", QStringLiteral("年检记录格式"));
    Label9 = link("Label9", QStringLiteral("保险记录格式"));
    Label3->hide();
    Label7->hide();

    Label5 = new QLabel(
        QStringLiteral("提示：将事先以Excel编辑好的固定格式导入到软件相应的资料档案中，请严格参照"),
        this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6 = new QLabel(
        QStringLiteral("上方的样例格式进行编辑后再导入,如格式不同，则会发生数据导入错误！"), this);
    Label6->setObjectName(QStringLiteral("Label6"));

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    BitBtn4 = button("BitBtn4", QStringLiteral("导入驾驶员信息"));
    BitBtn6 = button("BitBtn6", QStringLiteral("导入配件信息"));
    BitBtn2 = button("BitBtn2", QStringLiteral("返回"));
    BitBtn4->hide();
    BitBtn6->hide();
    // Each import writes the table of one screen and follows that screen's grant.
    BitBtn4->setEnabled(mayOpen(kDriversItem));
    BitBtn6->setEnabled(mayOpen(kPartsItem));

    pg1 = new QProgressBar(this);
    pg1->setObjectName(QStringLiteral("pg1"));
    pg1->setTextVisible(false);
    pg1->setValue(0);

    auto* links = new QGridLayout;
    const QList<QLabel*> order = {Label2, Label1, Label3, Label4, Label7, Label8, Label9};
    for (int i = 0; i < order.size(); ++i) links->addWidget(order[i], i / 4, i % 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn4);
    buttons->addWidget(BitBtn6);
    buttons->addWidget(BitBtn2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(links);
    box->addSpacing(12);
    box->addWidget(Label5);
    box->addWidget(Label6);
    box->addSpacing(12);
    box->addLayout(buttons);
    box->addWidget(pg1);
    box->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn4, &QPushButton::clicked, this, guard([this] { BitBtn4Click(); }));
    connect(BitBtn6, &QPushButton::clicked, this, guard([this] { BitBtn6Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guard([this] { close(); }));
}

bool TFormdyzl::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (QLabel* l : {Label1, Label2, Label3, Label4, Label7, Label8, Label9})
            if (o == l) {
                runGuarded([this] { openTemplates(); });
                return true;
            }
    }
    return QDialog::eventFilter(o, e);
}

// Every link opens the same folder. It is made when missing, so that the link always shows
// the place where the templates belong.
void TFormdyzl::openTemplates() {
    const QString folder = Env::programPath(kTemplateFolder);
    QDir().mkpath(folder);
    Env::openUrl(QUrl::fromLocalFile(folder));
}

QString TFormdyzl::chooseWorkbook() {
    return Msg::openFile(QString(), Env::programDir(), kWorkbookFilter);
}

void TFormdyzl::BitBtn4Click() {
    if (!granted(kDriversItem)) return;
    const QString path = chooseWorkbook();
    if (path.isEmpty()) return;
    runImport(drivers(), path, pg1);
    finished();
}

void TFormdyzl::BitBtn6Click() {
    if (!granted(kPartsItem)) return;
    const QString path = chooseWorkbook();
    if (path.isEmpty()) return;
    runImport(parts(), path, pg1);
    finished();
}

void TFormdyzl::finished() {
    Msg::show(QStringLiteral("导入成功"));
    close();
    pg1->setValue(0);
}

}  // namespace tarvo
