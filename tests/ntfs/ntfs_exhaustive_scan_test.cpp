// The NTFS exhaustive scan on hand-built disks, for the cases a real volume
// does not show on demand: which records count, how the records without a
// number are numbered, and which volumes the index blocks give.
#include "ntfs/ntfs_exhaustive_scan.h"

#include "support/memory_disk_test.h"
#include "support/ntfs_record_builder.h"

#include <gtest/gtest.h>

namespace {

class NtfsExhaustiveTest : public MemoryDiskTest<4096> {
protected:
    void Put(uint32_t sector, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), disk().begin() + sector * 512); }
    ScanEnd Scan(bool search) {
        theJob.fileSystemName = "NTFS";
        theJob.rangeEnd = 4096;
        theJob.lostFsSearch = search;
        return RunNtfsExhaustiveScan(Source(), store, progress);
    }
    const FoundFile* File(const std::u16string& name) const {
        for (const FoundFile& f : store.Files())
            if (f.longName == name) return &f;
        return nullptr;
    }
    FoundItemStore store;
    ScanProgress progress;
};

TEST_F(NtfsExhaustiveTest, RecordsOf1024BytesAreCollectedAndSystemFilesNumbered) {
    Put(10, RecordBuilder().FileName(kWin32AndDos, u"$MFT", 5).Build());
    Put(12, RecordBuilder().FileName(kWin32AndDos, u"$MFTMirr", 5).Build());
    Put(14, RecordBuilder().AllocatedSize(4096).FileName(kWin32, u"big.txt", 5).Build());
    Put(16, RecordBuilder().FileName(kWin32, u"a.txt", 5).Resident(kAttrData, Bytes(300, 'a')).Build());
    Put(18, RecordBuilder().Base(16).FileName(kWin32, u"a link.txt", 5).Build());  // a.txt's extension record
    Put(20, RecordBuilder().State(0).Build());                                       // never used
    Put(22, RecordBuilder().FileName(kWin32AndDos, u"$MFT", 5).Build());              // the mirror's copy
    Put(30, DirectoryRecord(u".", 5, 5, 0));
    ASSERT_EQ(Scan(false), ScanEnd::Found);
    EXPECT_TRUE(progress.finishedToStep4);

    ASSERT_TRUE(File(u"$MFT") && File(u"$MFTMirr") && File(u"a.txt"));
    EXPECT_EQ(File(u"$MFT")->ownId, 1u);
    EXPECT_EQ(File(u"$MFTMirr")->ownId, 1u);
    EXPECT_EQ(File(u"a.txt")->ownId, 2u);
    EXPECT_EQ(File(u"a.txt")->size, 300u);
    EXPECT_EQ(File(u"a.txt")->sector, 16u);
    EXPECT_EQ(File(u"big.txt"), nullptr);
    EXPECT_EQ(File(u"a link.txt"), nullptr);
    EXPECT_EQ(store.Files().size(), 3u);
    // The root's record is no folder of its own; "Lost" is the one added.
    ASSERT_EQ(store.Folders().size(), 1u);
    EXPECT_EQ(store.Folders()[0].ownId, kLostFolderId);
    EXPECT_EQ(store.Folders()[0].fileSystemNumber, 1u);
}

TEST_F(NtfsExhaustiveTest, RecordsWithoutANumberTakeTheOneAfterTheRecordBefore) {
    auto folder = [](uint32_t sector, uint32_t own) {
        DirectoryHit hit;
        hit.sector = sector;
        hit.ownId = own;
        return hit;
    };
    auto file = [](uint32_t sector) {
        MftFileHit hit;
        hit.sector = sector;
        return hit;
    };
    store.directoryHits = {folder(100, 40), folder(106, 0), folder(110, 45)};
    store.mftFileHits = {file(102), file(104), file(108)};
    NumberRecords(store, progress);
    EXPECT_EQ(store.mftFileHits[0].ownId, 41u);
    EXPECT_EQ(store.mftFileHits[1].ownId, 42u);
    EXPECT_EQ(store.directoryHits[1].ownId, 43u);
    EXPECT_EQ(store.mftFileHits[2].ownId, 44u);
    EXPECT_EQ(store.directoryHits[2].ownId, 45u);
}

// An index block of the root whose one entry names the directory "Empty"
// (record 77, created at `created`).
Bytes RootIndexBlockNaming(uint64_t created) {
    Bytes block(4096, 0);
    std::memcpy(block.data(), "INDX", 4);
    Put32(block, 0x18, 0x28);  // first entry at 0x40
    Put32(block, 0x20, 0xFE8);
    const std::u16string name = u"Empty";
    Put64(block, 0x40, 77);
    Put16(block, 0x48, 0x68);
    Put64(block, 0x50, 5);              // key: parent
    Put64(block, 0x58, created);        //      creation time
    Put32(block, 0x88, 0x10000000);     //      flags: a directory
    block[0x90] = static_cast<uint8_t>(name.size());
    block[0x91] = kWin32;
    for (size_t i = 0; i < name.size(); ++i) Put16(block, 0x92 + 2 * i, name[i]);
    Put16(block, 0x40 + 0x68 + 8, 0x10);  // the end entry
    Put16(block, 0x40 + 0x68 + 12, 2);
    return block;
}

TEST_F(NtfsExhaustiveTest, AFolderWithAnEmptyIndexRootLearnsItsNumberFromTheIndexEntryNamingIt) {
    const uint64_t created = 0x01D0000012345678;
    Put(40, DirectoryRecord(u"Empty", 5, 0, 0, created));
    Put(42, DirectoryRecord(u"Empty", 5, 0, 0, created + 1));  // another one: its time differs
    Put(44, RecordBuilder().FileName(kWin32, u"f.txt", 5).Build());
    Put(60, RootIndexBlockNaming(created));
    ASSERT_EQ(Scan(false), ScanEnd::Found);
    ASSERT_EQ(store.Folders().size(), 3u);
    EXPECT_EQ(store.Folders()[1].ownId, 77u);
    EXPECT_EQ(store.Folders()[1].longName, u"Empty");
    EXPECT_EQ(store.Folders()[2].ownId, 78u);  // numbered after the folder before it
}

// Directories A (record at 1300, number 40, index from cluster 100) and B
// (record at 1310, number 45, index from cluster 108), A's first index block
// at 2000: where B's lies decides the volume inferred.
struct Inference {
    const char* name;
    uint32_t blockB;
    bool bootSector;  // an NTFS boot sector at 1200: 8 sectors a cluster, 2800 sectors and its backup
    size_t volumes;
    uint64_t start, end;
};

class NtfsInferenceTest : public NtfsExhaustiveTest, public ::testing::WithParamInterface<Inference> {};

TEST_P(NtfsInferenceTest, VolumesFromBootSectorsOrPairsOfFirstIndexBlocks) {
    const Inference& c = GetParam();
    Put(1300, DirectoryRecord(u"A", 5, 40, 100));
    Put(1310, DirectoryRecord(u"B", 5, 45, 108));
    Put(2000, IndexBlock(40, 0));
    Put(c.blockB, IndexBlock(45, 0));
    if (c.bootSector) {
        Bytes boot(512, 0);
        std::memcpy(boot.data() + 3, "NTFS    ", 8);
        boot[0x0D] = 8;
        Put64(boot, 0x28, 2800);
        boot[510] = 0x55;
        boot[511] = 0xAA;
        Put(1200, boot);
    }
    ASSERT_EQ(Scan(true), ScanEnd::Found);
    EXPECT_TRUE(progress.finishedToStep2c);
    ASSERT_EQ(store.fileSystems.size(), c.volumes);
    EXPECT_EQ(store.fileSystemsEnumerated, static_cast<int32_t>(c.volumes));
    if (c.volumes == 0) return;
    const FileSystemCandidate& v = store.fileSystems[0];
    EXPECT_EQ(v.fileSystemName, u"NTFS");
    EXPECT_EQ(v.sectorsPerCluster, 8u);
    EXPECT_EQ(v.startSector, c.start);
    EXPECT_EQ(v.endSector, c.end);
    EXPECT_EQ(store.directoryHits[0].mark, 1);
    EXPECT_EQ(store.directoryHits[1].mark, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, NtfsInferenceTest,
                         ::testing::Values(Inference{"EightSectorsACluster", 2064, false, 1, 1200, 4096},
                                           Inference{"ThreeIsNoClusterSize", 2024, false, 0, 0, 0},
                                           Inference{"FromItsBootSector", 2064, true, 1, 1200, 4001}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(NtfsExhaustiveTest, ADirectoryOfUnknownNumberConfirmsNoVolume) {
    Bytes boot(512, 0);
    std::memcpy(boot.data() + 3, "NTFS    ", 8);
    boot[0x0D] = 8;
    Put64(boot, 0x28, 2800);
    boot[510] = 0x55;
    boot[511] = 0xAA;
    Put(1200, boot);
    Put(1300, DirectoryRecord(u"Empty", 5, 0, 100));  // its index root names no entry; nothing lies at 2000
    ASSERT_EQ(Scan(true), ScanEnd::Found);
    EXPECT_TRUE(store.fileSystems.empty());
}

}  // namespace
