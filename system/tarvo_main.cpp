// Program entry: the font configuration starts loading beside, then settings, the main window,
// the data module and the message loop; the settings are written back when the loop ends.
#include <QApplication>

#include "system/app.h"

int main(int argc, char** argv) {
    tarvo::prepareProcess();
    QApplication app(argc, argv);
    tarvo::prepareApplication(app);
    return tarvo::runProgram();
}
