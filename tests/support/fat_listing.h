#pragma once
// What a FAT scan put into a store, as rows "kind<TAB>deleted<TAB>path<TAB>size"
// with the paths built from the parent ids, and the rows the fixture script
// wrote of what it put on an image ("<image>.expected").
#include "found/found_item_store.h"

#include <fstream>
#include <set>
#include <string>

inline std::multiset<std::string> FatListing(const FoundItemStore& store) {
    std::multiset<std::string> rows;
    auto pathOf = [&](uint32_t parent, const std::string& name) {
        std::string path = name;
        for (int depth = 0; parent != 0 && depth < 64; ++depth) {
            int64_t index = store.FindFolder(parent, 0);
            if (index < 0) return "?/" + path;
            const FoundFolder& f = store.Folders()[static_cast<size_t>(index)];
            path = DisplayName(f.shortName, f.longName) + "/" + path;
            parent = f.parentId;
        }
        return path;
    };
    for (const FoundFolder& f : store.Folders())
        rows.insert(std::string("folder\t") + f.deleted + "\t" + pathOf(f.parentId, DisplayName(f.shortName, f.longName)) +
                    "\t0");
    for (const FoundFile& f : store.Files())
        rows.insert(std::string("file\t") + f.deleted + "\t" + pathOf(f.parentId, DisplayName(f.shortName, f.longName)) +
                    "\t" + std::to_string(f.size));
    return rows;
}

inline std::multiset<std::string> ExpectedListing(const std::string& image) {
    std::ifstream in(std::string(VORNIX_FIXTURE_SOURCE_DIR) + "/" + image + ".expected");
    std::multiset<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.insert(line);
    return rows;
}
