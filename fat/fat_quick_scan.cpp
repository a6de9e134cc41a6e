#include "fat/fat_quick_scan.h"

#include "app/recovery_job.h"
#include "fat/directory_entry.h"
#include "fat/fat_volume.h"
#include "sectors/sector_source.h"

#include <vector>

namespace {

bool IsFat(const std::string& name) { return name == "FAT12" || name == "FAT16" || name == "FAT32"; }

// Reads a directory sector by sector and hands each entry to the store.
class DirectoryWalker {
public:
    DirectoryWalker(SectorSource& source, FoundItemStore& store, ScanProgress& progress, const VolumeGeometry& geometry)
        : m_source(source),
          m_store(store),
          m_progress(progress),
          m_geometry(geometry),
          m_pieces(PiecesOf(geometry)),
          m_buffer(size_t{m_pieces.sectorsPerPiece} * kSectorSize) {}

    // The FAT12/16 root: a fixed run of sectors.
    bool FixedRoot() {
        if (m_geometry.rootDirStart == 0) return true;
        for (uint32_t s = 0; s < m_geometry.rootDirSectors; ++s) {
            if (!m_progress.SafePoint()) return false;
            uint32_t sector = m_geometry.rootDirStart + s;
            m_source.Read(sector, 1, m_buffer.data());
            uint32_t rootStart = m_geometry.rootDirStart;
            SectorEntries(m_buffer.data(), sector, [rootStart](uint32_t at) { return at > rootStart ? at - 1 : 0; },
                          0, 'n', FirstCluster::LowHalf);
        }
        return true;
    }

    // A directory held in a cluster chain: the FAT32 root (where an end
    // marker ends only its sector) or a subfolder (where it ends the folder).
    bool Chain(const std::vector<uint32_t>& clusters, uint32_t parentId, char parentDeleted, bool endEndsAll) {
        for (size_t k = 0; k < clusters.size(); ++k) {
            uint32_t start = ClusterSector(m_geometry, clusters[k]);
            uint32_t previousEnd = k == 0 ? 0 : ClusterSector(m_geometry, clusters[k - 1]) + m_geometry.sectorsPerCluster - 1;
            SectorBefore before = [start, previousEnd](uint32_t at) { return at > start ? at - 1 : previousEnd; };
            for (uint32_t p = 0; p < m_pieces.count; ++p) {
                if (!m_progress.SafePoint()) return false;
                uint32_t first = start + p * 8;
                m_source.Read(first, m_pieces.sectorsPerPiece, m_buffer.data());
                for (uint32_t s = 0; s < m_pieces.sectorsPerPiece; ++s) {
                    bool ended = SectorEntries(m_buffer.data() + size_t{s} * kSectorSize, first + s, before, parentId,
                                               parentDeleted, FirstCluster::BothHalves);
                    if (ended && endEndsAll) return true;
                }
            }
        }
        return true;
    }

    // A subfolder's first piece must begin with its "." and ".." entries;
    // otherwise its cluster no longer holds a directory.
    bool HoldsDirectory(uint32_t cluster) {
        m_source.Read(ClusterSector(m_geometry, cluster), m_pieces.sectorsPerPiece, m_buffer.data());
        const uint8_t* e = m_buffer.data();
        return e[0] == '.' && e[1] == ' ' && e[32] == '.' && e[33] == '.' && e[34] == ' ';
    }

private:
    // True when the sector holds the end marker.
    bool SectorEntries(const uint8_t* sector, uint32_t sectorNumber, const SectorBefore& before, uint32_t parentId,
                       char parentDeleted, FirstCluster mode) {
        for (size_t i = 0; i < kEntriesPerSector; ++i) {
            if (sector[i * kDirEntrySize] == 0x00) return true;
            DirectoryEntry entry;
            if (!DecodeDirectoryEntry(m_source, sector, i, sectorNumber, before, mode, entry)) continue;
            Add(entry, parentId, parentDeleted == 'y' || entry.deleted ? 'y' : 'n');
        }
        return false;
    }

    void Add(const DirectoryEntry& e, uint32_t parentId, char deleted) {
        FoundTimes times{e.writeDate, e.writeTime, e.createDate, e.createTime, e.accessDate, 0};
        if (e.folder) {
            m_store.AddFolder(e.shortName, e.name, deleted, parentId, e.firstCluster, 0, times, 0);
        } else {
            m_store.AddFile(e.shortName, e.name, deleted, e.size, 0, parentId, e.firstCluster, 0, times);
            m_store.totalSize += e.size;
        }
        UpdateScanProgress(m_progress, m_store.totalSize, m_store.folderCount, m_store.fileCount,
                           DisplayName(e.shortName, e.name), m_counter, 'c');
    }

    SectorSource& m_source;
    FoundItemStore& m_store;
    ScanProgress& m_progress;
    const VolumeGeometry& m_geometry;
    ClusterPieces m_pieces;
    std::vector<uint8_t> m_buffer;
    int m_counter = 0;
};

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

    if (IsWalkableGeometry(g) && IsFat(g.fileSystemName)) {
        DirectoryWalker walker(source, store, progress, g);
        bool fat32 = g.fileSystemName == "FAT32";
        uint32_t directoryLimit = DirectoryClusterLimit(g);
        uint32_t last = LastCluster(g);
        std::vector<bool> walked(size_t{last} + 1, false);  // clusters read as a live directory
        auto chainOf = [&](uint32_t first, bool deleted) {
            return OwnClusters(FollowClusterChain(source, g, first, deleted, directoryLimit), store, walked, !deleted);
        };
        if (!(fat32 ? walker.Chain(chainOf(g.rootDirStart, false), 0, 'n', false) : walker.FixedRoot()))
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
