#pragma once
#include "widgets/pickdialog.h"

class QLineEdit;

namespace tarvo {

// Picks a summary phrase kept from earlier debts and repayments; the phrase list is edited
// here too (its "删除" deletes at once).
class TFormdczyxx : public PickDialog {
    Q_OBJECT
  public:
    explicit TFormdczyxx(QWidget* owner);

    // The summary search of the debt dialogs: the phrases starting with the field's text; one
    // is taken at once, several are offered in this dialog. Returns true when one was taken.
    static bool searchInto(QWidget* owner, QLineEdit* field);
    // Keeps a summary that is not yet in the phrase list.
    static void learn(const QString& summary);

  private:
    void deletePhrase();
};

}  // namespace tarvo
