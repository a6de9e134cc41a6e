/*
 * Builds the list rows for one folder of the tree and keeps two tick states in step: each tree
 * node's box, and the 'y'/'n' selected mark of every folder and file in the global store. Ticking
 * spreads down a subtree and sets the boxes above it, so a box stays ticked while anything below
 * it is. Unticking relies on that rule: HoldsAnythingTicked reads only a node's direct children,
 * and UntickEmptyAncestors walks up clearing boxes until it meets one that still holds something.
 * The rename check and the summary text need none of this state.
 */
#include "found/step4_selection.h"

#include "found/found_dates.h"
#include "found/scan_progress.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// The sort keys of a record's dates: NTFS FILETIMEs, FAT date then time.
template <typename Record>
void SetDateKeys(const Record& r, bool ntfs, ListRow& row) {
    const FoundTimes& t = r.times;
    if (ntfs) {
        // Six 32-bit words hold three FILETIMEs, the even word the low half; for example t[0]=5,
        // t[1]=1 gives key 0x100000005.
        for (int i = 0; i < 3; ++i) row.dateKeys[i] = uint64_t{t[2 * i]} | uint64_t{t[2 * i + 1]} << 32;
    } else {
        // The date sits above the 16-bit time, so keys sort by date and then time; date 0x5021
        // with time 0x6000 gives 0x50216000.
        row.dateKeys[0] = uint64_t{t[0]} << 16 | t[1];
        row.dateKeys[1] = uint64_t{t[2]} << 16 | t[3];
        // Only a date word is taken here, so the low 16 bits stay zero.
        row.dateKeys[2] = uint64_t{t[4]} << 16;
    }
}

FoundFolder& FolderOf(FolderTree& tree, size_t node) {
    return theStore.Folder(static_cast<size_t>(tree.Node(node).folder));
}

// Selects or unselects the files of a folder id.
void SelectFiles(uint32_t folderId, bool tick) {
    // `folderId` is the store's folder id (from FolderId), not a tree node index.
    for (uint32_t index : theStore.ChildFiles(folderId)) theStore.File(index).selected = tick ? 'y' : 'n';
}

// Up from `node` (a folder that may now hold nothing ticked) to the root:
// unticks every folder that holds nothing, stopping at one that does.
void UntickEmptyAncestors(FolderTree& tree, size_t node) {
    // Node 0 is the root and ends the loop before being unticked; the walk stops at the first
    // folder still holding something, since every box above it then stays ticked too.
    for (size_t at = node; at != 0; at = tree.Node(at).parent) {
        if (HoldsAnythingTicked(tree, at)) return;
        tree.Node(at).ticked = false;
        FolderOf(tree, at).selected = 'n';
    }
    // As in TickFolder's root case, the root has only a box, so no store folder mark is changed
    // here.
    if (!HoldsAnythingTicked(tree, 0)) tree.Node(0).ticked = false;
}

}  // namespace

const char* ItemTypeText(bool folder, bool deleted) {
    if (folder) return deleted ? "Deleted Folder" : "Folder";
    return deleted ? "Deleted File" : "File";
}

std::vector<ListRow> ListRowsOf(const FolderTree& tree, size_t node, bool ntfs) {
    std::vector<ListRow> rows;
    for (size_t child : tree.Nodes()[node].children) {
        const FoundFolder& f = theStore.Folders()[static_cast<size_t>(tree.Nodes()[child].folder)];
        ListRow row;
        row.folder = true;
        row.index = tree.Nodes()[child].folder;
        row.name = DisplayName(f.shortName, f.longName);
        row.deleted = f.deleted == 'y';
        row.type = ItemTypeText(true, row.deleted);
        row.modified = ListDate(f.times, DateColumn::Modified, ntfs);
        row.created = ListDate(f.times, DateColumn::Created, ntfs);
        row.accessed = ListDate(f.times, DateColumn::Accessed, ntfs);
        row.id = child;
        row.ticked = f.selected == 'y';
        SetDateKeys(f, ntfs, row);
        rows.push_back(row);
    }
    for (uint32_t index : theStore.ChildFiles(tree.FolderId(node))) {
        const FoundFile& f = theStore.Files()[index];
        ListRow row;
        row.index = index;
        row.name = DisplayName(f.shortName, f.longName);
        row.deleted = f.deleted == 'y';
        row.type = ItemTypeText(false, row.deleted);
        row.size = f.size;
        row.modified = ListDate(f.times, DateColumn::Modified, ntfs);
        row.created = ListDate(f.times, DateColumn::Created, ntfs);
        row.accessed = ListDate(f.times, DateColumn::Accessed, ntfs);
        row.id = f.serial;
        row.ticked = f.selected == 'y';
        SetDateKeys(f, ntfs, row);
        rows.push_back(row);
    }
    return rows;
}

void TickFolder(FolderTree& tree, size_t node, bool tick, ScanProgress* progress) {
    char mark = tick ? 'y' : 'n';
    // The root covers everything, so flat loops replace the walk; no progress is reported and the
    // work cannot be stopped.
    if (node == 0) {
        for (size_t i = 0; i < tree.Nodes().size(); ++i) tree.Node(i).ticked = tick;
        for (size_t i = 1; i < tree.Nodes().size(); ++i) FolderOf(tree, i).selected = mark;
        for (size_t i = 0; i < theStore.Files().size(); ++i) theStore.File(i).selected = mark;
        return;
    }
    // The boxes of the folders above a ticked folder are ticked too (only the
    // boxes), as for a ticked file: the saving walk must reach it.
    if (tick)
        for (size_t at = tree.Node(node).parent;; at = tree.Node(at).parent) {
            tree.Node(at).ticked = true;
            if (at == 0) break;
        }
    // A depth-first walk with an explicit stack; the order does not matter because every node in
    // the subtree gets the same mark.
    std::vector<size_t> pending{node};
    size_t visited = 0, total = tree.Nodes().size();
    while (!pending.empty()) {
        if (progress) {
            // A false SafePoint returns at once, leaving the nodes still on the stack as they
            // were.
            if (!progress->SafePoint()) return;
            // The share is of the whole tree's node count: with 10 nodes, the third visit reports
            // 30, and a small subtree finishes well below 100.
            progress->progressValue = static_cast<int>(std::min<size_t>(++visited * 100 / total, 100));
        }
        size_t at = pending.back();
        pending.pop_back();
        tree.Node(at).ticked = tick;
        FolderOf(tree, at).selected = mark;
        SelectFiles(tree.FolderId(at), tick);
        for (size_t child : tree.Node(at).children) pending.push_back(child);
    }
}

void UntickFolderRow(FolderTree& tree, size_t node) {
    TickFolder(tree, node, false);
    // The node itself now holds nothing, so the climb starts at its parent.
    UntickEmptyAncestors(tree, tree.Node(node).parent);
}

void TickFileRow(FolderTree& tree, size_t node, size_t fileIndex, bool tick) {
    theStore.File(fileIndex).selected = tick ? 'y' : 'n';
    if (tick) {
        // The file's own folder and every ancestor up to and including the root.
        for (size_t at = node;; at = tree.Node(at).parent) {
            tree.Node(at).ticked = true;
            if (at == 0) return;
        }
    }
    // Starts at the file's folder, which may now hold nothing ticked.
    UntickEmptyAncestors(tree, node);
}

bool HoldsAnythingTicked(const FolderTree& tree, size_t node) {
    // A folder's box is ticked while anything below it is (ticking keeps the
    // boxes above a ticked item ticked), so the children tell for the whole
    // subtree without walking it.
    for (size_t child : tree.Nodes()[node].children)
        if (tree.Nodes()[child].ticked ||
            theStore.Folders()[static_cast<size_t>(tree.Nodes()[child].folder)].selected == 'y')
            return true;
    for (uint32_t index : theStore.ChildFiles(tree.FolderId(node)))
        if (theStore.Files()[index].selected == 'y') return true;
    return false;
}

bool IsValidNewName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
    return true;
}

std::string SummaryText(const FoundItemStore& store) {
    char text[160];
    uint64_t total = store.totalSize;
    // Up to exactly 1 GiB shows MB: 1073741824 bytes gives "1024.000 MB", and one byte more gives
    // "1.000 GB".
    if (total <= 0x40000000ull) std::snprintf(text, sizeof text, "%.3f MB size in", total / 1048576.0);
    else std::snprintf(text, sizeof text, "%.3f GB size in", total / 1073741824.0);
    // The counts are atomics, read with load().
    return std::string(text) + " " + std::to_string(store.folderCount.load()) + " Directories " +
           std::to_string(store.fileCount.load()) + " Files";
}
