#pragma once
// The Save Log and Load Log commands of the wizard: the file dialogs, the
// messages, and the writing on a thread of its own while the step waits.
#include "found/scan_log.h"

#include <QString>
#include <functional>

class QWidget;

// Step 4 (a Step 4 log) or Step 2(c) (a Step 2(c) log): asks where, saves.
void SaveLogCommand(QWidget* owner, LogKind kind);
// Step 2's Load Log: asks which log and reads its header. True when the job
// now comes from the log (logLoaded), for Step 2 to go on with it.
bool LoadLogCommand(QWidget* owner);

// What asks for the log's path (a file dialog; tests answer themselves):
// `save` for Save Log. A null string: cancelled.
using LogPathChooser = std::function<QString(QWidget* owner, bool save, LogKind kind)>;
void SetLogPathChooser(LogPathChooser chooser);
