#pragma once
#include "widgets/dialogs.h"

namespace tarvo {

// Moves money from a main card to a sub-card, one allocation after the other; both cards are
// found by their numbers.
class TFormxzztoc : public RecordDialog {
    Q_OBJECT
  public:
    explicit TFormxzztoc(QWidget* owner);

    QPushButton* BitBtn2;  // the main card search
    QPushButton* BitBtn3;  // the sub-card search
    QPushButton* BitBtn4;  // the date picker
    QPushButton* ini;      // hidden: empties the fields for a new allocation

  protected:
    void BitBtn1Click() override;

  private:
    // Searches the card typed in field `first` among cards of `type`; fills fields
    // first..first+3 and moves to field `next`.
    void searchCard(int first, const QString& type, int next);
    void iniClick();
    // Moves the fields of rows first..last into a titled group box.
    void groupRows(const QString& title, const QString& name, int first, int last);
    void alignGroups();
};

}  // namespace tarvo
