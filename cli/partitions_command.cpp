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
    // When the source cannot be opened, OpenSource's error text is printed and the exit code is 1.
    if (!OpenSource(options.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return 1;
    }
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source, SourceSectors());
    // An empty table gives exit code 1, with a hint that an exhaustive scan may still find
    // something.
    if (table.count == 0) {
        std::cerr << "vornix-cli: " << options.source
                  << ": no partition table and no FAT or NTFS volume recognised (try an exhaustive scan)\n";
        return 1;
    }
    const char* scheme = SchemeName(table.scheme);
    if (!options.json) {
        // Text form: a Scheme line, which notes when GPT's backup header was used, then a column
        // header. The header has a Name column only for GPT.
        std::printf("Scheme: %s%s\n", scheme, table.gptBackupUsed ? " (the backup header: the primary is damaged)" : "");
        bool gpt = table.scheme == PartitionScheme::Gpt;
        std::printf("%-3s %-26s %-6s %12s %12s  %s\n", "#", "Label", "FS", "Start", "End", gpt ? "Size   Name" : "Size");
    }
    for (int i = 0; i < table.count; ++i) {
        // Partitions are numbered from 1, the same numbering that --partition takes.
        const PartitionEntry& e = table.entries[static_cast<size_t>(i)];
        // In text, a name follows the size padded to six characters: a 4-character size gets two
        // spaces, then the separating space. The name goes through TerminalSafe because it comes
        // from the medium.
        std::string label = PartitionLabel(i + 1, e.fileSystemName), size = PartitionSizeText(e.startSector, e.endSector);
        // JSON form: one object per partition, each repeating the scheme, because no Scheme line
        // is printed.
        if (options.json)
            std::cout << "{\"format\":" << kJsonFormat << ",\"scheme\":" << JsonString(scheme) << ",\"number\":" << i + 1
                      << ",\"label\":" << JsonString(label) << ",\"fs\":" << JsonString(e.fileSystemName)
                      << ",\"start\":" << e.startSector << ",\"end\":" << e.endSector << ",\"size\":" << JsonString(size)
                      << ",\"name\":" << JsonString(e.name) << "}\n";
        else
            std::printf("%-3d %-26s %-6s %12llu %12llu  %s\n", i + 1, label.c_str(), e.fileSystemName.c_str(),
                        static_cast<unsigned long long>(e.startSector), static_cast<unsigned long long>(e.endSector),
                        (e.name.empty() ? size : (size + std::string(size.size() < 6 ? 6 - size.size() : 0, ' ') +
                                                  " " + TerminalSafe(e.name))).c_str());
    }
    return 0;
}

}  // namespace

void AddPartitionsCommand(CLI::App& app, Command& run) {
    // The options live in a shared_ptr, so the run closure keeps them after this function returns.
    auto options = std::make_shared<PartitionsOptions>();
    CLI::App* command = app.add_subcommand("partitions", "the partitions as Step 2 lists them");
    command->add_option("SOURCE", options->source, "a raw image file, a block device or an image set's folder")
        ->required();
    command->add_flag("--json", options->json, "one JSON object per line (docs/CLI.md)");
    // final_callback runs only when this subcommand was parsed, and it leaves the chosen work in
    // run.
    command->final_callback([&run, options] { run = [options] { return Partitions(*options); }; });
}
