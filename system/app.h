#pragma once

class QApplication;

namespace tarvo {

// Application-wide setup shared by the program and the tests: fonts and the style sheet, and
// the translations of Qt's own dialogs once the first window is painted.
void prepareApplication(QApplication& app);

// Loads the translations of Qt's own dialogs now, if not yet loaded.
void loadQtTranslation();

// Creates the settings, the main window and the data module, runs the loop, writes the
// settings back. Returns the exit code.
int runProgram();

}  // namespace tarvo
