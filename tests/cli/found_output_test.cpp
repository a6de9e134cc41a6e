// What `vornix-cli scan` prints for stores no healthy volume gives: parent
// links that loop, folders whose parent is missing, and very deep trees.
#include "cli/found_output.h"

#include "found/folder_tree.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string_view>

namespace {

// An NTFS store (root 5): "Docs" under the root with "a.txt"; folders 20 and
// 21 each other's parent, holding "lost.txt"; 22 its own parent; 23 under a
// missing folder 99; and "orphan.txt" in a missing folder 98.
void FillLoopedStore(FoundItemStore& store) {
    FoundTimes times{};
    store.AddFolder("", u"Docs", 'n', 5, 10, 0, times, 0);
    store.AddFile("", u"a.txt", 'n', 1, 0, 10, 100, 0, times);
    store.AddFolder("", u"Ring1", 'n', 21, 20, 0, times, 0);
    store.AddFolder("", u"Ring2", 'n', 20, 21, 0, times, 0);
    store.AddFile("", u"lost.txt", 'n', 1, 0, 21, 101, 0, times);
    store.AddFolder("", u"Self", 'n', 22, 22, 0, times, 0);
    store.AddFolder("", u"Stray", 'y', 99, 23, 0, times, 0);
    store.AddFile("", u"orphan.txt", 'y', 1, 0, 98, 102, 0, times);
}

TEST(FoundOutput, FoldersTheRootDoesNotReachHangUnderLost) {
    FoundItemStore store;
    FillLoopedStore(store);
    store.HangUnreachedUnderLost(0, 5);

    std::ostringstream json;
    PrintFoundJson(store, true, json);
    for (const char* path : {"Docs/a.txt", "Lost/Ring1/Ring2", "Lost/Ring1/Ring2/lost.txt", "Lost/Self", "Lost/Stray",
                             "Lost/orphan.txt"})
        EXPECT_NE(json.str().find("\"path\":\"" + std::string(path) + "\""), std::string::npos) << path;
    EXPECT_EQ(json.str().find("\"path\":\"\""), std::string::npos);  // nothing unreachable

    // Step 4's tree and the saving walk reach every folder.
    FolderTree tree(store, 0, 5);
    EXPECT_EQ(tree.Nodes().size(), store.Folders().size() + 1);
    store.HangUnreachedUnderLost(0, 5);  // a second pass changes nothing
    EXPECT_EQ(FolderTree(store, 0, 5).Nodes().size(), tree.Nodes().size());
}

TEST(FoundOutput, NamesCannotDriveTheTerminal) {
    FoundItemStore store;
    FoundTimes times{};
    store.AddFile("", u"evil\x1b]0;owned\x07\u0085name\\.txt", 'n', 1, 0, 0, 3, 0, times);
    std::ostringstream tree;
    PrintFoundTree(store, false, tree);
    EXPECT_NE(tree.str().find("evil\\x1B]0;owned\\x07\\xC2\\x85name\\\\.txt"), std::string::npos) << tree.str();
    std::ostringstream json;
    PrintFoundJson(store, false, json);
    EXPECT_NE(json.str().find("\"name\":\"evil\\u001b]0;owned\\u0007"), std::string::npos) << json.str();
}

// An output that keeps only its last line: the indented tree of a deep
// store is large.
class LastLine : public std::streambuf {
public:
    std::string line, current;

protected:
    int overflow(int c) override {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::string_view chunk(s, static_cast<size_t>(n));
        size_t end = chunk.rfind('\n');
        if (end == std::string_view::npos) {
            current.append(chunk);
            return n;
        }
        size_t start = chunk.rfind('\n', end == 0 ? 0 : end - 1);
        if (end == 0 || start == std::string_view::npos) line = current + std::string(chunk.substr(0, end));
        else line = std::string(chunk.substr(start + 1, end - start - 1));
        current = std::string(chunk.substr(end + 1));
        return n;
    }
};

TEST(FoundOutput, ATreeOfThirtyThousandNestedFoldersPrints) {
    FoundItemStore store;
    FoundTimes times{};
    const uint32_t depth = 30000;
    for (uint32_t i = 1; i <= depth; ++i) store.AddFolder("d", u"", 'n', i == 1 ? 0 : i + 1, i + 2, 0, times, 0);
    store.AddFile("deep.txt", u"", 'n', 1, 0, depth + 2, 7, 0, times);
    LastLine last;
    std::ostream out(&last);
    PrintFoundTree(store, false, out);
    EXPECT_EQ(last.line.find("deep.txt"), size_t{depth + 1} * 2);  // indented below the deepest folder

    FolderTree folders(store, 0, 0);
    EXPECT_EQ(folders.Nodes().size(), depth + 1u);
    EXPECT_EQ(folders.Path(depth).size(), size_t{depth} * 2 - 1);
}

}  // namespace
