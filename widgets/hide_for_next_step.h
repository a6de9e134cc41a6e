#pragma once
// A step hides while the step it opens runs modally over it, and shows again
// when that one closes. QDialog::hide() would also end the hidden dialog's
// own exec() (Qt leaves the modal loop of a dialog that hides), so that
// closing any later step would unwind the whole wizard and end the program:
// the window is hidden as a plain widget instead. (A dialog hidden so cannot
// close itself while hidden; one that closes as soon as the next step does
// simply hides.)
#include <QDialog>

inline void HideForNextStep(QDialog* dialog) { dialog->QWidget::setVisible(false); }
