// vornix-cli dump SOURCE --sector N [--count C] [--bad-sectors POLICY]
// Prints sectors read through the sector source as hex and text.
#include "app/recovery_job.h"
#include "cli/cli_prompt.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/source_option.h"
#include "sectors/sector_source.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <iostream>
#include <vector>

namespace {

// Reading in chunks caps the buffer at 2048 sectors; a count of 5000 reads chunks of 2048, 2048
// and 904.
constexpr uint32_t kChunkSectors = 2048;

// Each sector prints as rows of 16 bytes with their offset, a wider gap before byte 8, and the
// printable ASCII between bars, with everything else shown as '.'.
void PrintSector(uint64_t sector, const uint8_t* data) {
    std::printf("Sector %llu (byte offset 0x%llX)\n", static_cast<unsigned long long>(sector),
                static_cast<unsigned long long>(sector * kSectorSize));
    for (size_t row = 0; row < kSectorSize; row += 16) {
        std::printf("%03zX  ", row);
        for (size_t i = 0; i < 16; ++i) std::printf(i == 8 ? " %02X " : "%02X ", data[row + i]);
        std::printf(" |");
        for (size_t i = 0; i < 16; ++i) {
            uint8_t c = data[row + i];
            std::putchar(c >= 0x20 && c < 0x7F ? c : '.');
        }
        std::printf("|\n");
    }
}

struct DumpOptions {
    std::string source;
    uint64_t sector = 0;
    // Defaults to one sector; the range check on --count rejects 0.
    uint32_t count = 1;
};

int Dump(const DumpOptions& options) {
    std::string error;
    if (!OpenSource(options.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return 1;
    }
    int status = 0;
    SectorSource source(MediumOf(DeviceNameTable[theJob.diskNumber]));
    std::vector<uint8_t> buffer;
    for (uint64_t done = 0; done < options.count;) {
        // The minimum is taken in 64 bits, so a large remaining count is not truncated before it
        // is compared.
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kChunkSectors, options.count - done));
        // The buffer is reset to zeros for every chunk, so bytes a failed read left unwritten
        // print as zeros rather than as the previous chunk's data.
        buffer.assign(size_t{n} * kSectorSize, 0);
        uint64_t first = options.sector + done;
        // A failed read does not stop the dump: the status becomes 1, the chunk is still printed
        // and the next chunk is read.
        if (!source.Read(first, n, buffer.data())) {
            // first + n - 1 is the last sector of this chunk.
            std::cerr << "vornix-cli: reading sectors " << first << " to " << first + n - 1
                      << " failed; sectors that could not be read are shown as zeros\n";
            status = 1;
        }
        for (uint32_t i = 0; i < n; ++i) PrintSector(first + i, buffer.data() + size_t{i} * kSectorSize);
        done += n;
    }
    return status;
}

}  // namespace

void AddDumpCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    auto options = std::make_shared<DumpOptions>();
    CLI::App* command = app.add_subcommand("dump", "hex and text dump of sectors");
    command->add_option("SOURCE", options->source, "a raw image file, a block device or an image set's folder")
        ->required();
    command->add_option("--sector", options->sector, "the first sector")->required();
    command->add_option("--count", options->count, "how many sectors (1)")->check(CLI::Range(1u, 0xFFFFFFFFu));
    AddBadSectorsOption(*command, prompt);
    // Parsing only stores the work in run; the dump happens when the caller invokes run.
    command->final_callback([&run, options] { run = [options] { return Dump(*options); }; });
}
