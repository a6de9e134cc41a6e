/*
 * Keeps the process-wide current prompt, falling back on a silent one that shows nothing and
 * answers No or Skip, and routes the free shorthands through it.
 */
#include "app/prompt.h"

#include "platform/shell.h"

#include <atomic>
#include <cstdlib>

namespace {

class SilentPrompt : public Prompt {
public:
    bool ShowMessage(const std::string&, bool) override { return false; }
    bool AskQuestion(const std::string&) override { return false; }
    BadSectorAction AskBadSectors() override { return kBadSectorSkip; }
    void ShowTextFile(const std::string&) override {}
};

// Atomic so any thread may read it while another sets it; SetPrompt(nullptr) returns to the silent
// prompt, and the pointee is not owned here.
std::atomic<Prompt*> currentPrompt{nullptr};

}  // namespace

bool Prompt::OpenWithDesktop(const std::string& path) { return platform::ShellOpen(path); }

void Prompt::ExitProcess() { std::_Exit(0); }

Prompt& CurrentPrompt() {
    static SilentPrompt silent;
    Prompt* prompt = currentPrompt.load();
    return prompt ? *prompt : silent;
}

void SetPrompt(Prompt* prompt) { currentPrompt = prompt; }

bool ShowMessage(const std::string& text, bool offerViewReport) {
    return CurrentPrompt().ShowMessage(text, offerViewReport);
}

bool AskQuestion(const std::string& text) { return CurrentPrompt().AskQuestion(text); }

void ExitProgram() { CurrentPrompt().ExitProcess(); }
