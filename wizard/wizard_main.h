#pragma once
// The wizard as the program runs it: the prompt, start-up and the front
// page, run modally until it closes. The QApplication must exist.
int RunWizard();
