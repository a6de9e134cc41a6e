// The imaging worker on an in-memory disk: the bytes of the image, the
// parts of a set, the stale part of an earlier set, unreadable sectors in
// the image, its rescue map and its list, Stop and resume, a map of another
// range, the set read back with its map, and a destination that cannot be
// written.
#include "imaging/image_creation.h"
#include "imaging/imaging_worker.h"

#include "found/found_item_store.h"
#include "imaging/image_set_rescue.h"
#include "imaging/rescue_map.h"
#include "sectors/device_backend.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ImagingTest : public MemoryDiskTest<8192> {
protected:
    void SetUp() override {
        MemoryDiskTest::SetUp();
        for (size_t i = 0; i < disk().size(); ++i) disk()[i] = static_cast<uint8_t>(i * 7 + i / 512);
        theJob.imagingJob = 1;
        theJob.jobMode = kJobImaging;
        theJob.imagingPath = folder / "Image.img";
    }
    ScanEnd Run(uint64_t first, uint64_t end) {
        theJob.rangeStart = first;
        theJob.rangeEnd = end;
        FoundItemStore store;
        return RunImaging(Source(), store, progress);
    }
    std::string Sectors(uint64_t first, uint64_t end) {
        return std::string(disk().begin() + static_cast<std::ptrdiff_t>(first * 512),
                           disk().begin() + static_cast<std::ptrdiff_t>(end * 512));
    }

    TempFolder folder;
    ScriptedPrompt prompt;
    ScanProgress progress;
};

TEST_F(ImagingTest, TheImageHoldsTheRangeAndAStalePartGoes) {
    std::ofstream(folder / "image1.img") << "a part of an earlier set";  // it would be read on after Image0.img
    Run(63, 5000);
    EXPECT_EQ(ReadFile(folder / "Image0.img"), Sectors(63, 5000));
    EXPECT_FALSE(std::ifstream(folder / "image1.img").good());
    EXPECT_EQ(prompt.messages.back(), "Image creation completed successfully.");
    EXPECT_EQ(ImagingResult(), "Image creation completed successfully.");
    EXPECT_TRUE(progress.closeRequested);
    EXPECT_FALSE(std::ifstream(folder / "Image.bad").good());
}

// Failing sectors alone and in a cluster, with the range not starting at 0:
// the image holds every readable sector, zeros for the others, which are
// '-' in the map (in bytes of the range) and listed by absolute sector.
TEST_F(ImagingTest, UnreadableSectorsAreZerosInTheImageBadInTheMapAndListedBesideIt) {
    device.failing = {100, 101, 102, 4000};
    for (uint64_t s = 6000; s < 6100; ++s) device.failing.insert(s);
    Run(10, 8192);
    std::string image = ReadFile(folder / "Image0.img");
    ASSERT_EQ(image.size(), 8182u * 512);
    RescueMap map;
    std::string error;
    ASSERT_TRUE(map.Load(folder / "Image.map", 8182 * 512, error)) << error;
    for (uint64_t s = 10; s < 8192; ++s) {
        bool bad = device.failing.count(s) > 0;
        ASSERT_EQ(map.StatusAt((s - 10) * 512), bad ? BlockStatus::BadSector : BlockStatus::Finished) << s;
        ASSERT_EQ(image.substr((s - 10) * 512, 512), bad ? std::string(512, '\0') : Sectors(s, s + 1)) << s;
    }
    EXPECT_EQ(ReadFile(folder / "Image.bad"), "100 102\n4000 4000\n6000 6099\n");
    EXPECT_EQ(ImagingResult(), "Image creation completed successfully.");
    EXPECT_EQ(prompt.badSectorPrompts, 0);
}

// Stop after some reads leaves the block in hand in the image and the map
// saved; imaging again takes up the map, reads no finished sector again and
// ends with the image and map of a run that was never stopped.
TEST_F(ImagingTest, AStoppedImageResumesWithoutRereadingAndEndsAsAnUnstoppedOne) {
    device.failing = {300, 301, 5000};
    for (uint64_t s = 2000; s < 2300; ++s) device.failing.insert(s);
    int reads = 0;
    device.beforeRead = [&] {
        if (++reads == 20) progress.stopRequested = true;
    };
    Run(0, 8192);
    EXPECT_EQ(ImagingResult(), "Image creation aborted.");
    RescueMap stopped;
    std::string error;
    ASSERT_TRUE(stopped.Load(folder / "Image.map", 8192 * 512, error)) << error;
    EXPECT_GT(stopped.Bytes(BlockStatus::Finished), 0u);
    EXPECT_LT(stopped.Bytes(BlockStatus::Finished), 8192u * 512);
    EXPECT_EQ(ReadFile(folder / "Image0.img").substr(0, 128 * 512), Sectors(0, 128));

    device.beforeRead = nullptr;
    device.reads.clear();
    Run(0, 8192);
    EXPECT_EQ(ImagingResult(), "Image creation completed successfully.");
    for (const MemoryDevice::Request& read : device.reads)
        for (uint64_t s = read.sector; s < read.sector + read.count; ++s)
            ASSERT_NE(stopped.StatusAt(s * 512), BlockStatus::Finished) << "sector " << s << " read again";

    std::string resumedImage = ReadFile(folder / "Image0.img"), resumedMap = ReadFile(folder / "Image.map");
    theJob.imagingPath = folder / "whole/Image.img";
    ASSERT_EQ(mkdir((folder / "whole").c_str(), 0755), 0);
    Run(0, 8192);
    EXPECT_EQ(resumedImage, ReadFile(folder / "whole/Image0.img"));
    EXPECT_EQ(resumedMap, ReadFile(folder / "whole/Image.map"));
}

TEST_F(ImagingTest, AMapOfAnotherRangeIsRefusedAndTheImageIsLeftAlone) {
    Run(0, 8192);
    std::string image = ReadFile(folder / "Image0.img"), map = ReadFile(folder / "Image.map");
    device.reads.clear();
    Run(0, 4096);
    const std::string refusal = "The map Image.map beside this image does not belong to this source range: ";
    EXPECT_EQ(ImagingResult().rfind(refusal, 0), 0u) << ImagingResult();
    EXPECT_EQ(prompt.messages.back(), ImagingResult());
    EXPECT_TRUE(device.reads.empty());
    EXPECT_EQ(ReadFile(folder / "Image0.img"), image);
    EXPECT_EQ(ReadFile(folder / "Image.map"), map);
}

// Step 2(b)'s Next: a map of another range is refused when resuming; a new
// image (Resume unticked) takes the map away, and a resumed one keeps the
// set's own Multifile.
TEST_F(ImagingTest, NextTakesUpAMatchingMapRefusesAnotherAndDropsItForANewImage) {
    Run(0, 8192);
    std::string path = folder / "Image.img";
    theJob.rangeEnd = 4096;
    EXPECT_FALSE(ImageToFilesNext(path, false, true));
    EXPECT_EQ(prompt.messages.back().rfind("The map Image.map beside this image does not belong", 0), 0u);
    theJob.rangeEnd = 8192;
    EXPECT_TRUE(ImageToFilesNext(path, true, true));
    EXPECT_EQ(theJob.imagingMultifile, 0);
    EXPECT_TRUE(ImageToFilesNext(path, false, false));
    EXPECT_FALSE(std::ifstream(folder / "Image.map").good());
}

// The set opened as a source with its map beside it: what the map does not
// mark finished reads as unreadable (zeros, noted, no prompt), and a
// stretch that touches it is not served whole.
TEST_F(ImagingTest, TheImageSetReadsWithItsMap) {
    device.failing = {40, 41, 900};
    Run(0, 1024);
    theJob.sourceIsImage = 1;
    theJob.imageFolder = folder.Path() + "/";
    theJob.imageMultiPart = 0;
    SectorSource set(MediumOf(JobDevice()), PosixDeviceBackend(), theJob.badSectorAction);
    std::vector<SectorRange> unreadable;
    set.WatchUnreadable(&unreadable);
    std::vector<uint8_t> buffer(1024 * 512, 0xEE);
    EXPECT_EQ(set.Read(0, 1024, buffer.data()), 0);
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[0].first, 40u);
    EXPECT_EQ(unreadable[0].last, 41u);
    EXPECT_EQ(unreadable[1].first, 900u);
    EXPECT_EQ(unreadable[1].last, 900u);
    EXPECT_EQ(std::string(buffer.begin() + 39 * 512, buffer.begin() + 42 * 512),
              Sectors(39, 40) + std::string(1024, '\0'));
    EXPECT_FALSE(set.ReadWhole(0, 64, buffer.data()));
    EXPECT_TRUE(set.ReadWhole(42, 800, buffer.data()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 800 * 512), Sectors(42, 842));
    EXPECT_EQ(prompt.badSectorPrompts, 0);
}

TEST_F(ImagingTest, ADestinationThatCannotBeWrittenEndsAborted) {
    theJob.imagingPath = folder / "missing/Image.img";
    Run(0, 100);
    EXPECT_EQ(ImagingResult(), "Image creation aborted: " + folder / "missing/Image0.img" + " cannot be written.");
    EXPECT_EQ(prompt.messages.back(), ImagingResult());
}

}  // namespace
