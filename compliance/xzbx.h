#pragma once
#include <QDateTime>
#include <optional>

#include "widgets/dialogs.h"

namespace tarvo {

class DataSet;

// The fields of one insurance policy as both policy dialogs show them, with their pick
// buttons, and the rows a save writes besides the policy: its cost-ledger row and its due row.
class PolicyDialog : public RecordDialog {
    Q_OBJECT
  public:
    // `filteredPremium`: the premium field takes only the keys of a number.
    PolicyDialog(QWidget* owner, const QString& caption, bool filteredPremium);

    static inline const QString kListSql =
        QStringLiteral("select * from cl_bxjlb where tbrq>= :rq0 and tbrq<= :rq1  order by iid ");

    struct Values {
        QString plate, number, kind, insurer, handler, remark, fleet;
        QDateTime date, due;
        double premium = 0;
    };

  protected:
    // Checks and reads every field, the fleet lookup included; empty after the message. A
    // premium that is no number throws the conversion error.
    std::optional<Values> readFields();
    // Binds the policy's columns under their lower-case names (without czy).
    static void bindRecord(DataSet* q, const Values& v);
    static void insertRows(qint64 riid, const Values& v);
    static void updateRows(qint64 riid, const Values& v);
};

// Adds policies; stays open for the next one.
class TFormxzbx : public PolicyDialog {
    Q_OBJECT
  public:
    explicit TFormxzbx(QWidget* owner);

  protected:
    void BitBtn1Click() override;
    void showEvent(QShowEvent* e) override;

  private:
    void FormShow();
    bool shown_ = false;
};

}  // namespace tarvo
