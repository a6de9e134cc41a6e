#pragma once
// The commands of vornix-cli. Each adds its subcommand, with its options and
// help, to the program's argument parser; when the subcommand is chosen, its
// work is left in `run`, which returns the process exit code:
//   0  done; 1  the work failed or found nothing it was asked to find;
//   2  the command line was not understood (the parser says so first).
#include <functional>

namespace CLI {
class App;
}
class CliPrompt;

using Command = std::function<int()>;

void AddDumpCommand(CLI::App& app, CliPrompt& prompt, Command& run);
void AddListCommand(CLI::App& app, Command& run);
void AddPartitionsCommand(CLI::App& app, Command& run);
void AddScanCommand(CLI::App& app, CliPrompt& prompt, Command& run);
void AddRecoverCommand(CLI::App& app, CliPrompt& prompt, Command& run);
void AddSearchFsCommand(CLI::App& app, CliPrompt& prompt, Command& run);
void AddCarveCommand(CLI::App& app, CliPrompt& prompt, Command& run);
void AddImageCommand(CLI::App& app, CliPrompt& prompt, Command& run);
