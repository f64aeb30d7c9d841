#pragma once
#include <QDialog>
#include <QVariantMap>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace tarvo {

class DataSet;

// Enters a new dispatch or corrects a stored one. A save updates only the dispatch the dialog
// opened, and only while its key still holds that dispatch's number; any other is inserted,
// under the next free number when another desk has stored the one shown meanwhile (the
// operator is told the number). A new dispatch's dialog then starts the next one; a
// correction closes. Enter moves through the fields in screen order.
class TFormxzpc : public QDialog {
    Q_OBJECT
  public:
    explicit TFormxzpc(QWidget* owner);

    // The stored form of a time of day, as `ksdsj` and `jsdsj` hold it.
    static inline const QString kTimeFormat = QStringLiteral("HH:mm:ss");

    // 重填: today, a new number, empty fields, the departments, the current time.
    void BitBtn1Click();
    // 打印: the dispatch sheet of what the dialog shows.
    void BitBtn2Click();
    // 保存.
    void BitBtn3Click();
    // The stored dispatch the list opened the dialog on, by its key.
    void openedDispatch(qint64 iid) { storedIid_ = iid; }

    QLineEdit* Edit1;  // 申请时间
    QLineEdit* Edit2;  // 单据编号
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
    QLineEdit* Edit13;  // 开始时间 (date)
    QLineEdit* Edit14;
    QLineEdit* Edit15;
    QLineEdit* Edit16;
    QTimeEdit* dtp1;
    QPushButton* BitBtn1;  // 重填
    QPushButton* BitBtn2;  // 打印
    QPushButton* BitBtn3;  // 保存
    QPushButton* BitBtn4;  // 返回
    QPushButton* BitBtn5;  // 报表设计
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    QPushButton* BitBtn9;
    QPushButton* BitBtn10;
    QPushButton* BitBtn11;

  private:
    // Checks and reads the fields as the save stores them, by column (djh included); empty
    // after a failed check. Conversion errors throw before anything is written.
    std::optional<QVariantMap> readFields();

    qint64 storedIid_ = 0;  // the row this dialog opened; 0 for a new dispatch
};

// Re-runs the dispatch lists' query with what the open list last gave it.
void requeryDispatches();

}  // namespace tarvo
