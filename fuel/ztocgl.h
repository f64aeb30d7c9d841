#pragma once
#include "widgets/listscreen.h"

namespace tarvo {

// The data module's query of the three allocation lists.
inline const QString kAllocationQuery = QStringLiteral("qztoccx");

// What the allocation lists share: the card field matched against the columns of the side (or
// sides) a list shows, the date window of the last 30 days, and the print.
class AllocationList : public ListScreen {
    Q_OBJECT
  protected:
    AllocationList(QWidget* parent, ListSpec spec, QStringList cardColumns, QString orderBy);

    void FormShow() override;
    void search() override;
    // Sets a statement's text to `head` + the filter clauses and binds their values.
    void applyFilter(DataSet* q, const QString& head) const;
    // The query lists: "打印列表" under `printTitle`, and the total of `sumColumn` over the
    // same filter in the (hidden) status bar.
    void asQueryList(const QString& printTitle, const QString& sumColumn);

  private:
    void print();

    QStringList cardColumns_;
    QString orderBy_;
    QString printTitle_;
    QString sumColumn_;
};

// The allocations of both sides: allocate, the administrator's delete, export.
class TFormztocgl : public AllocationList {
    Q_OBJECT
  public:
    explicit TFormztocgl(QWidget* parent = nullptr);

    QPushButton* spSkinButton4;  // 充值删除

  protected:
    void deleteRecord() override;
};

}  // namespace tarvo
