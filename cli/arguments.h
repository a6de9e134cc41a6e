#pragma once
// Options more than one command has.

namespace CLI {
class App;
}
class CliPrompt;

// --bad-sectors ask|retry|skip|retry-all|skip-all
void AddBadSectorsOption(CLI::App& command, CliPrompt& prompt);
