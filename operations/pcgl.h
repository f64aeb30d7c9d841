#pragma once
#include <optional>

#include "widgets/listscreen.h"

namespace tarvo {

// Builds the dispatch lists' search on their shared query: applicant (always, contains),
// plate (contains), application date from and to as typed, the returned flag when given,
// ordered by number. A date alone as the upper bound covers that whole day.
void buildDispatchSearch(DataSet* q, const QString& applicant, const QString& plate,
                         const QString& from, const QString& to,
                         const std::optional<QString>& returned = std::nullopt);

// The dispatches of a period: new dispatches, corrections and reprints, deletes.
class TFormpcgl : public ListScreen {
    Q_OBJECT
  public:
    explicit TFormpcgl(QWidget* parent = nullptr);

    QPushButton* ini() const { return BitBtn3; }

  protected:
    void FormShow() override;
    void search() override;
    void addRecord() override;
    void editRecord() override;
    void deleteRecord() override;
};

}  // namespace tarvo
