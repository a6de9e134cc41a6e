// vornix-cli search-fs SOURCE (--partition N | --range FIRST END) [--fs NAME]
// [--json]: the lost file systems of the range, as Step 2(c) lists them.
#include "app/recovery_job.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/output_text.h"
#include "cli/scan_source.h"
#include "found/found_item_store.h"
#include "found/scan_log.h"
#include "partitions/lost_file_systems.h"
#include "partitions/partition_table.h"
#include "platform/text_codec.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <memory>

namespace {

// Runs the search, which fills theStore.fileSystems, then prints one row or one JSON line per
// candidate, numbered from 1; the exit status is 0 only when at least one candidate was found.
int SearchFs(const ScanOptions& options) {
    if (!SearchFileSystems(options)) return 1;
    // The log is written before the emptiness check, so a search that finds nothing still leaves a
    // log; a failed save ends with status 1 before anything is printed.
    if (!options.saveLog.empty() &&
        !SaveScanLog(ScanLogPath(options.saveLog, LogKind::Step2c), LogKind::Step2c, theStore))
        return 1;
    if (theStore.fileSystems.empty()) {
        std::cerr << "vornix-cli: No file systems could be identified.\n";
        return 1;
    }
    // The header is printed only as text, so JSON output stays one object per line.
    if (!options.json)
        std::printf("%-3s %-6s %12s %12s %8s  %s\n", "#", "FS", "Start", "End", "Cluster", "Size");
    for (size_t i = 0; i < theStore.fileSystems.size(); ++i) {
        const FileSystemCandidate& c = theStore.fileSystems[i];
        std::string name = platform::Utf16ToUtf8(c.fileSystemName);
        // The "number" field is i + 1, the same number the text table's # column shows for that
        // candidate.
        if (options.json)
            std::cout << "{\"format\":" << kJsonFormat << ",\"number\":" << i + 1 << ",\"fs\":" << JsonString(name)
                      << ",\"start\":" << c.startSector << ",\"end\":" << c.endSector
                      << ",\"sectors_per_cluster\":" << c.sectorsPerCluster << "}\n";
        else
            std::printf("%-3zu %-6s %12llu %12llu %8u  %s\n", i + 1, name.c_str(),
                        static_cast<unsigned long long>(c.startSector), static_cast<unsigned long long>(c.endSector),
                        c.sectorsPerCluster, CandidateSize(c).c_str());
    }
    return 0;
}

}  // namespace

// Registers the subcommand; the options live in a shared_ptr because both callbacks use them after
// this function returns, and `run` is captured by reference, so it must outlive parsing.
void AddSearchFsCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    auto options = std::make_shared<ScanOptions>();
    CLI::App* command =
        app.add_subcommand("search-fs", "search a partition or range for lost FAT or NTFS file systems (Step 2(c)'s list)");
    command->add_option("SOURCE", options->source, "a raw image file, a block device or an image set's folder")
        ->required();
    // Partition numbers are checked to lie in 1..kMaxPartitions at parse time.
    CLI::Option* partition = command->add_option("--partition", options->partition, "the range of the Nth partition")
                                 ->check(CLI::Range(1, kMaxPartitions));
    CLI::Option* range = command->add_option("--range", options->range,
                                             "the first sector and the first sector after the range")
                             ->expected(2)
                             ->type_name("FIRST END");
    command->add_option("--fs", options->fileSystem, "the file system searched for (default: the partition's)")
        ->check(CLI::IsMember({"FAT16", "FAT32", "NTFS"}));
    // Giving both --partition and --range is a parse error.
    partition->excludes(range);
    command->add_flag("--json", options->json, "one JSON object per line (docs/CLI.md)");
    command->add_option("--save-log", options->saveLog, "keep the search in a Step 2(c) log (FILE.ST2C)");
    AddBadSectorsOption(*command, prompt);
    // A range has no partition to take the file system from, so --range also requires --fs.
    command->parse_complete_callback([partition, range, options] {
        if (partition->count() == 0 && range->count() == 0) throw CLI::RequiredError("--partition N or --range FIRST END");
        if (range->count() && options->fileSystem.empty()) throw CLI::RequiredError("--fs with --range");
    });
    // The job is only stored in `run`, not started, and only after the whole command line has
    // parsed.
    command->final_callback([&run, options] { run = [options] { return SearchFs(*options); }; });
}
