// vornix-cli image SOURCE [--partition N | --range FIRST END]
// (--dest PATH/Image.img [--multifile] [--map] [--retries N] | --to-disk N [--yes]):
// Disk Imaging, as Step 2(b) and Step 3 run it. An image set is made through
// the rescue passes with its map PATH/Image.map, and resumed from that map
// when it is there.
#include "app/recovery_job.h"
#include "cli/commands.h"
#include "cli/scan_source.h"
#include "cli/source_option.h"
#include "imaging/image_creation.h"
#include "imaging/imaging_worker.h"
#include "platform/device_paths.h"
#include "platform/disk_probe.h"
#include "platform/folders.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

namespace {

struct ImageOptions {
    ScanOptions volume;
    std::string destination;
    bool multifile = false;
    int toDisk = -1;
    bool yes = false;
    bool map = false;  // always so for an image set; said for scripts that want to be explicit
    uint32_t retries = 0;
};

// What the map's header names as the command that made it.
std::string CommandLine(const ImageOptions& options) {
    std::string line = "vornix-cli image " + options.volume.source;
    if (options.volume.partition) line += " --partition " + std::to_string(options.volume.partition);
    if (options.volume.range.size() == 2)
        line += " --range " + std::to_string(options.volume.range[0]) + ' ' + std::to_string(options.volume.range[1]);
    line += " --dest " + options.destination + (options.multifile ? " --multifile" : "") + " --map";
    return options.retries ? line + " --retries " + std::to_string(options.retries) : line;
}

// Disk N of the disk list (`vornix-cli list`), added to the job's disks
// after the source; nothing, said on stderr, when it cannot be the target.
std::optional<DestinationDisk> TargetDisk(const ImageOptions& options, const std::vector<std::string>& disks) {
    if (options.toDisk < 0 || static_cast<size_t>(options.toDisk) >= disks.size()) {
        std::cerr << "vornix-cli: there is no disk " << options.toDisk << " (see vornix-cli list)\n";
        return std::nullopt;
    }
    std::string target = disks[static_cast<size_t>(options.toDisk)];
    if (platform::WholeDiskOf(target) == platform::WholeDiskOf(options.volume.source)) {
        std::cerr << "vornix-cli: the target disk holds the source\n";
        return std::nullopt;
    }
    std::vector<std::string> listed = theJob.sourceIsImage ? std::vector<std::string>{} : platform::ListDisks();
    listed.push_back(target);
    platform::SetDiskListOverride(listed);
    platform::DiskFacts facts = platform::ProbeDisk(target);
    DestinationDisk disk;
    disk.number = static_cast<int>(listed.size() - 1);
    disk.name = "Disk" + std::to_string(disk.number);
    disk.model = facts.model;
    disk.heads = std::to_string(facts.heads);
    disk.sectorsPerTrack = std::to_string(facts.sectorsPerTrack);
    disk.sizeBytes = facts.sizeBytes;
    disk.sizeText = std::to_string(facts.sizeBytes / 1048576) + " MB";
    return disk;
}

int Image(const ImageOptions& options) {
    std::vector<std::string> disks = platform::ListDisks();  // before the source takes the list over
    std::string error;
    if (!OpenSource(options.volume.source, error)) {
        std::cerr << "vornix-cli: " << error << '\n';
        return 1;
    }
    theJob.sourceName = "Disk0";
    theJob.jobMode = kJobImaging;
    theJob.imagingJob = 1;
    if (!ChooseJobRange(options.volume)) return 1;
    bool ready = false;
    if (options.toDisk >= 0) {
        std::optional<DestinationDisk> disk = TargetDisk(options, disks);
        ready = disk && ImageToDiskNext(*disk, !options.yes);
    } else {
        theJob.imagingRetryPasses = options.retries;
        theJob.imagingCommandLine = CommandLine(options);
        ready = ImageToFilesNext(options.destination, options.multifile, true);  // a map there is taken up
    }
    if (!ready || !RunScan(true)) return 1;
    const std::string& result = ImagingResult();
    if (result == "Image creation completed successfully.") return 0;
    return result == "Image creation aborted." ? 130 : 1;
}

}  // namespace

void AddImageCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    auto options = std::make_shared<ImageOptions>();
    CLI::App* command = app.add_subcommand(
        "image", "Disk Imaging: the range copied into an image set (Image0.img ...) or onto another disk");
    AddJobRangeOptions(*command, prompt, options->volume);
    CLI::Option* dest = command->add_option("--dest", options->destination,
                                            "the image set's first file, PATH/Image.img (its folder must exist)");
    CLI::Option* multifile = command->add_flag("--multifile", options->multifile, "a new part every 650 MiB");
    CLI::Option* toDisk = command->add_option("--to-disk", options->toDisk,
                                              "copy onto disk N of vornix-cli list instead (everything on it is lost)");
    CLI::Option* yes = command->add_flag("--yes", options->yes, "the consent to overwrite the disk of --to-disk");
    CLI::Option* map = command->add_flag(
        "--map", options->map,
        "image through the rescue passes with the map PATH/Image.map, resuming from it when it is there "
        "(always so with --dest)");
    CLI::Option* retries =
        command->add_option("--retries", options->retries, "passes over the bad sectors after the rest is read")
            ->check(CLI::Range(0, 1000));
    dest->excludes(toDisk);
    multifile->needs(dest);
    map->needs(dest);
    retries->needs(dest);
    yes->needs(toDisk);
    command->parse_complete_callback([dest, toDisk] {
        if (dest->count() == 0 && toDisk->count() == 0) throw CLI::RequiredError("--dest PATH or --to-disk N");
    });
    command->final_callback([&run, options] { run = [options] { return Image(*options); }; });
}
