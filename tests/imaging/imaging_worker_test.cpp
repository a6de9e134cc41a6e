// The imaging worker on an in-memory disk: the bytes of the image, the
// parts of a set, the stale part of an earlier set, Stop, unreadable
// sectors and a destination that cannot be written.
#include "imaging/imaging_worker.h"

#include "found/found_item_store.h"
#include "support/memory_disk_test.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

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

TEST_F(ImagingTest, UnreadableSectorsAreZerosInTheImageAndListedBesideIt) {
    device.failing = {100, 101, 102, 4000};
    Run(0, 8192);
    std::string image = ReadFile(folder / "Image0.img");
    ASSERT_EQ(image.size(), 8192u * 512);
    EXPECT_EQ(image.substr(100 * 512, 3 * 512), std::string(3 * 512, '\0'));
    EXPECT_EQ(image.substr(103 * 512, 512), Sectors(103, 104));
    EXPECT_EQ(ReadFile(folder / "Image.bad"), "100 102\n4000 4000\n");
    EXPECT_EQ(ImagingResult(), "Image creation completed successfully.");
}

TEST_F(ImagingTest, StopEndsAfterThePieceInHandAndSaysWhereItGot) {
    progress.stopRequested = false;
    device.beforeRead = [this] { progress.stopRequested = true; };
    Run(10, 8192);
    EXPECT_EQ(ImagingResult(), "Image creation aborted.");
    EXPECT_EQ(ReadFile(folder / "Image0.img"), Sectors(10, 10 + 2048));  // one piece
}

TEST_F(ImagingTest, ADestinationThatCannotBeWrittenEndsAborted) {
    theJob.imagingPath = folder / "missing/Image.img";
    Run(0, 100);
    EXPECT_EQ(ImagingResult(), "Image creation aborted: " + folder / "missing/Image0.img" + " cannot be written.");
    EXPECT_EQ(prompt.messages.back(), ImagingResult());
}

}  // namespace
