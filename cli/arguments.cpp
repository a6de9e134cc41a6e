/*
 * Registers --bad-sectors; CLI11 rejects anything outside the five policies and hands a valid one
 * straight to the prompt during parsing.
 */
#include "cli/arguments.h"

#include "cli/cli_prompt.h"

#include <CLI/CLI.hpp>

void AddBadSectorsOption(CLI::App& command, CliPrompt& prompt) {
    command
        .add_option_function<std::string>(
            "--bad-sectors", [&prompt](const std::string& policy) { prompt.SetBadSectorPolicy(policy); },
            "what to do when a sector cannot be read (default: ask on a terminal, skip-all otherwise)")
        ->check(CLI::IsMember({"ask", "retry", "skip", "retry-all", "skip-all"}));
}
