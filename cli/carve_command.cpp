// vornix-cli carve SOURCE [--partition N | --range FIRST END] --types T,...
// --dest DIR [--json]: Raw Recovery, as Step 2(b) and Step 3 run it.
#include "app/recovery_job.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output_text.h"
#include "cli/scan_source.h"
#include "cli/source_option.h"
#include "partitions/partition_table.h"
#include "partitions/step2_logic.h"
#include "platform/disk_probe.h"
#include "platform/folders.h"
#include "raw/raw_extension_choice.h"
#include "raw/raw_search.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

struct CarveOptions {
    ScanOptions volume;
    std::string types;
    std::string destination;
};

// "JPEG,PNG" or "all"; false with the name not known.
bool ParseTypes(const std::string& text, RawTicks& ticks, std::string& unknown) {
    ticks.fill(text == "all");
    if (text == "all") return true;
    std::stringstream list(text);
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

// The range: the one given, the partition's, or the whole disk, as Step 2
// gives it to Raw Recovery.
bool ChooseRange(const ScanOptions& options) {
    theJob.jobMode = kJobRaw;
    theJob.jobDiskNumber = theJob.diskNumber;
    if (!options.range.empty()) {
        theJob.rangeStart = options.range[0];
        theJob.rangeEnd = options.range[1];
        if (theJob.rangeEnd > theJob.rangeStart) return true;
        std::cerr << "vornix-cli: End sector should be bigger than Start sector\n";
        return false;
    }
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source);
    Step2Choice choice;
    if (options.partition) {
        const PartitionEntry* entry = PartitionOf(options);
        if (!entry) return false;
        theJob.selectedLabel = PartitionLabel(options.partition, entry->fileSystemName);
        for (const PanelRow& row : PartitionView(theJob.selectedLabel, *entry).rows) choice.values.push_back(row.value);
    } else {
        Step2View disk = DiskView(theJob.sourceName, table);
        for (const PanelRow& row : disk.rows) choice.values.push_back(row.value);
        // The size Step 1 would have learned of the disk.
        choice.diskSizeBytes = disk.diskSizeBytes ? disk.diskSizeBytes : platform::ProbeDisk(options.source).sizeBytes;
    }
    return Step2Next(choice) == Step2Outcome::PartitionRange;
}

void PrintCarved(const CarvedFile& file) {
    std::cout << "{\"format\":" << kJsonFormat << ",\"type\":" << JsonString(file.type) << ",\"number\":" << file.number
              << ",\"first_sector\":" << file.firstSector << ",\"sectors\":" << file.sectors
              << ",\"path\":" << JsonString(file.path) << ",\"written\":" << (file.written ? "true" : "false") << "}\n";
}

int Carve(const CarveOptions& options) {
    RawTicks ticks{};
    std::string unknown;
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
    if (!ChooseRange(options.volume) || !RawChoiceNext(ticks)) return 1;
    if (!platform::FolderExists(options.destination) && !platform::CreateFolderPath(options.destination)) {
        std::cerr << "vornix-cli: Not a valid Destination. Please specify destination.\n";
        return 1;
    }
    RawDestinationChosen(options.destination);
    theJob.jobMode = kJobRawChosen;
    if (options.volume.json) SetCarveListener(PrintCarved);
    bool ran = RunScan(true);
    SetCarveListener(nullptr);
    if (!ran) return 1;
    const std::string& result = RawSearchResult();
    if (result == "Raw Search Aborted.") return 130;
    return result == "Raw Saving Completed Successfully." ? 0 : 1;
}

}  // namespace

void AddCarveCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    auto options = std::make_shared<CarveOptions>();
    CLI::App* command = app.add_subcommand(
        "carve", "Raw Recovery: files of the chosen types found by their content, written as DEST/TYPE/n.TYPE");
    command->add_option("SOURCE", options->volume.source, "a raw image file, a block device or an image set's folder")
        ->required();
    CLI::Option* partition = command->add_option("--partition", options->volume.partition, "the range of the Nth partition")
                                 ->check(CLI::Range(1, kMaxPartitions));
    CLI::Option* range = command->add_option("--range", options->volume.range,
                                             "the first sector and the first sector after the range (default: the whole "
                                             "disk from sector 63)")
                             ->expected(2)
                             ->type_name("FIRST END");
    partition->excludes(range);
    command->add_option("--types", options->types, "the types to find, separated by commas, or all")->required();
    command->add_option("--dest", options->destination, "the folder the types' folders go into (made when missing)")
        ->required();
    command->add_flag("--json", options->volume.json, "one JSON object per carved file (docs/CLI.md)");
    AddBadSectorsOption(*command, prompt);
    command->final_callback([&run, options] { run = [options] { return Carve(*options); }; });
}
