#pragma once
#include <QPalette>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvo {

class DataSet;

// Grants and revokes menu items per operator: the function catalogue (fcd with its scd items)
// beside the grants (yhqxb) of the operator chosen in the code box. Working in a catalogue
// list allows granting, working in the grant list allows revoking; the caption of the list
// worked in last shows red.
class Tyhsqglfm : public QWidget {
    Q_OBJECT
  public:
    explicit Tyhsqglfm(QWidget* parent = nullptr);
    ~Tyhsqglfm() override;

    // How long hints stay on screen, in ms, as this screen last set it (-1: not yet set).
    static int hintPauseMs();

    QLabel* Label6;
    QLabel* Label1;
    QListWidget* Look1;
    QLabel* Label5;
    QListWidget* look3;
    QLabel* Label2;
    QListWidget* Look2;
    QLabel* Label4;
    QComboBox* ComboBox1;
    QLabel* Label3;
    QLineEdit* Edit1;
    QPushButton* SB1;
    QPushButton* sb2;
    QPushButton* SB3;
    QPushButton* SB4;
    QPushButton* BitBtn1;
    QLabel* Label7;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    enum class List { None, Main, Sub, Grants };

    void FormShow();
    void FormClose();
    void ComboBox1Change();
    void ComboBox1Exit();
    void Look1Enter();
    void look3Enter();
    void Look2Enter();
    void Look1DblClick();
    void look3DblClick();
    void SB1Click();
    void sb2Click();
    void SB3Click();
    void SB4Click();
    // Removes the chosen operator's grant of the current sub-function or top-level function.
    void scjl(bool subFunction);

    // Runs a change of the chosen operator's grants as one write, only while that operator is
    // there: another desk may have deleted it since the list was read, and grant rows under a
    // code without an operator would go to whoever is next given that code. When it is gone,
    // nothing is written, the message names what `failed` and the operators are read again.
    bool writeGrants(const QString& failed, const std::function<void()>& write);
    void fillOperators();
    void grantTopLevel();
    void grantSubFunction();
    void addGrant(const QString& name, const QString& caption);
    void openSubFunctions();
    void openGrants(int keepRow = 0);
    void setActive(List list);
    bool codeChosen() const;
    QString code() const;

    DataSet* funk;
    DataSet* subfunk;
    DataSet* yhgrant;
    List active_ = List::None;
    bool shown_ = false;
    bool filling_ = false;
    QPalette tipPalette_;
};

}  // namespace tarvo
