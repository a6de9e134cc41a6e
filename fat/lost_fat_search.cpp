/*
 * Finds FAT file systems whose boot records or layout were lost, from the directories they still
 * hold. ReadRange reads every sector of the job's range once. It keeps FAT16/32 boot sectors, and
 * it keeps sectors that begin with "." and ".." entries as directory hits in the store.
 * MatchBootSectors gives each boot sector the unassigned hits on its cluster grid, and
 * InferFileSystems builds candidates from pairs of the hits still left; both find hits through a
 * GridIndex and record the outcome in each hit's mark. RunLostFatTransfer hands the chosen file
 * system to store.TransferHits and then runs the exhaustive scan.
 */
#include "fat/lost_fat_search.h"

#include "app/recovery_job.h"
#include "fat/fat_exhaustive_scan.h"
#include "fat/directory_entry.h"
#include "fat/fat_volume.h"
#include "platform/text_codec.h"
#include "sectors/byte_view.h"

#include <algorithm>
#include <new>
#include <unordered_map>

namespace {

// For the same partner hit, the smaller size is kept, since a later size must find a hit earlier
// in the list to replace it.
constexpr uint32_t kClusterSizes[] = {1, 2, 4, 8, 16, 32, 64, 128};


// A sector that begins with a directory's "." and ".." entries.
bool ReadDirectoryHit(ByteView sector, uint64_t at, DirectoryHit& hit) {
    DotEntries dots;
    if (!ReadDotEntries(sector.data(), dots)) return false;
    // Resetting gives the mark and any field not set below a fresh DirectoryHit's values, not the
    // caller's last ones.
    hit = DirectoryHit();
    hit.times = {dots.writeDate, dots.writeTime, dots.createDate, dots.createTime, dots.accessDate, 0};
    hit.parentId = dots.parentCluster;
    hit.ownId = dots.ownCluster;
    hit.sector = at;
    return true;
}

// Directory hits by cluster grid: for a cluster size c, the hits whose
// sector - own id x c is the same lie on the grid whose cluster 0 begins
// there. Each list keeps the hits' list order.
class GridIndex {
public:
    explicit GridIndex(const std::vector<DirectoryHit>& hits) : m_hits(hits) {}

    // Builds the whole map for a cluster size on its first query and keeps it. Keys can be
    // negative when own id x size passes the sector. Indices go in in rising order, so each list
    // is sorted, which the upper_bound in InferFileSystems needs. Only marks change after
    // building, so the stored keys stay right.
    const std::vector<uint32_t>& On(uint32_t clusterSize, int64_t cluster0) {
        auto grid = m_grids.find(clusterSize);
        if (grid == m_grids.end()) {
            grid = m_grids.emplace(clusterSize, Grid()).first;
            for (uint32_t i = 0; i < m_hits.size(); ++i)
                grid->second[static_cast<int64_t>(m_hits[i].sector) - int64_t{m_hits[i].ownId} * clusterSize].push_back(i);
        }
        auto list = grid->second.find(cluster0);
        return list == grid->second.end() ? m_none : list->second;
    }

private:
    using Grid = std::unordered_map<int64_t, std::vector<uint32_t>>;
    const std::vector<DirectoryHit>& m_hits;
    std::unordered_map<uint32_t, Grid> m_grids;
    // Returned for a grid with no hits, so callers always get a list reference.
    const std::vector<uint32_t> m_none;
};

FileSystemCandidate FromBootHit(const FatBootHit& boot) {
    FileSystemCandidate c;
    c.fileSystemName = boot.fileSystemName;
    c.sectorsPerCluster = boot.sectorsPerCluster;
    c.startSector = boot.bootSector;
    c.endSector = boot.endSector;
    c.sectorsPerFat = boot.sectorsPerFat;
    c.rootDirSectors = boot.rootDirSectors;
    c.reservedSectors = boot.reservedSectors;
    c.rootDirStart = boot.rootDirStart;
    c.cluster0Sector = boot.cluster0Sector;
    c.fat1Start = boot.fat1Start;
    c.fat2Start = boot.fat2Start;
    return c;
}

// Step 1/5: every sector of the range, read in large blocks. False when the
// job was cancelled.
bool ReadRange(SectorSource& source, FoundItemStore& store, std::vector<FatBootHit>& boots, ScanProgress& progress) {
    progress.SetStatus("Step 1/5 :- Searching Boot Sector/Sub-Directories. Please Wait...");
    std::vector<uint8_t> buffer = SectorBuffer(2048, 8);
    if (buffer.empty()) return true;  // nothing read: the search ends with nothing found
    uint64_t end = theJob.rangeEnd;
    int counter = 0;
    for (uint64_t s = theJob.rangeStart; s < end && !progress.stopRequested;) {
        if (!progress.SafePoint()) return false;
        auto n = static_cast<uint32_t>(std::min<uint64_t>(buffer.size() / kSectorSize, end - s));
        // A block that ReadWhole cannot deliver whole is read again with Read, and it is examined
        // either way.
        if (!source.ReadWhole(s, n, buffer.data())) source.Read(s, n, buffer.data());
        for (uint32_t i = 0; i < n; ++i) {
            ByteView sector(buffer.data() + size_t{i} * kSectorSize, kSectorSize);
            uint64_t at = s + i;
            FatBootHit boot;
            DirectoryHit directory;
            bool signature = sector.u8(510) == 0x55 && sector.u8(511) == 0xAA;
            // A sector carrying the 0x55 0xAA signature is never a directory hit, whether or not
            // it passed as a boot sector.
            if (ReadFatBootHit(sector.data(), at, boot)) store.AddFatBootHit(boots, boot);
            else if (!signature && ReadDirectoryHit(sector, at, directory)) store.AddDirectoryHit(directory);
            UpdateScanProgress(progress, at, static_cast<int32_t>(store.directoryHits.size()), 0, "", counter, 'e');
        }
        s += n;
        progress.progressValue = ProgressPercent(s, end);
    }
    return true;
}

}  // namespace

bool ReadFatBootHit(const uint8_t* bytes, uint64_t L, FatBootHit& hit) {
    ByteView boot(bytes, kSectorSize);
    if (boot.u8(510) != 0x55 || boot.u8(511) != 0xAA) return false;
    // 0x55 and 0x39 are three bytes into the type texts at 0x52 and 0x36, where the digits after
    // "FAT" sit. A FAT12 text matches neither offset and is refused.
    bool fat32 = boot.matches(0x55, "32");
    if (!fat32 && !boot.matches(0x39, "16")) return false;
    hit = FatBootHit();
    hit.bootSector = L;
    hit.sectorsPerCluster = boot.u8(0x0D);
    hit.reservedSectors = boot.u16(0x0E);
    hit.sectorsPerFat = fat32 ? boot.u32(0x24) : boot.u16(0x16);
    hit.rootDirSectors = fat32 ? 0 : boot.u16(0x11) / 16u;
    uint64_t fats = L + hit.reservedSectors + 2 * uint64_t{hit.sectorsPerFat};
    hit.rootDirStart = fat32 ? boot.u32(0x2C) : fats;
    // Sectors per cluster is not checked here; MatchBootSectors skips sizes that IsClusterSize
    // refuses.
    hit.cluster0Sector = fats + hit.rootDirSectors - 2 * hit.sectorsPerCluster;
    hit.fat1Start = L + hit.reservedSectors;
    hit.fat2Start = L + hit.reservedSectors + uint64_t{hit.sectorsPerFat};
    uint32_t total = boot.u32(0x20);
    // FAT32 always uses the 32-bit total at 0x20, while FAT16 falls back to the 16-bit count at
    // 0x13 when that total is 0. Example: a boot at 2048 with 0 at 0x20 and 20480 at 0x13 ends at
    // 22528.
    hit.endSector = L + (fat32 || total != 0 ? total : boot.u16(0x13));
    hit.fileSystemName = fat32 ? u"FAT32" : u"FAT16";
    return true;
}

// Marks used here and below: 0 unassigned, -1 no partner found, otherwise the number
// AddEnumeratedFileSystem returned.
void MatchBootSectors(const std::vector<FatBootHit>& boots, FoundItemStore& store, ScanProgress& progress) {
    progress.SetStatus("Step 2/5 :- Analysing File System(Phase 1). Please Wait...  ");
    // Clears a stop from step 1, so the analysis runs over whatever hits were read.
    progress.stopRequested = false;
    std::vector<DirectoryHit>& hits = store.directoryHits;
    GridIndex grids(hits);
    // Boot sectors are tried in list order, so where two share a grid the first claims the hits in
    // its span and the second gets only those left.
    for (size_t b = 0; b < boots.size() && !progress.stopRequested; ++b) {
        const FatBootHit& boot = boots[b];
        // A cluster size that is none of the eight gives a volume no scan can
        // walk (and would index the hits once for every such value).
        if (!IsClusterSize(boot.sectorsPerCluster)) continue;
        int32_t number = 0;
        for (uint32_t i : grids.On(boot.sectorsPerCluster, static_cast<int64_t>(boot.cluster0Sector))) {
            DirectoryHit& hit = hits[i];
            // Hits before cluster0Sector or past endSector stay unmarked for InferFileSystems.
            if (hit.mark != 0 || hit.sector < boot.cluster0Sector || hit.sector > boot.endSector) continue;
            // The file system is added only when its first hit is claimed, so a boot sector with
            // no directories on its grid enumerates nothing.
            if (number == 0) number = store.AddEnumeratedFileSystem(FromBootHit(boot));
            hit.mark = number;
        }
        progress.progressValue = ProgressPercent(b + 1, boots.size());
    }
}

void InferFileSystems(const std::string& fileSystemName, FoundItemStore& store, ScanProgress& progress) {
    progress.SetStatus("Step 3/5 :- Analysing File System(Phase 2). Please Wait...  ");
    std::vector<DirectoryHit>& hits = store.directoryHits;
    GridIndex grids(hits);
    size_t count = hits.size();
    // The last hit still unmarked: a pair's second hit lies at or before it.
    auto lastUnmarked = static_cast<int64_t>(count) - 1;
    auto settle = [&] {
        while (lastUnmarked >= 0 && hits[static_cast<size_t>(lastUnmarked)].mark != 0) --lastUnmarked;
    };
    settle();
    for (size_t j = 0; j < count && !progress.stopRequested;) {
        // Marks only ever change from 0, so hits before j need no second look.
        size_t k = j;
        while (k < count && hits[k].mark != 0) ++k;
        if (k == count) break;
        uint64_t a = hits[k].ownId, p = hits[k].sector;
        // The first later hit, in list order, that lies with A on a grid.
        size_t pair = count;
        uint32_t size = 0;
        for (uint32_t c : kClusterSizes) {
            // Only grids whose cluster 0 lies after sector 0 are tried.
            if (p <= a * c) continue;
            const std::vector<uint32_t>& grid = grids.On(c, static_cast<int64_t>(p - a * c));
            // upper_bound keeps only partners later than A, and *it < pair lets a later size
            // replace a partner only with one earlier in the list.
            for (auto it = std::upper_bound(grid.begin(), grid.end(), k); it != grid.end() && *it < pair; ++it) {
                if (static_cast<int64_t>(*it) > lastUnmarked) break;
                uint64_t b = hits[*it].ownId, q = hits[*it].sector;
                // Along one grid the hits come in sector order, so their
                // clusters only grow: none after one at or past p can pair.
                if (b >= p) break;
                // B needs a larger cluster than A, a later sector and a cluster number below its
                // sector. Example, size 4: A with own id 100 at sector 1000 puts cluster 0 at 600.
                // B with own id 150 at sector 1200 lies on that grid, and 150 > 100, 1200 > 1000,
                // 150 < 1200 and 1200 > 600, so the two pair.
                if (b > a && q > p && b < q && q > b * c) {
                    pair = *it;
                    size = c;
                    break;
                }
            }
        }
        if (pair == count) {
            // A hit with no partner gets -1 and is not tried again.
            hits[k].mark = -1;
        } else {
            FileSystemCandidate candidate;
            candidate.fileSystemName = platform::Utf8ToUtf16(fileSystemName);
            candidate.sectorsPerCluster = size;
            // Only the name, cluster size and cluster0Sector are set; the table positions are left
            // unset here.
            candidate.cluster0Sector = p - a * size;
            int32_t number = store.AddEnumeratedFileSystem(candidate);
            // A refused candidate marks only A; its partner stays free for a later pair.
            if (number < 0) {
                hits[k].mark = -1;
                settle();
                j = k + 1;
                continue;
            }
            hits[k].mark = hits[pair].mark = number;
            uint32_t largest = hits[pair].ownId;
            // Every unmarked hit on the same grid joins, before or after A in the list, and the
            // highest own id decides the type below.
            for (uint32_t i : grids.On(size, static_cast<int64_t>(candidate.cluster0Sector))) {
                if (hits[i].mark != 0) continue;
                hits[i].mark = number;
                largest = std::max(largest, hits[i].ownId);
            }
            // A 16-bit FAT entry cannot name a cluster above 65,535, so a larger own id renames
            // store.fileSystems.back() to FAT32.
            if (fileSystemName != "FAT32" && largest > 65536) store.fileSystems.back().fileSystemName = u"FAT32";
        }
        settle();
        j = k + 1;
        progress.progressValue = ProgressPercent(j, count);
    }
}

ScanEnd RunLostFatSearch(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    // Hits and enumerated file systems from an earlier search are cleared, so numbering and marks
    // start afresh.
    store.indexBlockHitCount = 0;
    store.mftFileHits.clear();
    store.directoryHits.clear();
    store.bootHitCount = 0;
    store.fileSystemsEnumerated = 0;
    store.fileSystems.clear();
    progress.stopRequested = false;
    std::vector<FatBootHit> boots;
    if (!ReadRange(source, store, boots, progress)) return ScanEnd::Cancelled;
    // Boot sectors claim hits before inference runs, so a volume whose boot record survived is not
    // inferred again from its directories.
    MatchBootSectors(boots, store, progress);
    InferFileSystems(theJob.fileSystemName, store, progress);
    progress.finishedToStep2c = true;
    progress.Repaint();
    return ScanEnd::Found;
}

ScanEnd RunLostFatTransfer(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    // With theJob.lostFsSearch set, the exhaustive scan skips its directory search and names only
    // folders whose fileSystemNumber is store.currentFileSystem.
    store.TransferHits(store.currentFileSystem, theJob.fileSystemName, progress);
    return RunFatExhaustiveScan(source, store, progress);
}
