// vornix-cli carve SOURCE [--partition N | --range FIRST END] --types T,...
// --dest DIR [--json]: Raw Recovery, as Step 2(b) and Step 3 run it.
#include "app/recovery_job.h"
#include "cli/commands.h"
#include "cli/output_text.h"
#include "cli/scan_source.h"
#include "cli/source_option.h"
#include "platform/folders.h"
#include "raw/raw_extension_choice.h"
#include "raw/raw_search.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

// Filled in by the parser; the types stay one comma-separated string until Carve parses them.
struct CarveOptions {
    ScanOptions volume;
    std::string types;
    std::string destination;
};

// "JPEG,PNG" or "all"; false with the name not known.
bool ParseTypes(const std::string& text, RawTicks& ticks, std::string& unknown) {
    // Filling with the result of text == "all" clears every tick for a list, so only the named
    // types end up set.
    ticks.fill(text == "all");
    if (text == "all") return true;
    std::stringstream list(text);
    // Names must match kRawTypeNames exactly, so "jpeg" is unknown, an empty item from "JPEG,,PNG"
    // is unknown, and a repeated name just sets the same tick again.
    for (std::string name; std::getline(list, name, ',');) {
        size_t row = 0;
        while (row < kRawTypeCount && name != kRawTypeNames[row]) ++row;
        if (row == kRawTypeCount) {
            unknown = name;
            return false;
        }
        ticks[row] = true;
    }
    return true;
}

void PrintCarved(const CarvedFile& file) {
    std::cout << "{\"format\":" << kJsonFormat << ",\"type\":" << JsonString(file.type) << ",\"number\":" << file.number
              << ",\"first_sector\":" << file.firstSector << ",\"sectors\":" << file.sectors
              << ",\"path\":" << JsonString(file.path) << ",\"written\":" << (file.written ? "true" : "false") << "}\n";
}

int Carve(const CarveOptions& options) {
    RawTicks ticks{};
    std::string unknown;
    // Exit code 2, as for any command line that is not understood, before any source is opened.
    if (!ParseTypes(options.types, ticks, unknown)) {
        std::cerr << "vornix-cli: unknown type '" << unknown << "' (all, or some of AVI, BMP, ... ZIP)\n";
        return 2;
    }
    std::string error;
    if (!OpenSource(options.volume.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return 1;
    }
    theJob.sourceName = "Disk0";
    theJob.jobMode = kJobRaw;
    // The range is chosen before the types are handed on, and either failing ends the command with
    // 1.
    if (!ChooseJobRange(options.volume) || !RawChoiceNext(ticks)) return 1;
    // A missing destination is created; only when it neither exists nor can be made is it refused.
    if (!platform::FolderExists(options.destination) && !platform::CreateFolderPath(options.destination)) {
        std::cerr << "vornix-cli: Not a valid Destination. Please specify destination.\n";
        return 1;
    }
    RawDestinationChosen(options.destination);
    theJob.jobMode = kJobRawChosen;
    // The listener is set only for this run and cleared right after, so no later scan prints carve
    // JSON.
    if (options.volume.json) SetCarveListener(PrintCarved);
    bool ran = RunScan(true);
    SetCarveListener(nullptr);
    if (!ran) return 1;
    const std::string& result = RawSearchResult();
    // Exit codes follow the exact result strings: abort gives 130, the success message gives 0,
    // and any other text gives 1.
    if (result == "Raw Search Aborted.") return 130;
    return result == "Raw Saving Completed Successfully." ? 0 : 1;
}

}  // namespace

void AddCarveCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    // The options sit in a shared_ptr so that the values CLI11 writes during parsing are still
    // alive when the deferred run closure uses them.
    auto options = std::make_shared<CarveOptions>();
    CLI::App* command = app.add_subcommand(
        "carve", "Raw Recovery: files of the chosen types found by their content, written as DEST/TYPE/n.TYPE");
    AddJobRangeOptions(*command, prompt, options->volume);
    command->add_option("--types", options->types, "the types to find, separated by commas, or all")->required();
    command->add_option("--dest", options->destination, "the folder the types' folders go into (made when missing)")
        ->required();
    command->add_flag("--json", options->volume.json, "one JSON object per carved file (docs/CLI.md)");
    // Parsing only stores the work in run; Carve runs later, when the caller invokes run.
    command->final_callback([&run, options] { run = [options] { return Carve(*options); }; });
}
