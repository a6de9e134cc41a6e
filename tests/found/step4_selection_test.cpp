// The ticking rules of Step 4 over a small store.
#include "found/step4_selection.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Root: A (id 10) with B (id 11) inside; files a1, a2 in A, b1 in B, r1 in the root.
class Step4Test : public ::testing::Test {
protected:
    // The store is global, so each test starts by clearing it; tree nodes are 0 root, 1 A, 2 B,
    // and files 0 to 3 are a1, a2, b1, r1 in store order.
    void SetUp() override {
        theStore.ClearFoundItems();
        FoundTimes t{};
        theStore.AddFolder("A", u"", 'n', 0, 10, 0, t, 0);
        theStore.AddFolder("B", u"", 'y', 10, 11, 0, t, 0);
        theStore.AddFile("a1", u"", 'n', 1, 0, 10, 20, 0, t);
        theStore.AddFile("a2", u"", 'y', 2, 0, 10, 21, 0, t);
        theStore.AddFile("b1", u"", 'n', 3, 0, 11, 22, 0, t);
        theStore.AddFile("r1", u"", 'n', 4, 0, 0, 23, 0, t);
        tree = std::make_unique<FolderTree>(theStore, 0, 0);
    }
    // Clearing again keeps this fixture's items out of other tests that use the global store.
    void TearDown() override { theStore.ClearFoundItems(); }
    // Gives the i-th store file's selection as 'y' or 'n'.
    char File(size_t i) { return theStore.Files()[i].selected; }

    std::unique_ptr<FolderTree> tree;
};

TEST_F(Step4Test, TreeAndRows) {
    ASSERT_EQ(tree->Nodes().size(), 3u);
    EXPECT_EQ(tree->Path(2), "A/B");
    // Node A's rows: folder B first, then its files a1 and a2; B and a2 are shown as deleted
    // because they were added with 'y'.
    std::vector<ListRow> rows = ListRowsOf(*tree, 1, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].type, "Deleted Folder");
    EXPECT_EQ(rows[0].size, 0u);
    EXPECT_EQ(rows[1].type, "File");
    EXPECT_EQ(rows[2].type, "Deleted File");
    EXPECT_EQ(rows[2].id, 1u);  // the serial
    // All-zero times show month zero as "Err".
    EXPECT_EQ(rows[1].modified, "00-Err-1980 00:00");
}

TEST_F(Step4Test, TickingAFolderTicksItsSubtreeAndFiles) {
    // Ticking B ticks the boxes of its ancestors but none of their own files, so a1 stays
    // unticked.
    TickFolder(*tree, 2, true);
    EXPECT_TRUE(tree->Nodes()[0].ticked);  // the boxes above it, so that saving reaches it
    EXPECT_TRUE(tree->Nodes()[1].ticked);
    EXPECT_EQ(File(0), 'n');
    // Ticking A reaches a1 and b1 in B but not r1 in the root; unticking A clears b1 again.
    TickFolder(*tree, 1, true);
    EXPECT_TRUE(tree->Nodes()[2].ticked);
    EXPECT_EQ(File(0), 'y');
    EXPECT_EQ(File(2), 'y');
    EXPECT_EQ(File(3), 'n');
    TickFolder(*tree, 1, false);
    EXPECT_EQ(File(2), 'n');
}

TEST_F(Step4Test, TheRootTicksEverythingAndOneFileCanBeUntickedAlone) {
    TickFolder(*tree, 0, true);
    // The arguments are the node and the store index of the file: here a1 in A.
    TickFileRow(*tree, 1, 0, false);
    EXPECT_EQ(File(0), 'n');
    EXPECT_EQ(File(1), 'y');
    EXPECT_EQ(File(3), 'y');
    EXPECT_TRUE(tree->Nodes()[1].ticked);  // A still holds a2 and B
}

TEST_F(Step4Test, UntickingTheLastTickedFileUnticksTheFolder) {
    TickFileRow(*tree, 2, 2, true);
    EXPECT_TRUE(tree->Nodes()[2].ticked);
    EXPECT_TRUE(tree->Nodes()[1].ticked);  // ancestors' boxes
    EXPECT_TRUE(tree->Nodes()[0].ticked);
    TickFileRow(*tree, 2, 2, false);
    EXPECT_FALSE(tree->Nodes()[2].ticked);
    EXPECT_FALSE(tree->Nodes()[1].ticked);
    EXPECT_FALSE(tree->Nodes()[0].ticked);
}

TEST_F(Step4Test, UntickingAFolderRowUnticksEmptyParents) {
    TickFolder(*tree, 2, true);
    // A's box is ticked by hand; with a1 and a2 unticked, removing B's row leaves A empty, so its
    // box must clear.
    tree->Node(1).ticked = true;
    UntickFolderRow(*tree, 2);
    EXPECT_EQ(File(2), 'n');
    EXPECT_FALSE(tree->Nodes()[1].ticked);
    EXPECT_FALSE(HoldsAnythingTicked(*tree, 1));
}

TEST_F(Step4Test, AFolderStaysTickedWhileAnythingDeepBelowItIs) {
    TickFolder(*tree, 2, true);          // B, two levels down
    TickFileRow(*tree, 0, 3, true);      // r1 in the root, ticked
    // Unticking r1 leaves the root ticked because B, two levels down, is still ticked.
    TickFileRow(*tree, 0, 3, false);     // and unticked again
    EXPECT_TRUE(tree->Nodes()[0].ticked);  // the root still leads to B
    EXPECT_TRUE(tree->Nodes()[1].ticked);
    EXPECT_TRUE(HoldsAnythingTicked(*tree, 0));
    EXPECT_EQ(File(2), 'y');
}

TEST(Step4Names, RenameCheck) {
    EXPECT_TRUE(IsValidNewName(u"report (final).doc"));
    // Refused names: empty, dot, dot-dot, either path separator, colon, question mark, bar and a
    // control character.
    for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"a:b", u"a?b", u"a|b", u"a\x01"})
        EXPECT_FALSE(IsValidNewName(bad)) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
}

TEST(Step4Summary, Text) {
    theStore.ClearFoundItems();
    // 0x40000000 bytes is 2^30, printed as 1024.000 MB; the total is reset afterwards because the
    // store is global.
    theStore.totalSize = 0x40000000ull;
    EXPECT_EQ(SummaryText(theStore), "1024.000 MB size in 0 Directories 0 Files");
    theStore.totalSize = 0;
}

}  // namespace
