/*
 * Checks the platform helpers: an ini-backed registry shared by every instance on the same file,
 * folders taken from the environment, path and case-insensitive file look-up, disks and drive
 * letters listed in environment variables, UTF-16, UTF-8 and locale text conversion, FILETIME and
 * DOS time conversion, and free space. Several tests set process-wide state (environment
 * variables, TZ, the C locale) before calling the code under test. Most unset their variables
 * afterwards, but HOME, TZ and the "C" locale stay set for any later test.
 */
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "platform/free_space.h"
#include "platform/registry_file.h"
#include "platform/text_codec.h"
#include "platform/time_convert.h"
#include "support/temp_folder.h"

#include <clocale>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The value holds a backslash, an equals sign and a newline, and the key path uses a backslash
// separator; all of it must come back unchanged through the file.
TEST(RegistryFile, KeysAndValuesSurviveARewriteAndAreSharedBetweenInstances) {
    TempFolder folder;
    platform::RegistryFile registry(folder / "config/registry.ini");
    // Nothing has been written yet, so the file and its folder do not exist and the query yields
    // an empty result.
    EXPECT_FALSE(registry.QueryValue("HV Windows", "Disk0"));
    EXPECT_TRUE(registry.SetValue("HV Windows\\Model", "Disk0", "ATA Disk = big\\fast\nnew"));
    EXPECT_TRUE(registry.CreateKey("Empty"));

    // A second instance on the same path reads what the first wrote, and the first then misses a
    // value the second deleted, so reads go to the file and not to a copy held by one instance.
    platform::RegistryFile other(folder / "config/registry.ini");
    EXPECT_EQ(other.QueryValue("HV Windows\\Model", "Disk0"), "ATA Disk = big\\fast\nnew");
    EXPECT_TRUE(other.KeyExists("Empty"));
    EXPECT_TRUE(other.DeleteValue("HV Windows\\Model", "Disk0"));
    EXPECT_FALSE(registry.QueryValue("HV Windows\\Model", "Disk0"));
    EXPECT_TRUE(registry.DeleteKey("Empty"));
    EXPECT_FALSE(registry.KeyExists("Empty"));
    // Deleting a key that is already gone reports false.
    EXPECT_FALSE(registry.DeleteKey("Empty"));

    // Nothing but the file itself is left in the folder.
    int files = 0;
    // Counting the entries shows that rewriting the file leaves no temporary or backup file beside
    // registry.ini.
    for (auto& entry : std::filesystem::directory_iterator(folder / "config")) files += entry.exists();
    EXPECT_EQ(files, 1);
}

// "file" is a regular file, so the folder "file/" cannot be made; both writing calls report false.
TEST(RegistryFile, AFolderThatCannotBeCreatedIsAFailedCall) {
    TempFolder folder;
    std::ofstream(folder / "file") << "x";
    platform::RegistryFile registry(folder / "file/registry.ini");
    EXPECT_FALSE(registry.SetValue("Key", "Name", "Value"));
    EXPECT_FALSE(registry.CreateKey("Key"));
}

// VORNIX_CONFIG_DIR is used as given, then XDG_CONFIG_HOME with "vornix" appended, then
// HOME/.config/vornix. Each variable is unset before the next is tried so the lower choice is
// reached. HOME also sets the data folder under .local/share.
TEST(Folders, SettingsAndDataFoldersFollowTheEnvironment) {
    setenv("VORNIX_CONFIG_DIR", "/x/conf", 1);
    EXPECT_EQ(platform::ConfigFolder(), "/x/conf");
    unsetenv("VORNIX_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/x/xdg", 1);
    EXPECT_EQ(platform::ConfigFolder(), "/x/xdg/vornix");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(platform::ConfigFolder(), "/home/u/.config/vornix");
    EXPECT_EQ(platform::DefaultInstallationFolder(), "/home/u/.local/share/vornix");
}

// TMPDIR points at the test's folder; the folder returned must exist and grant access to its owner
// alone (mode 0700).
TEST(Folders, TemporaryFolderIsPrivate) {
    TempFolder folder;
    setenv("TMPDIR", folder.Path().c_str(), 1);
    std::string temp = platform::TemporaryFolder();
    unsetenv("TMPDIR");
    ASSERT_FALSE(temp.empty());
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// JoinPath adds no second slash after a trailing one. FindFileNoCase returns the path spelled as
// on disk, and an empty result both for no match and for a folder of that name.
TEST(Folders, PathsAndCaseInsensitiveLookUp) {
    EXPECT_EQ(platform::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(platform::JoinPath("/a/", "b"), "/a/b");
    TempFolder folder;
    EXPECT_TRUE(platform::CreateFolderPath(folder / "x/y/z"));
    EXPECT_TRUE(platform::FolderExists(folder / "x/y/z"));
    std::ofstream(folder / "IMAGE0.IMG") << "x";
    EXPECT_EQ(platform::FindFileNoCase(folder.Path(), "image0.img"), folder / "IMAGE0.IMG");
    EXPECT_FALSE(platform::FindFileNoCase(folder.Path(), "image1.img"));
    EXPECT_FALSE(platform::FindFileNoCase(folder.Path(), "x"));  // folders are not files
}

// A file made read-only with mode 0444 must get its owner write bit back.
TEST(Folders, ClearReadOnlyGivesWritePermission) {
    TempFolder folder;
    std::string path = folder / "report.txt";
    std::ofstream(path) << "x";
    chmod(path.c_str(), 0444);
    EXPECT_TRUE(platform::ClearReadOnly(path));
    struct stat st {};
    stat(path.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

// VORNIX_DISKS is colon-separated and a missing file is skipped, so b.img becomes disk 1.
// VORNIX_DRIVES holds letter=path pairs separated by commas; the lowercase "d" is taken as D,
// while "A=/bad" and "junk" yield no drive, leaving two.
TEST(DevicePaths, DisksAndDrivesFromTheEnvironment) {
    TempFolder folder;
    std::string a = folder / "a.img", b = folder / "b.img";
    std::ofstream(a).put('a');
    std::ofstream(b).put('b');
    // A listed disk that does not exist leaves no hole in the numbering.
    setenv("VORNIX_DISKS", (a + ":" + folder / "missing.img" + ":" + b).c_str(), 1);
    setenv("VORNIX_DRIVES", "d=/img/vol.img,E=/dev/sdz1,A=/bad,junk", 1);
    EXPECT_EQ(platform::ListDisks(), (std::vector<std::string>{a, b}));
    auto drives = platform::ListLogicalDrives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'D');
    // \\.\PhysicalDriveN maps to the Nth listed disk, counted from 0. Index 2 is past the list and
    // "x" is no number, so both give no path. \\.\e: matches the E drive regardless of case.
    EXPECT_EQ(platform::ResolveDeviceName("\\\\.\\PhysicalDrive1"), b);
    EXPECT_FALSE(platform::ResolveDeviceName("\\\\.\\PhysicalDrive2"));
    EXPECT_FALSE(platform::ResolveDeviceName("\\\\.\\PhysicalDrivex"));
    EXPECT_EQ(platform::ResolveDeviceName("\\\\.\\e:"), "/dev/sdz1");
    EXPECT_FALSE(platform::ResolveDeviceName("\\\\.\\A:"));
    // The override list replaces the environment's disks until it is reset with nullopt.
    platform::SetDiskListOverride(std::vector<std::string>{"/only"});
    EXPECT_EQ(platform::ResolveDeviceName("\\\\.\\PhysicalDrive0"), "/only");
    platform::SetDiskListOverride(std::nullopt);
    unsetenv("VORNIX_DISKS");
    unsetenv("VORNIX_DRIVES");
}

// U+1F4C1 is a surrogate pair in UTF-16 and four bytes in UTF-8, and must round-trip. A lone high
// surrogate 0xD800 becomes U+FFFD (EF BF BD). Utf8Length and Utf8Prefix count characters, not
// bytes: "café" is 5 bytes but 4 characters.
TEST(TextCodec, Utf16RoundTripWithSurrogatesAndBrokenUnits) {
    std::u16string name = u"Bücher \U0001F4C1";
    EXPECT_EQ(platform::Utf16ToUtf8(name), "Bücher \xF0\x9F\x93\x81");
    EXPECT_EQ(platform::Utf8ToUtf16(platform::Utf16ToUtf8(name)), name);
    EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::Utf8Length("café"), 4u);
    EXPECT_EQ(platform::Utf8Prefix("café!", 4), "café");
}

// The second argument is a byte limit: "aé" is 3 bytes in UTF-8, so a limit of 2 leaves out the
// whole 2-byte é rather than half of it. In the "C" locale é cannot be written and becomes '?'.
TEST(TextCodec, LocaleConversionNeverSplitsACharacter) {
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(platform::Utf8ToLocale("aé", 2), "a");
    EXPECT_EQ(platform::Utf8ToLocale("aé", 3), "aé");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(platform::Utf8ToLocale("aé", 10), "a?");
}

TEST(TimeConvert, FileTimesAndDosTimes) {
    // 2008-03-02 14:03:07 UTC, a Sunday.
    uint64_t fileTime = (uint64_t{1204466587} + 11644473600ull) * 10000000ull;
    platform::CalendarTime t = platform::FileTimeToCalendar(fileTime);
    EXPECT_EQ(t.year, 2008);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.minute, 3);
    EXPECT_EQ(t.second, 7);
    // Day of the week counts from 0 for Sunday.
    EXPECT_EQ(t.dayOfWeek, 0);
    EXPECT_EQ(platform::FileTimeToUnix(fileTime), 1204466587);
    EXPECT_EQ(platform::FileTimeToCalendar(0).year, 1601);
    // The largest 64-bit tick count must still convert, landing in the year 60056.
    EXPECT_EQ(platform::FileTimeToCalendar(~uint64_t{0}).year, 60056);
    // Leap days and the century years around them.
    auto dayOf = [](int64_t unixDays) {
        platform::CalendarTime c = platform::FileTimeToCalendar(uint64_t(unixDays * 86400 + 11644473600) * 10000000);
        return c.year * 10000 + c.month * 100 + c.day;
    };
    EXPECT_EQ(dayOf(-134774), 16010101);
    EXPECT_EQ(dayOf(-98556), 17000301);  // 1700 is no leap year: 28 February, then 1 March
    EXPECT_EQ(dayOf(-98557), 17000228);
    EXPECT_EQ(dayOf(11016), 20000229);
    EXPECT_EQ(dayOf(11017), 20000301);
    EXPECT_EQ(dayOf(47846), 21001231);

    // A DOS date packs years since 1980 in bits 9 and up, the month in bits 5-8 and the day in
    // bits 0-4. A DOS time packs hours in bits 11 and up, minutes in bits 5-10 and seconds halved
    // in bits 0-4, so 29 gives 58 seconds.
    auto dos = platform::DosDateTimeToCalendar((28 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29);
    ASSERT_TRUE(dos);  // 2008-02-29 23:59:58, a Friday
    EXPECT_EQ(dos->second, 58);
    EXPECT_EQ(dos->dayOfWeek, 5);
    // 29 February 2007, month 0 and hour 24 are all rejected with an empty result.
    EXPECT_FALSE(platform::DosDateTimeToCalendar((27 << 9) | (2 << 5) | 29, 0));  // 2007 is no leap year
    EXPECT_FALSE(platform::DosDateTimeToCalendar((28 << 9) | (0 << 5) | 1, 0));
    EXPECT_FALSE(platform::DosDateTimeToCalendar((28 << 9) | (1 << 5) | 1, 24 << 11));
}

// With TZ set to UTC, local time equals UTC, and 2008-03-02 14:03 is 1204466580, seven seconds
// before the file time checked above.
TEST(TimeConvert, LocalTimeAndLastWriteTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    platform::CalendarTime t;
    t.year = 2008;
    t.month = 3;
    t.day = 2;
    t.hour = 14;
    t.minute = 3;
    EXPECT_EQ(platform::LocalToUtc(t), 1204466580);
    TempFolder folder;
    std::ofstream(folder / "f") << "x";
    EXPECT_TRUE(platform::SetLastWriteTime(folder / "f", 1204466580));
    struct stat st {};
    stat((folder / "f").c_str(), &st);
    EXPECT_EQ(st.st_mtime, 1204466580);
    // Setting the time of a file that does not exist reports false.
    EXPECT_FALSE(platform::SetLastWriteTime(folder / "missing", 0));
}

// A path not yet created is answered for the nearest folder that exists. A volume path that names
// nothing has ok false.
TEST(FreeSpace, PathNotYetCreatedAnswersForItsNearestAncestor) {
    TempFolder folder;
    platform::SpaceInfo space = platform::SpaceForPath(folder / "not/yet/there");
    EXPECT_TRUE(space.ok);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_FALSE(platform::SpaceOfVolume(folder / "no-such-device").ok);
}

}  // namespace
