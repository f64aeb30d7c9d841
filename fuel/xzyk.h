#pragma once
#include "widgets/dialogs.h"

class QCheckBox;
class QComboBox;

namespace tarvo {

// The fields of a card as both card dialogs show them: Edit1…Edit6, the type list cbyk and the
// disabled flag cb1, which is never visible.
class CardDialog : public RecordDialog {
    Q_OBJECT
  public:
    CardDialog(QWidget* owner, const QString& caption, const QString& unitLabel);

    QComboBox* cbyk;
    QCheckBox* cb1;
    QPushButton* BitBtn3;  // the partner-firm pick of the unit

  protected:
    // A hint beside field n.
    void hint(int n, const QString& text);
    // Number, date and type, in this order; false after the message.
    bool checkRequired();
    QString disabledFlag() const;
};

// Adds cards; stays open for the next one.
class TFormxzyk : public CardDialog {
    Q_OBJECT
  public:
    explicit TFormxzyk(QWidget* owner);

  protected:
    void showEvent(QShowEvent* e) override;
    void BitBtn1Click() override;
};

}  // namespace tarvo
