#pragma once
#include <QDateTime>
#include <optional>

#include "widgets/dialogs.h"

namespace tarvo {

class DataSet;

// The fields of one inspection as both inspection dialogs show them, with their pick buttons,
// and the rows a save writes besides the inspection: its cost-ledger row and its due row.
class InspectionDialog : public RecordDialog {
    Q_OBJECT
  public:
    InspectionDialog(QWidget* owner, const QString& caption, int dueDatePickNext);

    static inline const QString kListSql =
        QStringLiteral("select * from cl_yjjlb where njrq>= :rq0 and njrq<= :rq1  order by iid ");

    struct Values {
        QString plate, number, office, handler, remark, fleet;
        QDateTime date, due;
        double fee = 0;
    };

  protected:
    // Checks and reads every field, the fleet lookup last; empty after the message. The add
    // dialog turns an empty fee into "0" before the dates are read, the edit dialog after.
    std::optional<Values> readFields(bool feeBeforeDates);
    // Binds the inspection's columns (and czy) under their lower-case names.
    static void bindRecord(DataSet* q, const Values& v);
    static void insertRows(qint64 riid, const Values& v);
    static void updateRows(qint64 riid, const Values& v);
};

// Adds inspections; stays open for the next one and proposes the next number each time.
class TFormxznj : public InspectionDialog {
    Q_OBJECT
  public:
    explicit TFormxznj(QWidget* owner);

  protected:
    void BitBtn1Click() override;
    void showEvent(QShowEvent* e) override;

  private:
    void FormShow();
    bool shown_ = false;
};

}  // namespace tarvo
