#pragma once

#include <QStringList>

class QApplication;

namespace tarvo {

// The first step of the program's start, before the application object exists: the font
// configuration starts loading on a thread beside.
void prepareProcess();

// Waits until the font configuration loading beside (see prepareProcess) is loaded. Call it
// before the first text is measured or drawn: that would otherwise load it all once more.
void waitForFontConfig();

// Application-wide setup of the program's start: fonts, the style sheet and the translations of
// Qt's own dialogs; the list of installed fonts is read on a thread beside.
void prepareApplication(QApplication& app);

// The families of the program's serif text (the button bar, the login): 宋体, then its stand-ins,
// with the first installed one named first. Asked for a family that is not installed, Qt sorts
// every installed font for a substitute, on each script, before it goes on to the next name
// and arrives at that same face; the names after it stay as they were, and with them the fonts
// that supply characters the face lacks.
QStringList serifFamilies();

// Loads the translations of Qt's own dialogs now, if not yet loaded.
void loadQtTranslation();

// Creates the settings, the main window and the data module, runs the loop, writes the
// settings back. Returns the exit code.
int runProgram();

}  // namespace tarvo
