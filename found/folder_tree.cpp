/*
 * Builds a flat list of folder nodes for one file system number from the store's parent-child
 * links, with node 0 as the root. It gives each node's id, display label and slash-joined path.
 * Nodes refer to store folders by index and to each other by position in m_nodes.
 */
#include "found/folder_tree.h"

#include <unordered_set>

FolderTree::FolderTree(const FoundItemStore& store, uint16_t number, uint32_t rootId)
    : m_store(store), m_rootId(rootId) {
    m_nodes.push_back(FolderNode());
    // A store folder is placed only once even if it is listed under several parents, which also
    // ends any loop in the links.
    std::unordered_set<size_t> inserted;
    // Breadth first over an explicit list: no recursion on on-disk links.
    for (size_t next = 0; next < m_nodes.size(); ++next) {
        uint32_t id = FolderId(next);
        for (uint32_t index : store.ChildFolders(id)) {
            const FoundFolder& folder = store.Folders()[index];
            if (folder.fileSystemNumber != number || !inserted.insert(index).second) continue;
            if (next != 0 && folder.ownId == id) continue;  // a folder that is its own parent
            FolderNode node;
            node.folder = index;
            node.parent = next;
            // The tick starts from the store's 'y' flag.
            node.ticked = folder.selected == 'y';
            m_nodes[next].children.push_back(m_nodes.size());
            m_nodes.push_back(node);
        }
    }
}

uint32_t FolderTree::FolderId(size_t node) const {
    const FolderNode& n = m_nodes[node];
    // A negative folder index marks the root, whose id is the one given at construction.
    return n.folder < 0 ? m_rootId : m_store.Folders()[static_cast<size_t>(n.folder)].ownId;
}

std::string FolderTree::Label(size_t node) const {
    const FolderNode& n = m_nodes[node];
    if (n.folder < 0) return "Root";
    const FoundFolder& folder = m_store.Folders()[static_cast<size_t>(n.folder)];
    return DisplayName(folder.shortName, folder.longName);
}

std::string FolderTree::Path(size_t node) const {
    std::vector<size_t> chain;
    // Walks up to node 0 without including it: root, A, B gives "A/B", and node 0 itself gives an
    // empty path.
    for (size_t at = node; at != 0; at = m_nodes[at].parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += (path.empty() ? "" : "/") + Label(*it);
    return path;
}

uint32_t RootIdOf(const std::string& fileSystemName) { return fileSystemName == "NTFS" ? 5 : 0; }
