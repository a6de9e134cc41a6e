// Benchmark: the NTFS quick scan of a volume image, in-process, with the
// validation and the MFT extent table that come before it.
//   vornix_ntfs_bench IMAGE
// Prints the records read per second and the peak memory.
#include "app/recovery_job.h"
#include "ntfs/ntfs_boot_sector.h"
#include "ntfs/ntfs_quick_scan.h"
#include "ntfs/ntfs_record.h"
#include "platform/device_paths.h"
#include "sectors/sector_source.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

// The job is set up in the order shown, so every field is in place before the sector source is
// built from JobMedium().
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornix_ntfs_bench IMAGE\n");
        return 2;
    }
    theJob.platformTag = 'N';
    platform::SetDiskListOverride(std::vector<std::string>{argv[1]});
    theJob.fileSystemName = "NTFS";
    // Integer division drops a partial last sector; for example, with 512-byte sectors a
    // 1,049,000-byte image holds 2048 whole sectors, so rangeEnd is 2047.
    theJob.rangeEnd = std::filesystem::file_size(argv[1]) / kSectorSize - 1;
    auto start = std::chrono::steady_clock::now();
    SectorSource source(JobMedium());
    if (!ValidateNtfsBootSector(source)) {
        std::fprintf(stderr, "not a valid NTFS volume\n");
        return 1;
    }
    // The geometry is copied only after the boot sector is accepted, and the extent table reads
    // its cluster and MFT positions from that copy.
    theJob.workerGeometry = theJob.jobGeometry;
    theJob.workerGeometry.fileSystemName = "NTFS";
    const VolumeGeometry& g = theJob.workerGeometry;
    BuildMftExtentTable(source, g.cluster0Sector, g.mftSector, g.sectorsPerCluster);
    uint64_t records = 0;
    // Each record is counted as two sectors, so a run of 101 sectors adds 50 records and drops the
    // odd sector.
    for (const Run& run : theMftExtents) records += run.sectors / 2;

    ScanProgress progress;
    RunNtfsQuickScan(source, theStore, progress);
    // The timed span starts before validation, so records/s covers validation, the extent table
    // and the scan.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MB.
    std::printf("ntfs quick scan: %llu MFT records, %d folders, %d files in %.3f s: %.0f records/s, "
                "peak memory %.1f MB\n",
                static_cast<unsigned long long>(records), theStore.folderCount.load(), theStore.fileCount.load(),
                seconds, records / seconds, usage.ru_maxrss / 1024.0);
    return 0;
}
