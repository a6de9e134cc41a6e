#pragma once
// A test on one in-memory disk, "disk", as Disk0 of the job: zeros to begin
// with, of `sectors` sectors, read through Source().
#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "sectors/sector_source.h"
#include "support/memory_device.h"

#include <gtest/gtest.h>
#include <optional>

template <uint64_t sectors = 4096>
class MemoryDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        theJob.platformTag = 'N';
        platform::SetDiskListOverride(std::vector<std::string>{"disk"});
        disk().assign(sectors * kSectorSize, 0);
    }
    void TearDown() override {
        m_source.reset();
        platform::SetDiskListOverride(std::nullopt);
    }
    std::vector<uint8_t>& disk() { return device.media["disk"]; }
    // A source over the job's disk as the job stands now (its range guard
    // included); it replaces the one made before.
    SectorSource& Source() {
        m_source.emplace(JobMedium(), device, theJob.badSectorAction);
        return *m_source;
    }

    MemoryDevice device;
    std::optional<SectorSource> m_source;
};
