#pragma once
// Search File/Folder without its window: the filters over the found items
// and the walk that lists the matches of the folder tree Step 4 shows.
#include "found/folder_tree.h"
#include "found/found_dates.h"
#include "found/job_control.h"

#include <cstdint>
#include <functional>
#include <string>

enum class DeletedChoice : int { Include = 0, Exclude = 1, Only = 2 };

struct SearchDay {
    int day = 1, month = 1, year = 1970;
};

struct SearchFilter {
    std::u16string pattern;                 // as typed; compared in capitals
    DeletedChoice deleted = DeletedChoice::Include;
    bool dateOn = false;
    DateColumn dateColumn = DateColumn::Created;
    SearchDay from{1, 1, 1970}, to{31, 12, 2030};
    bool sizeOn = false;                    // files only; folders are then not searched
    uint64_t sizeFrom = 0, sizeTo = 2;      // in units; a "to" of 0 turns the size test off
    uint64_t unit = uint64_t{1} << 30;      // 1, 1024, 1048576 or 1073741824
};

// A name against a pattern, both in capitals. "*" takes every name, "*.*"
// every name with a dot, a pattern without "*" or "?" every name holding it;
// otherwise "*" stands for any run of characters and "?" for one. An empty
// pattern or name takes nothing.
bool MatchesSearchPattern(const std::u16string& pattern, const std::u16string& name);

// The name, deletion and date tests; the size test is the file's own.
bool PassesSearchFilter(const std::u16string& upperName, char deleted, const FoundTimes& times,
                        const std::string& fileSystemName, const SearchFilter& filter);
bool PassesSizeFilter(uint64_t size, const SearchFilter& filter);

// One match: a folder (`node` is its own tree node) or a file (`node` is
// the node of the folder that holds it); `index` in the store's folders or files.
struct SearchHit {
    bool folder = false;
    uint32_t index = 0;
    uint32_t node = 0;
};

// Walks the folders of the tree in store order (unless the size test is on),
// then the store's files in order, and hands each match to `found`. Only
// what Step 4 shows is listed: folders in the tree, files whose parent is
// the root or one of its folders. Passes control's SafePoint between items
// (to pause, or leave early); false when it left early.
bool SearchFoundItems(const FoundItemStore& store, const FolderTree& tree, const std::string& fileSystemName,
                      const SearchFilter& filter, JobControl& control, const std::function<void(const SearchHit&)>& found);

// The "Path" column of a match: the path of the folder it is in, without
// "Root" (empty at the root).
std::string SearchHitPath(const FolderTree& tree, const SearchHit& hit);
