#include "ntfs/ntfs_exhaustive_scan.h"

#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "ntfs/ntfs_record.h"
#include "sectors/byte_view.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <new>
#include <set>
#include <unordered_map>

namespace {

constexpr uint32_t kFileMagic = 0x454C4946;  // "FILE"
constexpr uint32_t kIndxMagic = 0x58444E49;  // "INDX"
constexpr uint64_t kConsumed = UINT64_MAX;   // a first block a volume has taken
constexpr uint32_t kClusterSizes[] = {1, 2, 4, 8, 16, 32, 64, 128};

using Record = std::array<uint8_t, kMftRecordSize>;

// The MFT numbers of the system files, which their records do not carry.
// $MFT shares 1 with $MFTMirr.
uint32_t SystemFileNumber(const std::u16string& name) {
    static const std::pair<const char16_t*, uint32_t> kSystemFiles[] = {
        {u"$MFT", 1},    {u"$MFTMirr", 1}, {u"$LogFile", 2}, {u"$Volume", 3}, {u"$AttrDef", 4},
        {u"$Bitmap", 6}, {u"$Boot", 7},    {u"$BadClus", 8}, {u"$Secure", 9}, {u"$UpCase", 10}};
    for (const auto& [systemName, number] : kSystemFiles)
        if (name == systemName) return number;
    return 0;
}

// An NTFS boot sector: 0x03 "NTFS", 0x0D u8 sectors per cluster, 0x28 u64
// total sectors, 0x30 / 0x38 u64 LCN of $MFT / $MFTMirr, 0x44 clusters per
// index block (0xF4, -12: 2^12 bytes), 0x1FE 0x55 0xAA.
bool ReadNtfsBootHit(ByteView boot, uint64_t sector, NtfsBootHit& hit) {
    if (boot.u8(510) != 0x55 || boot.u8(511) != 0xAA || !boot.matches(3, "NTFS")) return false;
    hit.sector = sector;
    hit.sectorsPerCluster = boot.u8(0x0D);
    uint32_t indexBlock = boot.u32(0x44);
    hit.indexBlockSectors = indexBlock == 244 ? 8 : indexBlock * hit.sectorsPerCluster;
    hit.indexBlockSectors2 = hit.indexBlockSectors;
    hit.totalSectors = boot.u64(0x28);
    hit.mftLcn = static_cast<uint32_t>(boot.u64(0x30));
    hit.mirrorLcn = static_cast<uint32_t>(boot.u64(0x38));
    return true;
}

// A directory entry of an index block: its file reference (low 32 bits), and
// from its $FILE_NAME key the parent, the creation time and the name.
struct IndexEntry {
    uint32_t number = 0;
    uint32_t parent = 0;
    uint64_t created = 0;
    std::u16string name;
};

// Directories by (name, parent, creation time).
struct FolderKey {
    std::u16string name;
    uint32_t parent;
    uint64_t created;
    bool operator==(const FolderKey& other) const {
        return parent == other.parent && created == other.created && name == other.name;
    }
};
struct FolderKeyHash {
    size_t operator()(const FolderKey& key) const {
        return std::hash<std::u16string>()(key.name) ^ (std::hash<uint64_t>()(key.created) * 31 + key.parent);
    }
};

class NtfsExhaustiveScan {
public:
    NtfsExhaustiveScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress)
        : m_source(source), m_store(store), m_progress(progress), m_search(theJob.lostFsSearch != 0) {}

    bool Search();
    void NumberFolders();
    void ListFirstBlocks();
    void TestVolumes();
    void InferVolumes();
    void Finish();

private:
    void Examine(const uint8_t* bytes, uint64_t sector, bool lastOfChunk);
    void TakeRecord(Record& record, uint64_t sector);
    bool ReadIndexBlock(uint64_t sector, std::vector<uint8_t>& block);
    template <typename Visit>
    void ForEachFolderEntry(const std::vector<uint8_t>& block, Visit visit);
    bool TestVolume(uint64_t start, uint32_t sectorsPerCluster, uint64_t end, const std::string& status);
    uint32_t BlockOwner(uint64_t sector);
    int64_t FirstBlockOf(uint32_t owner);
    bool AddVolume(uint64_t start, uint64_t end, uint32_t sectorsPerCluster);

    SectorSource& m_source;
    FoundItemStore& m_store;
    ScanProgress& m_progress;
    bool m_search;
    std::vector<IndexBlockHit> m_blocks;       // every usable index block, in sector order
    std::vector<NtfsBootHit> m_boots;
    uint64_t m_searchedEnd = 0;                // step 1 read up to here
    std::vector<IndexBlockHit> m_firstBlocks;  // the blocks of VCN 0
    std::unordered_map<uint64_t, uint32_t> m_firstBlockAt;  // sector -> first block
    // owner -> its first blocks in order, and how many of them are consumed
    std::unordered_map<uint32_t, std::pair<std::vector<uint32_t>, size_t>> m_firstBlocksOf;
    std::unordered_map<uint64_t, uint32_t> m_ownerAt;  // sector -> owner of the block there (0: none)
    std::vector<uint64_t> m_folderCreated;     // each directory hit's name's creation time
    std::string m_lastName;
    int32_t m_namedFiles = 0;  // the file hits that will be listed (a name, no extension record)
    int m_counter = 0;
};

// Step 1/5: every sector of the range, read in large chunks. False when
// the job was cancelled; a stop ends the reading early.
bool NtfsExhaustiveScan::Search() {
    m_progress.SetStatus("Step 1/5 :- Searching MFT's/Index Allocation. Please Wait...");
    std::vector<uint8_t> buffer = SectorBuffer(2048, 8);
    uint64_t end = theJob.rangeEnd, s = theJob.rangeStart;
    while (!buffer.empty() && s < end && !m_progress.stopRequested) {
        if (!m_progress.SafePoint()) return false;
        auto n = static_cast<uint32_t>(std::min<uint64_t>(buffer.size() / kSectorSize, end - s));
        if (!m_source.ReadWhole(s, n, buffer.data())) m_source.Read(s, n, buffer.data());
        for (uint32_t i = 0; i < n; ++i)
            Examine(buffer.data() + size_t{i} * kSectorSize, s + i, i + 1 == n);
        s += n;
        m_progress.progressValue = ProgressPercent(s, end);
    }
    m_searchedEnd = s;
    return true;
}

void NtfsExhaustiveScan::Examine(const uint8_t* bytes, uint64_t sector, bool lastOfChunk) {
    ByteView view(bytes, kSectorSize);
    uint32_t magic = view.u32(0);
    if (magic == kFileMagic) {
        // Records of 1024 bytes only: a volume of 4 KiB records is not one of ours.
        if (view.u16(0x1C) != kMftRecordSize) return;
        Record record;
        if (lastOfChunk) m_source.Read(sector, kSectorsPerMftRecord, record.data());
        else std::memcpy(record.data(), bytes, record.size());
        TakeRecord(record, sector);
    } else if (magic == kIndxMagic) {
        std::optional<IndexBlockInfo> info = ParseIndexBlock(bytes);
        if (!info) return;
        m_store.AddIndexBlockHit(m_blocks, IndexBlockHit{sector, info->owner, info->vcn, -1});
    } else if (m_search) {
        NtfsBootHit boot;
        if (ReadNtfsBootHit(view, sector, boot)) m_store.AddNtfsBootHit(m_boots, boot);
    }
    UpdateScanProgress(m_progress, sector, static_cast<int32_t>(m_store.directoryHits.size()), m_namedFiles,
                       m_lastName, m_counter, 'e');
}

// A record's flags (0x16): 2 deleted directory, 3 directory, anything
// else a file (0 deleted). An extension record (0x20: its base record)
// holds attributes of a file listed by its base record: it counts in the
// numbering as a file without a name.
void NtfsExhaustiveScan::TakeRecord(Record& record, uint64_t sector) {
    FileName name;
    GetAnyFileName(record.data(), name);
    if (ByteView(record.data(), record.size()).u64(0x20) != 0) name.name.clear();
    uint8_t state = record[0x16];
    if (state == 2 || state == 3) {
        DirectoryHit hit;
        hit.name = name.name;
        hit.deleted = state == 2 ? 'y' : 'n';
        hit.times = name.times;
        hit.parentId = name.parent;
        hit.ownId = IndexRootOwner(record.data());
        hit.sector = sector;
        hit.indexAllocationStart = IndexAllocationStart(record.data(), record.size());
        m_store.AddDirectoryHit(hit);
        m_folderCreated.push_back(name.created);
    } else {
        MftFileHit hit;
        hit.name = name.name;
        hit.deleted = state == 0 ? 'y' : 'n';
        hit.times = name.times;
        hit.size = GetDataSize(record.data()).value_or(0);
        hit.parentId = name.parent;
        hit.ownId = SystemFileNumber(name.name);
        hit.sector = sector;
        if (!hit.name.empty()) ++m_namedFiles;
        m_store.AddMftFileHit(std::move(hit));
    }
    m_lastName = DisplayName("", name.name);
}

// An index block read again whole (0x18 + its allocated size at 0x20, at
// least 8 sectors), its sector ends restored. False for a block longer than
// 64 KiB.
bool NtfsExhaustiveScan::ReadIndexBlock(uint64_t sector, std::vector<uint8_t>& block) {
    block.assign(8 * kSectorSize, 0);
    m_source.Read(sector, 8, block.data());
    size_t length = 0x18 + size_t{ByteView(block.data(), block.size()).u32(0x20)};
    if (length > 0x10000) return false;
    size_t sectors = length / kSectorSize;
    if (sectors > 8) {
        block.assign(sectors * kSectorSize, 0);
        m_source.Read(sector, static_cast<uint32_t>(sectors), block.data());
    }
    block.resize(std::min(length, block.size()));
    ApplyFixups(block.data(), block.size());
    return true;
}

// Index entry: 0x00 u64 file reference  0x08 u16 entry length  0x10 the key,
// a $FILE_NAME value: 0x00 parent reference  0x08 creation time  0x38 flags
// (0x10000000: a directory)  0x40 u8 name length  0x42 the name. Every entry
// whose first 0x50 bytes lie in the block is looked at, the block's slack
// after its last entry included.
template <typename Visit>
void NtfsExhaustiveScan::ForEachFolderEntry(const std::vector<uint8_t>& block, Visit visit) {
    ByteView view(block.data(), block.size());
    for (size_t at = 0x18 + size_t{view.u32(0x18)}; view.has(at, 0x50);) {
        if (view.u32(at + 0x48) & 0x10000000) {
            IndexEntry entry;
            entry.number = view.u32(at);
            entry.parent = view.u32(at + 0x10);
            entry.created = view.u64(at + 0x18);
            size_t length = view.u8(at + 0x50);
            if (view.has(at + 0x52, 2 * length)) {
                for (size_t i = 0; i < length; ++i) entry.name += static_cast<char16_t>(view.u16(at + 0x52 + 2 * i));
                visit(entry);
            }
        }
        uint16_t next = view.u16(at + 8);
        if (next == 0) break;
        at += next;
    }
}

// Step 2/5: a directory whose index root named no entry (own number 0)
// takes the number of the index entry that names it: the first such
// directory, in list order, with the entry's name, parent and creation time
// (the time of its $FILE_NAME, which the entry copies; tools that keep a
// copied folder's times change only the record's other one).
void NtfsExhaustiveScan::NumberFolders() {
    m_progress.SetStatus("Step 2/5 :- Assigning MFT Numbers to Folders. Please Wait...  ");
    m_progress.stopRequested = false;
    std::vector<DirectoryHit>& hits = m_store.directoryHits;
    std::unordered_map<FolderKey, std::deque<uint32_t>, FolderKeyHash> waiting;
    for (uint32_t i = 0; i < hits.size(); ++i)
        if (hits[i].ownId == 0) waiting[FolderKey{hits[i].name, hits[i].parentId, m_folderCreated[i]}].push_back(i);
    if (waiting.empty()) return;
    std::vector<uint8_t> block;
    for (size_t k = 0; k < m_blocks.size() && !m_progress.stopRequested; ++k) {
        if (!m_progress.SafePoint()) return;
        if (ReadIndexBlock(m_blocks[k].sector, block)) {
            ForEachFolderEntry(block, [&](const IndexEntry& entry) {
                if (entry.number == 0) return;
                auto found = waiting.find(FolderKey{entry.name, entry.parent, entry.created});
                if (found == waiting.end() || found->second.empty()) return;
                hits[found->second.front()].ownId = entry.number;
                found->second.pop_front();
            });
        }
        m_progress.progressValue = ProgressPercent(k + 1, m_blocks.size());
    }
    m_progress.stopRequested = false;
}

// The blocks of VCN 0 (each the first of a directory's index), by sector and
// by owner; and the owner of every block step 1 found, by sector.
void NtfsExhaustiveScan::ListFirstBlocks() {
    for (const IndexBlockHit& block : m_blocks) {
        m_ownerAt.emplace(block.sector, block.ownerMft);
        if (block.vcn == 0) {
            auto index = static_cast<uint32_t>(m_firstBlocks.size());
            m_firstBlocks.push_back(block);
            m_firstBlockAt.emplace(block.sector, index);
            m_firstBlocksOf[block.ownerMft].first.push_back(index);
        }
    }
    m_store.indexBlockHitCount = static_cast<int32_t>(m_firstBlocks.size());
}

// The owner the index block at `sector` names (0: no usable block there).
// Step 1 saw every sector it read; any other is read now, once.
uint32_t NtfsExhaustiveScan::BlockOwner(uint64_t sector) {
    auto known = m_ownerAt.find(sector);
    if (known != m_ownerAt.end()) return known->second;
    uint32_t owner = 0;
    if (sector < theJob.rangeStart || sector >= m_searchedEnd) {
        std::array<uint8_t, kSectorSize> bytes{};
        m_source.Read(sector, 1, bytes.data());
        if (std::optional<IndexBlockInfo> info = ParseIndexBlock(bytes.data())) owner = info->owner;
    }
    m_ownerAt.emplace(sector, owner);
    return owner;
}

// Index of the first block of `owner`'s index not consumed yet; -1 if none.
int64_t NtfsExhaustiveScan::FirstBlockOf(uint32_t owner) {
    auto found = m_firstBlocksOf.find(owner);
    if (found == m_firstBlocksOf.end()) return -1;
    auto& [blocks, consumed] = found->second;
    while (consumed < blocks.size() && m_firstBlocks[blocks[consumed]].sector == kConsumed) ++consumed;
    return consumed < blocks.size() ? blocks[consumed] : -1;
}

// Whether the volume (start, sectors per cluster, end) explains a
// directory: a directory after its start and not after its end, not
// matched yet, whose first index block lies at start + its index allocation
// start x sectors per cluster. Each directory it explains takes the next
// file-system number as its mark, and its first block is consumed.
bool NtfsExhaustiveScan::TestVolume(uint64_t start, uint32_t sectorsPerCluster, uint64_t end,
                                    const std::string& status) {
    m_progress.SetStatus(status + std::to_string(m_store.fileSystemsEnumerated));
    std::vector<DirectoryHit>& hits = m_store.directoryHits;
    auto first = std::partition_point(hits.begin(), hits.end(), [&](const DirectoryHit& h) { return h.sector <= start; });
    bool confirmed = false;
    for (auto it = first; it != hits.end() && it->sector <= end; ++it) {
        DirectoryHit& hit = *it;
        m_progress.progressValue = ProgressPercent(static_cast<uint64_t>(it - hits.begin()) + 1, hits.size());
        // A directory whose number is unknown (or no directory's) owns no block.
        if (hit.mark != 0 || hit.indexAllocationStart == 0 || hit.ownId < kRootRecord) continue;
        uint64_t at = start + uint64_t{hit.indexAllocationStart} * sectorsPerCluster;
        if (at >= kConsumed || BlockOwner(at) != hit.ownId) continue;
        hit.mark = m_store.fileSystemsEnumerated + 1;
        auto block = m_firstBlockAt.find(at);
        if (block != m_firstBlockAt.end()) m_firstBlocks[block->second].sector = kConsumed;
        confirmed = true;
    }
    return confirmed;
}

bool NtfsExhaustiveScan::AddVolume(uint64_t start, uint64_t end, uint32_t sectorsPerCluster) {
    FileSystemCandidate candidate;
    candidate.fileSystemName = u"NTFS";
    candidate.startSector = start;
    candidate.endSector = end;
    candidate.sectorsPerCluster = sectorsPerCluster;
    return m_store.AddEnumeratedFileSystem(candidate) > 0;
}

// Step 4.1/5: the volumes the boot sectors describe (in the search), or the
// range as one volume of the job's cluster size. A boot sector's volume
// ends after the backup boot sector that follows its counted sectors.
void NtfsExhaustiveScan::TestVolumes() {
    const std::string status = "Step 4.1/5 :- Analysing File System. Please Wait...      File System Enumerated :- ";
    m_progress.stopRequested = false;
    if (m_search && !m_boots.empty()) {
        for (const NtfsBootHit& boot : m_boots) {
            if (m_progress.stopRequested || !m_progress.SafePoint()) break;
            uint64_t end = uint64_t{boot.sector} + boot.totalSectors + 1;
            if (IsClusterSize(boot.sectorsPerCluster) && TestVolume(boot.sector, boot.sectorsPerCluster, end, status) &&
                !AddVolume(boot.sector, end, boot.sectorsPerCluster))
                break;
        }
        return;
    }
    uint32_t spc = theJob.workerGeometry.sectorsPerCluster;
    if (IsClusterSize(spc) && TestVolume(theJob.rangeStart, spc, theJob.rangeEnd, status))
        AddVolume(theJob.rangeStart, theJob.rangeEnd, spc);
}

// Step 4.2/5: volumes whose boot sector is gone. Directory A and a later
// directory B whose first index blocks were both found (sectors S_A, S_B;
// index allocation starts L_A, L_B) give sectors per cluster
// c = (S_B - S_A) / (L_B - L_A) and a volume start S_A - L_A x c; the first
// such volume that explains a directory is taken. A volume that explains
// none never will (marks only ever get set), so each is tested once.
void NtfsExhaustiveScan::InferVolumes() {
    const std::string status = "Step 4.2/5 :- Analysing File System. Please Wait...    File System Enumerated :-";
    m_progress.SetStatus("Step 4.2/5 :- Analysing File System. Please Wait...    File Systems Enumerated :- " +
                         std::to_string(m_store.fileSystemsEnumerated));
    std::vector<DirectoryHit>& hits = m_store.directoryHits;
    std::set<std::pair<int64_t, uint32_t>> failed;  // (start, sectors per cluster)
    for (size_t a = 0; a < hits.size() && !m_progress.stopRequested; ++a) {
        if (!m_progress.SafePoint()) return;
        m_progress.progressValue = ProgressPercent(a + 1, hits.size());
        DirectoryHit& A = hits[a];
        if (A.mark != 0) continue;
        int64_t firstA = A.indexAllocationStart == 0 ? -1 : FirstBlockOf(A.ownId);
        if (firstA < 0) {
            A.mark = -1;
            continue;
        }
        int64_t sA = m_firstBlocks[static_cast<size_t>(firstA)].sector, lA = A.indexAllocationStart;
        auto open = [&](int64_t c) { return sA - lA * c >= 0 && !failed.count({sA - lA * c, uint32_t(c)}); };
        if (std::none_of(std::begin(kClusterSizes), std::end(kClusterSizes), [&](uint32_t c) { return open(c); }))
            continue;  // every volume A could belong to was tested
        for (size_t b = a + 1; b < hits.size(); ++b) {
            const DirectoryHit& B = hits[b];
            if (B.mark != 0 || B.indexAllocationStart == 0) continue;
            int64_t firstB = FirstBlockOf(B.ownId);
            if (firstB < 0) continue;
            int64_t sB = m_firstBlocks[static_cast<size_t>(firstB)].sector, lB = B.indexAllocationStart;
            if (sB == sA || lB == lA) continue;
            int64_t c = lB > lA ? (sB - sA) / (lB - lA) : (sA - sB) / (lA - lB);
            if (c <= 0 || c > 128 || !IsClusterSize(static_cast<uint32_t>(c)) || !open(c)) continue;
            int64_t start = sA - lA * c;
            if (m_store.fileSystemsEnumerated >= 0xFFFE) return;
            if (TestVolume(static_cast<uint64_t>(start), static_cast<uint32_t>(c), theJob.rangeEnd, status)) {
                AddVolume(static_cast<uint64_t>(start), theJob.rangeEnd, static_cast<uint32_t>(c));
                m_progress.SetStatus("Step 4.2/5 :- Analysing File System. Please Wait...    File Systems Enumerated :- " +
                                     std::to_string(m_store.fileSystemsEnumerated));
                break;
            }
            failed.insert({start, static_cast<uint32_t>(c)});
        }
    }
}

// A directory no volume explains belongs with the one before it on the disk.
// Records without a name (extension records, records never used) counted
// in the numbering; they are no files to list. Nor are the copies $MFTMirr
// keeps of the first four records ($MFT, $MFTMirr, $LogFile, $Volume): one
// of those names and sizes already listed.
void NtfsExhaustiveScan::Finish() {
    std::vector<MftFileHit>& files = m_store.mftFileHits;
    std::set<std::pair<std::u16string, uint64_t>> systemFiles;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const MftFileHit& hit) {
                                   uint32_t system = SystemFileNumber(hit.name);
                                   return hit.name.empty() || (system != 0 && system <= 3 &&
                                                               !systemFiles.insert({hit.name, hit.size}).second);
                               }),
                files.end());
    m_progress.stopRequested = false;
    int32_t previous = 1;
    for (DirectoryHit& hit : m_store.directoryHits) {
        if (hit.mark == 0 || hit.mark == -1) hit.mark = previous;
        previous = hit.mark;
    }
    m_blocks = {};
    m_boots = {};
    m_firstBlocks = {};
}

// A volume whose boot sector gave no cluster size (or no longer exists) is
// saved from with the geometry the scan found for it: volume 1's.
void AdoptFoundGeometry(const FoundItemStore& store) {
    VolumeGeometry& g = theJob.workerGeometry;
    if (IsClusterSize(g.sectorsPerCluster) || store.fileSystems.empty()) return;
    g.sectorsPerCluster = store.fileSystems[0].sectorsPerCluster;
    g.cluster0Sector = store.fileSystems[0].startSector;
}

}  // namespace

void NumberRecords(FoundItemStore& store, ScanProgress& progress) {
    progress.SetStatus("Step 3/5 :- Assigning MFT Numbers to Files. Please Wait...  ");
    std::vector<MftFileHit>& files = store.mftFileHits;
    std::vector<DirectoryHit>& folders = store.directoryHits;
    uint64_t total = files.size() + folders.size() + uint64_t(std::max(store.indexBlockHitCount, 0)), steps = 0;
    uint32_t running = 1;
    for (size_t f = 0, d = 0; f < files.size() && d < folders.size() && !progress.stopRequested;) {
        ++running;
        bool file = files[f].sector < folders[d].sector;
        uint32_t& own = file ? files[f++].ownId : folders[d++].ownId;
        if (own == 0 || (!file && own == 0xFFFFFFFF)) own = running;
        running = own;
        progress.progressValue = ProgressPercent(++steps, total);
    }
}

ScanEnd RunNtfsExhaustiveScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress) {
    store.indexBlockHitCount = 0;
    store.mftFileHits.clear();
    store.directoryHits.clear();
    store.bootHitCount = 0;
    store.fileSystemsEnumerated = 0;
    store.fileSystems.clear();
    store.currentFileSystem = 1;
    progress.stopRequested = false;

    NtfsExhaustiveScan scan(source, store, progress);
    if (!scan.Search()) return ScanEnd::Cancelled;
    scan.NumberFolders();
    if (progress.Cancelled()) return ScanEnd::Cancelled;
    NumberRecords(store, progress);
    scan.ListFirstBlocks();
    scan.TestVolumes();
    scan.InferVolumes();
    if (progress.Cancelled()) return ScanEnd::Cancelled;
    scan.Finish();
    if (theJob.lostFsSearch) {
        progress.finishedToStep2c = true;
    } else {
        AdoptFoundGeometry(store);
        store.TransferHits(1, "NTFS", progress);
        progress.finishedToStep4 = true;
    }
    progress.Repaint();
    return ScanEnd::Found;
}

ScanEnd RunNtfsTransfer(SectorSource&, FoundItemStore& store, ScanProgress& progress) {
    store.TransferHits(store.currentFileSystem, "NTFS", progress);
    progress.finishedToStep4 = true;
    progress.Repaint();
    return ScanEnd::Found;
}
