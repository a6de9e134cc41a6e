// vornix-cli scan SOURCE (--partition N | --range FIRST END --fs NAME) [--json]
// Chooses the volume as Step 2 does (a listed partition goes through Step 2's
// Next, with its report block), runs the worker Step 3 would choose and
// prints what was found as Step 4 shows it.
#include "app/recovery_job.h"
#include "cli/cli_prompt.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/scan_source.h"
#include "cli/found_output.h"
#include "cli/found_search.h"
#include "cli/interrupt.h"
#include "cli/source_option.h"
#include "fat/fat_volume.h"
#include "found/scan_choice.h"
#include "found/scan_log.h"
#include "ntfs/ntfs_boot_sector.h"
#include "partitions/lost_file_systems.h"
#include "partitions/partition_table.h"
#include "partitions/step2_logic.h"
#include "platform/disk_probe.h"
#include "sectors/image_set.h"
#include "sectors/sector_source.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

// Declares the options that choose a volume, used by scan and recover. CLI11's excludes and needs
// cover the simple pairs of options. The rules that span several options are checked once the
// command line has fully parsed.
void AddVolumeOptions(CLI::App& command, CliPrompt& prompt, ScanOptions& options) {
    command.add_option("SOURCE", options.source, "a raw image file, a block device or an image set's folder")
        ->required();
    // --partition is range-checked at parse time; whether the table holds that many entries is
    // known only once PartitionOf reads the source.
    CLI::Option* partition =
        command.add_option("--partition", options.partition, "the Nth partition as `partitions` lists it")
            ->check(CLI::Range(1, kMaxPartitions));
    // --range takes exactly two numbers and END is exclusive: --range 2048 4096 is 2048 sectors.
    CLI::Option* range = command.add_option("--range", options.range, "the volume's first sector and the first sector after it")
                             ->expected(2)
                             ->type_name("FIRST END");
    CLI::Option* fs = command.add_option("--fs", options.fileSystem, "the file system of the range")
                          ->check(CLI::IsMember({"FAT12", "FAT16", "FAT32", "NTFS"}));
    // A partition and a range exclude each other, and a range requires --fs.
    partition->excludes(range);
    range->needs(fs);
    command.add_flag("--exhaustive", options.exhaustive,
                     "the exhaustive scan: every directory cluster of a FAT volume, or every MFT record and index "
                     "block of an NTFS one, found where they lie; folders whose parent is gone go under Lost (a "
                     "quick scan that finds nothing goes on into it too)");
    CLI::Option* search = command.add_flag("--search-fs", options.searchFs,
                                           "search the partition or range for lost FAT or NTFS file systems first "
                                           "(as search-fs does), then scan the one --pick names");
    CLI::Option* pick = command.add_option("--pick", options.pick, "the file system of the search to scan, from 1");
    CLI::Option* load = command.add_option("--load-log", options.loadLog,
                                           "the scan kept in a log (.ST4 or .ST2C) instead of the volume's structures; "
                                           "the source still gives the files' data");
    search->needs(pick);
    // A log takes the place of choosing a volume, so it cannot be combined with a partition, a
    // range or a search.
    load->excludes(partition)->excludes(range)->excludes(search);
    AddBadSectorsOption(command, prompt);
    // Each throw is a CLI::ParseError, so main reports it with the command's usage and exit code
    // 2.
    command.parse_complete_callback([partition, range, fs, search, pick, load] {
        // --pick means something only after a search, whether a live one or one loaded from a log.
        if (pick->count() && !search->count() && !load->count()) throw CLI::RequiresError("--pick", "--search-fs or --load-log");
        // With --load-log, no partition or range is needed.
        if (load->count()) return;
        if (partition->count() == 0 && range->count() == 0)
            throw CLI::RequiredError("--partition N or --range FIRST END --fs NAME");
        // --fs is allowed with --partition only under --search-fs, where ChooseSearchRange uses it
        // in place of the partition's own file system.
        if (partition->count() && fs->count() && !search->count())
            throw CLI::ExcludesError("--partition", "--fs");
    });
}

// A looser form of the volume options. Neither --partition nor --range is required, the whole disk
// being the default, and no --fs is taken.
void AddJobRangeOptions(CLI::App& command, CliPrompt& prompt, ScanOptions& options) {
    command.add_option("SOURCE", options.source, "a raw image file, a block device or an image set's folder")
        ->required();
    CLI::Option* partition = command.add_option("--partition", options.partition, "the range of the Nth partition")
                                 ->check(CLI::Range(1, kMaxPartitions));
    command.add_option("--range", options.range, "the first sector and the first sector after the range (default: "
                                                 "the whole disk, as Step 2 gives it)")
        ->expected(2)
        ->type_name("FIRST END")
        ->excludes(partition);
    AddBadSectorsOption(command, prompt);
}

// Partition --partition of the source's table; nullptr, said on stderr, when there is none.
const PartitionEntry* PartitionOf(const ScanOptions& options) {
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source, SourceSectors());
    // partition is 1-based and at least 1 after parsing; --partition 3 on a table of 2 entries
    // falls through to the message.
    if (options.partition <= table.count) return &table.entries[static_cast<size_t>(options.partition - 1)];
    std::cerr << "vornix-cli: " << options.source << " has no partition " << options.partition
              << " (see vornix-cli partitions)\n";
    return nullptr;
}

// Sets theJob's range either from --range, checked against the source's size, or from Step 2's
// Next on the partition view or the whole-disk view. Success is only the PartitionRange outcome.
bool ChooseJobRange(const ScanOptions& options) {
    theJob.jobDiskNumber = theJob.diskNumber;
    if (!options.range.empty()) {
        theJob.rangeStart = options.range[0];
        theJob.rangeEnd = options.range[1];
        // The source size in sectors comes from the image set's bytes or from probing the device;
        // a size of 0 skips the upper check.
        uint64_t sectors = theJob.sourceIsImage ? InspectImageSet(options.source).totalBytes / kSectorSize
                                                : platform::ProbeDisk(options.source).sizeBytes / kSectorSize;
        // END is exclusive, so it must exceed FIRST: 100 100 is an empty range and is rejected.
        if (theJob.rangeEnd <= theJob.rangeStart) {
            std::cerr << "vornix-cli: End sector should be bigger than Start sector\n";
            return false;
        }
        // With 1000 sectors, END 1000 passes because it is one past the last sector, while 1001
        // fails.
        if (sectors != 0 && theJob.rangeEnd > sectors) {
            std::cerr << "vornix-cli: the source has " << sectors << " sectors: the range ends past it\n";
            return false;
        }
        return true;
    }
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    const DiskPartitionTable& table = ReadPartitionTable(theJob.diskNumber, source, SourceSectors());
    Step2Choice choice;
    // A partition gives Step 2 its partition panel's values. Without one, Step 2 gets the
    // whole-disk panel plus the size of the source itself.
    if (options.partition) {
        const PartitionEntry* entry = PartitionOf(options);
        if (!entry) return false;
        theJob.selectedLabel = PartitionLabel(options.partition, entry->fileSystemName);
        for (const PanelRow& row : PartitionView(theJob.selectedLabel, *entry).rows) choice.values.push_back(row.value);
    } else {
        Step2View disk = DiskView(theJob.sourceName, table);
        for (const PanelRow& row : disk.rows) choice.values.push_back(row.value);
        // The size of the source itself (what Step 1 learns of a disk).
        choice.diskSizeBytes = theJob.sourceIsImage ? InspectImageSet(options.source).totalBytes
                                                    : platform::ProbeDisk(options.source).sizeBytes;
    }
    return Step2Next(choice) == Step2Outcome::PartitionRange;
}

namespace {

// A partition of the table, through Step 2's Next.
bool ChoosePartition(const ScanOptions& options) {
    const PartitionEntry* found = PartitionOf(options);
    if (!found) return false;
    const PartitionEntry& entry = *found;
    // selectedPartition is 0-based, while the label uses the 1-based number.
    theJob.selectedPartition = options.partition - 1;
    theJob.selectedLabel = PartitionLabel(options.partition, entry.fileSystemName);
    Step2Choice choice;
    for (const PanelRow& row : PartitionView(theJob.selectedLabel, entry).rows) choice.values.push_back(row.value);
    // Here success is Step 2 deciding to scan, not a range outcome as in ChooseJobRange.
    return Step2Next(choice) == Step2Outcome::Scan;
}

// A range given by hand: the job fields and the validation, without Step 2.
bool ChooseRange(const ScanOptions& options) {
    const std::string& fs = options.fileSystem;
    // Only the four file systems the scan knows are accepted.
    if (fs != "FAT12" && fs != "FAT16" && fs != "FAT32" && fs != "NTFS") {
        std::cerr << "vornix-cli: unknown file system '" << fs << "' (FAT12, FAT16, FAT32 or NTFS)\n";
        return false;
    }
    uint64_t first = options.range[0], end = options.range[1];
    if (end <= first) {
        std::cerr << "vornix-cli: End sector should be bigger than Start sector\n";
        return false;
    }
    theJob.fileSystemName = fs;
    theJob.rangeStart = first;
    theJob.rangeEnd = end;
    theJob.jobDiskNumber = theJob.diskNumber;
    SectorSource source(JobMedium());
    bool valid = fs == "NTFS" ? ValidateNtfsBootSector(source) : ValidateFatBootSector(source, fs, theJob.rangeStart);
    // An invalid boot sector is only a warning: the function still returns true and the scan goes
    // ahead.
    if (!valid)
        std::cerr << "vornix-cli: the " << fs << " boot sector at sector " << theJob.rangeStart
                  << " is not valid; scanning with the geometry known so far\n";
    return true;
}

// The range and file system of a search: the partition's, or those given.
bool ChooseSearchRange(const ScanOptions& options) {
    if (options.partition) {
        const PartitionEntry* entry = PartitionOf(options);
        if (!entry) return false;
        theJob.rangeStart = entry->startSector;
        theJob.rangeEnd = entry->endSector;
        // An --fs given with --partition overrides the table's file system name; with a range,
        // --fs is the only one there is.
        theJob.fileSystemName = options.fileSystem.empty() ? entry->fileSystemName : options.fileSystem;
    } else {
        theJob.rangeStart = options.range[0];
        theJob.rangeEnd = options.range[1];
        theJob.fileSystemName = options.fileSystem;
    }
    if (theJob.rangeEnd <= theJob.rangeStart) {
        std::cerr << "vornix-cli: End sector should be bigger than Start sector\n";
        return false;
    }
    theJob.jobDiskNumber = theJob.diskNumber;
    // Marks the job as a lost file system search, with its pass count starting at zero.
    theJob.lostFsSearch = 1;
    theJob.lostFsSearchPasses = 0;
    return true;
}

// Milliseconds from the steady clock, which never goes backwards, used as ElapsedClock's time
// source.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Runs the chosen worker on a ScanRunner, polling every 200 ms to refresh the elapsed time and, on
// a terminal, a one-line progress on stderr. With interruptStops, Ctrl-C asks the worker to stop
// and keep what it found. Otherwise Ctrl-C cancels the worker and the function returns false.
bool RunScan(bool interruptStops) {
    WorkerChoice choice = ChooseWorker();
    if (!WorkerAvailable(choice.kind)) {
        std::cerr << "vornix-cli: no scan for this job\n";
        return false;
    }
    ElapsedClock clock(NowMs);
    clock.Start();
    ScanProgress progress;
    // The action runs on the StopWatch's own thread while this loop keeps polling the runner.
    StopWatch watch([&progress, interruptStops] {  // Ctrl-C
        if (interruptStops) progress.stopRequested = true;
        else progress.Cancel();
    });
    ScanRunner runner;
    runner.Start(choice.kind, theStore, progress);
    bool terminal = isatty(STDERR_FILENO);
    // WaitFinished returns false after 200 ms while the worker is still running, which sets the
    // refresh rate.
    while (!runner.WaitFinished(std::chrono::milliseconds(200))) {
        clock.Tick();
        progress.SetElapsed(clock.Text());
        if (terminal && choice.kind == WorkerKind::RawSearch) {
            ScanProgress::Values v = progress.Snapshot();
            // Raw search: the clock, the current sector, the file count and the size, showing 0
            // and 0.000 MB before the worker has set them.
            std::fprintf(stderr, "\r%s  sector %s  %s files  %s   ", clock.Text().c_str(), v.value.c_str(),
                         v.files.empty() ? "0" : v.files.c_str(), v.folders.empty() ? "0.000 MB" : v.folders.c_str());
        } else if (terminal && choice.kind == WorkerKind::Imaging) {
            // An image set's rescue: its phase and pass, rescued and bad bytes, bad areas and rate.
            std::fprintf(stderr, "\r%s  %d%%  %s   ", clock.Text().c_str(), progress.progressValue.load(),
                         progress.Status().c_str());
        } else if (terminal) {
            // The phase of a search or an exhaustive scan ("Step 1/5 ..."), then the counts.
            std::string phase = progress.Status().substr(0, progress.Status().find(" :-"));
            // The phase is the status up to " :-", or the whole status when that mark is absent;
            // the two spaces after it are left out when it is empty.
            std::fprintf(stderr, "\r%s  %s%s%d%%  %d folders  %d files  %s   ", clock.Text().c_str(), phase.c_str(),
                         phase.empty() ? "" : "  ", progress.progressValue.load(), theStore.folderCount.load(),
                         theStore.fileCount.load(), FormatScanSize(theStore.totalSize).c_str());
        }
    }
    runner.Cancel();
    // Blanks the 110 columns the progress line may have used and returns the cursor to the start
    // of the line.
    if (terminal) std::fprintf(stderr, "\r%*s\r", 110, "");
    clock.Tick();
    // A cancelled scan fails, while a scan stopped on request goes on to the summary with what it
    // found.
    if (watch.Stopped() && !interruptStops) {
        std::cerr << "vornix-cli: the scan was stopped\n";
        return false;
    }
    // The Step 3 summary is written for every worker except the raw search, once the scan was
    // stopped or reached Step 4.
    if (choice.kind != WorkerKind::RawSearch && (progress.stopRequested || progress.finishedToStep4))
        WriteStep3Summary(clock.Text(), theStore);
    // An exhaustive scan that could not start says why (Step 3 shows it as its status).
    if (runner.Result() == ScanEnd::NothingFound && theStore.Folders().empty() && !progress.Status().empty()) {
        std::cerr << "vornix-cli: " << progress.Status() << '\n';
        return false;
    }
    return true;
}

// Opens the source, runs the lost file system search over the chosen range and shows each file
// system found, numbered from 1 as --pick counts them.
bool SearchFileSystems(const ScanOptions& options) {
    std::string error;
    if (!OpenSource(options.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return false;
    }
    theJob.sourceName = "Disk0";
    if (!ChooseSearchRange(options) || !RunScan()) return false;
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    for (size_t n = 1; n <= theStore.fileSystems.size(); ++n) ShowCandidate(source, theStore, static_cast<int>(n));
    return true;
}

namespace {

// Step 2(c)'s choice of file system --pick, then the second pass: its
// folders and their scan.
bool ScanPicked(const ScanOptions& options) {
    // With 3 file systems found, --pick 0 or --pick 4 is refused with "from 1 to 3"; when none
    // were found, the no-file-systems message is given instead.
    size_t count = theStore.fileSystems.size();
    if (options.pick < 1 || static_cast<size_t>(options.pick) > count) {
        std::cerr << "vornix-cli: " << (count ? "--pick takes a number from 1 to " + std::to_string(count)
                                              : std::string("No file systems could be identified."))
                  << '\n';
        return false;
    }
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    ShowCandidate(source, theStore, options.pick);
    // pick is 1-based, while the fileSystems vector is 0-based.
    theJob.selectedLabel = CandidateLabel(options.pick, theStore.fileSystems[static_cast<size_t>(options.pick) - 1]);
    // This second RunScan runs with the job still marked as a search, now with the picked file
    // system's label.
    return RunScan();
}

// The scan a log holds, in place of the disk's: Step 2's Load Log, then
// Step 3 (and, for a search, Step 2(c)'s --pick).
bool LoadLog(const ScanOptions& options) {
    if (!LoadScanLogHeader(options.loadLog, theStore)) return false;
    // A log from a plain scan needs a single RunScan. A search's log needs --pick, then RunScan
    // both before and after the choice.
    if (!theJob.lostFsSearch) return RunScan();
    if (options.pick == 0) {
        std::cerr << "vornix-cli: the log holds a search: --pick N chooses its file system\n";
        return false;
    }
    return RunScan() && ScanPicked(options);
}

}  // namespace

// Shared by scan and recover. A search goes through its own open and range choice, and a log skips
// the volume choice. Otherwise a partition or a hand-given range is chosen and scanned, quick or
// exhaustive.
bool ScanSource(const ScanOptions& options) {
    // The search path opens the source itself, so it is taken before OpenSource here.
    if (options.searchFs) return SearchFileSystems(options) && ScanPicked(options);
    std::string error;
    if (!OpenSource(options.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return false;
    }
    theJob.sourceName = "Disk0";
    if (!options.loadLog.empty()) return LoadLog(options);
    if (!(options.partition ? ChoosePartition(options) : ChooseRange(options))) return false;
    // Set only on this path, after the volume has been chosen.
    theJob.exhaustiveScan = options.exhaustive ? 1 : 0;
    return RunScan();
}

void AddScanCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    // The options live in a shared_ptr, so the run closure still owns them after this function
    // returns.
    auto options = std::make_shared<ScanOptions>();
    CLI::App* command = app.add_subcommand("scan", "quick scan of a volume; prints what was found as Step 4 shows it");
    AddVolumeOptions(*command, prompt, *options);
    command->add_flag("--json", options->json, "one JSON object per line (docs/CLI.md)");
    command->add_option("--save-log", options->saveLog, "keep what was found in a Step 4 log (FILE.ST4)");
    auto find = std::make_shared<FindOptions>();
    CLI::Option* findOption = AddFindOptions(*command, *find);
    command->final_callback([&run, options, find, findOption] {
        // findOption's count is read once parsing ends and captured by value, so the closure knows
        // whether any find option was given.
        run = [options, find, finding = findOption->count() > 0] {
            SearchFilter filter;
            std::string error;
            // A filter that cannot be built is treated as a command-line error: exit code 2,
            // before any scan starts.
            if (finding && !FindFilter(*find, filter, error)) {
                std::cerr << "vornix-cli: " << error << '\n';
                return 2;
            }
            if (!ScanSource(*options)) return 1;
            // A Step 4 log that cannot be saved makes the command fail with 1 after the scan has
            // run.
            if (!options->saveLog.empty() &&
                !SaveScanLog(ScanLogPath(options->saveLog, LogKind::Step4), LogKind::Step4, theStore))
                return 1;
            bool ntfs = theJob.fileSystemName == "NTFS";
            // With find options, only the matches are printed; otherwise the whole found tree is
            // printed, as JSON or as text.
            if (finding) PrintSearchResults(theStore, filter, ntfs, options->json, std::cout);
            else if (options->json) PrintFoundJson(theStore, ntfs, std::cout);
            else PrintFoundTree(theStore, ntfs, std::cout);
            return 0;
        };
    });
}
