/*
 * Holds every folder and file a scan finds, in insertion-ordered deques, plus the search hit lists
 * that TransferHits turns into them. Folders are indexed by a key built from own id and
 * file-system number. Both folders and files are also indexed by parent id, so every change to a
 * folder's parentId must be matched in m_folderChildren, as MoveFolderParent and the full rebuilds
 * do. TransferHits adds Lost when there are directory hits and moves the hits into folders and,
 * for NTFS, files. It then calls AdoptOrphans, which ends in HangUnreachedUnderLost. The Add
 * methods run their appends inside a guard that ends the program when memory runs out.
 */
#include "found/found_item_store.h"

#include "app/prompt.h"
#include "found/scan_progress.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cstdlib>
#include <new>

FoundItemStore theStore;

namespace {

// A shared empty list lets ChildFolders and ChildFiles return a reference for a parent with no
// children without inserting into the maps.
const std::vector<uint32_t> kNoChildren;

template <typename Append>
void Guarded(Append append) {
    // Running out of memory inside append ends the program with the "Out Of Memory" text rather
    // than the default "Not Enough Memory".
    WithMemoryGuard(append, "Out Of Memory");
}

// A record holds the 8-bit name when it has one, else the UTF-16 name.
template <typename Record>
void SetNames(Record& record, const std::string& name8, const std::u16string& name16) {
    record.shortName = name8;
    record.longName = name8.empty() ? name16 : std::u16string();
}


}  // namespace

// emplace keeps an existing key, so the id index keeps pointing at the first folder with that key.
// Folders are only appended, so each parent's child list grows in index order.
void FoundItemStore::IndexFolder(uint32_t index) {
    const FoundFolder& folder = m_folders[index];
    m_folderById.emplace(Key(folder.ownId, folder.fileSystemNumber), index);
    m_folderChildren[folder.parentId].push_back(index);
}

void FoundItemStore::MoveFolderParent(uint32_t index, uint32_t newParent) {
    FoundFolder& folder = m_folders[index];
    if (folder.parentId == newParent) return;
    std::vector<uint32_t>& siblings = m_folderChildren[folder.parentId];
    // The folder is taken out of its old parent's list before being filed under the new one.
    siblings.erase(std::find(siblings.begin(), siblings.end(), index));
    folder.parentId = newParent;
    std::vector<uint32_t>& children = m_folderChildren[newParent];
    // lower_bound keeps the new parent's list sorted by index, the order that append-only filing
    // leaves it in.
    children.insert(std::lower_bound(children.begin(), children.end(), index), index);
}

void FoundItemStore::AddFolder(const std::string& name8, const std::u16string& name16, char deleted,
                               uint32_t parentId, uint32_t ownId, uint64_t sector, const FoundTimes& times,
                               uint16_t fileSystemNumber) {
    // An own id of 0 is never looked up, so such folders are always appended.
    if (ownId != 0) {
        auto existing = m_folderById.find(Key(ownId, fileSystemNumber));
        if (existing != m_folderById.end()) {
            // An existing folder takes the place of a deleted record of itself.
            uint32_t index = existing->second;
            FoundFolder& folder = m_folders[index];
            // Only a live record replaces a deleted one. A live duplicate of a live folder, or any
            // deleted duplicate, is dropped without counting.
            if (folder.deleted != 'y' || deleted == 'y') return;
            SetNames(folder, name8, name16);
            folder.deleted = deleted;
            // kind and selected are reset as for a fresh folder; the names, times and sector come
            // from the newer record.
            folder.kind = 'D';
            folder.times = times;
            folder.sector = sector;
            folder.selected = 'n';
            // The folder keeps its index and id key; only its child-list entry moves when the
            // parent differs.
            MoveFolderParent(index, parentId);
            return;
        }
    }
    Guarded([&] {
        FoundFolder folder;
        SetNames(folder, name8, name16);
        folder.deleted = deleted;
        folder.times = times;
        folder.parentId = parentId;
        folder.ownId = ownId;
        folder.sector = sector;
        folder.fileSystemNumber = fileSystemNumber;
        m_folders.push_back(std::move(folder));
        IndexFolder(static_cast<uint32_t>(m_folders.size() - 1));
    });
    ++folderCount;
}

void FoundItemStore::AddFile(const std::string& name8, const std::u16string& name16, char deleted,
                             uint32_t sizeLow, uint32_t sizeHigh, uint32_t parentId, uint32_t ownId,
                             uint64_t sector, const FoundTimes& times) {
    Guarded([&] {
        FoundFile file;
        SetNames(file, name8, name16);
        file.deleted = deleted;
        file.times = times;
        // serial is the count before this file is added, so the first file gets 0.
        file.serial = static_cast<uint32_t>(fileCount.load());
        // Example: sizeHigh 1 and sizeLow 16 give 4294967312 bytes.
        file.size = uint64_t{sizeHigh} << 32 | sizeLow;
        file.parentId = parentId;
        file.ownId = ownId;
        file.sector = sector;
        m_files.push_back(std::move(file));
        // Files are only appended, so each parent's list stays in index order.
        m_fileChildren[parentId].push_back(static_cast<uint32_t>(m_files.size() - 1));
    });
    ++fileCount;
}

// Both counts are zeroed, but totalSize and the hit lists stay as they are.
void FoundItemStore::ClearFoundItems() {
    m_folders.clear();
    m_files.clear();
    m_folderById.clear();
    m_folderChildren.clear();
    m_fileChildren.clear();
    folderCount = 0;
    fileCount = 0;
}

void FoundItemStore::ClearFoundFiles() {
    m_files.clear();
    m_fileChildren.clear();
    fileCount = 0;
}

int64_t FoundItemStore::FindFolder(uint32_t ownId, uint16_t fileSystemNumber) const {
    auto it = m_folderById.find(Key(ownId, fileSystemNumber));
    // -1 means absent; an index fits in 32 bits, so the 64-bit result holds both.
    return it == m_folderById.end() ? -1 : int64_t{it->second};
}

const std::vector<uint32_t>& FoundItemStore::ChildFolders(uint32_t parentId) const {
    auto it = m_folderChildren.find(parentId);
    return it == m_folderChildren.end() ? kNoChildren : it->second;
}

const std::vector<uint32_t>& FoundItemStore::ChildFiles(uint32_t parentId) const {
    auto it = m_fileChildren.find(parentId);
    return it == m_fileChildren.end() ? kNoChildren : it->second;
}

void FoundItemStore::AddDirectoryHit(const DirectoryHit& hit) {
    Guarded([&] { directoryHits.push_back(hit); });
}

void FoundItemStore::AddDirectoryHit(std::vector<DirectoryHit>& scratch, const DirectoryHit& hit) {
    Guarded([&] { scratch.push_back(hit); });
}

void FoundItemStore::AddMftFileHit(MftFileHit hit) {
    hit.fileCount = static_cast<uint32_t>(fileCount.load());
    Guarded([&] { mftFileHits.push_back(std::move(hit)); });
}

void FoundItemStore::AddIndexBlockHit(std::vector<IndexBlockHit>& list, const IndexBlockHit& hit) {
    Guarded([&] { list.push_back(hit); });
    // Counted even for lists the caller owns, so the count covers every list.
    ++indexBlockHitCount;
}

void FoundItemStore::AddNtfsBootHit(std::vector<NtfsBootHit>& list, const NtfsBootHit& hit) {
    Guarded([&] { list.push_back(hit); });
    ++bootHitCount;
}

void FoundItemStore::AddFatBootHit(std::vector<FatBootHit>& list, const FatBootHit& hit) {
    Guarded([&] { list.push_back(hit); });
    ++bootHitCount;
}

void FoundItemStore::AddFileSystemCandidate(std::vector<FileSystemCandidate>& list,
                                            const FileSystemCandidate& candidate) {
    Guarded([&] { list.push_back(candidate); });
}

int32_t FoundItemStore::AddEnumeratedFileSystem(const FileSystemCandidate& candidate) {
    // Numbers run from 1 to 0xFFFE. Example: with 0xFFFE already enumerated, the next call appends
    // nothing and returns -1.
    if (fileSystemsEnumerated >= 0xFFFE) return -1;
    AddFileSystemCandidate(fileSystems, candidate);
    return ++fileSystemsEnumerated;
}

void FoundItemStore::TransferHits(int32_t chosen, const std::string& fileSystemType, ScanProgress& progress) {
    bool ntfs = fileSystemType == "NTFS";
    // Narrowed to the 16 bits that folders and their keys carry.
    auto number = static_cast<uint16_t>(chosen);
    progress.SetValueCaption("Total Size                  :-");
    progress.SetStatus(ntfs ? "Step 4.3/5 :- Dumping Files/Folders information for Selected File System. Please Wait...  "
                            : "Step 4/5 :- Dumping Folders information for Selected File System. Please Wait...  ");
    if (!directoryHits.empty()) {
        FoundTimes none{};
        // NTFS names go in the UTF-16 slot and the root is 5; FAT names are 8-bit and the root is
        // 0. Lost hangs under that root.
        if (ntfs) AddFolder("", u"Lost", 'n', 5, kLostFolderId, 0, none, number);
        else AddFolder("Lost", u"", 'n', 0, kLostFolderId, 0, none, number);
    } else if (!m_folders.empty()) {
        // Re-key the "Lost" folder of an earlier transfer.
        FoundFolder& first = m_folders.front();
        // The number is part of the key, so the entry is erased and added again rather than
        // edited, still pointing at index 0.
        m_folderById.erase(Key(first.ownId, first.fileSystemNumber));
        first.fileSystemNumber = number;
        m_folderById.emplace(Key(first.ownId, number), 0);
    }

    size_t total = directoryHits.size() + mftFileHits.size(), done = 0;
    int counter = 0;
    size_t moved = 0;  // a stop keeps the hits not moved yet
    for (const DirectoryHit& hit : directoryHits) {
        if (progress.stopRequested) break;
        ++done;
        ++moved;
        // The NTFS root directory is not added as a folder, since other folders point at id 5 as
        // the root. It still counts as moved.
        if (ntfs && hit.ownId == 5) continue;
        // FAT hits carry no name here, so each folder is named "Dir" plus the current folder
        // count, for example "Dir12".
        std::string name8 = ntfs ? std::string() : "Dir" + std::to_string(folderCount.load());
        AddFolder(name8, ntfs ? hit.name : std::u16string(), hit.deleted, hit.parentId, hit.ownId, hit.sector,
                  hit.times, static_cast<uint16_t>(hit.mark));
        UpdateScanProgress(progress, totalSize, folderCount, fileCount, DisplayName(name8, hit.name), counter, 'c');
        progress.progressValue = ProgressPercent(done, total);
    }
    // Only the processed prefix is erased, so the list then starts at the first hit not moved.
    directoryHits.erase(directoryHits.begin(), directoryHits.begin() + static_cast<std::ptrdiff_t>(moved));
    if (ntfs) {
        size_t filesMoved = 0;
        for (const MftFileHit& hit : mftFileHits) {
            if (progress.stopRequested) break;
            ++filesMoved;
            // The 64-bit size is split into the halves AddFile takes, and AddFile joins them
            // again.
            AddFile("", hit.name, hit.deleted, static_cast<uint32_t>(hit.size), static_cast<uint32_t>(hit.size >> 32),
                    hit.parentId, hit.ownId, hit.sector, hit.times);
            totalSize += hit.size;
            UpdateScanProgress(progress, totalSize, folderCount, fileCount, DisplayName("", hit.name), counter, 'c');
            progress.progressValue = ProgressPercent(++done, total);
        }
        mftFileHits.erase(mftFileHits.begin(), mftFileHits.begin() + static_cast<std::ptrdiff_t>(filesMoved));
    }
    progress.SetStatus("Step 5/5 :- Searching lost directories. Please Wait...  ");
    // This runs even after a stop, so whatever was moved still hangs under the root or Lost.
    AdoptOrphans(chosen, ntfs ? 5 : 0, progress);
}

void FoundItemStore::AdoptOrphans(int32_t chosen, uint32_t rootId, ScanProgress& progress) {
    auto number = static_cast<uint16_t>(chosen);
    // The count is fixed before the loop; nothing in the loop adds folders.
    size_t count = m_folders.size();
    bool moved = false;
    for (size_t i = 0; i < count; ++i) {
        FoundFolder& folder = m_folders[i];
        // A folder stays where it is when its parent is the root or a folder of the same file
        // system. The key index makes each check a hash lookup.
        if (folder.fileSystemNumber == number && folder.parentId != rootId &&
            FindFolder(folder.parentId, number) < 0) {
            // Lost may not exist yet. HangUnreachedUnderLost then finds this parent missing, adds
            // Lost and hangs the folder under it.
            folder.parentId = kLostFolderId;
            moved = true;
        }
        progress.progressValue = ProgressPercent(i + 1, count);
    }
    if (moved) {
        // Many orphans may leave one parent: index the children afresh, once.
        m_folderChildren.clear();
        // The rebuild goes in index order, so each child list stays sorted as MoveFolderParent
        // expects.
        for (uint32_t i = 0; i < count; ++i) m_folderChildren[m_folders[i].parentId].push_back(i);
    }
    // This runs whether or not anything moved: folders in a loop of parent links all have existing
    // parents, so the check above keeps them.
    HangUnreachedUnderLost(number, rootId);  // folders whose parents loop
}

// A depth-first walk from rootId: it looks up children by each reached folder's own id, keeps
// those of this file-system number, and marks them. A folder already marked is not pushed again,
// so loops end.
std::vector<char> FoundItemStore::ReachedFromRoot(uint16_t number, uint32_t rootId) const {
    std::vector<char> reached(m_folders.size(), 0);
    std::vector<uint32_t> pending{rootId};
    while (!pending.empty()) {
        uint32_t id = pending.back();
        pending.pop_back();
        for (uint32_t index : ChildFolders(id)) {
            const FoundFolder& folder = m_folders[index];
            if (folder.fileSystemNumber != number || reached[index]) continue;
            reached[index] = 1;
            pending.push_back(folder.ownId);
        }
    }
    return reached;
}

void FoundItemStore::AddLostFolder(uint16_t number, uint32_t rootId) {
    // Does nothing when Lost already exists for this number. A root of 5 means NTFS, so the name
    // then goes in the UTF-16 slot.
    if (FindFolder(kLostFolderId, number) >= 0) return;
    FoundTimes none{};
    if (rootId == 5) AddFolder("", u"Lost", 'n', rootId, kLostFolderId, 0, none, number);
    else AddFolder("Lost", u"", 'n', rootId, kLostFolderId, 0, none, number);
}

void FoundItemStore::HangUnreachedUnderLost(uint16_t number, uint32_t rootId) {
    Guarded([&] {
        // This is computed before Lost is added or anything is re-parented, so it reflects the
        // tree as found.
        std::vector<char> reached = ReachedFromRoot(number, rootId);
        // Each unreached folder's parent chain is walked up once: it ends at a
        // missing parent (that folder is a top), where it loops (the folder at
        // which it closes is a top), or at a folder walked before.
        std::vector<uint32_t> walk(m_folders.size(), 0);  // which walk passed a folder (0: none)
        std::vector<uint32_t> tops;
        uint32_t walkNumber = 0;
        for (uint32_t start = 0; start < m_folders.size(); ++start) {
            // Skips other file systems, folders the root reaches and folders an earlier walk
            // passed.
            if (m_folders[start].fileSystemNumber != number || reached[start] || walk[start]) continue;
            ++walkNumber;
            for (uint32_t at = start;;) {
                walk[at] = walkNumber;
                // Example: folders A and B name each other as parent. The walk from A marks A,
                // moves to B, finds A already marked by this walk, and makes A the top.
                int64_t parent = m_folders[at].parentId == rootId ? -1 : FindFolder(m_folders[at].parentId, number);
                if (parent < 0 || walk[size_t(parent)] == walkNumber) {
                    tops.push_back(parent < 0 ? at : uint32_t(parent));
                    break;
                }
                // The chain joins one that was already handled or that the root reaches, so it
                // needs no top of its own.
                if (walk[size_t(parent)] != 0 || reached[size_t(parent)]) break;
                at = static_cast<uint32_t>(parent);
            }
        }
        std::vector<uint32_t> orphanFiles;
        for (uint32_t i = 0; i < m_files.size(); ++i)
            if (m_files[i].parentId != rootId && FindFolder(m_files[i].parentId, number) < 0) orphanFiles.push_back(i);
        // When nothing is unreached, Lost is not added and the indexes stay as they are.
        if (tops.empty() && orphanFiles.empty()) return;
        AddLostFolder(number, rootId);
        for (uint32_t top : tops) m_folders[top].parentId = kLostFolderId;
        for (uint32_t i : orphanFiles) m_files[i].parentId = kLostFolderId;
        // Many may leave one parent: index the children afresh, once.
        m_folderChildren.clear();
        for (uint32_t i = 0; i < m_folders.size(); ++i) m_folderChildren[m_folders[i].parentId].push_back(i);
        m_fileChildren.clear();
        // Files are re-filed in index order as well, since orphan files changed parent.
        for (uint32_t i = 0; i < m_files.size(); ++i) m_fileChildren[m_files[i].parentId].push_back(i);
    });
}

std::string DisplayName(const std::string& name8, const std::u16string& name16) {
    return name8.empty() ? platform::Utf16ToUtf8(name16) : name8;
}

// After the message and ExitProgram, _Exit ends the process at once, running no atexit handlers or
// static destructors.
void OutOfMemory(const char* text) {
    CurrentPrompt().ShowSystemError(text);
    ExitProgram();
    std::_Exit(0);
}
