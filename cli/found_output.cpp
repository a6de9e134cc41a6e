#include "cli/found_output.h"

#include "cli/output_text.h"
#include "found/found_dates.h"
#include "found/step4_selection.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

uint32_t RootId(bool ntfs) { return ntfs ? 5 : 0; }

void AppendJsonDate(std::string& out, const FoundTimes& times, DateColumn column, bool ntfs) {
    std::string date = IsoDate(times, column, ntfs);
    if (date.empty()) out += "null";
    else AppendJsonString(out, date);
}

// The "/"-separated paths of folders from the root, each worked out once
// (the ancestors on the way are kept too), so that the paths of a whole
// store cost time linear in its size. Paths are kept up to a budget of
// memory: a chain of folders thousands deep (a damaged volume) would
// otherwise keep a square of its depth; past the budget a path is worked
// out from its nearest kept ancestor each time.
class FolderPaths {
public:
    FolderPaths(const FoundItemStore& store, uint16_t number, bool ntfs)
        : m_store(store), m_number(number), m_root(RootId(ntfs)) {}

    // The path of the folder with this id (empty for the root); nullptr
    // when its parent chain does not reach the root. Valid until the next call.
    const std::string* Of(uint32_t id) {
        // Up to the root or to a folder already known, then down again.
        std::vector<std::pair<uint32_t, const FoundFolder*>> chain;
        m_path.clear();
        bool reached = true;
        while (id != m_root) {
            if (auto it = m_known.find(id); it != m_known.end()) {
                reached = it->second.has_value();
                if (reached) m_path = *it->second;
                break;
            }
            int64_t index = m_store.FindFolder(id, m_number);
            if (index < 0 || chain.size() >= m_store.Folders().size()) {
                reached = false;
                break;
            }
            chain.push_back({id, &m_store.Folders()[static_cast<size_t>(index)]});
            id = chain.back().second->parentId;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (reached) {
                std::string name = DisplayName(it->second->shortName, it->second->longName);
                m_path = m_path.empty() ? name : m_path + "/" + name;
            }
            if (m_keptBytes > kBudget) continue;
            m_known[it->first] = reached ? std::optional<std::string>(m_path) : std::nullopt;
            m_keptBytes += m_path.size() + 64;
        }
        return reached ? &m_path : nullptr;
    }

private:
    static constexpr size_t kBudget = size_t{256} << 20;

    const FoundItemStore& m_store;
    uint16_t m_number;
    uint32_t m_root;
    std::string m_path;
    size_t m_keptBytes = 0;
    std::unordered_map<uint32_t, std::optional<std::string>> m_known;
};

template <typename Record>
void PrintRow(const Record& r, bool folder, uint64_t size, uint32_t id, bool ntfs, int depth, std::ostream& out) {
    const char* type = ItemTypeText(folder, r.deleted == 'y');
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

namespace {

template <typename Record>
void AppendJson(std::string& line, const Record& r, const char* kind, uint64_t size, const std::string& path,
                bool ntfs) {
    line += "{\"format\":" + std::to_string(kJsonFormat) + ",\"kind\":\"" + kind + "\",\"name\":";
    AppendJsonString(line, DisplayName(r.shortName, r.longName));
    line += ",\"path\":";
    AppendJsonString(line, path);
    line += ",\"deleted\":";
    line += r.deleted == 'y' ? "true" : "false";
    for (auto [field, value] : {std::pair{",\"size\":", size}, {",\"id\":", uint64_t{r.ownId}},
                                {",\"parent\":", uint64_t{r.parentId}}, {",\"sector\":", uint64_t{r.sector}}})
        line.append(field).append(std::to_string(value));
    for (auto [field, column] : {std::pair{",\"modified\":", DateColumn::Modified},
                                 {",\"created\":", DateColumn::Created}, {",\"accessed\":", DateColumn::Accessed}}) {
        line += field;
        AppendJsonDate(line, r.times, column, ntfs);
    }
    line += "}\n";
}

}  // namespace

void AppendFoundJson(std::string& line, const FoundFolder& folder, const std::string& path, bool ntfs) {
    AppendJson(line, folder, "folder", 0, path, ntfs);
}

void AppendFoundJson(std::string& line, const FoundFile& file, const std::string& path, bool ntfs) {
    AppendJson(line, file, "file", file.size, path, ntfs);
}

void PrintFoundJson(const FoundItemStore& store, bool ntfs, std::ostream& out) {
    FolderPaths paths(store, static_cast<uint16_t>(store.currentFileSystem), ntfs);
    // Lines gather in one buffer that goes out in large writes.
    std::string line;
    auto print = [&](const auto& r) {
        std::string name = DisplayName(r.shortName, r.longName);
        const std::string* parent = paths.Of(r.parentId);
        AppendFoundJson(line, r, !parent ? std::string() : parent->empty() ? name : *parent + "/" + name, ntfs);
        if (line.size() >= 1 << 16) out.write(line.data(), static_cast<std::streamsize>(line.size())), line.clear();
    };
    for (const FoundFolder& folder : store.Folders()) print(folder);
    for (const FoundFile& file : store.Files()) print(file);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}
