// The FAT structures on hand-built volumes: boot-sector validation, cluster
// chains and directory entries.
#include "fat/directory_entry.h"
#include "fat/fat_volume.h"

#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "support/bytes.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>

namespace {

// Volumes are built byte by byte in the in-memory disk() and read back through Source().
class FatVolumeTest : public MemoryDiskTest<> {
protected:

    // A FAT16 boot sector at `start`: 4 sectors per cluster, 1 reserved
    // sector, 16 sectors per FAT, 512 root entries; both FATs begin with `media`.
    void MakeFat16(uint32_t start, uint8_t media = 0xF8) {
        // These are boot-sector fields: 0x0D is sectors per cluster, 0x0E reserved sectors, 0x11
        // root entries, 0x16 sectors per FAT and 0x36 the type label. 0x55 0xAA at 510 is the boot
        // signature.
        size_t b = size_t{start} * kSectorSize;
        disk()[b + 0x0D] = 4;
        Put16(disk(), b + 0x0E, 1);
        Put16(disk(), b + 0x11, 512);
        Put16(disk(), b + 0x16, 16);
        std::memcpy(&disk()[b + 0x36], "FAT16   ", 8);
        disk()[b + 510] = 0x55;
        disk()[b + 511] = 0xAA;
        // The media byte is the first byte of each FAT. The first FAT follows the single reserved
        // sector at start+1, and the second comes 16 sectors later at start+17.
        disk()[(start + 1) * kSectorSize] = media;
        disk()[(start + 17) * kSectorSize] = media;
    }
    // A FAT32 boot sector (and its backup 6 sectors later): 8 sectors per
    // cluster, 32 reserved sectors, `spf` sectors per FAT, root cluster 2.
    void MakeFat32Boot(uint32_t at, uint32_t spf) {
        // 0x24 holds the 32-bit sectors per FAT and 0x2C the root cluster. No media byte is
        // written here, so each test sets it itself.
        size_t b = size_t{at} * kSectorSize;
        disk()[b + 0x0D] = 8;
        Put16(disk(), b + 0x0E, 32);
        Put32(disk(), b + 0x24, spf);
        Put32(disk(), b + 0x2C, 2);
        disk()[b + 510] = 0x55;
        disk()[b + 511] = 0xAA;
    }
    // FAT entries in the first copy at sector `fatStart`.
    void SetFat16(uint32_t fatStart, uint32_t cluster, uint16_t next) {
        // FAT16 entries are 2 bytes, so entry n lies 2n bytes into the table.
        Put16(disk(), size_t{fatStart} * kSectorSize + cluster * 2, next);
    }

    ScriptedPrompt prompt;
};

TEST_F(FatVolumeTest, Fat16GeometryFromTheBootSector) {
    MakeFat16(100);
    ASSERT_EQ(ValidateFatBootSector(Source(), "FAT16", 100), 1);
    const VolumeGeometry& g = theJob.jobGeometry;
    EXPECT_EQ(g.sectorsPerFat, 16u);
    EXPECT_EQ(g.sectorsPerCluster, 4u);
    // 512 root entries of 32 bytes make 32 sectors. The root starts after 1 reserved sector and
    // two 16-sector FATs, at 133.
    EXPECT_EQ(g.rootDirSectors, 32u);
    EXPECT_EQ(g.rootDirStart, 100u + 1 + 32);
    // The data area starts at 165, after the root. Cluster 0 lies two 4-sector clusters before
    // that, at 157, because data clusters are numbered from 2.
    EXPECT_EQ(g.cluster0Sector, 100u + 1 + 32 + 32 - 8);
    EXPECT_EQ(g.fat1Start, 101u);
    EXPECT_EQ(g.fat2Start, 117u);
}

TEST_F(FatVolumeTest, RefusedBootSectorsLeaveTheGeometryAsItWas) {
    theJob.jobGeometry.sectorsPerFat = 1234;
    MakeFat16(0, 0xF0);  // the floppy media byte
    // FAT16 refuses media byte 0xF0, and the earlier 1234 stays in the geometry.
    EXPECT_EQ(ValidateFatBootSector(Source(), "FAT16", 0), 0);
    EXPECT_EQ(theJob.jobGeometry.sectorsPerFat, 1234u);
    EXPECT_EQ(ValidateFatBootSector(Source(), "FAT12", 0), 1);  // FAT12 takes any media byte

    MakeFat16(200);
    disk()[200 * kSectorSize + 0x0D] = 3;  // not a power of two
    EXPECT_EQ(ValidateFatBootSector(Source(), "FAT16", 200), 0);
    // A cluster size of zero is refused as well.
    disk()[200 * kSectorSize + 0x0D] = 0;
    EXPECT_EQ(ValidateFatBootSector(Source(), "FAT16", 200), 0);
    // With a good cluster size back, a cleared signature byte alone is enough for refusal.
    disk()[200 * kSectorSize + 511] = 0;
    disk()[200 * kSectorSize + 0x0D] = 4;
    EXPECT_EQ(ValidateFatBootSector(Source(), "FAT16", 200), 0);
}

TEST_F(FatVolumeTest, Fat32FallsBackToTheBackupBootSectorWithALongFat) {
    // 140000 sectors make room for 32 reserved sectors and two FATs of 70000 sectors each.
    disk().assign(140000 * kSectorSize, 0);
    uint32_t spf = 70000;  // more than 16 bits
    MakeFat32Boot(6, spf);  // only the backup is intact
    // Only the first byte at 32+spf gets a media byte, and the geometry checked below puts the
    // second FAT there.
    disk()[(32 + spf) * kSectorSize] = 0xF8;
    ASSERT_EQ(ValidateFatBootSector(Source(), "FAT32", 0), 1);
    const VolumeGeometry& g = theJob.jobGeometry;
    EXPECT_EQ(g.sectorsPerFat, spf);
    EXPECT_EQ(g.rootDirStart, 2u);
    // The data area starts at 32 + 140000 = 140032, and cluster 0 lies two 8-sector clusters
    // before it, at 140016. For FAT32, rootDirStart holds the root cluster, 2.
    EXPECT_EQ(g.cluster0Sector, 32u + 2 * spf - 16);
    EXPECT_EQ(g.fat2Start, 32u + spf);
}

// links are FAT16 entries written to the first FAT, cap is passed to FollowClusterChain, and chain
// is the expected list of clusters.
struct ChainCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint16_t>> links;  // cluster -> next
    bool cap;
    std::vector<uint32_t> chain;
};

class ChainTest : public FatVolumeTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, FollowsTheFirstFat) {
    // This geometry puts the first FAT at sector 1, which is where SetFat16 writes the links.
    theJob.workerGeometry = {16, 4, 32, 0, 1, 0, 1, 17, "FAT16"};
    for (auto [cluster, next] : GetParam().links) SetFat16(1, cluster, next);
    EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, GetParam().cap), GetParam().chain);
}

// Clusters 2 to 60, 59 in all, are linked in order and the last one ends in 0xFFFF.
std::vector<std::pair<uint32_t, uint16_t>> LongChain() {
    std::vector<std::pair<uint32_t, uint16_t>> links;
    for (uint16_t c = 2; c < 60; ++c) links.push_back({c, uint16_t(c + 1)});
    links.push_back({60, 0xFFFF});
    return links;
}

// Both ends are included.
std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t c = from; c <= to; ++c) v.push_back(c);
    return v;
}

// A chain ends at an end mark, at a free (0) entry, or when the next cluster has already been
// walked. In loop, 4 leads back to 3, so the walk stops after 4. With cap set, the 2..60 chain
// stops at 27, after 26 clusters.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainTest,
    ::testing::Values(ChainCase{"endMarker", {{2, 5}, {5, 3}, {3, 0xFFFF}}, false, {2, 5, 3}},
                      ChainCase{"freeEntryEnds", {{2, 4}, {4, 0}}, false, {2, 4}},
                      ChainCase{"loop", {{2, 3}, {3, 4}, {4, 3}}, false, {2, 3, 4}},
                      ChainCase{"selfLoop", {{2, 2}}, false, {2}},
                      ChainCase{"capped", LongChain(), true, Range(2, 27)},
                      ChainCase{"uncapped", LongChain(), false, Range(2, 60)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FatVolumeTest, Fat12EntriesArePackedInThreeBytesPerPair) {
    theJob.workerGeometry = {1, 1, 14, 3, 1, 0, 1, 2, "FAT12"};
    // Entries 2 -> 3 -> 4 -> end: bytes at 3..5 hold entries 2 and 3, 6..8 entries 4 and 5.
    size_t fat = kSectorSize;
    // Entry 2 is the low 12 bits of bytes 3..4 (word 0x4003), giving 0x003. Entry 3, odd, is the
    // high 12 bits of bytes 4..5 (0x0040), giving 0x004. Entry 4 is the low 12 bits of bytes 6..7,
    // 0xFFF, an end mark.
    disk()[fat + 3] = 0x03;
    disk()[fat + 4] = 0x40;
    disk()[fat + 5] = 0x00;
    disk()[fat + 6] = 0xFF;
    disk()[fat + 7] = 0x0F;
    EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, false), (std::vector<uint32_t>{2, 3, 4}));
}

// Writes entry `cluster` = `value` of a FAT12, FAT16 or FAT32 table at sector 1.
void SetEntry(std::vector<uint8_t>& disk, const std::string& fs, uint32_t cluster, uint32_t value) {
    size_t fat = kSectorSize;
    if (fs == "FAT32") return Put32(disk, fat + cluster * 4, value);
    if (fs == "FAT16") return Put16(disk, fat + cluster * 2, static_cast<uint16_t>(value));
    // FAT12 entry n starts at byte n*3/2. An even entry takes the low 12 bits of the 16-bit word
    // there and an odd one the high 12, and the other nibble is kept. For example, cluster 3 is
    // written at byte 4 as value << 4 over the low nibble.
    size_t at = fat + cluster * 3 / 2;
    uint16_t word = static_cast<uint16_t>(disk[at] | disk[at + 1] << 8);
    word = (cluster & 1) ? static_cast<uint16_t>((word & 0x000F) | value << 4)
                         : static_cast<uint16_t>((word & 0xF000) | (value & 0x0FFF));
    Put16(disk, at, word);
}

TEST_F(FatVolumeTest, MarksAndClustersPastTheVolumeEndAChainOfEveryWidth) {
    struct Width {
        const char* fs;
        uint32_t bad, endLow, endHigh;
    };
    // For each width, bad is the bad-cluster mark, and endLow and endHigh bound the range of end
    // marks.
    for (Width w : {Width{"FAT12", 0xFF7, 0xFF8, 0xFFF}, Width{"FAT16", 0xFFF7, 0xFFF8, 0xFFFF},
                    Width{"FAT32", 0x0FFFFFF7, 0x0FFFFFF8, 0xFFFFFFFF}}) {
        // 64 FAT sectors: more entries than the marks' values for FAT12.
        theJob.workerGeometry = {64, 1, 0, 2, 1, 200, 1, 65, w.fs};
        uint32_t last = LastCluster(theJob.workerGeometry);
        // Each of these values in entry 3 stops the chain at {2, 3}: the bad mark, both ends of
        // the end range, a cluster past LastCluster, 1 and 0.
        for (uint32_t mark : {w.bad, w.endLow, w.endHigh, last + 1, 1u, 0u}) {
            disk().assign(disk().size(), 0);
            SetEntry(disk(), w.fs, 2, 3);
            SetEntry(disk(), w.fs, 3, mark);
            EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, false), (std::vector<uint32_t>{2, 3}))
                << w.fs << " " << std::hex << mark;
        }
        // The job's range ends the volume too: no cluster past its last whole one.
        theJob.rangeEnd = 200 + 2 + 2;  // clusters 2 and 3 fit, 4 does not
        SetEntry(disk(), w.fs, 3, 4);
        EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, false), (std::vector<uint32_t>{2, 3})) << w.fs;
        // The range is cleared so the next width's mark checks do not run under it.
        theJob.rangeEnd = 0;
    }
}

TEST_F(FatVolumeTest, ChainsStopAtTheDirectoryLimitAndStayLinear) {
    // One chain through a whole FAT32 table of 1,000,000 clusters.
    uint32_t clusters = 1'000'000, spf = clusters * 4 / kSectorSize + 1;
    disk().assign(size_t{spf + 2} * kSectorSize, 0);
    theJob.workerGeometry = {spf, 1, 0, 2, 1, 0, 1, 1 + spf, "FAT32"};
    // Entries 2 to 999,999 each point to the next cluster, and entry 1,000,000 stays 0, so the
    // whole chain is 2..1,000,000, that is 999,999 clusters.
    for (uint32_t c = 2; c < clusters; ++c) SetEntry(disk(), "FAT32", c, c + 1);
    std::vector<uint32_t> whole = FollowClusterChain(Source(), theJob.workerGeometry, 2, false);
    EXPECT_EQ(whole.size(), clusters - 1);
    uint32_t limit = DirectoryClusterLimit(theJob.workerGeometry);
    EXPECT_EQ(limit, 4096u);  // 2 MiB of 512-byte clusters
    // Given the limit, the walk stops at exactly 4096 clusters.
    EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, false, limit).size(), limit);
    SetEntry(disk(), "FAT32", clusters - 1, 500'000);  // the tail loops back
    whole.pop_back();
    // Entry 999,999 now points back to 500,000, which has already been walked, so the chain ends
    // at 999,999: the earlier chain without its last cluster.
    EXPECT_EQ(FollowClusterChain(Source(), theJob.workerGeometry, 2, false), whole);
}

TEST_F(FatVolumeTest, ClustersAndPieces) {
    VolumeGeometry g{16, 16, 0, 2, 32, 1000, 32, 48, "FAT32"};
    // 1000 + 3 × 16 = 1048, which is the value given as cluster0Sector plus the cluster times the
    // sectors per cluster.
    EXPECT_EQ(ClusterSector(g, 3), 1048u);
    // A 16-sector cluster is split into 2 pieces of 8 sectors, while a 2-sector cluster stays one
    // piece.
    EXPECT_EQ(PiecesOf(g).sectorsPerPiece, 8u);
    EXPECT_EQ(PiecesOf(g).count, 2u);
    g.sectorsPerCluster = 2;
    EXPECT_EQ(PiecesOf(g).sectorsPerPiece, 2u);
    EXPECT_EQ(PiecesOf(g).count, 1u);
    EXPECT_FALSE(IsWalkableGeometry(VolumeGeometry{}));
}

// ----- directory entries -----

// A 32-byte short entry.
std::vector<uint8_t> ShortEntry(const char* name11, uint8_t attributes, uint32_t cluster, uint32_t size,
                                uint8_t caseFlags = 0) {
    std::vector<uint8_t> e(32, 0);
    std::memcpy(e.data(), name11, 11);
    // The fields are the 11-byte name, attributes at 11, case flags at 12, the high half of the
    // cluster at 0x14 and the low half at 0x1A, and the size at 0x1C.
    e[11] = attributes;
    e[12] = caseFlags;
    Put16(e, 0x14, cluster >> 16);
    Put16(e, 0x1A, cluster & 0xFFFF);
    Put32(e, 0x1C, size);
    // This is a DOS date word: year offset in bits 9 to 15, month in 5 to 8, day in 0 to 4.
    Put16(e, 0x18, (24 << 9) | (3 << 5) | 5);
    return e;
}

// Long-name pieces for `name`, in disk order (last piece first).
std::vector<std::vector<uint8_t>> LongPieces(const std::u16string& name, bool terminate = true) {
    std::u16string text = name;
    // A name that does not fill whole 13-character pieces gets a 0 terminator and then 0xFFFF
    // padding. With terminate false and a length that is already a multiple of 13, nothing is
    // added.
    if (terminate && text.size() % 13) text += u'\0';
    while (text.size() % 13) text += u'\xFFFF';
    static const size_t offsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<std::vector<uint8_t>> pieces;
    size_t count = text.size() / 13;
    for (size_t p = count; p-- > 0;) {
        std::vector<uint8_t> e(32, 0);
        // Pieces go out last first. The ordinal is the 1-based piece number, with 0x40 added on
        // the highest piece, which is written first. 0x0F in byte 11 marks a long-name entry.
        e[0] = static_cast<uint8_t>((p + 1) | (p + 1 == count ? 0x40 : 0));
        e[11] = 0x0F;
        // Each piece holds 13 UTF-16 characters at the slot offsets in the table.
        for (size_t k = 0; k < 13; ++k) Put16(e, offsets[k], text[p * 13 + k]);
        pieces.push_back(e);
    }
    return pieces;
}

class EntryTest : public FatVolumeTest {
protected:
    // Writes entries from entry slot `slot` of the directory that starts at
    // sector 10; returns the sector and index of the last one.
    std::pair<uint32_t, size_t> Write(size_t slot, const std::vector<std::vector<uint8_t>>& entries) {
        for (const auto& e : entries) {
            std::memcpy(&disk()[10 * kSectorSize + slot * 32], e.data(), 32);
            ++slot;
        }
        --slot;
        // A 512-byte sector holds 16 entries, so slot / 16 gives the sector and slot % 16 the
        // index. For example, slots 14 to 18 end at sector 11, index 2.
        return {10 + static_cast<uint32_t>(slot / 16), slot % 16};
    }
    bool Decode(std::pair<uint32_t, size_t> at, DirectoryEntry& entry, FirstCluster mode = FirstCluster::BothHalves) {
        // SectorBeforeOnDisk is passed so that long-name pieces crossing into the sector before
        // can be read from there.
        return DecodeDirectoryEntry(Source(), &disk()[at.first * kSectorSize], at.second, at.first, SectorBeforeOnDisk,
                                    mode, entry);
    }
};

TEST_F(EntryTest, ShortNamesDeletedMarksAndCaseFlags) {
    DirectoryEntry e;
    ASSERT_TRUE(Decode(Write(0, {ShortEntry("README  TXT", 0x20, 0x12345, 700)}), e));
    // The name splits into an 8-character base and a 3-character extension, with blanks dropped
    // and a dot put between.
    EXPECT_EQ(e.shortName, "README.TXT");
    EXPECT_EQ(e.name, u"README.TXT");
    EXPECT_EQ(e.firstCluster, 0x12345u);
    EXPECT_EQ(e.size, 700u);
    EXPECT_FALSE(e.folder);
    EXPECT_EQ(e.writeDate, (24 << 9) | (3 << 5) | 5);
    ASSERT_TRUE(Decode(Write(1, {ShortEntry("README  TXT", 0x20, 0x12345, 700)}), e, FirstCluster::LowHalf));
    // LowHalf ignores the high half at 0x14, so 0x12345 reads as 0x2345.
    EXPECT_EQ(e.firstCluster, 0x2345u);

    ASSERT_TRUE(Decode(Write(2, {ShortEntry("\xE5OTES   TXT", 0x20, 7, 1, 0x18)}), e));
    EXPECT_TRUE(e.deleted);
    // A first byte of 0xE5 marks the entry deleted and shows as '_'. Case flags 0x18 lower both
    // the base and the extension.
    EXPECT_EQ(e.shortName, "_otes.txt");
    ASSERT_TRUE(Decode(Write(3, {ShortEntry("DOCS       ", 0x10, 9, 0)}), e));
    EXPECT_TRUE(e.folder);
    EXPECT_EQ(e.shortName, "DOCS");
}

TEST_F(EntryTest, CodePageBytesMakeAUtf16Name) {
    DirectoryEntry e;
    ASSERT_TRUE(Decode(Write(0, {ShortEntry("\x8EPFEL   TXT", 0x20, 5, 1)}), e));
    // With a byte at or above 0x80 in the name, shortName stays empty and the name is kept only in
    // UTF-16, through the code-page table.
    EXPECT_EQ(e.shortName, "");
    EXPECT_EQ(e.name, u"ÄPFEL.TXT");
    ASSERT_TRUE(Decode(Write(1, {ShortEntry("CAF\x90    TXT", 0x20, 5, 1, 0x18)}), e));
    EXPECT_EQ(e.name, u"café.txt");
}

TEST_F(EntryTest, SkippedEntries) {
    DirectoryEntry e;
    EXPECT_FALSE(Decode(Write(0, {ShortEntry(".          ", 0x10, 5, 0)}), e));
    EXPECT_FALSE(Decode(Write(1, {ShortEntry("..         ", 0x10, 0, 0)}), e));
    EXPECT_FALSE(Decode(Write(2, {ShortEntry("EMPTY   TXT", 0x20, 0, 0)}), e));  // no cluster
    EXPECT_FALSE(Decode(Write(3, {ShortEntry("WHAT?   TXT", 0x20, 5, 1)}), e));
    EXPECT_FALSE(Decode(Write(4, {ShortEntry("TAB\x09    TXT", 0x20, 5, 1)}), e));
    // Decode returns false for the dot entries, a file with cluster 0, names holding characters
    // such as ? or a tab, and a long-name piece with no short entry after it.
    EXPECT_FALSE(Decode(Write(5, LongPieces(u"a")), e));  // a piece on its own
}

TEST_F(EntryTest, LongNames) {
    DirectoryEntry e;
    auto entries = LongPieces(u"Bücher über café");
    entries.push_back(ShortEntry("BCHERB~1   ", 0x10, 5, 0));
    ASSERT_TRUE(Decode(Write(0, entries), e));
    EXPECT_EQ(e.name, u"Bücher über café");
    // When long-name pieces precede the short entry, they give the name and shortName stays empty.
    EXPECT_EQ(e.shortName, "");

    // Exactly 13 characters: one full piece, no terminator.
    entries = LongPieces(u"Thirteen char", false);
    entries.push_back(ShortEntry("THIRTE~1   ", 0x20, 5, 1));
    ASSERT_TRUE(Decode(Write(4, entries), e));
    EXPECT_EQ(e.name, u"Thirteen char");

    // A long name with a refused character drops the whole entry.
    entries = LongPieces(u"a|b");
    entries.push_back(ShortEntry("AB~1       ", 0x20, 5, 1));
    EXPECT_FALSE(Decode(Write(7, entries), e));
}

TEST_F(EntryTest, LongNameStartsInThePreviousSector) {
    auto entries = LongPieces(u"A name of more than twenty-six characters");  // four pieces
    entries.push_back(ShortEntry("ANAMEO~1TXT", 0x20, 5, 1));
    DirectoryEntry e;
    auto at = Write(14, entries);  // pieces at 14, 15 of sector 10 and 0, 1 of sector 11
    ASSERT_EQ(at.first, 11u);
    ASSERT_TRUE(Decode(at, e));
    EXPECT_EQ(e.name, u"A name of more than twenty-six characters");

    // The directory's sector before may lie elsewhere on disk.
    std::vector<uint8_t> moved(disk().begin() + 10 * kSectorSize, disk().begin() + 11 * kSectorSize);
    std::memcpy(&disk()[40 * kSectorSize], moved.data(), kSectorSize);
    std::memset(&disk()[10 * kSectorSize], 0, kSectorSize);
    SectorBefore before = [](uint32_t s) { return s == 11 ? 40u : 0u; };
    // The custom SectorBefore maps sector 11 to 40, so the first pieces are found there and not in
    // the zeroed sector 10.
    ASSERT_TRUE(
        DecodeDirectoryEntry(Source(), &disk()[11 * kSectorSize], at.second, 11, before, FirstCluster::BothHalves, e));
    EXPECT_EQ(e.name, u"A name of more than twenty-six characters");
}

TEST_F(EntryTest, LongNameStopsAt255Characters) {
    std::u16string name(260, u'x');
    auto entries = LongPieces(name, false);  // 20 pieces, no terminator
    entries.push_back(ShortEntry("XXXXXX~1   ", 0x20, 5, 1));
    disk().assign(4096 * kSectorSize, 0);
    DirectoryEntry e;
    ASSERT_TRUE(Decode(Write(0, entries), e));
    // The 260 characters fill exactly 20 pieces, and the decoded name is cut to kMaxLongName.
    EXPECT_EQ(e.name.size(), kMaxLongName);
}

TEST(Cp850, TableAgreesWithIconv) {
    // Every byte from 0x80 to 0xFF is checked against iconv's UTF-16LE output, and the test is
    // skipped when iconv has no CP850.
    iconv_t cd = iconv_open("UTF-16LE", "CP850");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP850";
    for (int b = 0x80; b <= 0xFF; ++b) {
        char in = static_cast<char>(b);
        char out[4] = {};
        char* src = &in;
        char* dst = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &src, &inLeft, &dst, &outLeft), static_cast<size_t>(-1));
        // The two little-endian output bytes are rebuilt into one UTF-16 code unit.
        char16_t expected = static_cast<char16_t>(static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8);
        EXPECT_EQ(Cp850ToUtf16(static_cast<uint8_t>(b)), expected) << std::hex << b;
    }
    iconv_close(cd);
}

}  // namespace
