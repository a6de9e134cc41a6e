#pragma once
// What `scan` and `recover` share: the volume options and the scan itself.
#include "cli/commands.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScanOptions {
    std::string source;
    int partition = 0;
    std::vector<uint64_t> range;  // FIRST END, END the first sector after the volume
    std::string fileSystem;
    bool exhaustive = false;  // the exhaustive scan of the volume instead of the quick one
    bool searchFs = false;    // search the range for lost file systems, then scan candidate `pick`
    int pick = 0;
    bool json = false;
    std::string saveLog;      // a log of the result, written after the scan
    std::string loadLog;      // the scan a log holds, instead of the disk's
};

// SOURCE, --partition N | --range FIRST END --fs NAME, --exhaustive, --bad-sectors.
void AddVolumeOptions(CLI::App& command, CliPrompt& prompt, ScanOptions& options);
struct PartitionEntry;
// Partition --partition of the opened source's table; nullptr, said on
// stderr, when there is none.
const PartitionEntry* PartitionOf(const ScanOptions& options);
// SOURCE, --partition N | --range FIRST END (the whole disk without
// either) and --bad-sectors: what Raw Recovery and Disk Imaging take.
void AddJobRangeOptions(CLI::App& command, CliPrompt& prompt, ScanOptions& options);
// The range of Raw Recovery and Disk Imaging (the job mode set): the one
// given, the partition's, or the whole disk, as Step 2 gives it. False with
// a message on stderr.
bool ChooseJobRange(const ScanOptions& options);
// Runs the worker Step 3 chooses for the job, showing its progress on a
// terminal; Ctrl-C leaves it (or, with `interruptStops`, asks it to stop,
// as Step 3's Stop does). False with a message on stderr.
bool RunScan(bool interruptStops = false);
// Opens the source, chooses the volume as Step 2 does and runs the scan;
// false with a message on stderr.
bool ScanSource(const ScanOptions& options);
// Opens the source and searches the partition's range (its file system
// unless --fs names one) or the range given for lost file systems, as Step
// 2(a) and Step 3 do; the candidates are in the store, completed as Step
// 2(c) shows them. False with a message on stderr.
bool SearchFileSystems(const ScanOptions& options);
