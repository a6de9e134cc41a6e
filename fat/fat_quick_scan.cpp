#include "fat/fat_quick_scan.h"

#include "app/recovery_job.h"
#include "fat/directory_entry.h"
#include "fat/directory_walker.h"
#include "fat/fat_volume.h"
#include "sectors/sector_source.h"

#include <vector>

namespace {

// Cross-linked directories (damage): a chain that runs into a cluster a live
// directory was read from, or into another live folder's first cluster, ends
// there. Every directory cluster is then read once, however the chains
// merge, and a folder never takes another's start. Deleted folders read
// what they can but claim nothing, so they never cut a live folder short.
std::vector<uint32_t> OwnClusters(std::vector<uint32_t> chain, const FoundItemStore& store, std::vector<bool>& walked,
                                  bool live) {
    auto liveFolderStarts = [&](uint32_t c) {
        int64_t index = store.FindFolder(c, 0);
        return index >= 0 && store.Folders()[static_cast<size_t>(index)].deleted != 'y';
    };
    auto taken = [&](uint32_t c) { return (c < walked.size() && walked[c]) || liveFolderStarts(c); };
    size_t own = 1;
    while (own < chain.size() && !taken(chain[own])) ++own;
    chain.resize(own);
    if (live)
        for (uint32_t c : chain)
            if (c < walked.size()) walked[c] = true;
    return chain;
}

}  // namespace

ScanEnd RunFatQuickScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    progress.marqueeWanted = true;
    store.folderCount = 0;
    store.fileCount = 0;
    const VolumeGeometry& g = theJob.workerGeometry;

    if (IsWalkableGeometry(g) && IsFatName(g.fileSystemName)) {
        int counter = 0;
        DirectoryWalker walker(source, progress, g, [&](const DirectoryEntry& e, uint32_t parentId, char deleted) {
            FoundTimes times{e.writeDate, e.writeTime, e.createDate, e.createTime, e.accessDate, 0};
            if (e.folder) {
                store.AddFolder(e.shortName, e.name, deleted, parentId, e.firstCluster, 0, times, 0);
            } else {
                store.AddFile(e.shortName, e.name, deleted, e.size, 0, parentId, e.firstCluster, 0, times);
                store.totalSize += e.size;
            }
            UpdateScanProgress(progress, store.totalSize, store.folderCount, store.fileCount,
                               DisplayName(e.shortName, e.name), counter, 'c');
        });
        bool fat32 = g.fileSystemName == "FAT32";
        uint32_t directoryLimit = DirectoryClusterLimit(g);
        uint32_t last = LastCluster(g);
        std::vector<bool> walked(size_t{last} + 1, false);  // clusters read as a live directory
        auto chainOf = [&](uint32_t first, bool deleted) {
            return OwnClusters(FollowClusterChain(source, g, first, deleted, directoryLimit), store, walked, !deleted);
        };
        if (!(fat32 ? walker.Chain(chainOf(static_cast<uint32_t>(g.rootDirStart), false), 0, 'n', false) : walker.FixedRoot()))
            return ScanEnd::Cancelled;
        // The walk reaches the folders it appends, so the whole tree is covered.
        // A folder whose cluster lies outside the volume holds nothing to read.
        for (size_t i = 0; i < store.Folders().size(); ++i) {
            FoundFolder folder = store.Folders()[i];
            if (folder.ownId < 2 || folder.ownId > last || !walker.HoldsDirectory(folder.ownId)) continue;
            if (!walker.Chain(chainOf(folder.ownId, folder.deleted == 'y'), folder.ownId, folder.deleted, true))
                return ScanEnd::Cancelled;
        }
    }

    store.HangUnreachedUnderLost(0, 0);
    return EndQuickScan(store.folderCount + store.fileCount, progress);
}
