#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QSqlDatabase;

#include "db/dataset.h"

namespace tarvo {

// The one data module of the run: the database connection and the query buffers that the
// screens share by name. Per-screen list queries live with their screens and are made through
// listQuery(), so that dialogs reach the list's query by the same name.
class Tdbhouse : public QObject {
    Q_OBJECT
  public:
    explicit Tdbhouse(QObject* parent = nullptr);
    ~Tdbhouse() override;

    // Opens the live database of the program folder; throws DbError when it cannot be opened
    // or is not a database of this system.
    void connectDatabase();
    void disconnectDatabase();  // closes every buffer first
    bool connected() const;

    // A named query of the module (general buffers, pick buffers, per-screen queries); made on
    // first use and kept for the run.
    DataSet* query(const QString& name);

    // General buffers.
    DataSet* const qcx;
    DataSet* const qins;
    DataSet* const qup;
    DataSet* const qin;
    DataSet* const qsum;
    DataSet* const qlsh;
    DataSet* const qtx;
    DataSet* const qcsh;
    DataSet* const qmax;
    DataSet* const qz;
    DataSet* const qsave;
    DataSet* const qcx5;
    DataSet* const qdctp;
    DataSet* const pub;
    DataSet* const q1;
    DataSet* const qed;
    DataSet* const qy;
    DataSet* const cx;
    DataSet* const userk;
    // Pick-dialog buffers.
    DataSet* const qty;
    DataSet* const qsty;
    DataSet* const qzy;

  private:
    DataSet* make(const char* name);
};

extern Tdbhouse* dbhouse;

// Readies a freshly opened connection: adds the schema's indexes the file lacks and gives the
// connection its own scratch and print tables. Every connection of the program goes through it.
void prepareConnection(const QSqlDatabase& db);

// The tables whose rows belong to one connection only.
const QStringList& privateTables();

// Shared state of the run.
extern int ChildFormTop;
extern int ChildFormLeft;
extern QString CurrentUserCode;
extern QString OperatorCode;
extern QString OperatorCodeCopy;
extern QString CurrentUserId;
extern QString CurrentFleet;
extern QString CompanyName;
extern QString CompanyNameCopy;
extern qint64 SelectedRecordId;
extern QString SelectedDebtNo;
extern QString SelectedRepairOrderNo;
extern QString SelectedUserCode;
extern QString NewUserPassword;
extern QString EnteredOldPassword;
extern QString EnteredNewPassword;
extern QString LoginStoredPassword;
extern bool LoginSucceeded;
extern bool LoginAttempted;

// Puts every shared variable back to its value at program start (tests start each case fresh).
void resetSharedState();

// Whether an operator code is the administrator's: "admin" with the case of its ASCII letters
// folded, nothing else. Every administrator check goes through here, so that no other code
// (a dotless ı, a full-width letter, blanks) can pass for it.
bool isAdministratorCode(const QString& code);

// True when the logged-in operator is the administrator.
bool isAdmin();

}  // namespace tarvo
