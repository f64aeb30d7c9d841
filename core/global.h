#pragma once
#include <QString>

namespace tarvo {

// The settings of the program, kept in tarvo.ini beside it. Every value is kept as text; the
// eight carried keys are read and written back unchanged.
class TGlobal {
  public:
    TGlobal();   // reads the file
    ~TGlobal();  // writes every key back; an unwritable file is ignored here

    // Writes the eleven keys; throws tarvo::Error "Unable to write to <file>" when refused.
    void SaveSettings();

    QString IniFileName;
    QString FdSetting;
    QString ServerName;
    QString TmdSetting;
    QString YfjeSetting;
    QString TqSetting;
    QString WqSetting;
    QString MjSetting;
    QString JffsSetting;
    QString ReminderDaysAhead;
    QString AutoBackupPath;
    QString LastLoginCode;

  private:
    void LoadSettings();
};

// The one settings object of the run; created by the program entry (or a test).
extern TGlobal* Global;

}  // namespace tarvo
