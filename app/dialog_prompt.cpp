/*
 * Implements each prompt question with the program's Qt dialogs. Every question goes through
 * OnUiThread, so a question asked on a worker thread is shown on the user-interface thread and the
 * worker blocks until it has an answer. Each method passes a lambda that builds, runs and reads
 * its dialog. It also passes the answer a worker gets when worker questions are cancelled: No,
 * Skip, Abort, no destination, or a harmless true. Dialog captions and owners are read when the
 * dialog is shown, not when the question is asked.
 */
#include "app/dialog_prompt.h"

#include "app/bad_sectors_dialog.h"
#include "app/messages_info_dialog.h"
#include "app/question_message_dialog.h"
#include "app/report_viewer_dialog.h"
#include "saving/replace_dialog.h"
#include "saving/saving_dialogs.h"
#include "saving/saving_run.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Runs `ask` on the user-interface thread and returns its answer. A worker
// waits for it unless its questions are cancelled meanwhile: then it gets
// `cancelled` at once, and a question not yet shown never is.
template <typename Ask, typename Answer>
Answer OnUiThread(Ask ask, Answer cancelled) {
    // On the user-interface thread the dialog runs directly, so cancellation is not checked there
    // and nothing waits.
    if (QThread::currentThread() == qApp->thread()) return ask();
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false, abandoned = false;
        Answer answer{};
    };
    // Shared, so the record outlives this call when the worker returns cancelled before the queued
    // lambda has run or finished.
    auto pending = std::make_shared<Pending>();
    if (CurrentPrompt().WorkerQuestionsCancelled()) return cancelled;
    QMetaObject::invokeMethod(
        qApp,
        [pending, ask] {
            {
                std::lock_guard<std::mutex> lock(pending->mutex);
                // Checked under the same mutex the worker sets abandoned under, so the two cannot
                // cross.
                if (pending->abandoned) return;
            }
            Answer answer = ask();
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->answer = answer;
            pending->answered = true;
            pending->done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(pending->mutex);
    // Waits in 50 ms slices instead of only on the notification, so a cancellation set while the
    // dialog is open is noticed within about 50 ms and the worker leaves without its answer.
    while (!pending->answered) {
        if (CurrentPrompt().WorkerQuestionsCancelled()) {
            pending->abandoned = true;
            return cancelled;
        }
        pending->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return pending->answer;
}

QString Caption() { return QString::fromStdString(theJob.windowTitle); }

QWidget* Owner() { return QApplication::activeWindow(); }

}  // namespace

bool DialogPrompt::ShowMessage(const std::string& text, bool offerViewReport) {
    return OnUiThread(
        [text, offerViewReport] {
            MessagesInfo box(Caption(), QString::fromStdString(text), offerViewReport, Owner());
            box.exec();
            return box.ViewReportTicked();
        },
        false);
}

bool DialogPrompt::AskQuestion(const std::string& text) {
    return OnUiThread(
        [text] {
            QuestionMessage box(Caption(), QString::fromStdString(text), Owner());
            return box.exec() == QDialog::Accepted;
        },
        false);
}

bool DialogPrompt::AskRiskyQuestion(const std::string& text) {
    return OnUiThread(
        [text] {
            QuestionMessage box(Caption(), QString::fromStdString(text), Owner(), true);
            return box.exec() == QDialog::Accepted;
        },
        false);
}

BadSectorAction DialogPrompt::AskBadSectors() {
    return OnUiThread(
        [] {
            BadSectorsDialog box(Owner());
            box.exec();
            return box.Answer();
        },
        kBadSectorSkip);
}

ReplaceChoice DialogPrompt::AskReplace() {
    return OnUiThread(
        [] {
            Replace1 box(Owner());
            box.exec();
            return box.Choice();
        },
        ReplaceChoice::No);
}

WriteErrorChoice DialogPrompt::AskWriteError() {
    return OnUiThread(
        [] {
            FileCreation box(Owner());
            box.exec();
            return box.Choice();
        },
        WriteErrorChoice::Abort);
}

void DialogPrompt::ShowSystemError(const std::string& text) {
    OnUiThread(
        [text] {
            QMessageBox box(QMessageBox::Critical, QString::fromStdString(theJob.messageCaption),
                            QString::fromStdString(text), QMessageBox::Ok, Owner());
            box.setWindowModality(Qt::ApplicationModal);
            box.exec();
            return true;
        },
        true);
}

bool DialogPrompt::OpenWithDesktop(const std::string& path) {
    // When cancelled the answer is true, so a caller that falls back on false (ViewReport's text
    // viewer) opens nothing.
    return OnUiThread([path] { return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path))); },
                      true);
}

void DialogPrompt::ShowTextFile(const std::string& path) {
    OnUiThread(
        [path] {
            ReportViewer viewer(QString::fromStdString(path), Owner());
            viewer.exec();
            return true;
        },
        true);
}

std::optional<std::string> DialogPrompt::AskDestination() {
    return OnUiThread(
        [] {
            SavingPath destination(Owner());
            destination.exec();
            // The result is whatever theSavingRun.destination holds once the dialog closes; the
            // dialog's own exit code is not looked at.
            return std::optional<std::string>(theSavingRun.destination);
        },
        std::optional<std::string>());
}
