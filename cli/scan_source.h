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
    bool json = false;
};

// SOURCE, --partition N | --range FIRST END --fs NAME, --exhaustive, --bad-sectors.
void AddVolumeOptions(CLI::App& command, CliPrompt& prompt, ScanOptions& options);
// Opens the source, chooses the volume as Step 2 does and runs the scan;
// false with a message on stderr.
bool ScanSource(const ScanOptions& options);
