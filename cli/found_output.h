#pragma once
// What a scan found, printed as Step 4 shows it (a tree under "Root") or as
// one JSON object per line in store order.
#include "found/found_item_store.h"

#include <ostream>
#include <string>

void PrintFoundTree(const FoundItemStore& store, bool ntfs, std::ostream& out);
void PrintFoundJson(const FoundItemStore& store, bool ntfs, std::ostream& out);
// One line of that JSON for a record whose whole path is `path`.
void AppendFoundJson(std::string& line, const FoundFolder& folder, const std::string& path, bool ntfs);
void AppendFoundJson(std::string& line, const FoundFile& file, const std::string& path, bool ntfs);
