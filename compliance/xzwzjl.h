#pragma once
#include <QDateTime>

#include "widgets/dialogs.h"

namespace tarvo {

class DataSet;

// The fields of one violation as both violation dialogs show them (Edit1…Edit8), with their
// ">>>" buttons. "保存" (spSkinButton1) holds the save itself; "返回" is spSkinButton2.
class ViolationDialog : public RecordDialog {
    Q_OBJECT
  public:
    ViolationDialog(QWidget* owner, const QString& caption);

  protected:
    // Every value of a save, read and converted before anything is written.
    struct Values {
        QString cphm, wzxm, jsrxm, wzdd, bz, sscd;
        QDateTime wzrq;
        double fkje = 0;
        double kf = 0;
    };
    // The checks in their order, then the numbers (empty points read 0) and the vehicle's
    // fleet. Nothing after a check's message; a number that is none throws the conversion error.
    std::optional<Values> readValues();
    // Binds the record's columns under their lower-case names, for the insert and the update.
    static void bind(DataSet* q, const Values& v);
};

// Adds violations; stays open for the next one.
class TFormxzwzjl : public ViolationDialog {
    Q_OBJECT
  public:
    explicit TFormxzwzjl(QWidget* owner);

  protected:
    void BitBtn1Click() override;
};

}  // namespace tarvo
