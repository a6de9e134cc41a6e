#include "fat/fat_exhaustive_scan.h"

#include "app/recovery_job.h"
#include "fat/directory_walker.h"
#include "fat/fat_volume.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {


// Step 1/5: the first sector of every cluster of the range, read in large
// pieces (a piece that does not arrive whole is read sector by sector).
// False when the job was cancelled; a stop ends the search early.
bool SearchDirectories(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    progress.SetStatus("Step 1/5 :- Searching Directories. Please Wait...");
    const VolumeGeometry& g = theJob.jobGeometry;
    uint64_t spc = g.sectorsPerCluster, end = theJob.rangeEnd;
    constexpr uint64_t kPieceSectors = 2048;
    std::vector<uint8_t> piece(kPieceSectors * kSectorSize);
    int counter = 0;
    uint32_t cluster = 2;
    for (uint64_t s = g.cluster0Sector + 2 * spc; s < end && !progress.stopRequested;) {
        uint64_t clusters = std::min(std::max<uint64_t>(kPieceSectors / spc, 1), (end - s + spc - 1) / spc);
        auto sectors = static_cast<uint32_t>((clusters - 1) * spc + 1);
        bool whole = source.ReadWhole(s, sectors, piece.data());
        for (uint64_t k = 0; k < clusters && !progress.stopRequested; ++k, s += spc, ++cluster) {
            if (!progress.SafePoint()) return false;
            uint8_t* at = piece.data() + k * spc * kSectorSize;
            if (!whole) source.Read(s, 1, at);
            // A directory whose "." names this very cluster (not a copy or stale data).
            DotEntries dots;
            if (ReadDotEntries(at, dots) && dots.ownCluster == cluster) {
                FoundTimes times{dots.writeDate, dots.writeTime, dots.createDate, dots.createTime, dots.accessDate, 0};
                std::string name = "Dir" + std::to_string(store.folderCount.load());
                store.AddFolder(name, u"", 'n', dots.parentCluster, cluster, 0, times, 0);
            }
            progress.progressValue = ProgressPercent(s, end);
            UpdateScanProgress(progress, s, store.folderCount, store.fileCount, "", counter, 'e');
        }
    }
    return true;
}

// Steps 3 to 5: the root directory and every folder of the store read as the
// quick scan reads them; a folder entry names the folder found at its
// cluster under that parent, a file entry is added.
class FolderNaming {
public:
    // In the lost-file-system flow only the chosen file system's folders take names.
    FolderNaming(SectorSource& source, FoundItemStore& store, ScanProgress& progress, bool lostSearch)
        : m_store(store),
          m_progress(progress),
          m_geometry(theJob.workerGeometry),
          m_walker(source, progress, m_geometry,
                   [this](const DirectoryEntry& e, uint32_t parentId, char deleted) { Take(e, parentId, deleted); }),
          m_source(source) {
        const auto& folders = store.Folders();
        for (uint32_t i = 0; i < folders.size(); ++i)
            if (!lostSearch || folders[i].fileSystemNumber == store.currentFileSystem)
                m_byPlace.emplace(Place(folders[i].parentId, folders[i].ownId), i);
    }

    bool Root() {
        m_progress.SetStatus("Step 3/5 :- Inserting Root Directory & Enumerating Files. Please Wait...  ");
        if (m_geometry.fileSystemName != "FAT32") return m_walker.FixedRoot();
        return m_walker.Chain(ChainOf(static_cast<uint32_t>(m_geometry.rootDirStart), false), 0, 'n', false);
    }

    // False when the job was cancelled; a stop ends the phase early.
    bool Folders(bool lostSearch) {
        m_progress.SetStatus("Step 4/5 :- Inserting Sub Directories & Enumerating Files. Please Wait...  ");
        uint32_t last = LastCluster(m_geometry);
        size_t count = m_store.Folders().size();
        for (size_t i = 0; i < count && !m_progress.stopRequested; ++i) {
            FoundFolder folder = m_store.Folders()[i];
            bool chosen = !lostSearch || folder.fileSystemNumber == m_store.currentFileSystem;
            if (chosen && folder.ownId >= 2 && folder.ownId <= last && m_walker.HoldsDirectory(folder.ownId) &&
                !m_walker.Chain(ChainOf(folder.ownId, folder.deleted == 'y'), folder.ownId, folder.deleted, true))
                return false;
            m_progress.progressValue = ProgressPercent(i + 1, count);
        }
        return true;
    }

private:
    static uint64_t Place(uint32_t parentId, uint32_t ownId) { return uint64_t{parentId} << 32 | ownId; }

    std::vector<uint32_t> ChainOf(uint32_t first, bool deleted) {
        return FollowClusterChain(m_source, m_geometry, first, deleted, DirectoryClusterLimit(m_geometry));
    }

    void Take(const DirectoryEntry& e, uint32_t parentId, char deleted) {
        FoundTimes times{e.writeDate, e.writeTime, e.createDate, e.createTime, e.accessDate, 0};
        if (e.folder) {
            // A long name is kept as UTF-16 only, a short one as 8-bit only.
            auto found = m_byPlace.find(Place(parentId, e.firstCluster));
            if (found != m_byPlace.end()) {
                FoundFolder& folder = m_store.Folder(found->second);
                folder.shortName = e.shortName;
                folder.longName = e.shortName.empty() ? e.name : std::u16string();
                folder.deleted = deleted;
            }
        } else {
            m_store.AddFile(e.shortName, e.name, deleted, e.size, 0, parentId, e.firstCluster, 0, times);
            m_store.totalSize += e.size;
        }
        UpdateScanProgress(m_progress, m_store.totalSize, m_store.folderCount, m_store.fileCount,
                           DisplayName(e.shortName, e.name), m_counter, 'c');
    }

    FoundItemStore& m_store;
    ScanProgress& m_progress;
    const VolumeGeometry& m_geometry;
    DirectoryWalker m_walker;
    SectorSource& m_source;
    std::unordered_map<uint64_t, uint32_t> m_byPlace;  // first folder of each (parent id, own id)
    int m_counter = 0;
};

}  // namespace

ScanEnd RunFatExhaustiveScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    bool lostSearch = theJob.lostFsSearch != 0;
    if (!IsWalkableGeometry(theJob.jobGeometry) || !IsWalkableGeometry(theJob.workerGeometry) ||
        !IsFatName(theJob.workerGeometry.fileSystemName)) {
        // A cluster grid of 0 or an odd number of sectors cannot be searched.
        progress.SetStatus("The volume's sectors per cluster cannot be searched. Go back and choose another range.");
        return ScanEnd::NothingFound;
    }
    if (!lostSearch) {
        store.folderCount = 0;
        store.fileCount = 0;
        store.AddFolder("Lost", u"", 'n', 0, kLostFolderId, 0, FoundTimes{}, 0);
        if (!SearchDirectories(source, store, progress)) return ScanEnd::Cancelled;
        progress.SetStatus("Step 2/5 :- Searching Lost Directories. Please Wait...  ");
        progress.stopRequested = false;
        store.AdoptOrphans(0, 0, progress);
    }
    progress.SetValueCaption("Total Size               :-");
    FolderNaming naming(source, store, progress, lostSearch);
    if (!naming.Root() || !naming.Folders(lostSearch)) return ScanEnd::Cancelled;
    progress.finishedToStep4 = true;
    progress.Repaint();
    return ScanEnd::Found;
}
