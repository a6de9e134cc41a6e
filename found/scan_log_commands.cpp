#include "found/scan_log_commands.h"

#include "app/prompt.h"
#include "app/recovery_job.h"

#include <QEventLoop>
#include <QFileDialog>
#include <thread>

namespace {

QString AskWithDialog(QWidget* owner, bool save, LogKind kind) {
    if (!save) return QFileDialog::getOpenFileName(owner, QString(), QString(), QStringLiteral("*.St4;;*.St2c"));
    return QFileDialog::getSaveFileName(owner, QString(), QString(),
                                        kind == LogKind::Step4 ? QStringLiteral("*.St4") : QStringLiteral("*.St2c"));
}

LogPathChooser theChooser = AskWithDialog;

}  // namespace

void SetLogPathChooser(LogPathChooser chooser) { theChooser = chooser ? std::move(chooser) : AskWithDialog; }

void SaveLogCommand(QWidget* owner, LogKind kind) {
    bool step4 = kind == LogKind::Step4;
    QString chosen = theChooser(owner, true, kind);
    if (chosen.isNull()) return;  // cancelled
    if (chosen.isEmpty()) {
        ShowMessage(step4 ? "Please specify Step 4 saving log path." : "Please specify Step 2C saving log path.");
        return;
    }
    // Written on a thread of its own; the step keeps painting meanwhile (and
    // shows the writer's messages) but takes no input, so that nothing
    // changes the store while it is written.
    std::string path = ScanLogPath(chosen.toStdString(), kind);
    QEventLoop wait;
    std::thread writer([&] {
        SaveScanLog(path, kind, theStore);
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    writer.join();
}

bool LoadLogCommand(QWidget* owner) {
    QString chosen = theChooser(owner, false, LogKind::Step4);
    if (chosen.isNull()) return false;
    if (chosen.isEmpty()) {
        ShowMessage("Please specify log path.");
        return false;
    }
    if (!chosen.endsWith(".st4", Qt::CaseInsensitive) && !chosen.endsWith(".st2c", Qt::CaseInsensitive))
        return false;  // neither kind of log: nothing to do
    return LoadScanLogHeader(chosen.toStdString(), theStore);
}
