/*
 * Filters found folders and files for a search and walks the store to report the matches.
 * SearchFoundItems capitalises the pattern once. It maps each tree node to the folder it shows and
 * each folder id to its node. It then tests folders, which are skipped when the size test is on,
 * and files through PassesSearchFilter, which applies the name pattern, the deletion choice and
 * the date range in that order. Files must pass PassesSizeFilter first. Each match goes to the
 * caller's callback as a SearchHit, and SearchHitPath later turns it into the path of the folder
 * holding it.
 */
#include "found/found_item_search.h"

#include "platform/text_codec.h"

#include <unordered_map>
#include <vector>

namespace {

// Ordinary wildcard matching, greedy with one point to come back to: the
// last "*" seen takes one more character when the rest fails. Linear in
// practice, never worse than pattern x name.
bool Wildcard(const std::u16string& pattern, const std::u16string& name) {
    // p and n walk the pattern and the name; star keeps the last "*" seen and resume the name
    // position it has swallowed up to. Example: "A*C" against "ABC": A matches, "*" sets star=1
    // and resume=1, C fails against B so p goes back to 2 and n to 2, C matches, and p reaches the
    // end.
    size_t p = 0, n = 0, star = std::u16string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first matches nothing; later failures widen it.
            star = p++;
            resume = n;
        } else if (star != std::u16string::npos) {
            // Back to just after the star, which now absorbs one more name character.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Capitalises whichever name the record holds: the 8-bit one, converted to UTF-16, when present,
// else the UTF-16 one. It can then be compared with the capitalised pattern.
std::u16string UpperName(const std::string& name8, const std::u16string& name16) {
    return platform::UpperCase(name8.empty() ? name16 : platform::Utf8ToUtf16(name8));
}

}  // namespace

bool MatchesSearchPattern(const std::u16string& pattern, const std::u16string& name) {
    if (pattern.empty() || name.empty()) return false;
    if (pattern == u"*") return true;
    // Unlike a general wildcard match, "*.*" takes only names that contain a dot.
    if (pattern == u"*.*") return name.find(u'.') != std::u16string::npos;
    // With no wildcard this is a substring test, not a whole-name match: "EXE" takes "SETUP.EXE".
    if (pattern.find_first_of(u"*?") == std::u16string::npos) return name.find(pattern) != std::u16string::npos;
    return Wildcard(pattern, name);
}

bool PassesSearchFilter(const std::u16string& upperName, char deleted, const FoundTimes& times,
                        const std::string& fileSystemName, const SearchFilter& filter) {
    if (!MatchesSearchPattern(filter.pattern, upperName)) return false;
    // Include skips both deletion tests; Only keeps 'y' records and Exclude keeps 'n' records.
    if (filter.deleted == DeletedChoice::Only && deleted != 'y') return false;
    if (filter.deleted == DeletedChoice::Exclude && deleted != 'n') return false;
    if (!filter.dateOn) return true;
    int year = 0, month = 0, day = 0;
    // An item whose chosen date can't be read passes the date test rather than being dropped.
    if (!FilterDate(times, filter.dateColumn, fileSystemName, year, month, day)) return true;
    const SearchDay &from = filter.from, &to = filter.to;
    // A reversed range takes nothing, and years outside the range are dropped before the finer
    // comparison.
    if (to.year < from.year || year < from.year || year > to.year) return false;
    int64_t value = FilterHours(year, month, day);
    // Both ends of the range are inclusive.
    return value >= FilterHours(from.year, from.month, from.day) && value <= FilterHours(to.year, to.month, to.day);
}

bool PassesSizeFilter(uint64_t size, const SearchFilter& filter) {
    if (!filter.sizeOn || filter.sizeTo == 0) return true;
    // Products past 64 bits stand for "more than any size".
    auto bytes = [&](uint64_t count) { return count > UINT64_MAX / filter.unit ? UINT64_MAX : count * filter.unit; };
    // Example: unit 1024, from 1, to 2 keeps sizes of 1024 through 2048 bytes.
    return size >= bytes(filter.sizeFrom) && size <= bytes(filter.sizeTo);
}

bool SearchFoundItems(const FoundItemStore& store, const FolderTree& tree, const std::string& fileSystemName,
                      const SearchFilter& filter, JobControl& control,
                      const std::function<void(const SearchHit&)>& found) {
    // The search works on a copy whose pattern is capitalised once, because every name is compared
    // in capitals.
    SearchFilter upper = filter;
    upper.pattern = platform::UpperCase(filter.pattern);
    // The tree node of each listed folder, and the node whose files each id are.
    std::vector<uint32_t> nodeOfFolder(store.Folders().size(), UINT32_MAX);
    std::unordered_map<uint32_t, uint32_t> holder;
    for (size_t node = 0; node < tree.Nodes().size(); ++node) {
        // Node 0 gets no folder entry, so it is never reported as a folder hit. Every node, node 0
        // included, goes into holder, so files at node 0 are still found.
        if (node > 0) nodeOfFolder[static_cast<size_t>(tree.Nodes()[node].folder)] = static_cast<uint32_t>(node);
        holder.emplace(tree.FolderId(node), static_cast<uint32_t>(node));
    }
    // With the size test on, folders are skipped entirely, because sizes apply to files only.
    if (!filter.sizeOn)
        for (size_t i = 0; i < nodeOfFolder.size(); ++i) {
            // A false SafePoint means the job was cancelled; returning false tells the caller the
            // listing is partial.
            if (!control.SafePoint()) return false;
            const FoundFolder& folder = store.Folders()[i];
            // A folder with no tree node is not shown in Step 4, so it is never reported.
            if (nodeOfFolder[i] == UINT32_MAX ||
                !PassesSearchFilter(UpperName(folder.shortName, folder.longName), folder.deleted, folder.times,
                                    fileSystemName, upper))
                continue;
            found(SearchHit{true, static_cast<uint32_t>(i), nodeOfFolder[i]});
        }
    for (size_t i = 0; i < store.Files().size(); ++i) {
        if (!control.SafePoint()) return false;
        const FoundFile& file = store.Files()[i];
        auto at = holder.find(file.parentId);
        // The parent lookup and the size test run before the costlier name conversion.
        if (at == holder.end() || !PassesSizeFilter(file.size, upper) ||
            !PassesSearchFilter(UpperName(file.shortName, file.longName), file.deleted, file.times, fileSystemName,
                                upper))
            continue;
        // The hit carries the holding folder's node, which SearchHitPath uses directly.
        found(SearchHit{false, static_cast<uint32_t>(i), at->second});
    }
    return true;
}

std::string SearchHitPath(const FolderTree& tree, const SearchHit& hit) {
    // A folder hit uses its parent's node, so the column shows where the folder sits rather than
    // the folder itself.
    return tree.Path(hit.folder ? tree.Nodes()[hit.node].parent : hit.node);
}
