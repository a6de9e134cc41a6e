// vornix-cli partitions SOURCE: the partitions as Step 2 lists them.
#include "app/recovery_job.h"
#include "cli/commands.h"
#include "cli/output_text.h"
#include "cli/source_option.h"
#include "partitions/partition_table.h"
#include "partitions/step2_logic.h"
#include "sectors/sector_source.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

namespace {

struct PartitionsOptions {
    std::string source;
    bool json = false;
};

int Partitions(const PartitionsOptions& options) {
    std::string error;
    if (!OpenSource(options.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return 1;
    }
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source);
    if (table.count == 0) {
        std::cerr << "vornix-cli: " << options.source
                  << ": no partition table and no FAT or NTFS volume recognised (try an exhaustive scan)\n";
        return 1;
    }
    if (!options.json) std::printf("%-3s %-26s %-6s %12s %12s  %s\n", "#", "Label", "FS", "Start", "End", "Size");
    for (int i = 0; i < table.count; ++i) {
        const PartitionEntry& e = table.entries[static_cast<size_t>(i)];
        std::string label = PartitionLabel(i + 1, e.fileSystemName), size = PartitionSizeText(e.startSector, e.endSector);
        if (options.json)
            std::cout << "{\"format\":" << kJsonFormat << ",\"number\":" << i + 1 << ",\"label\":" << JsonString(label)
                      << ",\"fs\":" << JsonString(e.fileSystemName) << ",\"start\":" << e.startSector
                      << ",\"end\":" << e.endSector << ",\"size\":" << JsonString(size) << "}\n";
        else
            std::printf("%-3d %-26s %-6s %12u %12u  %s\n", i + 1, label.c_str(), e.fileSystemName.c_str(),
                        e.startSector, e.endSector, size.c_str());
    }
    return 0;
}

}  // namespace

void AddPartitionsCommand(CLI::App& app, Command& run) {
    auto options = std::make_shared<PartitionsOptions>();
    CLI::App* command = app.add_subcommand("partitions", "the partitions as Step 2 lists them");
    command->add_option("SOURCE", options->source, "a raw image file, a block device or an image set's folder")
        ->required();
    command->add_flag("--json", options->json, "one JSON object per line (docs/CLI.md)");
    command->final_callback([&run, options] { run = [options] { return Partitions(*options); }; });
}
