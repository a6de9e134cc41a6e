#include "wizard/wizard_main.h"

#include "app/dialog_prompt.h"
#include "app/startup.h"
#include "wizard/selection_recovery_dialog.h"

#include <QApplication>

int RunWizard() {
    // The front page hides while a step runs: closing a step (Back, Escape)
    // leaves no window visible for a moment, which must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    DialogPrompt prompt;
    SetPrompt(&prompt);
    StartUp();

    CSelectionRecovery frontPage;
    frontPage.ShowSplash();
    frontPage.exec();
    SetPrompt(nullptr);
    return 0;
}
