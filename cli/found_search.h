#pragma once
// `scan --find`: the listing filtered as Search File/Folder filters it,
// the last match first.
#include "found/found_item_search.h"

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>
#include <vector>

struct FindOptions {
    std::string pattern;
    std::string deleted = "include";
    std::vector<std::string> date;  // KIND FROM TO
    std::vector<std::string> size;  // FROM TO UNIT
};

// --find PATTERN [--deleted include|exclude|only] [--date KIND FROM TO]
// [--size FROM TO UNIT]; the last three need --find.
CLI::Option* AddFindOptions(CLI::App& command, FindOptions& options);
// The filter the options give; false, with the reason in `error`, for a
// date or size that does not read.
bool FindFilter(const FindOptions& options, SearchFilter& filter, std::string& error);
// Searches the store's current file system and prints each match: a line
// with the search list's columns, or the JSON of `scan --json` for it.
void PrintSearchResults(const FoundItemStore& store, const SearchFilter& filter, bool ntfs, bool json,
                        std::ostream& out);
