#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QAction;

namespace tarvo {

class DataSet;
class DBGridEh;

// True when the text holds a character an operator cannot see or that breaks the line:
// control and format characters (a zero-width space, say), line and paragraph separators,
// every blank but the plain space (a no-break or ideographic space, the braille blank), and
// the other code points that render as nothing (Hangul fillers, variation selectors). Codes
// and names with them would pass for another operator's.
bool hasHiddenCharacters(const QString& text);

// An operator code as codes are compared for uniqueness: compatibility forms folded (a
// full-width "ＡＤＭＩＮ" reads "ADMIN"), letter case folded after upper-casing (a dotless
// "admın" reads "admin"), blanks around dropped. It is at least as wide as every other
// comparison of codes, so no second code can pass for another.
QString foldedOperatorCode(const QString& code);

// The operators of the system (userk): add, change code, name and operator id, change
// passwords, rename, delete. The edits show the grid's current row; a new or changed row is
// written by "保存" only, after its checks and the password dialog.
class Tuserfm : public QWidget {
    Q_OBJECT
  public:
    explicit Tuserfm(QWidget* parent = nullptr);

    enum class Mode { Browse, Insert, Edit };
    Mode mode() const { return mode_; }

    QLineEdit* DBEdit1;
    QLineEdit* DBEdit2;
    QLineEdit* DBEdit3;
    DBGridEh* DBGrid1;
    QPushButton* spSkinButton1;
    QPushButton* spSkinButton2;
    QPushButton* spSkinButton3;
    QPushButton* spSkinButton4;
    QPushButton* spSkinButton5;
    QPushButton* spSkinButton6;
    QPushButton* spSkinButton7;
    QPushButton* spSkinButton8;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn6;
    QPushButton* BitBtn7;
    QMenu* PopupMenu1;
    QAction* N1;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    bool selectedIsAdmin_ = false;  // the last clicked row is the administrator's
    void FormShow();
    void FormClose();
    void DBGrid1CellClick(int row);
    void DBEdit1Enter();
    void DBEdit1Exit();
    void DBEdit1Change();
    void spSkinButton1Click();
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn6Click();
    void BitBtn3Click();
    void N1Click();
    void spSkinButton8Click();

    void reopen();
    void appendRow();
    void cancelRow();
    void showRow(int row);
    void fieldEdited();
    void setWritable(bool on);
    void protectAdminCode(bool emptyWritable);
    int currentRow() const;
    // Whether the list as last read holds an operator of that code (in any letter case).
    bool listed(const QString& code) const;

    DataSet* quserk;
    Mode mode_ = Mode::Browse;
    bool dirty_ = false;
    qint64 editIid_ = 0;
    QString editCode_;
    bool shown_ = false;
};

}  // namespace tarvo
