#pragma once
#include "fuel/cyhtj.h"

class QComboBox;

namespace tarvo {

// Litres and amounts per group with the fuel records of one group below: the first group's
// after "查询", a clicked group's after a click.
class FuelTotalsScreen : public FuelStatsScreen {
    Q_OBJECT
  public:
    // `key`: the summary's field whose records the detail lists; `detailOrder` their order.
    FuelTotalsScreen(QWidget* parent, ListSpec spec, const QString& detailTitle, QString key,
                     QString detailOrder);

    DBGridEh* DBGrid2;
    QPushButton* pickButton;     // BitBtn3, beside Edit1
    QPushButton* spSkinButton3;  // 导出下面明细

  protected:
    // Runs the summary already built, then the detail of its first group.
    void openSummary();
    void closeEvent(QCloseEvent* e) override;

  private:
    // The records of one group; without a group the detail stays empty.
    void showDetail(int row);
    void exportDetail();
    QString key_;
    QString detailOrder_;
    DataSet* detail_;
};

// Fuel per vehicle, cash and card, with the selected vehicle's records below.
class TFormcljytj : public FuelTotalsScreen {
    Q_OBJECT
  public:
    explicit TFormcljytj(QWidget* parent = nullptr);

    QComboBox* ComboBox1;  // payment kind
    QComboBox* ComboBox2;  // fleet

  protected:
    void search() override;
};

}  // namespace tarvo
