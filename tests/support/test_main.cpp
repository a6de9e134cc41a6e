// The engine tests' main: every test starts from the same process-wide state
// (the job, the store, the saving run, the device backend, the disk
// list), whatever ran before it, so the suites pass in any order.
#include "app/recovery_job.h"
#include "found/found_item_store.h"
#include "ntfs/ntfs_record.h"
#include "partitions/partition_table.h"
#include "platform/device_paths.h"
#include "saving/saving_options.h"
#include "saving/saving_run.h"
#include "sectors/disk32.h"
#include "sectors/sector_source.h"

#include <gtest/gtest.h>

namespace {

class FreshProcessState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        ResetRecoveryJob();
        theStore.ClearFoundItems();
        theStore.totalSize = 0;
        theStore.currentFileSystem = 0;
        theStore.directoryHits.clear();
        theStore.mftFileHits.clear();
        theStore.fileSystems.clear();
        theStore.fileSystemsEnumerated = theStore.indexBlockHitCount = theStore.bootHitCount = 0;
        theSavingRun.Reset();
        theSavingOptions = SavingOptions();
        theMftExtents.clear();
        theDiskPartitions = {};
        platform::SetDiskListOverride(std::nullopt);
        platform::ClearOpenedImageDisks();
        SetDeviceBackend(nullptr);
        SetDisk32Library(&BuiltInDisk32());
        for (int i = 0; i < kDeviceNameCount; ++i) DeviceNameTable[i] = PhysicalDriveName(i);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
    return RUN_ALL_TESTS();
}
