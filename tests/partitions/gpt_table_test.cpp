// The GUID partition table of gpt-disk.img (made by sfdisk), intact and
// damaged in the ways a failing disk damages it.
#include "partitions/gpt_table.h"
#include "partitions/partition_table.h"
#include "partitions/step2_logic.h"

#include "support/bytes.h"
#include "support/memory_disk_test.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Loads the gpt-disk.img fixture into a one-disk memory device before each test, then reads it
// through ReadPartitionTable with the disk's sector count. The tests check the two listed entries
// and their names, the switch to the backup copy when the primary header or entry array is
// damaged, an empty list when both copies fail, the type GUID choosing the file system when the
// boot-sector text is gone, and that a hybrid MBR entry does not replace the GPT. The header CRC
// field sits at byte 16 of the header sector.
constexpr size_t kHeaderCrcAt = 16;

class GptTableTest : public MemoryDiskTest<1> {
protected:
    void SetUp() override {
        MemoryDiskTest::SetUp();
        std::ifstream in(std::string(VORNIX_FIXTURE_DIR) + "/gpt-disk.img", std::ios::binary);
        disk().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The image must be whole sectors so that the sector count below is exact.
        ASSERT_EQ(disk().size() % kSectorSize, 0u);
        // Sector sectors - 1 is where the backup header lives; BothCopiesDamagedListNothing
        // corrupts it there.
        sectors = disk().size() / kSectorSize;
    }
    uint8_t* Sector(uint64_t n) { return disk().data() + n * kSectorSize; }
    // Gives a header its CRC again after an edit.
    void Reseal(uint64_t header) {
        uint8_t* h = Sector(header);
        // The CRC covers the first 92 bytes of the header with its own field zeroed, so the field
        // is cleared first; otherwise the old CRC would be folded into the new one.
        Put32(disk(), header * kSectorSize + kHeaderCrcAt, 0);
        Put32(disk(), header * kSectorSize + kHeaderCrcAt, Crc32(h, 92));
    }
    // Unlike the MBR tests, the sector count is passed, because the backup header has to be found
    // at the end of the disk.
    const DiskPartitionTable& Read() { return ReadPartitionTable(0, Source(), sectors); }

    uint64_t sectors = 0;
};

TEST_F(GptTableTest, ListsTheEntriesWithTheirNames) {
    const DiskPartitionTable& table = Read();
    EXPECT_EQ(table.scheme, PartitionScheme::Gpt);
    EXPECT_FALSE(table.gptBackupUsed);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].fileSystemName, "FAT32");
    EXPECT_EQ(table.entries[0].startSector, 2048u);
    EXPECT_EQ(table.entries[0].endSector, 83968u);
    EXPECT_EQ(table.entries[0].name, "EFI system");
    EXPECT_EQ(table.entries[1].fileSystemName, "NTFS");
    EXPECT_EQ(table.entries[1].startSector, 83968u);
    EXPECT_EQ(table.entries[1].endSector, 133120u);
    EXPECT_EQ(table.entries[1].name, "Basic data");
    // Step 2 shows the name as a row of its own, after the four of every partition.
    Step2View view = PartitionView("Partition - 2 ( NTFS )", table.entries[1]);
    // Four rows come from every partition; the GPT name adds a fifth at index 4.
    ASSERT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.rows[4].value, "Basic data");
}

TEST_F(GptTableTest, TheBackupServesWhenThePrimaryFails) {
    struct Damage {
        const char* what;
        std::function<void()> apply;
    } cases[] = {
        {"header wiped", [this] { std::memset(Sector(1), 0, kSectorSize); }},
        {"header CRC", [this] { Sector(1)[40] ^= 1; }},
        {"entry array CRC", [this] { Sector(2)[60] ^= 1; }},
        {"entry count past the disk",
         [this] {
             // 0x00FFFFFF entries of 128 bytes or more reach far past the end of the image, so the
             // header is resealed and the count alone is the fault.
             Put32(disk(), kSectorSize + 80, 0x00FFFFFF);
             Reseal(1);
         }},
        {"entry size below 128",
         [this] {
             Put32(disk(), kSectorSize + 84, 64);
             Reseal(1);
         }},
    };
    for (const Damage& d : cases) {
        // Reloads the image so that each case starts from an undamaged disk and sees only its own
        // fault.
        SetUp();
        d.apply();
        const DiskPartitionTable& table = Read();
        EXPECT_TRUE(table.gptBackupUsed) << d.what;
        ASSERT_EQ(table.count, 2) << d.what;
        EXPECT_EQ(table.entries[1].startSector, 83968u) << d.what;
    }
}

TEST_F(GptTableTest, BothCopiesDamagedListNothing) {
    std::memset(Sector(1), 0, kSectorSize);
    // Only the backup header's first signature byte is changed, which is enough to reject that
    // copy too.
    Sector(sectors - 1)[0] = 'X';
    const DiskPartitionTable& table = Read();
    EXPECT_EQ(table.scheme, PartitionScheme::Gpt);
    EXPECT_EQ(table.count, 0);
}

TEST_F(GptTableTest, TheTypeGuidDecidesWithoutTypeText) {
    // Offset 0x52 of a FAT32 boot sector holds its type text, and offset 3 of an NTFS boot sector
    // holds its name.
    std::memset(Sector(2048) + 0x52, ' ', 8);  // the FAT32 volume loses "FAT32"
    std::memset(Sector(83968) + 3, 0, 4);      // the NTFS volume loses "NTFS"
    const DiskPartitionTable& table = Read();
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].fileSystemName, "FAT32");  // EFI system
    EXPECT_EQ(table.entries[1].fileSystemName, "NTFS");   // basic data
}

TEST_F(GptTableTest, AHybridMbrTakesTheGpt) {
    // A real FAT32 entry in slot 1 beside the protective one.
    size_t at = 0x1BE + 16;
    // Type 0x0C starting at 2048 with 100 sectors would end at 2148; an end of 83968 shows that
    // the GPT entry was listed.
    disk()[at + 4] = 0x0C;
    Put32(disk(), at + 8, 2048);
    Put32(disk(), at + 12, 100);
    const DiskPartitionTable& table = Read();
    EXPECT_EQ(table.scheme, PartitionScheme::Gpt);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.entries[0].endSector, 83968u);
}

TEST(Crc32Test, KnownValue) {
    const char* text = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for the text "123456789".
    EXPECT_EQ(Crc32(reinterpret_cast<const uint8_t*>(text), 9), 0xCBF43926u);
}

}  // namespace
