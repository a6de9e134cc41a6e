#pragma once
// How the engine asks the user. The GUI answers with the program's dialogs,
// the command-line program with the terminal and its options, tests with
// scripted answers. Any thread may ask: a worker's question waits until the
// user has answered on the user-interface thread.
#include "app/recovery_job.h"

enum class ReplaceChoice : int { Yes = 0, No = 1, YesToAll = 2, NoToAll = 3, Rename = 4, RenameAll = 5 };
enum class WriteErrorChoice : int { Abort, Skip, SkipAll };

#include <atomic>
#include <optional>
#include <string>

class Prompt {
public:
    virtual ~Prompt() = default;
    // The program's message box; returns whether the offered "View Report"
    // box was ticked (false when it was not offered).
    virtual bool ShowMessage(const std::string& text, bool offerViewReport) = 0;
    // The Yes/No question box; true for Yes.
    virtual bool AskQuestion(const std::string& text) = 0;
    // A question whose Yes destroys data: No is the answer Enter gives.
    virtual bool AskRiskyQuestion(const std::string& text) { return AskQuestion(text); }
    // The "Bad Sectors Encountered" prompt.
    virtual BadSectorAction AskBadSectors() = 0;
    // The Replace dialog for a file that exists at the destination.
    virtual ReplaceChoice AskReplace() { return ReplaceChoice::No; }
    // "Error Writing Destination" for a file that cannot be created.
    virtual WriteErrorChoice AskWriteError() { return WriteErrorChoice::Skip; }
    // A system-modal error box under the program's message caption, shown
    // just before the program ends (memory exhaustion).
    virtual void ShowSystemError(const std::string& text) { ShowMessage(text, false); }
    // The destination dialog of Raw Recovery, when the destination is full:
    // the folder chosen, empty when cancelled; nothing when this prompt
    // cannot ask (the search then gives up).
    virtual std::optional<std::string> AskDestination() { return std::nullopt; }
    // Hands a file to the desktop's program for its type; false when no
    // program could be started. The window does not wait for that program.
    virtual bool OpenWithDesktop(const std::string& path);
    // Shows a report file when the desktop has no handler for text files.
    virtual void ShowTextFile(const std::string& path) = 0;
    // Ends the process at once with exit code 0.
    virtual void ExitProcess();

    // While set, a question a worker thread asks is not shown: it gets at
    // once the answer that lets the worker leave (Skip, No, Abort). Whoever
    // cancels a job sets it before waiting for the worker, so that the
    // worker never waits for the thread that waits for it.
    void SetWorkerQuestionsCancelled(bool cancelled) { m_workerQuestionsCancelled = cancelled; }
    bool WorkerQuestionsCancelled() const { return m_workerQuestionsCancelled; }

private:
    std::atomic<bool> m_workerQuestionsCancelled{false};
};

// The prompt in use; until one is set, a prompt that shows nothing, answers
// No and Skip, and exits for real.
Prompt& CurrentPrompt();
void SetPrompt(Prompt* prompt);

// Shorthands over CurrentPrompt().
bool ShowMessage(const std::string& text, bool offerViewReport = false);
bool AskQuestion(const std::string& text);

// Ends the process at once with exit code 0: no cleanup runs, nothing is
// saved (every report line is already closed on disk).
void ExitProgram();
