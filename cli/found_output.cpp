#include "cli/found_output.h"

#include "cli/output_text.h"
#include "found/found_dates.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

namespace {

uint32_t RootId(bool ntfs) { return ntfs ? 5 : 0; }

std::string JsonDate(const FoundTimes& times, DateColumn column, bool ntfs) {
    std::string date = IsoDate(times, column, ntfs);
    return date.empty() ? "null" : JsonString(date);
}

// The "/"-separated path of the folder with this id from the root; empty
// when its parent chain does not reach the root. Linear in the path's length.
std::string FolderPath(const FoundItemStore& store, uint32_t id, uint16_t number, bool ntfs) {
    std::vector<const FoundFolder*> chain;
    while (id != RootId(ntfs)) {
        int64_t index = store.FindFolder(id, number);
        if (index < 0 || chain.size() >= store.Folders().size()) return {};
        chain.push_back(&store.Folders()[static_cast<size_t>(index)]);
        id = chain.back()->parentId;
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += (path.empty() ? "" : "/") + DisplayName((*it)->shortName, (*it)->longName);
    return path;
}

template <typename Record>
void PrintRow(const Record& r, bool folder, uint64_t size, uint32_t id, bool ntfs, int depth, std::ostream& out) {
    const char* type = folder ? (r.deleted == 'y' ? "Deleted Folder" : "Folder")
                              : (r.deleted == 'y' ? "Deleted File" : "File");
    out << std::string(size_t(depth) * 2, ' ') << TerminalSafe(DisplayName(r.shortName, r.longName)) << "  [" << type << "]  "
        << size << "  " << ListDate(r.times, DateColumn::Modified, ntfs)
        << "  " << ListDate(r.times, DateColumn::Created, ntfs) << "  "
        << ListDate(r.times, DateColumn::Accessed, ntfs) << "  id " << id << '\n';
}

// Depth first without recursion: a folder's subfolders (each followed by
// what it holds), then its files.
void PrintChildren(const FoundItemStore& store, uint32_t rootId, bool ntfs, std::ostream& out) {
    struct Frame {
        uint32_t id;
        size_t nextFolder;
    };
    std::unordered_set<uint32_t> shown{rootId};
    std::vector<Frame> stack{{rootId, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        int depth = static_cast<int>(stack.size());
        const std::vector<uint32_t>& folders = store.ChildFolders(frame.id);
        if (frame.nextFolder < folders.size()) {
            const FoundFolder& folder = store.Folders()[folders[frame.nextFolder++]];
            if (folder.fileSystemNumber != store.currentFileSystem || !shown.insert(folder.ownId).second) continue;
            PrintRow(folder, true, 0, folder.ownId, ntfs, depth, out);
            stack.push_back({folder.ownId, 0});
            continue;
        }
        for (uint32_t index : store.ChildFiles(frame.id)) {
            const FoundFile& file = store.Files()[index];
            PrintRow(file, false, file.size, file.serial, ntfs, depth, out);
        }
        stack.pop_back();
    }
}

}  // namespace

void PrintFoundTree(const FoundItemStore& store, bool ntfs, std::ostream& out) {
    out << "Root\n";
    PrintChildren(store, RootId(ntfs), ntfs, out);
}

void PrintFoundJson(const FoundItemStore& store, bool ntfs, std::ostream& out) {
    auto number = static_cast<uint16_t>(store.currentFileSystem);
    auto print = [&](const auto& r, const char* kind, uint64_t size) {
        std::string name = DisplayName(r.shortName, r.longName);
        std::string parentPath = r.parentId == RootId(ntfs) ? std::string() : FolderPath(store, r.parentId, number, ntfs);
        bool reached = r.parentId == RootId(ntfs) || !parentPath.empty();
        std::string path = reached ? (parentPath.empty() ? name : parentPath + "/" + name) : std::string();
        out << "{\"format\":" << kJsonFormat << ",\"kind\":\"" << kind << "\",\"name\":" << JsonString(name) << ",\"path\":" << JsonString(path)
            << ",\"deleted\":" << (r.deleted == 'y' ? "true" : "false") << ",\"size\":" << size
            << ",\"id\":" << r.ownId << ",\"parent\":" << r.parentId << ",\"sector\":" << r.sector
            << ",\"modified\":" << JsonDate(r.times, DateColumn::Modified, ntfs)
            << ",\"created\":" << JsonDate(r.times, DateColumn::Created, ntfs)
            << ",\"accessed\":" << JsonDate(r.times, DateColumn::Accessed, ntfs) << "}\n";
    };
    for (const FoundFolder& folder : store.Folders()) print(folder, "folder", 0);
    for (const FoundFile& file : store.Files()) print(file, "file", file.size);
}
