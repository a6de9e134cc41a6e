/*
 * Tests the source tree. Device enumeration rebuilds the cached DeviceInfo records, the device and
 * image-file info panels are built from that cache, drive space is formatted, image sets and raw
 * image files open as the next free disk number, arrow-key stepping records a choice, and Step 1's
 * Next button checks the choice and writes the job fields and activity log. SourceTreeTest
 * isolates the settings folder, creates two sparse disk files and lists them in the disk-list
 * variable with an empty drive list. EnumerateDevices must run before panels or picks, because
 * they read the cache it writes. theJob and DeviceNameTable are global, so tests that change table
 * slots put them back.
 */
#include "sectors/source_tree.h"

#include "app/installation.h"
#include "app/recovery_job.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "sectors/device_enumeration.h"
#include "sectors/geometry_cache.h"
#include "sectors/image_set.h"
#include "sectors/sector_source.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"
#include "wizard/step1_next.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// truncate gives the file its size without writing data, so the gigabyte-sized disks stay sparse.
void MakeFile(const std::string& path, uint64_t bytes) {
    { std::ofstream create(path, std::ios::binary); }
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// Reads raw bytes, so the CRLF line ends in the activity log survive the comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SourceTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRecoveryJob();
        // The product title becomes the prefix of the window titles checked at the end of this
        // file.
        theJob.productTitle = "Vornix for Linux";
        EnsureInstallationFolder();
        disk0 = settings.folder / "disk0.img";
        disk1 = settings.folder / "disk1.img";
        // 1,000,000,000 / (255 × 63 × 512) gives 121 whole cylinders, and 1,000,000,000 /
        // 1,048,576 gives 953 whole MB, as the panel test expects.
        MakeFile(disk0, 1'000'000'000);
        // 8,225,280 = 255 × 63 × 512, exactly one cylinder of 255 heads and 63 sectors per track.
        MakeFile(disk1, 8'225'280);
        // The disk list is colon-separated; entry order gives the disk numbers 0 and 1.
        setenv("VORNIX_DISKS", (disk0 + ":" + disk1).c_str(), 1);
        // An empty drive list is why enumeration yields no drive items.
        setenv("VORNIX_DRIVES", "", 1);
    }
    void TearDown() override { unsetenv("VORNIX_DISKS"); }

    IsolatedSettings settings;
    ScriptedPrompt prompt;
    std::string disk0, disk1;
};

// A record for disk 5 written beforehand must be gone afterwards, showing that enumeration clears
// the cache rather than merging into it.
TEST_F(SourceTreeTest, EnumerationRebuildsTheCacheFromTheDiskList) {
    DeviceInfo stale;
    stale.number = 5;
    stale.present = "old";
    stale.model = "old disk";
    WriteDeviceInfo(stale);

    SourceDevices devices = EnumerateDevices();
    EXPECT_EQ(devices.exitCode, -1);
    EXPECT_EQ(devices.diskItems, (std::vector<std::string>{"Disk0", "Disk1"}));
    EXPECT_TRUE(devices.driveItems.empty());
    EXPECT_TRUE(ReadDeviceInfo(5).model.empty());  // values of an earlier run are gone

    // Model and display device come from the file path, and the geometry fields are stored as
    // decimal strings.
    DeviceInfo info = ReadDeviceInfo(1);
    EXPECT_EQ(info.cylinders, "1");
    EXPECT_EQ(info.heads, "255");
    EXPECT_EQ(info.sectorsPerTrack, "63");
    EXPECT_EQ(info.size, "8225280");
    EXPECT_EQ(info.model, disk1);
    EXPECT_EQ(info.mediaType, "Fixed hard disk media");
    EXPECT_EQ(info.displayDevice, disk1);
}

TEST_F(SourceTreeTest, DevicePanelRowsAndSize) {
    EnumerateDevices();
    // Rows 4 and 5 are not checked. The panel also copies the model into theJob.diskModel.
    InfoPanel panel = DeviceInfoPanel(0, true);
    EXPECT_EQ(panel.title, "                   Device Information");
    ASSERT_GE(panel.rows.size(), 7u);
    EXPECT_EQ(panel.rows[0], "Physical Disk Number : 0");
    EXPECT_EQ(panel.rows[1], "Model   : " + disk0);
    EXPECT_EQ(panel.rows[2], "Media Type   : Fixed hard disk media");
    EXPECT_EQ(panel.rows[3], "Cylinder   : 121");
    EXPECT_EQ(panel.rows[6], "Disk Size  : 953 MB");
    EXPECT_EQ(panel.rows[7], "Linux Device   : " + disk0);
    EXPECT_EQ(theJob.diskModel, disk0);
}

TEST_F(SourceTreeTest, UnreadableDiskSaysWhy) {
    // chmod 0 does not stop root from reading, so the check only makes sense for other users.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    EnumerateDevices();
    chmod(disk1.c_str(), 0);
    InfoPanel panel = DeviceInfoPanel(1, false);
    // Row 8 gives the open error's text as the reason the disk cannot be read.
    EXPECT_EQ(panel.rows[8], "Cannot be read   : Permission denied");
}

TEST(DriveSpace, Formats) {
    // 1,610,612,736 is 1.5 × 2^30, giving "1.5 GB". Values print with one decimal and a binary
    // unit, while zero prints as a bare "0".
    EXPECT_EQ(FormatDriveSpace(1610612736.0), "1.5 GB");
    EXPECT_EQ(FormatDriveSpace(1048576.0 * 3.25), "3.2 MB");
    EXPECT_EQ(FormatDriveSpace(2048.0), "2.0 KB");
    EXPECT_EQ(FormatDriveSpace(0.0), "0");
}

// One image-set case: a name, the files to create with their sizes, and the multiPart flag
// expected after opening.
struct ImageSetCase {
    const char* name;
    std::vector<std::pair<const char*, uint64_t>> files;
    int multiPart;
};

class ImageSetTest : public SourceTreeTest, public ::testing::WithParamInterface<ImageSetCase> {};

TEST_P(ImageSetTest, OpensAsTheNextDiskWithItsGeometry) {
    EnumerateDevices();
    std::string folder = settings.folder / "set";
    platform::CreateFolderPath(folder);
    for (auto [name, size] : GetParam().files) MakeFile(folder + "/" + name, size);
    // The item text is always the folder plus "Image0.img", whatever case the files on disk use.
    std::string item = ImageSetItemText(folder);
    EXPECT_EQ(item, folder + "/Image0.img");

    SourcePanelChoice choice = PickSourceItem(SourceItemKind::Image, item, true);
    EXPECT_EQ(choice.kind, SourcePanelChoice::Device);
    // Two disks are listed, so the image set becomes disk number 2.
    EXPECT_EQ(choice.disk, 2);
    EXPECT_EQ(theJob.sourceName, "Disk2");
    EXPECT_EQ(theJob.sourceIsImage, 1);
    EXPECT_EQ(theJob.imageFolder, folder + "/");
    EXPECT_EQ(theJob.imageMultiPart, GetParam().multiPart);
    InfoPanel panel = DeviceInfoPanel(2, true);
    EXPECT_EQ(panel.rows[1], "Model   : " + item);
    EXPECT_EQ(panel.rows[2], "Media Type   : Image");
    EXPECT_EQ(ReadDeviceInfo(2).heads, "255");
    // No presence mark: a second image gets the same number.
    EXPECT_EQ(CountPresentDisks(), 2);
}

// A lone small part still counts as multi-part. A single 3 GiB Image0.img opens as one file with
// multiPart 0, and part names match without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Sets, ImageSetTest,
    ::testing::Values(ImageSetCase{"onePart", {{"image0.img", 100u << 20}}, 1},
                      ImageSetCase{"oneBigFile", {{"Image0.img", 3ull << 30}}, 0},
                      ImageSetCase{"twoParts", {{"image0.img", 681574400}, {"IMAGE1.IMG", 1u << 20}}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SourceTreeTest, APartThatCannotBeReadAddsNothingToTheSet) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    std::string folder = settings.folder / "set";
    platform::CreateFolderPath(folder);
    MakeFile(folder + "/image0.img", 1u << 20);
    MakeFile(folder + "/image1.img", 1u << 20);
    MakeFile(folder + "/image2.img", 1u << 20);
    chmod((folder + "/image1.img").c_str(), 0);
    // The unreadable middle part is counted in parts but adds no bytes, so two readable 1 MiB
    // parts give 2 MiB in total.
    ImageSetInfo set = InspectImageSet(folder + "/");
    EXPECT_EQ(set.parts, 3);
    EXPECT_EQ(set.totalBytes, 2u << 20);
}

TEST_F(SourceTreeTest, AnyChoiceButAnImageSetEndsReadingTheImageSet) {
    EnumerateDevices();
    std::string folder = settings.folder / "set";
    platform::CreateFolderPath(folder);
    MakeFile(folder + "/image0.img", 1u << 20);
    PickSourceItem(SourceItemKind::Image, ImageSetItemText(folder), true);
    ASSERT_EQ(theJob.sourceIsImage, 1);
    // Stepping to any disk item clears sourceIsImage.
    StepSourceItem(SourceItemKind::Disk, "Disk0");  // the arrow keys
    EXPECT_EQ(theJob.sourceIsImage, 0);
}

TEST_F(SourceTreeTest, AnImageTakesTheFirstFreeNumberAndIsRefusedWhenNoneIs) {
    std::string disks;
    // Lists kMaxDisks files so every disk number is taken.
    for (int n = 0; n < kMaxDisks; ++n) {
        std::string path = settings.folder / ("d" + std::to_string(n) + ".img");
        MakeFile(path, 1u << 20);
        disks += (n ? ":" : "") + path;
    }
    setenv("VORNIX_DISKS", disks.c_str(), 1);
    EnumerateDevices();
    std::string raw = settings.folder / "card.dd";
    MakeFile(raw, 4096);
    // With no free number, the raw image is refused with a message, and the last listed disk still
    // resolves to its own file.
    EXPECT_FALSE(OpenImageItem(raw));
    EXPECT_EQ(prompt.messages, (std::vector<std::string>{"No disk number is free for the image: 26 disks are listed already."}));
    EXPECT_EQ(platform::ResolveDeviceName(PhysicalDriveName(25)), settings.folder / "d25.img");
}

TEST_F(SourceTreeTest, MissingImageIsRefused) {
    EnumerateDevices();
    // A missing set path gives Failed plus a message, and leaves sourceName empty.
    SourcePanelChoice choice = PickSourceItem(SourceItemKind::Image, settings.folder / "gone/Image0.img", true);
    EXPECT_EQ(choice.kind, SourcePanelChoice::Failed);
    EXPECT_EQ(prompt.messages, (std::vector<std::string>{"Image path not found. Please specify image path."}));
    EXPECT_TRUE(theJob.sourceName.empty());
}

TEST_F(SourceTreeTest, RawImageFileBecomesADiskOfItsOwn) {
    EnumerateDevices();
    std::string raw = settings.folder / "card.dd";
    {
        std::ofstream out(raw, std::ios::binary);
        // Sector 0 holds 'R' and sector 1 holds 'S', so the read below proves the file is read as
        // a disk from its first byte.
        out << std::string(512, 'R') << std::string(512, 'S');
    }
    ASSERT_TRUE(OpenImageItem(raw));
    EXPECT_EQ(theJob.sourceName, "Disk2");
    // A raw file is joined to the disk list as a plain disk, so sourceIsImage stays 0 and reads go
    // through the ordinary device path.
    EXPECT_EQ(theJob.sourceIsImage, 0);
    EXPECT_EQ(platform::ResolveDeviceName(PhysicalDriveName(2)), raw);
    std::vector<uint8_t> sector(512);
    SectorSource source(MediumOf(PhysicalDriveName(2)));
    EXPECT_EQ(source.Read(1, 1, sector.data()), 1);
    EXPECT_EQ(sector[0], 'S');
}

TEST_F(SourceTreeTest, ArrowKeysRecordTheChoiceWithoutOpening) {
    EnumerateDevices();
    // Stepping records the name without opening anything. A category row like "Select Disk" yields
    // Empty, and an image file yields ImageFile without switching to image reading.
    EXPECT_EQ(StepSourceItem(SourceItemKind::Disk, "Disk1").kind, SourcePanelChoice::Device);
    EXPECT_EQ(theJob.sourceName, "Disk1");
    EXPECT_EQ(StepSourceItem(SourceItemKind::SelectDisk, "Select Disk").kind, SourcePanelChoice::Empty);
    SourcePanelChoice image = StepSourceItem(SourceItemKind::Image, disk1);
    EXPECT_EQ(image.kind, SourcePanelChoice::ImageFile);
    EXPECT_EQ(theJob.sourceIsImage, 0);
    InfoPanel info = ImageFileInfoPanel(disk1);
    EXPECT_EQ(info.title, "                   Image File Information");
    ASSERT_EQ(info.rows.size(), 3u);
    // rfind at position 0 checks only that the third row starts with "Modified : ".
    EXPECT_EQ(info.rows[2].rfind("Modified : ", 0), 0u);
}

// ----- Step 1 Next -----

struct NextCase {
    // Names the parameterised case.
    const char* name;
    Step1Kind kind;
    std::string sourceName;
    // The message Next is expected to show, or nullptr when Next proceeds.
    const char* message;  // nullptr: goes on
};

class Step1NextTest : public SourceTreeTest, public ::testing::WithParamInterface<NextCase> {};

// Next is called with no report rows. A category placeholder counts as no choice, except that Raw
// Recovery accepts the image category.
TEST_P(Step1NextTest, MissingChoiceShowsItsMessage) {
    theJob.sourceName = GetParam().sourceName;
    bool proceed = Step1Next(GetParam().kind, {});
    EXPECT_EQ(proceed, GetParam().message == nullptr);
    if (GetParam().message) {
        EXPECT_EQ(prompt.messages, (std::vector<std::string>{GetParam().message}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, Step1NextTest,
    ::testing::Values(NextCase{"nothing", Step1Kind::QuickScan, "", "Select Logical Drive"},
                      NextCase{"driveCategory", Step1Kind::RawRecovery, "Select Logical Drive", "Select Logical Drive"},
                      NextCase{"diskCategory", Step1Kind::DiskImaging, "Select Disk", "Select Hard Disk"},
                      NextCase{"imageCategory", Step1Kind::ExhaustiveScan, "Select Image", "Select Image"},
                      NextCase{"imageCategoryRaw", Step1Kind::RawRecovery, "Select Image", nullptr},
                      NextCase{"disk", Step1Kind::QuickScan, "Disk1", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// Choosing a disk takes its number from the name, clears the drive letter, imaging flag and drive
// path in slot 0, and sets scan mode. A non-imaging job is also reset to Retry for bad sectors.
TEST_F(Step1NextTest, DiskChoiceSetsTheDiskAndWritesTheReportBlock) {
    theJob.sourceName = "Disk1";
    theJob.imagingJob = 1;
    theJob.jobMode = kJobImaging;
    theJob.badSectorAction = kBadSectorSkipAll;
    DeviceNameTable[0] = "\\\\.\\D:";
    ASSERT_TRUE(Step1Next(Step1Kind::QuickScan, {"Physical Disk Number : 1", "Disk Size  : 7 MB"}));
    EXPECT_EQ(theJob.diskNumber, 1);
    EXPECT_EQ(theJob.driveLetter, 0);
    EXPECT_EQ(DeviceNameTable[0], "\\\\.\\PhysicalDrive0");
    EXPECT_EQ(theJob.imagingJob, 0);
    EXPECT_EQ(theJob.jobMode, kJobScan);
    EXPECT_EQ(theJob.badSectorAction, kBadSectorRetry);
    // The log block starts with two blank lines and then the step title and a dash rule, followed
    // by the report rows joined with CRLF.
    EXPECT_EQ(ReadFile(settings.folder / "data/Activity Log.txt"),
              "\r\n\r\nStep 1 : Quick Scan\r\n-------\r\nDevice Information : \r\nPhysical Disk Number : 1"
              "\r\nDisk Size  : 7 MB");
}

// The drive letter is taken from the "(D:)" in the name. Disk number is reset to 0 and table slot
// 0 gets the drive path, which is restored afterwards.
TEST_F(Step1NextTest, DriveChoiceSetsTheDriveDevice) {
    theJob.sourceName = "Local Disk (D:)";
    theJob.diskNumber = 3;
    ASSERT_TRUE(Step1Next(Step1Kind::RawRecovery, {}));
    EXPECT_EQ(theJob.driveLetter, 'D');
    EXPECT_EQ(theJob.diskNumber, 0);
    EXPECT_EQ(DeviceNameTable[0], "\\\\.\\D:");
    EXPECT_EQ(theJob.jobMode, kJobRaw);
    DeviceNameTable[0] = PhysicalDriveName(0);
}

// Disk Imaging parses 25 from "Disk25" and points that table slot at the physical drive; it keeps
// the SkipAll answer, unlike the scan case above.
TEST_F(Step1NextTest, DiskImagingSetsItsModeAndKeepsTheBadSectorAnswer) {
    theJob.sourceName = "Disk25";
    theJob.badSectorAction = kBadSectorSkipAll;
    ASSERT_TRUE(Step1Next(Step1Kind::DiskImaging, {}));
    EXPECT_EQ(theJob.jobMode, kJobImaging);
    EXPECT_EQ(theJob.imagingJob, 1);
    EXPECT_EQ(theJob.diskNumber, 25);
    EXPECT_EQ(DeviceNameTable[theJob.diskNumber], "\\\\.\\PhysicalDrive25");
    EXPECT_EQ(theJob.badSectorAction, kBadSectorSkipAll);
}

// Each kind sets the title to the product title plus " - " plus the mode name, and sets its own
// activeStep: 1, 9 and 6 here.
TEST(Step1Titles, EachModeHasItsTitleAndTreeOwner) {
    ResetRecoveryJob();
    theJob.productTitle = "Vornix for Linux";
    EnterStep1(Step1Kind::ExhaustiveScan);
    EXPECT_EQ(theJob.windowTitle, "Vornix for Linux - Exhaustive Scan");
    EXPECT_EQ(theJob.activeStep, 1);
    EnterStep1(Step1Kind::RawRecovery);
    EXPECT_EQ(theJob.windowTitle, "Vornix for Linux - Raw Recovery");
    EXPECT_EQ(theJob.activeStep, 9);
    EnterStep1(Step1Kind::DiskImaging);
    EXPECT_EQ(theJob.activeStep, 6);
}

}  // namespace
