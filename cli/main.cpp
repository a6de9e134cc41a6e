// vornix-cli: the recovery engine from the command line.
#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/startup.h"
#include "cli/cli_prompt.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "found/found_item_store.h"
#include "platform/time_convert.h"

#include <CLI/CLI.hpp>
#include <clocale>
#include <iostream>

namespace {

const char kFooter[] =
    "SOURCE is a raw image file or a block device, read as a whole disk, or a\n"
    "folder holding an image set (Image0.img, or image0.img, image1.img ...).\n"
    "Nothing is ever written to the source. Ctrl-C stops the work in hand.\n"
    "\n"
    "Exit codes: 0 done; 1 the work failed or found nothing it was asked to find\n"
    "(no partition table or volume recognised, a boot sector that does not\n"
    "validate, a save not completed); 2 the command line was not understood;\n"
    "130 stopped by Ctrl-C. Each command has --help; docs/CLI.md has the details.";

// A command line not understood: what is wrong, then the usage of the
// command concerned, on stderr; exit code 2. Help and version: exit code 0.
int ParseFailure(CLI::App& app, const CLI::ParseError& error) {
    // Help and version requests arrive as ParseErrors with exit code 0; CLI11's exit prints them
    // and returns 0.
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "vornix-cli: " << error.what() << "\n\n";
    CLI::App* concerned = &app;
    // The loop keeps the last subcommand parsed, so that subcommand's usage is shown; when no
    // subcommand was parsed, the top-level usage is shown.
    for (CLI::App* command : app.get_subcommands()) concerned = command;
    // A subcommand's help gets the program name as its prefix.
    std::cerr << concerned->help(concerned == &app ? "" : "vornix-cli");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the locale from the environment for the C library.
    std::setlocale(LC_ALL, "");
    platform::PinLocalTimeZone();
    // Threads created later inherit this blocked mask, so the stop signals reach only a
    // StopWatch's sigtimedwait.
    BlockStopSignals();  // before any thread starts
    CLI::App app{"vornix-cli: the recovery engine of Vornix from the command line", "vornix-cli"};
    app.set_version_flag("-V,--version", "vornix-cli Version 4.0");
    app.footer(kFooter);
    // Exactly one subcommand is required; without one, parse throws and ParseFailure returns 2.
    app.require_subcommand(1);
    CliPrompt prompt;
    // Each Add*Command sets run from its final callback, but only if its subcommand was parsed.
    Command run;
    AddListCommand(app, run);
    AddDumpCommand(app, prompt, run);
    AddPartitionsCommand(app, run);
    AddScanCommand(app, prompt, run);
    AddRecoverCommand(app, prompt, run);
    AddSearchFsCommand(app, prompt, run);
    AddCarveCommand(app, prompt, run);
    AddImageCommand(app, prompt, run);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return ParseFailure(app, error);
    }
    SetPrompt(&prompt);
    InitialiseJobFacts();
    // code starts at 1, so the result is a failure unless run actually completes inside
    // WithMemoryGuard.
    int code = 1;
    WithMemoryGuard([&] { code = run(); });
    return code;
}
