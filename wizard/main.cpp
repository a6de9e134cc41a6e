// vornix: the recovery wizard. The front page runs modally as the main
// window; when it closes, the program ends.
#include "wizard/wizard_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vornix");
    return RunWizard();
}
