#pragma once

class QApplication;

namespace tarvo {

// Application-wide setup shared by the program and the tests: translations of Qt's own
// dialogs, fonts and the style sheet.
void prepareApplication(QApplication& app);

// Creates the settings, the main window and the data module, runs the loop, writes the
// settings back. Returns the exit code.
int runProgram();

}  // namespace tarvo
