// Benchmark: the found-item store alone, at growing sizes, to show that
// adding folders and files stays near linear; then what Step 4 does with the
// largest store: the folder tree it builds, and the list of one folder (a
// click in the tree); then both analysis phases of the search for lost FAT
// file systems over 100,000 directory hits; then the largest store saved
// as a scan log and loaded again.
//   vornix_store_bench [FOLDERS FILES]   (default 200000 2000000)
#include "found/folder_tree.h"
#include "found/found_item_store.h"
#include "found/step4_selection.h"
#include "fat/lost_fat_search.h"
#include "found/scan_log.h"
#include "found/scan_progress.h"
#include "app/recovery_job.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Build(FoundItemStore& store, uint32_t folders, uint32_t files) {
    FoundTimes times{};
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < folders; ++i)
        store.AddFolder("FOLDER" + std::to_string(i), u"", 'n', i / 10, i + 1, 0, times, 0);
    for (uint32_t i = 0; i < files; ++i)
        store.AddFile("", u"file name " + std::u16string(1, char16_t('a' + i % 26)), 'n', i, 0,
                      1 + i % folders, 0, 0, times);
    for (uint32_t i = 0; i < folders; i += 7) (void)store.FindFolder(i, 0);
    return Seconds(start);
}

// Step 4 over theStore: the tree, then the rows of a few folders.
void Step4() {
    auto start = std::chrono::steady_clock::now();
    FolderTree tree(theStore, 0, 0);
    std::printf("step 4: folder tree of %zu nodes in %.3f s\n", tree.Nodes().size(), Seconds(start));
    size_t rows = 0, clicks = 0;
    start = std::chrono::steady_clock::now();
    for (size_t node = 1; node < tree.Nodes().size(); node += tree.Nodes().size() / 100 + 1, ++clicks)
        rows += ListRowsOf(tree, node, false).size();
    std::printf("step 4: %zu folder clicks, %zu rows, %.6f s a click\n", clicks, rows, Seconds(start) / clicks);
}

// 100,000 directory hits: ten volumes of 10,000 folders each (eight of them
// with a boot sector), in sector order, with their clusters spread out.
void SearchPhases() {
    FoundItemStore store;
    std::vector<FatBootHit> boots;
    for (uint32_t v = 0; v < 10; ++v) {
        uint32_t spc = 1u << (v % 8), cluster0 = 1000000 * (v + 1);
        if (v < 8) {
            FatBootHit boot;
            boot.sectorsPerCluster = spc;
            boot.cluster0Sector = cluster0;
            boot.endSector = cluster0 + 900000;
            boot.fileSystemName = u"FAT32";
            boots.push_back(boot);
        }
        for (uint32_t i = 0; i < 10000; ++i) {
            DirectoryHit hit;
            hit.ownId = 3 + i * 7 % 100000 / spc;
            hit.sector = cluster0 + hit.ownId * spc;
            store.directoryHits.push_back(hit);
        }
    }
    ScanProgress progress;
    auto start = std::chrono::steady_clock::now();
    MatchBootSectors(boots, store, progress);
    InferFileSystems("FAT32", store, progress);
    std::printf("search phases: %zu directory hits, %zu file systems in %.3f s\n", store.directoryHits.size(),
                store.fileSystems.size(), Seconds(start));
}

// theStore into a Step 4 log and back into a store of its own.
void ScanLogs() {
    theJob.diskModel = "bench";
    theJob.rangeEnd = 1;
    std::string path = "/tmp/vornix-store-bench.ST4";
    auto start = std::chrono::steady_clock::now();
    bool saved = SaveScanLog(path, LogKind::Step4, theStore);
    double saving = Seconds(start);
    FILE* log = std::fopen(path.c_str(), "rb");
    long bytes = 0;
    if (log && std::fseek(log, 0, SEEK_END) == 0) bytes = std::ftell(log);
    if (log) std::fclose(log);
    FoundItemStore loaded;
    ScanProgress progress;
    start = std::chrono::steady_clock::now();
    bool read = saved && LoadScanLogHeader(path, loaded) && LoadScanLogBody(loaded, progress);
    std::printf("scan log: %zu folders + %zu files saved in %.3f s (%.1f MB), loaded in %.3f s%s\n",
                theStore.Folders().size(), theStore.Files().size(), saving, bytes / 1048576.0, Seconds(start),
                read && loaded.Files().size() == theStore.Files().size() ? "" : " (FAILED)");
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t folders = argc > 2 ? static_cast<uint32_t>(std::atol(argv[1])) : 200000;
    uint32_t files = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 2000000;
    for (uint32_t scale : {16u, 4u, 1u}) {
        FoundItemStore local;
        FoundItemStore& store = scale == 1 ? theStore : local;
        double seconds = Build(store, folders / scale, files / scale);
        std::printf("store: %u folders + %u files in %.3f s (%.0f items/s)\n", folders / scale, files / scale,
                    seconds, (folders + files) / scale / seconds);
    }
    Step4();
    SearchPhases();
    ScanLogs();
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("store: peak memory %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
