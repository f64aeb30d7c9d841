#include "compliance/xgsg.h"

#include <QFile>
#include <QLineEdit>

#include "core/env.h"
#include "core/errors.h"
#include "core/messages.h"
#include "db/dbware.h"
#include "masterdata/vehiclephoto.h"
#include "widgets/listscreen.h"

namespace tarvo {

TFormxgsg::TFormxgsg(QWidget* owner) : AccidentDialog(owner, QStringLiteral("修改事故")) {
    finishLayout();
}

void TFormxgsg::showStoredPhoto(qint64 riid) {
    holdPhoto({}, {}, {});
    DataSet* q = dbhouse->qmax;
    struct Close {
        DataSet* q;
        ~Close() { q->close(); }
    } close{q};
    try {
        q->close();
        q->setSql(QStringLiteral("select * from cl_sgzpb where riid= :riid order by iid"));
        q->setParam(QStringLiteral("riid"), riid);
        q->open();
        if (q->isEmpty()) return;
        const QByteArray bytes = q->asBytes(QStringLiteral("piczp"));
        const QImage picture = Photo::decode(bytes);
        if (picture.isNull()) return;
        // The path names the file only once it holds this accident's photo. A save stores the
        // bytes read here, not the file: another dialog may write its own photo there meanwhile.
        const QString path = Env::programPath(QStringLiteral("dat/clsg.jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            return;
        file.close();
        holdPhoto(path, bytes, picture);
    } catch (const Error&) {
        // A photo that cannot be shown leaves the dialog without one.
    }
}

void TFormxgsg::BitBtn1Click() {
    const std::optional<Values> v = readValues();
    if (!v) return;
    {
        Transaction t;
        DataSet* ins = dbhouse->qins;
        ins->close();
        ins->setSql(QStringLiteral(
            "update cl_sgb set wjclh= :wjclh,cphm= :cphm,jsrxm= :jsrxm,drq= :drq,sfdd= :sfdd,"
            "sgsm= :sgsm,clqk= :clqk,cljg= :cljg,dsr= :dsr,xld= :xld,zrrd= :zrrd,bxpje= :bxpje,"
            "bz= :bz,czy= :czy  where iid= :iid "));
        bindAccident(ins, *v);
        ins->setParam(QStringLiteral("iid"), recordId);
        // The photo is stored only with its accident.
        updateRecord(ins);
        writePhoto(recordId, v->photo);
        t.commit();
    }
    ListScreen::reopen(QStringLiteral("qsgcx"),
                       QStringLiteral("select * from cl_sgb   order by iid "));
    Msg::show(QStringLiteral("修成功成功！"));
    accept();
}

}  // namespace tarvo
