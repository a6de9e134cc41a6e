// Raw Recovery on hand-built disks: where each kind of type ends, which
// candidates are dropped and where the search goes on, the numbering, the
// compound documents, and Stop.
#include "raw/raw_search.h"

#include "found/found_item_store.h"
#include "saving/saving_run.h"
#include "support/bytes.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using Bytes = std::vector<uint8_t>;

// Widens each byte to one char16_t, so only ASCII text keeps its meaning.
std::u16string U16(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// A 50000-sector memory disk: each test plants signatures in chosen sectors, runs Raw Recovery and
// compares the files carved.
class RawSearchTest : public MemoryDiskTest<50000> {
public:
    // Writes the bytes starting at byte `at` of the sector, taking sectors as 512 bytes.
    void Put(uint64_t sector, const std::string& bytes, size_t at = 0) {
        std::copy(bytes.begin(), bytes.end(), disk().begin() + static_cast<std::ptrdiff_t>(sector * 512 + at));
    }

protected:
    // Files are saved under the test's folder and the search covers all 50000 sectors. The
    // listener records every carved file for Carved().
    void SetUp() override {
        MemoryDiskTest::SetUp();
        theSavingRun.destination = folder.Path();
        theJob.jobMode = kJobRawChosen;
        theJob.rangeEnd = 50000;
        SetCarveListener([this](const CarvedFile& f) { carved.push_back(f); });
    }
    // The listener captures this fixture, so it is cleared before the fixture goes away.
    void TearDown() override {
        SetCarveListener(nullptr);
        MemoryDiskTest::TearDown();
    }
    // Ticks each named type by matching kRawTypeNames; a name that matches none ticks nothing.
    // Each run gets a fresh store, but `carved` keeps growing across runs.
    void Run(std::initializer_list<const char*> types) {
        RawTicks ticks{};
        for (const char* type : types)
            for (size_t i = 0; i < kRawTypeCount; ++i)
                if (std::string(type) == kRawTypeNames[i]) ticks[i] = true;
        theSignatureList = BuildSignatureList(ticks);
        FoundItemStore store;
        RunRawSearch(Source(), store, progress);
    }
    // "TYPE/n first sectors" of every file carved, in order.
    std::vector<std::string> Carved() const {
        std::vector<std::string> rows;
        for (const CarvedFile& f : carved)
            rows.push_back(f.type + "/" + std::to_string(f.number) + " " + std::to_string(f.firstSector) + " " +
                           std::to_string(f.sectors));
        return rows;
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The size as four little-endian bytes, as the field after "BM" or "RIFF" holds it.
    static std::string Size32(uint32_t size) { return std::string{char(size), char(size >> 8), char(size >> 16), char(size >> 24)}; }

    TempFolder folder;
    ScriptedPrompt prompt;
    ScanProgress progress;
    std::vector<CarvedFile> carved;
};

// The size 11 takes in the NUL that follows "JFIF".
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11);

// BMP size 1000 gives 1000 / 512 + 2 = 3 sectors. The JPEG runs from 200 through 206, one past the
// footer's sector 205. The HTML ends in its own sector. The AVI's size 0 sends the search to the
// next sector, whose 2000 gives 2000 / 512 + 2 = 5. Rows come out in disk order.
TEST_F(RawSearchTest, EachKindOfTypeEndsByItsRule) {
    Put(100, "BM" + Size32(1000));                      // 1000 / 512 + 2 sectors
    Put(200, kJpeg);
    Put(205, "\xFF\xD9", 300);                           // through the sector after the footer's
    Put(300, "<html><body>one sector</body></html>");   // the footer's sector is the last
    Put(400, "RIFF" + Size32(0));                        // AVI: 0 reads on
    Put(401, "xxxx" + Size32(2000));
    Put(500, "BM" + Size32(0));                          // dropped
    Put(600, "reg");                                     // SAM: its fixed size
    Put(700, std::string("\x00\x01\x00\x00Stan", 8));    // MDB with no page after it: dropped
    Run({"AVI", "BMP", "HTML", "JPEG", "MDB", "SAM"});
    EXPECT_EQ(Carved(), (std::vector<std::string>{"BMP/0 100 3", "JPEG/0 200 7", "HTML/0 300 1", "AVI/0 400 5",
                                                  "SAM/0 600 58"}));
    std::string bmp = Read(folder / "BMP/0.BMP");
    EXPECT_EQ(bmp.size(), 3u * 512);
    EXPECT_EQ(bmp.substr(0, 6), "BM" + Size32(1000));
    // The final message is both shown and returned by RawSearchResult, and the progress window is
    // asked to close.
    EXPECT_EQ(prompt.messages.back(), "Raw Saving Completed Successfully.");
    EXPECT_EQ(RawSearchResult(), "Raw Saving Completed Successfully.");
    EXPECT_TRUE(progress.closeRequested);
}

// The JPEG's only footer is at 45000, more than 40960 sectors on, so it is dropped. The search
// resumes after its header's sector and still finds the PNG at 20, whose footer in sector 21 gives
// sectors 20 to 22.
TEST_F(RawSearchTest, ACandidateWithoutAnEndIsDroppedAndTheSearchGoesOnAfterItsHeader) {
    Put(10, kJpeg);                           // no FF D9 within 40960 sectors
    Put(20, "\x89PNG");
    Put(21, std::string("END\xAE\x42\x60\x82", 7), 100);
    Put(45000, "\xFF\xD9");                   // too far for the JPEG at 10
    Run({"JPEG", "PNG"});
    EXPECT_EQ(Carved(), (std::vector<std::string>{"PNG/0 20 3"}));
}

// RIFF with size 600 matches both AVI and CDR. With both ticked, AVI, the earlier type, takes
// sector 100; CDR carves it only when ticked alone.
TEST_F(RawSearchTest, TheEarlierTypeOfTheTableWinsASector) {
    Put(100, "RIFF" + Size32(600));
    Run({"AVI", "CDR"});
    Run({"CDR"});
    EXPECT_EQ(Carved(), (std::vector<std::string>{"AVI/0 100 3", "CDR/0 100 3"}));
}

// A compound file: its signature, then a directory sector naming `stream`,
// then the marker `marker`.
void PutCompound(RawSearchTest& test, uint64_t at, const char* stream, const std::string& marker) {
    test.Put(at, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    std::string directory;
    for (char16_t c : U16("Root Entry")) directory += {char(c), '\0'};
    directory.resize(128, '\0');
    for (char16_t c : U16(stream)) directory += {char(c), '\0'};
    test.Put(at + 2, directory);
    test.Put(at + 3, marker, 40);
}

// Which sub-type a compound file belongs to comes from its directory; a file whose sub-type is not
// ticked is dropped.
TEST_F(RawSearchTest, ACompoundFileIsWrittenUnderItsSubTypeOrDropped) {
    const std::string xlsMarker("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04", 13);
    PutCompound(*this, 100, "Workbook", xlsMarker);
    PutCompound(*this, 200, "WordDocument", "Word.Document");
    Run({"XLS"});  // the Word document is dropped
    EXPECT_EQ(Carved(), (std::vector<std::string>{"XLS/0 100 5"}));
    carved.clear();
    // The dropped workbook still uses number 0, so the Word document is DOC/1 and is saved as
    // DOC/1.DOC.
    Run({"DOC"});  // the workbook is dropped: its end still takes number 0
    EXPECT_EQ(Carved(), (std::vector<std::string>{"DOC/1 200 5"}));
    EXPECT_TRUE(std::ifstream(folder / "DOC/1.DOC").good());
}

// The listener asks to stop after each file. The bitmaps at 100 and 300 lie in the same block and
// both finish; the one at 1500 lies in a later block and is never carved.
TEST_F(RawSearchTest, StopLetsTheBlockFinishAndEndsTheSearchAborted) {
    for (uint64_t s : {100, 300, 1500}) Put(s, "BM" + Size32(100));
    SetCarveListener([this](const CarvedFile& f) {
        carved.push_back(f);
        progress.stopRequested = true;
    });
    Run({"BMP"});
    EXPECT_EQ(Carved(), (std::vector<std::string>{"BMP/0 100 2", "BMP/1 300 2"}));  // not the next block's
    EXPECT_EQ(prompt.messages.back(), "Raw Search Aborted.");
    EXPECT_EQ(RawSearchResult(), "Raw Search Aborted.");
}

// A regular file named BMP sits where the type's folder must go, so the carved file is marked
// unwritten and counted in the message.
TEST_F(RawSearchTest, AFileThatCannotBeWrittenIsCountedInTheResult) {
    Put(100, "BM" + Size32(100));
    std::ofstream(folder / "BMP") << "a file where the folder would go";
    Run({"BMP"});
    ASSERT_EQ(carved.size(), 1u);
    EXPECT_FALSE(carved[0].written);
    EXPECT_EQ(prompt.messages.back(), "Raw Saving Completed with Errors: 1 file(s) could not be written.");
}

// Index 25 is XLS and index 8 is JPEG. The list keeps one entry per raw type. XLS has no entry of
// its own: ticking it enables the compound row and only the footers that XLS owns.
TEST(RawSignatures, HeadersAndSubTypes) {
    RawTicks ticks{};
    ticks[25] = true;  // XLS alone
    std::vector<ExtensionSignature> list = BuildSignatureList(ticks);
    ASSERT_EQ(list.size(), kRawTypeCount);
    EXPECT_TRUE(list[kCompoundRow].enabled);
    EXPECT_FALSE(list[25].enabled);  // no entry of its own
    for (const BytePattern& marker : list[kCompoundRow].footers) EXPECT_EQ(marker.enabled, marker.owner == "XLS");

    ticks = {};
    ticks[8] = true;  // JPEG
    list = BuildSignatureList(ticks);
    std::string sector(512, '\0');
    sector.replace(0, kJpeg.size(), kJpeg);
    // MatchHeader returns the index of the matching type, or -1; replacing JFIF with Exif no
    // longer matches.
    EXPECT_EQ(MatchHeader(list, reinterpret_cast<const uint8_t*>(sector.data())), 8);
    sector.replace(6, 4, "Exif");  // no JFIF: no JPEG
    EXPECT_EQ(MatchHeader(list, reinterpret_cast<const uint8_t*>(sector.data())), -1);

    std::string directory;
    for (char16_t c : U16("Root Entry")) directory += {char(c), '\0'};
    directory.resize(384, '\0');
    for (char16_t c : U16("PowerPoint Document")) directory += {char(c), '\0'};
    directory.resize(512, '\0');
    // "PowerPoint Document" at byte 384 of the directory gives PPT. Once "Root Entry" is spoiled,
    // no sub-type is found.
    EXPECT_EQ(DetectCompoundSubtype(reinterpret_cast<const uint8_t*>(directory.data())), "PPT");
    directory[0] = 'X';
    EXPECT_EQ(DetectCompoundSubtype(reinterpret_cast<const uint8_t*>(directory.data())), "");
}

}  // namespace
