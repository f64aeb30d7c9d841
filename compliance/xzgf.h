#pragma once
#include <QDateTime>

#include "widgets/dialogs.h"

class QComboBox;

namespace tarvo {

class DataSet;

// The fields of one fee payment as both fee dialogs show them: Edit1…Edit5, the payment kind
// ComboBox1, then Edit6 (period in months), Edit7 (handler) and Edit8 (remark).
class FeeDialog : public RecordDialog {
    Q_OBJECT
  public:
    FeeDialog(QWidget* owner, const QString& caption);

    QComboBox* ComboBox1;  // 交费方式

    static inline const QString kOnce = QStringLiteral("一次付");
    static inline const QString kPeriodic = QStringLiteral("周期付");

  protected:
    // Every value of a save, read and converted before anything is written.
    struct Values {
        QString cphm, fymc, sfdw, jffs, jsr, bz;
        QDateTime jfrq;
        double jfje = 0;
        double zqsl = 0;
        QDateTime due;  // next due date, for a periodic fee
    };
    // Plate, fee name, payment date and amount must be there, the date must read as one (its
    // message differs between the dialogs); then the numbers, an empty period reading 0 where
    // asked. Nothing after a check's message; a number that is none throws the conversion
    // error.
    std::optional<Values> readValues(const QString& badDate, bool emptyPeriodIsZero);

    // Binds the fee's columns (not the key) under their lower-case names.
    static void bindFee(DataSet* q, const Values& v);
    // Binds the due row's copies of the fee (not riid).
    static void bindDue(DataSet* q, const Values& v);

    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    // The period can be typed only for a periodic fee.
    void updatePeriodLock();
};

// Adds fee payments; stays open for the next one.
class TFormxzgf : public FeeDialog {
    Q_OBJECT
  public:
    explicit TFormxzgf(QWidget* owner);

  protected:
    void BitBtn1Click() override;

  private:
    // Every field and the kind empty, today's date proposed, the plate focused.
    void startEntry();
};

}  // namespace tarvo
