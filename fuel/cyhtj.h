#pragma once
#include "widgets/listscreen.h"

class QComboBox;

namespace tarvo {

// What the fuel statistics share: nothing is shown before "查询", a fleet combo of "所有" and
// the fleets, and the date window filled at the opening.
class FuelStatsScreen : public ListScreen {
    Q_OBJECT
  public:
    FuelStatsScreen(QWidget* parent, ListSpec spec, const QString& hint, const char* fleetBox);

    QComboBox* fleetBox() const { return fleet_; }

  protected:
    void FormShow() override;
    // The summary's clauses for a combo unless it reads "所有".
    void addChoice(QComboBox* box, const QString& column);
    // Places a button of the screen before "返回".
    QPushButton* addButtonBeforeReturn(const QString& name, const QString& caption,
                                       std::function<void()> fn);

  private:
    QComboBox* fleet_;
};

// Consumption per vehicle: money, litres, distance and litres per 100 km of every plate.
class TFormcyhtj : public FuelStatsScreen {
    Q_OBJECT
  public:
    explicit TFormcyhtj(QWidget* parent = nullptr);

    QComboBox* ComboBox1;        // fleet
    QPushButton* spSkinButton1;  // 打印预览
    QPushButton* spSkinButton2;  // 查询
    QPushButton* spSkinButton3;  // 导出Excel
    QPushButton* spSkinButton4;  // 返回

  protected:
    void search() override;

  private:
    void print();
};

}  // namespace tarvo
