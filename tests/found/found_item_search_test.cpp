// Search File/Folder's filters and walk over a small store.
#include "found/found_item_search.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

uint16_t DosDate(int year, int month, int day) { return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day); }

TEST(SearchPatternTest, Rules) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool match;
    } cases[] = {
        {u"DOC", u"MYDOC.TXT", true},      // no wildcard: the name holds it
        {u"DOC", u"DO", false},            // shorter than the pattern
        {u"*", u"README", true},
        {u"*.*", u"A.B", true},
        {u"*.*", u"README", false},        // "*.*" wants a dot
        {u"*.DOC", u"REPORT.DOC", true},
        {u"*.DOC", u"REPORT.DOCX", false},
        {u"R?PORT*", u"REPORT.DOC", true},
        {u"R?PORT*", u"RPORT", false},
        {u"*A*B*C", u"XAYBZC", true},
        {u"*A*B*C", u"XAYBZCD", false},
        {u"", u"A", false},                // an empty pattern or name takes nothing
        {u"*", u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesSearchPattern(c.pattern, c.name), c.match) << std::u16string(c.pattern).size();
}

TEST(SearchPatternTest, ManyStarsStayFast) {
    std::u16string name(20000, u'A'), pattern;
    for (int i = 0; i < 200; ++i) pattern += u"*A";
    pattern += u"B";
    EXPECT_FALSE(MatchesSearchPattern(pattern, name));
}

TEST(SearchFilterTest, SizeInUnits) {
    SearchFilter filter;
    filter.sizeOn = true;
    filter.sizeFrom = 1, filter.sizeTo = 2, filter.unit = 1024;
    EXPECT_TRUE(PassesSizeFilter(2048, filter));
    EXPECT_FALSE(PassesSizeFilter(2049, filter));
    EXPECT_FALSE(PassesSizeFilter(1023, filter));
    filter.sizeTo = 0;  // off
    EXPECT_TRUE(PassesSizeFilter(1, filter));
    filter.sizeTo = UINT64_MAX, filter.unit = 1073741824;  // no overflow into small numbers
    EXPECT_TRUE(PassesSizeFilter(UINT64_MAX, filter));
}

TEST(SearchFilterTest, DatesByDayCount) {
    FoundTimes times{};
    times[2] = DosDate(2004, 3, 15);  // FAT creation date
    SearchFilter filter;
    filter.pattern = u"*";
    filter.dateOn = true;
    filter.from = {1, 3, 2004}, filter.to = {31, 3, 2004};
    EXPECT_TRUE(PassesSearchFilter(u"A", 'y', times, "FAT16", filter));
    filter.to = {14, 3, 2004};
    EXPECT_FALSE(PassesSearchFilter(u"A", 'y', times, "FAT16", filter));
    filter.dateColumn = DateColumn::Modified;  // slot 0 is empty: 1980
    filter.to = {31, 3, 2004};
    EXPECT_FALSE(PassesSearchFilter(u"A", 'y', times, "FAT16", filter));
    EXPECT_TRUE(PassesSearchFilter(u"A", 'y', times, "HFS", filter));  // other file systems pass
    filter.from = {1, 1, 2005};                 // "to" year below "from" year
    EXPECT_FALSE(PassesSearchFilter(u"A", 'y', times, "FAT16", filter));
}

// Root: Docs (id 10) holding Old (id 11, deleted); files in store order:
// MyDoc.txt and big.bin in Docs, notes (no dot) in the root, lost.doc whose
// parent is nowhere, gone.doc (deleted, 15 March 2004) in Old.
class SearchWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        theStore.ClearFoundItems();
        FoundTimes t{};
        theStore.AddFolder("DOCS", u"", 'n', 0, 10, 0, t, 0);
        theStore.AddFolder("OLD", u"", 'y', 10, 11, 0, t, 0);
        theStore.AddFile("", u"MyDoc.txt", 'n', 2048, 0, 10, 20, 0, t);
        theStore.AddFile("", u"big.bin", 'n', 2049, 0, 10, 21, 0, t);
        theStore.AddFile("NOTES", u"", 'n', 5, 0, 0, 22, 0, t);
        theStore.AddFile("LOST.DOC", u"", 'n', 5, 0, 99, 23, 0, t);
        FoundTimes march{};
        march[2] = DosDate(2004, 3, 15);
        theStore.AddFile("GONE.DOC", u"", 'y', 7, 0, 11, 24, 0, march);
        tree = std::make_unique<FolderTree>(theStore, 0, 0);
    }
    void TearDown() override { theStore.ClearFoundItems(); }

    std::vector<SearchHit> Run(const SearchFilter& filter) {
        std::vector<SearchHit> hits;
        JobControl control;
        EXPECT_TRUE(SearchFoundItems(theStore, *tree, "FAT16", filter, control,
                                     [&](const SearchHit& hit) { hits.push_back(hit); }));
        return hits;
    }
    static SearchFilter Pattern(const char16_t* pattern) {
        SearchFilter filter;
        filter.pattern = pattern;
        return filter;
    }

    std::unique_ptr<FolderTree> tree;
};

TEST_F(SearchWalkTest, FoldersFirstThenFilesOfTheTreeInStoreOrder) {
    std::vector<SearchHit> hits = Run(Pattern(u"o"));
    ASSERT_EQ(hits.size(), 5u);  // DOCS, OLD, MyDoc.txt, NOTES, GONE.DOC; not LOST.DOC
    EXPECT_TRUE(hits[0].folder);
    EXPECT_EQ(SearchHitPath(*tree, hits[1]), "DOCS");  // a folder's path is where it is
    EXPECT_EQ(hits[2].index, 0u);
    EXPECT_EQ(SearchHitPath(*tree, hits[2]), "DOCS");
    EXPECT_EQ(SearchHitPath(*tree, hits[3]), "");      // the root's files
    EXPECT_EQ(SearchHitPath(*tree, hits[4]), "DOCS/OLD");
    EXPECT_EQ(Run(Pattern(u"*.*")).size(), 3u);        // no folder, no NOTES
    EXPECT_EQ(Run(Pattern(u"doc")).size(), 3u);        // in any case: DOCS, MyDoc.txt, GONE.DOC
}

TEST_F(SearchWalkTest, SizeListsNoFolders) {
    SearchFilter filter = Pattern(u"*");
    filter.sizeOn = true;
    filter.sizeFrom = 1, filter.sizeTo = 2, filter.unit = 1024;
    std::vector<SearchHit> hits = Run(filter);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].index, 0u);  // 2048 bytes in; 2049 out
}

TEST_F(SearchWalkTest, DeletedFileOfAMarchDay) {
    SearchFilter filter = Pattern(u"*");
    filter.deleted = DeletedChoice::Only;
    filter.dateOn = true;
    filter.from = {1, 3, 2004}, filter.to = {31, 3, 2004};
    std::vector<SearchHit> hits = Run(filter);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].index, 4u);
    filter.dateOn = false;
    EXPECT_EQ(Run(filter).size(), 2u);  // OLD too
    filter.deleted = DeletedChoice::Exclude;
    EXPECT_EQ(Run(filter).size(), 4u);
}

TEST_F(SearchWalkTest, PausedThenCancelledLeavesEarly) {
    JobControl control;
    control.SetPaused(true);
    size_t found = 0;
    bool finished = true;
    std::thread worker([&] {
        finished = SearchFoundItems(theStore, *tree, "FAT16", Pattern(u"*"), control, [&](const SearchHit&) { ++found; });
    });
    control.Cancel();
    worker.join();
    EXPECT_FALSE(finished);
    EXPECT_EQ(found, 0u);
}

}  // namespace
