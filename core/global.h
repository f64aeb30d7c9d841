#pragma once
#include <QString>

namespace tarvo {

// The settings file of a program file: its name without a ".exe" ending, then ".ini".
QString settingsFileName(const QString& programFile);

// The settings of the program, kept in an INI file named after it (tarvo.ini) beside it. Every
// value is kept as text; the eight carried keys are read and written back unchanged.
class TGlobal {
  public:
    // The program file whose name the settings file follows; "tarvo" until set.
    static void setProgramFile(const QString& programFile);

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
