#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace tarvo {

// Completes a dispatch with its return: end date and time, end reading, distance, hours, fees
// and their total, a note and the returned flag. The dispatch itself is shown read-only.
class TFormxzjc : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzjc(QWidget* owner);

    // 重填: empties the return data and the flag; the dispatch and its number stay.
    void BitBtn1Click();
    void BitBtn2Click();  // 打印: the return sheet
    void BitBtn3Click();  // 保存
    void BitBtn6Click();  // 计算时长
    void BitBtn7Click();  // 计算合计费用

    // The key of the dispatch the list filled in (whose number is Edit2).
    void openedDispatch(qint64 iid) { dispatchIid_ = iid; }

    // The dispatch.
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QComboBox* ComboBox1;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit11;
    QLineEdit* Edit12;
    QLineEdit* Edit13;
    QTimeEdit* dtp1;
    QLineEdit* Edit14;
    QLineEdit* Edit16;
    // The return.
    QLineEdit* Edit15;
    QTimeEdit* dtp2;
    QLineEdit* Edit17;  // 结束表读数
    QLineEdit* Edit18;  // 总时长
    QLineEdit* Edit19;  // 行驶里程
    QLineEdit* Edit20;  // 过路桥费
    QLineEdit* Edit21;  // 停车费
    QLineEdit* Edit22;  // 其他费用
    QLineEdit* Edit23;  // 费用合计
    QLineEdit* Edit24;  // 交车备注
    QComboBox* ComboBox2;

    QPushButton* BitBtn1;  // 重填
    QPushButton* BitBtn2;  // 打印
    QPushButton* BitBtn3;  // 保存
    QPushButton* BitBtn4;  // 返回
    QPushButton* BitBtn5;  // 报表设计
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn11;

  private:
    void distance();

    qint64 dispatchIid_ = 0;
};

}  // namespace tarvo
