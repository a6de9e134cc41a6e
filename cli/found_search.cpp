/*
 * Turns the --find options of a scan into a SearchFilter and prints what matches it.
 * AddFindOptions registers the options with CLI11, which checks the deleted choice and that the
 * other options come with --find. FindFilter then parses the date and size triples, which CLI11
 * only counts. PrintSearchResults builds the folder tree of the store's current file system,
 * collects every hit, and prints them last to first as text lines or JSON, written out in pieces
 * of about 64 KiB.
 */
#include "cli/found_search.h"

#include "app/recovery_job.h"
#include "cli/found_output.h"
#include "cli/output_text.h"
#include "found/step4_selection.h"
#include "platform/text_codec.h"

#include <cstdio>
#include <map>

namespace {

// "DD-MM-YYYY", as the dialog's lists give a day.
bool ReadDay(const std::string& text, SearchDay& day) {
    int d = 0, m = 0, y = 0, end = 0;
    // %n records how many characters were read, so trailing text such as "01-02-2023x" is
    // rejected, while "1-2-2023" is accepted because %2d reads one or two digits.
    if (std::sscanf(text.c_str(), "%2d-%2d-%4d%n", &d, &m, &y, &end) != 3 || size_t(end) != text.size()) return false;
    if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1) return false;
    day = {d, m, y};
    return true;
}

bool ReadCount(const std::string& text, uint64_t& count) {
    // At most 19 digits keeps stoull in range, since 9,999,999,999,999,999,999 is below 2^64,
    // about 1.8 × 10^19; signs, spaces and an empty string are rejected.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    count = std::stoull(text);
    return true;
}

}  // namespace

CLI::Option* AddFindOptions(CLI::App& command, FindOptions& options) {
    CLI::Option* find = command.add_option("--find", options.pattern,
                                           "list only the folders and files whose names match, as Search File/Folder "
                                           "does: * and ?, *.* for names with a dot, a plain text anywhere in the "
                                           "name; any case; the last found first");
    // CLI11 limits --deleted to these three words, and the default is "include", so the at()
    // lookup in FindFilter always finds its key.
    command.add_option("--deleted", options.deleted, "with --find: include, exclude or only deleted items")
        ->check(CLI::IsMember({"include", "exclude", "only"}))
        ->needs(find);
    // expected(3) makes the option take exactly three values, so options.date is either empty or
    // holds index 0 to 2.
    command.add_option("--date", options.date, "with --find: created, modified or accessed between two days")
        ->expected(3)
        ->type_name("KIND DD-MM-YYYY DD-MM-YYYY")
        ->needs(find);
    command.add_option("--size", options.size, "with --find: files (no folders) of FROM to TO bytes, KB, MB or GB")
        ->expected(3)
        ->type_name("FROM TO UNIT")
        ->needs(find);
    return find;
}

bool FindFilter(const FindOptions& options, SearchFilter& filter, std::string& error) {
    filter.pattern = platform::Utf8ToUtf16(options.pattern);
    const std::map<std::string, DeletedChoice> deleted{
        {"include", DeletedChoice::Include}, {"exclude", DeletedChoice::Exclude}, {"only", DeletedChoice::Only}};
    filter.deleted = deleted.at(options.deleted);
    if (!options.date.empty()) {
        const std::map<std::string, DateColumn> kinds{
            {"created", DateColumn::Created}, {"modified", DateColumn::Modified}, {"accessed", DateColumn::Accessed}};
        // The kind must be lowercase and exact; "Created" is rejected.
        auto kind = kinds.find(options.date[0]);
        if (kind == kinds.end() || !ReadDay(options.date[1], filter.from) || !ReadDay(options.date[2], filter.to)) {
            error = "--date takes created, modified or accessed and two days as DD-MM-YYYY";
            return false;
        }
        filter.dateOn = true;
        filter.dateColumn = kind->second;
    }
    if (!options.size.empty()) {
        // Only these spellings are accepted, so "Kb" or "gB" fails; the multipliers are powers of
        // 1024.
        const std::map<std::string, uint64_t> units{{"bytes", 1}, {"Bytes", 1}, {"KB", 1024}, {"kb", 1024},
                                                    {"MB", 1048576}, {"mb", 1048576}, {"GB", 1073741824},
                                                    {"gb", 1073741824}};
        auto unit = units.find(options.size[2]);
        if (unit == units.end() || !ReadCount(options.size[0], filter.sizeFrom) ||
            !ReadCount(options.size[1], filter.sizeTo)) {
            error = "--size takes two whole numbers and a unit: bytes, KB, MB or GB";
            return false;
        }
        filter.sizeOn = true;
        // The two counts are stored as given and the unit separately, so "2 5 MB" keeps 2 and 5
        // with the unit 1048576.
        filter.unit = unit->second;
    }
    return true;
}

void PrintSearchResults(const FoundItemStore& store, const SearchFilter& filter, bool ntfs, bool json,
                        std::ostream& out) {
    // The tree is rooted at id 5 for NTFS and at 0 otherwise, the same roots the tree and JSON
    // listings use.
    FolderTree tree(store, static_cast<uint16_t>(store.currentFileSystem), ntfs ? 5 : 0);
    std::vector<SearchHit> hits;
    JobControl control;
    // Hits are gathered into a vector first so that they can be walked backwards.
    SearchFoundItems(store, tree, theJob.fileSystemName, filter, control,
                     [&](const SearchHit& hit) { hits.push_back(hit); });
    std::string text;
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        std::string path = SearchHitPath(tree, *hit);
        auto print = [&](const auto& r, uint64_t size, uint64_t id) {
            std::string name = DisplayName(r.shortName, r.longName);
            if (json) {
                // A hit at the root has an empty path, so its JSON path is the name alone.
                AppendFoundJson(text, r, path.empty() ? name : path + "/" + name, ntfs);
                return;
            }
            text += TerminalSafe(name) + "  [" + ItemTypeText(hit->folder, r.deleted == 'y') + "]  " +
                    TerminalSafe(path) + "  " + std::to_string(size);
            for (DateColumn column : {DateColumn::Created, DateColumn::Modified, DateColumn::Accessed})
                text += "  " + ListDate(r.times, column, ntfs);
            text += "  id " + std::to_string(id) + "\n";
        };
        // Folders print size 0 and their tree node as id; files print their size and serial.
        if (hit->folder) print(store.Folders()[hit->index], 0, hit->node);
        else print(store.Files()[hit->index], store.Files()[hit->index].size, store.Files()[hit->index].serial);
        if (text.size() >= 1 << 16) out.write(text.data(), static_cast<std::streamsize>(text.size())), text.clear();
    }
    // Writes whatever is left below the 65,536-byte flush threshold, possibly nothing.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
