// Benchmark: the FAT quick scan of an image, in-process.
//   vornix_fat_bench IMAGE FAT12|FAT16|FAT32
// Prints the items found, files per second and the peak memory.
#include "app/recovery_job.h"
#include "fat/fat_quick_scan.h"
#include "fat/fat_volume.h"
#include "platform/device_paths.h"
#include "sectors/sector_source.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

// Exit codes: 2 for wrong arguments, 1 when the image's boot sector does not validate as the named
// FAT type, 0 after a scan.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vornix_fat_bench IMAGE FAT12|FAT16|FAT32\n");
        return 2;
    }
    theJob.platformTag = 'N';
    // The disk list is overridden with the image path, which the sector source below reads as its
    // medium.
    platform::SetDiskListOverride(std::vector<std::string>{argv[1]});
    theJob.fileSystemName = argv[2];
    // The range ends after the image's last whole sector; a trailing partial sector is left out.
    theJob.rangeEnd = std::filesystem::file_size(argv[1]) / kSectorSize;
    SectorSource source(JobMedium());
    if (!ValidateFatBootSector(source, argv[2], 0)) {
        std::fprintf(stderr, "not a valid %s volume\n", argv[2]);
        return 1;
    }
    theJob.workerGeometry = theJob.jobGeometry;
    theJob.workerGeometry.fileSystemName = argv[2];

    ScanProgress progress;
    auto start = std::chrono::steady_clock::now();
    RunFatQuickScan(source, theStore, progress);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Files per second counts folders and files together; ru_maxrss is in kilobytes on Linux,
    // hence the division by 1024.
    std::printf("fat quick scan: %d folders, %d files in %.3f s: %.0f files/s, peak memory %.1f MB\n",
                theStore.folderCount.load(), theStore.fileCount.load(), seconds,
                (theStore.folderCount + theStore.fileCount) / seconds, usage.ru_maxrss / 1024.0);
    return 0;
}
