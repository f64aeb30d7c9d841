#include "fuel/attachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "db/dataset.h"
#include "db/dbware.h"
#include "fuel/documents.h"
#include "widgets/dialogs.h"
#include "widgets/grid.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxzddwj::TFormxzddwj(QWidget* owner, const QString& caption) : QDialog(owner) {
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* form = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("油卡编号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    auto* nameLabel = new QLabel(QStringLiteral("文件名"), this);
    nameLabel->setObjectName(QStringLiteral("Label2"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    BitBtn1 = new QPushButton(QStringLiteral("选择文件"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    epath = new QLineEdit(this);
    epath->setObjectName(QStringLiteral("epath"));
    epath->setReadOnly(true);
    epath->setVisible(false);
    auto* memoLabel = new QLabel(QStringLiteral("文件说明"), this);
    memoLabel->setObjectName(QStringLiteral("Label3"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The description column holds 250 characters.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Memo1->toPlainText();
        if (t.size() > kMaxDescription) Memo1->setPlainText(t.left(kMaxDescription));
    });
    form->addWidget(Label1, 0, 0);
    form->addWidget(Edit1, 0, 1);
    form->addWidget(nameLabel, 1, 0);
    form->addWidget(Edit2, 1, 1);
    form->addWidget(BitBtn1, 1, 2);
    form->addWidget(memoLabel, 2, 0, Qt::AlignTop);
    form->addWidget(Memo1, 2, 1, 1, 2);
    BitBtn2 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BitBtn2);
    row->addWidget(BitBtn3);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, guard([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(6); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(7); });
}

void TFormxzddwj::BitBtn1Click() {
    const QString chosen =
        Msg::openFile(QStringLiteral("请选择需要需要上传的文件"), QString(), QString());
    if (chosen.isEmpty()) return;
    Edit2->setText(QFileInfo(chosen).completeBaseName());
    epath->setText(chosen);
}

namespace Attachments {

namespace {
QString tableOf(Owner kind) {
    return kind == Owner::FuelRecord ? QStringLiteral("dd_ckwjbjy") : QStringLiteral("dd_ckwjb");
}

const DocumentKind& ownerKind(Owner kind) {
    return kind == Owner::FuelRecord ? kFuelNo : kTopUpNo;
}

bool hasRows(DataSet* q) {
    return q->isOpen() && q->hasRow(0);
}

void reload(Owner kind, DataSet* files, const QString& number) {
    files->close();
    files->setSql(
        QStringLiteral("select * from %1 where xsdh= :xsdh order by iid ").arg(tableOf(kind)));
    files->setParam(QStringLiteral("xsdh"), number);
    files->open();
}

// Whether `path` lies inside `folder` (both as they resolve now).
bool inside(const QString& path, const QString& folder) {
    const QString base = QDir(folder).canonicalPath();
    const QString target = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && !target.isEmpty() && target.startsWith(base + '/');
}

void failed(const QString& text) {
    Msg::error(text, QStringLiteral("操作失败"));
}
}  // namespace

QString fileNameIn(const QString& name, const QString& extension) {
    auto lastPart = [](const QString& s) {
        const qsizetype cut = std::max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
        return s.mid(cut + 1);
    };
    const QString result = lastPart(name.trimmed()) + lastPart(extension.trimmed());
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QString();
    for (QChar c : result)
        if (c.category() == QChar::Other_Control) return QString();
    return result;
}

void add(QWidget* screen, Owner kind, DataSet* owners, DataSet* files,
         const std::function<void()>& requery) {
    if (!hasRows(owners)) return;
    // A record without a document number (a card's opening row) would share its files with
    // every other such record.
    const QString number = owners->asString(QStringLiteral("djh"));
    if (number.isEmpty()) return;
    const qint64 owner = owners->asInteger(QStringLiteral("iid"));
    const QString plate =
        kind == Owner::FuelRecord ? owners->asString(QStringLiteral("cphm")) : QString();
    std::unique_ptr<TFormxzddwj> d(kind == Owner::FuelRecord ? new TFormxzddwj_jy(screen)
                                                             : new TFormxzddwj(screen));
    d->Label1->setText(QStringLiteral("油卡编号"));
    d->Edit1->setText(owners->asString(QStringLiteral("ykbh")));
    d->Edit2->clear();
    d->Memo1->clear();
    if (execModal(d.get()) != 6) return;
    const QFileInfo chosen(d->epath->text());
    if (d->epath->text().isEmpty() || !chosen.isFile()) {
        Msg::show(QStringLiteral("请选择文件"));
        return;
    }
    const QString card = d->Edit1->text();
    const QString path = Env::programPath(QStringLiteral("path/") + card + '/' + chosen.fileName());
    const QString extension = chosen.suffix().isEmpty() && !chosen.fileName().endsWith('.')
                                  ? QString()
                                  : '.' + chosen.suffix();
    QFile file(chosen.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        requeryOnRefusal(
            [&] {
                Transaction t;
                // The file is stored under the number only while the owner the list showed
                // holds it.
                if (!DocumentHolds(ownerKind(kind), owner, number)) {
                    Msg::show(FuelDocument::kUploadGone);
                    return;
                }
                DataSet* in = dbhouse->qin;
                in->close();
                if (kind == Owner::FuelRecord)
                    in->setSql(QStringLiteral(
                        "insert into dd_ckwjbjy(xsdh,wjmc,wjpath,bzsm,czy,drq,wj,kzm,ykbh,cphm )"
                        " values(:xsdh,:wjmc,:wjpath,:bzsm,:czy,:drq,:wj,:kzm,:ykbh,:cphm)"));
                else
                    in->setSql(QStringLiteral(
                        "insert into dd_ckwjb(xsdh,wjmc,wjpath,bzsm,czy,drq,wj,kzm,ykbh )"
                        " values(:xsdh,:wjmc,:wjpath,:bzsm,:czy,:drq,:wj,:kzm,:ykbh)"));
                in->setParam(QStringLiteral("xsdh"), number);
                in->setParam(QStringLiteral("wjmc"), d->Edit2->text());
                in->setParam(QStringLiteral("wjpath"), path);
                in->setParam(QStringLiteral("bzsm"), d->Memo1->toPlainText());
                in->setParam(QStringLiteral("czy"), OperatorCode);
                in->setParam(QStringLiteral("drq"), Env::today());
                in->setParam(QStringLiteral("wj"), bytes);
                in->setParam(QStringLiteral("kzm"), extension);
                in->setParam(QStringLiteral("ykbh"), card);
                if (kind == Owner::FuelRecord) in->setParam(QStringLiteral("cphm"), plate);
                in->exec();
                t.commit();
            },
            requery);
    } catch (const DbError&) {
        failed(QStringLiteral("上传文件失败！"));
        return;
    }
    reload(kind, files, number);
}

void remove(Owner kind, DataSet* owners, DataSet* files, const std::function<void()>& requery) {
    if (!hasRows(files)) return;
    if (!Msg::ask(QStringLiteral("您确定要删除你选择的这条记录吗？"), QStringLiteral("询问")))
        return;
    const QString path = files->asString(QStringLiteral("wjpath"));
    const qint64 file = files->asInteger(QStringLiteral("iid"));
    // The files shown are those of the owners' current row.
    const qint64 owner = hasRows(owners) ? owners->asInteger(QStringLiteral("iid")) : 0;
    const QString number = hasRows(owners) ? owners->asString(QStringLiteral("djh")) : QString();
    requeryOnRefusal(
        [&] {
            Transaction t;
            // Gone with its owner, or deleted by another desk on its own.
            bool gone = number.isEmpty() || !DocumentHolds(ownerKind(kind), owner, number);
            if (!gone) {
                DataSet* up = dbhouse->qup;
                up->close();
                up->setSql(QStringLiteral("delete from %1 where iid= :iid and xsdh= :xsdh ")
                               .arg(tableOf(kind)));
                up->setParam(QStringLiteral("iid"), file);
                up->setParam(QStringLiteral("xsdh"), number);
                up->exec();
                gone = up->rowsAffected() == 0;
            }
            if (gone) {
                Msg::show(kDeleteGone);
                return;
            }
            t.commit();
        },
        requery);
    // The stored path is built from typed text: only a file under our own folder goes.
    if (inside(path, Env::programPath(QStringLiteral("path")))) QFile::remove(path);
    ListScreen::requery(files->name());
}

void download(DataSet* files) {
    if (!hasRows(files)) return;
    const QString name = files->asString(QStringLiteral("wjmc")).trimmed();
    const QString extension = files->asString(QStringLiteral("kzm")).trimmed();
    QString chosen = Msg::saveFile(
        QString(), fileNameIn(name, QString()),
        QStringLiteral("文件类型（*") + extension + QStringLiteral("）(*") + extension + ')');
    if (chosen.isEmpty()) return;
    // A name typed with its extension keeps it once.
    if (!chosen.endsWith(extension, Qt::CaseInsensitive)) chosen += extension;
    const QByteArray bytes = files->asBytes(QStringLiteral("wj"));
    QFile out(chosen);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        failed(QStringLiteral("下载文件失败！"));
        return;
    }
    out.close();
    Env::openUrl(QUrl::fromLocalFile(QFileInfo(chosen).absolutePath()));
}

void open(DataSet* files) {
    if (!hasRows(files)) return;
    const QString folder = Env::programPath(QStringLiteral("filepath"));
    const QString name =
        fileNameIn(files->asString(QStringLiteral("wjmc")), files->asString(QStringLiteral("kzm")));
    const QByteArray bytes = files->asBytes(QStringLiteral("wj"));
    if (name.isEmpty() || !QDir().mkpath(folder)) {
        failed(QStringLiteral("文件打开失败！"));
        return;
    }
    const QString path = QDir(folder).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        failed(QStringLiteral("文件打开失败！"));
        return;
    }
    out.close();
    Env::openUrl(QUrl::fromLocalFile(path));
}

void wire(QWidget* screen, Owner kind, DataSet* owners, DBGridEh* files,
          std::function<void()> requery) {
    QWidget* panel = files->parentWidget();
    auto button = [panel](const char* name) {
        return panel->findChild<QPushButton*>(QLatin1String(name));
    };
    DataSet* list = files->dataSet();
    QObject::connect(button("spSkinButton10"), &QPushButton::clicked, screen,
                     guard([=] { add(screen, kind, owners, list, requery); }));
    QObject::connect(button("spSkinButton11"), &QPushButton::clicked, screen,
                     guard([=] { remove(kind, owners, list, requery); }));
    QObject::connect(button("spSkinButton12"), &QPushButton::clicked, screen,
                     guard([=] { download(list); }));
    QObject::connect(button("spSkinButton7"), &QPushButton::clicked, screen,
                     guard([=] { open(list); }));
}

}  // namespace Attachments

}  // namespace tarvo
