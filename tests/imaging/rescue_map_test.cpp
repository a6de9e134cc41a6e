// The rescue map: its text in ddrescue's mapfile format and back, the maps
// it refuses, marking against a byte-by-byte model, the atomic save, and
// ddrescuelog reading what it writes.
#include "imaging/rescue_map.h"

#include "support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using Block = RescueMap::Block;

// Failures show blocks as ddrescue writes them.
static void PrintTo(const Block& block, std::ostream* os) {
    *os << std::hex << "0x" << block.pos << " 0x" << block.size << ' ' << static_cast<char>(block.status);
}

namespace {

constexpr BlockStatus kNonTried = BlockStatus::NonTried, kNonTrimmed = BlockStatus::NonTrimmed,
                      kNonScraped = BlockStatus::NonScraped, kBad = BlockStatus::BadSector,
                      kFinished = BlockStatus::Finished;
// All five statuses; the mark test picks among them by random() % 5.
constexpr BlockStatus kStatuses[] = {kNonTried, kNonTrimmed, kNonScraped, kBad, kFinished};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The map of ddrescue's manual: its status line and blocks, and the whole
// of it as this program writes it.
const std::string kManualMapBody =
    "# current_pos  current_status  current_pass\n"
    "0x00120000     ?               1\n"
    "#      pos        size  status\n"
    "0x00000000  0x00117000  +\n"
    "0x00117000  0x00000200  -\n"
    "0x00117200  0x00001000  /\n"
    "0x00118200  0x00007E00  *\n"
    "0x00120000  0x00048000  ?\n";
// The command line given to Text contains a line break, and here it comes out as a space, so the
// comment stays one line.
const std::string kManualMapText =
    "# Mapfile. Created by Vornix\n"
    "# Command line: vornix-cli image /dev/sdb --dest /backup/Image.img --map\n"
    "# Copying non-tried blocks... Pass 1\n" +
    kManualMapBody;

// Marks cover 0 to 0x120000 (0x118200 + 0x7E00), so the last 0x48000 of the 0x168000 bytes stays
// non-tried, matching the body's last line.
RescueMap ManualMap() {
    RescueMap map(0x168000);
    map.Mark(0, 0x117000, kFinished);
    map.Mark(0x117000, 0x200, kBad);
    map.Mark(0x117200, 0x1000, kNonScraped);
    map.Mark(0x118200, 0x7E00, kNonTrimmed);
    map.SetCurrent(0x120000, kNonTried, 1);
    return map;
}

TEST(RescueMapText, IsTheMapfileFormatAndReadsBackTheSame) {
    RescueMap map = ManualMap();
    // A line break in the command line cannot end the comment.
    std::string text = map.Text("vornix-cli image /dev/sdb --dest /backup/Image.img\n--map");
    EXPECT_EQ(text, kManualMapText);

    RescueMap read;
    std::string error;
    ASSERT_TRUE(read.Parse(text, 0x168000, error)) << error;
    // Parsing the written text gives the same blocks and the same text again, so writing and
    // reading agree.
    EXPECT_EQ(read.Blocks(), map.Blocks());
    EXPECT_EQ(read.Text("x"), map.Text("x"));
    EXPECT_EQ(read.Areas(kBad), 1u);
    EXPECT_EQ(read.Bytes(kNonTried), 0x48000u);
}

struct AcceptedMap {
    const char* name;
    std::string text;
    uint64_t size;
    std::vector<Block> blocks;
    RescueMap::Current current;
};

TEST(RescueMapParse, ReadsWhatDdrescueAndHandsWrite) {
    // The second case mixes decimal, octal (02000 = 1024, 01000 = 512) and hex; its two adjacent
    // '-' blocks come back joined as {1024, 1024}, and a status line with no pass gets pass 1; the
    // third shows 'F' allowed in the status line, and the fourth an empty range with no blocks.
    const AcceptedMap cases[] = {
        {"ddrescue's own",
         "# Mapfile. Created by GNU ddrescue version 1.27\n"
         "# Command line: ddrescue -d -c18 /dev/fd0 fdimage mapfile\n"
         "# Start time:   2015-07-21 09:37:44\n" +
             kManualMapBody,
         0x168000,
         ManualMap().Blocks(),
         {0x120000, '?', 1}},
        {"no pass, decimal, octal, CR LF, comments after fields, blocks to join",
         "# written by hand\r\n1024 * # trimming\r\n0 1024 + # decimal\r\n02000 01000 -\r\n0x600 0x200 -\r\n",
         2048,
         {{0, 1024, kFinished}, {1024, 1024, kBad}},
         {1024, '*', 1}},
        {"fill mode, tabs, no line end", "\t0x0\tF\t7\n0x0\t0x200\t?", 512, {{0, 512, kNonTried}}, {0, 'F', 7}},
        {"an empty range", "0 + 1\n", 0, {}, {0, '+', 1}},
    };
    // A fresh map for each case keeps earlier cases from affecting later ones.
    for (const AcceptedMap& c : cases) {
        SCOPED_TRACE(c.name);
        RescueMap map;
        std::string error;
        ASSERT_TRUE(map.Parse(c.text, c.size, error)) << error;
        EXPECT_EQ(map.Blocks(), c.blocks);
        EXPECT_EQ(map.Size(), c.size);
        EXPECT_EQ(map.CurrentPosition().pos, c.current.pos);
        EXPECT_EQ(map.CurrentPosition().status, c.current.status);
        EXPECT_EQ(map.CurrentPosition().pass, c.current.pass);
    }
}

struct RefusedMap {
    std::string text;
    uint64_t size;
    // Only a part of the message needs to match, since messages may begin with a line number or
    // path.
    const char* error;  // what the message says
};

TEST(RescueMapParse, RefusesAMalformedMapAndKeepsItsOwn) {
    const std::string ok = "0 ? 1\n";
    // The pass must be decimal and from 1 up, so 0, 0x1 and 2^32 are refused; blocks must start at
    // 0, follow without gap or overlap, be positive multiples of 512, stay in the range and cover
    // it exactly; 2^64 and "09" are not numbers; a long status is cut to 16 characters and "...".
    const RefusedMap cases[] = {
        {"", 512, "no status line"},
        {"# Mapfile\n   # nothing else\n\n", 512, "no status line"},
        {"0x0\n", 512, "line 1: the status line has not 2 or 3 fields"},
        {"0 ? 1 1\n", 512, "line 1: the status line has not 2 or 3 fields"},
        {"zero ? 1\n", 512, "line 1: the current position is not a number"},
        {"0 x 1\n0 0x200 ?\n", 512, "line 1: unknown current status 'x'"},
        {"0 ?* 1\n0 0x200 ?\n", 512, "line 1: unknown current status '?*'"},
        {"0 ? 0\n0 0x200 ?\n", 512, "line 1: the pass is not a number from 1"},
        {"0 ? 0x1\n0 0x200 ?\n", 512, "line 1: the pass is not a number from 1"},
        {"0 ? 4294967296\n0 0x200 ?\n", 512, "line 1: the pass is not a number from 1"},
        {"0x400 ? 1\n0 0x200 ?\n", 512, "line 1: the current position lies beyond the end of the range"},
        {"0x100 ? 1\n0 0x200 ?\n", 512, "line 1: the current position is not a multiple of 512"},
        {ok + "0x200 0x200 ?\n", 1024, "line 2: the first block does not begin at 0"},
        {ok + "0 0x200 +\n0x400 0x200 -\n", 1536, "line 3: the block does not follow the one before"},
        {ok + "0 0x400 +\n0x200 0x200 -\n", 1536, "line 3: the block does not follow the one before"},
        {ok + "0 0x200 x\n", 512, "line 2: unknown block status 'x'"},
        {ok + "0 0x200 F\n", 512, "line 2: unknown block status 'F'"},
        {ok + "0 0x200 +#done\n", 512, "line 2: unknown block status '+#done'"},
        {ok + "0 0x200 " + std::string(40, '+') + "\n", 512,
         "line 2: unknown block status '++++++++++++++++...'"},
        {ok + "0 0x200\n", 512, "line 2: a block line has not 3 fields"},
        {ok + "0 0x200 + +\n", 512, "line 2: a block line has not 3 fields"},
        {ok + "0 0x2G0 +\n", 512, "line 2: the position or size is not a number"},
        {ok + "0 0x2" + '\0' + "0 +\n", 512, "line 2: the position or size is not a number"},
        {ok + "0 0x10000000000000000 +\n", 512, "line 2: the position or size is not a number"},
        {ok + "0 18446744073709551616 +\n", 512, "line 2: the position or size is not a number"},
        {ok + "0 09 +\n", 512, "line 2: the position or size is not a number"},
        {ok + "0 0 +\n0 0x200 +\n", 512, "line 2: the size is not a positive multiple of 512"},
        {ok + "0 0x100 +\n0x100 0x100 +\n", 512, "line 2: the size is not a positive multiple of 512"},
        {ok + "0 0x400 +\n", 512, "line 2: the block runs beyond the end of the range"},
        {ok + "0 0x200 +\n0x200 0xFFFFFFFFFFFFFE00 -\n", 1024,
         "line 3: the block runs beyond the end of the range"},
        {ok + "0 0x200 +\n", 0, "line 2: the block runs beyond the end of the range"},
        {ok + "0 0x200 +\n", 1024, "the blocks cover 512 bytes, the range 1024"},
        {ok, 512, "the blocks cover 0 bytes, the range 512"},
        {std::string(RescueMap::kMaxLines + 1, '\n') + ok + "0 0x200 +\n", 512, "too many lines"},
    };
    // Starting from a full map shows that each refused parse leaves the old contents in place.
    RescueMap map = ManualMap();
    const std::string before = map.Text("x");
    for (const RefusedMap& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        std::string error;
        EXPECT_FALSE(map.Parse(c.text, c.size, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(map.Text("x"), before);
    }
}

// The model's blocks: its runs of equal status.
std::vector<Block> RunsOf(const std::vector<char>& model) {
    std::vector<Block> runs;
    for (uint64_t i = 0; i < model.size(); ++i) {
        if (runs.empty() || static_cast<char>(runs.back().status) != model[i])
            runs.push_back({i, 0, static_cast<BlockStatus>(model[i])});
        ++runs.back().size;
    }
    return runs;
}

// The first run of the status that ends after from, cut to begin there: a run {10,20} searched
// from 15 gives {15,15}.
std::optional<Block> ModelNext(const std::vector<char>& model, BlockStatus status, uint64_t from) {
    for (const Block& run : RunsOf(model)) {
        uint64_t pos = std::max(run.pos, from);
        if (run.status == status && run.End() > from) return Block{pos, run.End() - pos, status};
    }
    return std::nullopt;
}

// The last run of the status that begins before `before`, cut to end there: a run {10,20} before
// 25 gives {10,15}.
std::optional<Block> ModelPrevious(const std::vector<char>& model, BlockStatus status, uint64_t before) {
    std::vector<Block> runs = RunsOf(model);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        uint64_t end = std::min(run->End(), before);
        if (run->status == status && run->pos < before) return Block{run->pos, end - run->pos, status};
    }
    return std::nullopt;
}

TEST(RescueMapMark, KeepsBlocksMergedAndAgreesWithAByteModel) {
    constexpr uint64_t kSize = 200;
    RescueMap map(kSize);
    std::vector<char> model(kSize, '?');
    // A fixed seed repeats the same 3000 steps on every run.
    std::mt19937 random(12345);
    for (int step = 0; step < 3000; ++step) {
        // Positions up to kSize + 19 and sizes up to 59 make many marks run past the end; the
        // model drops those bytes, so the map must drop them too.
        uint64_t pos = random() % (kSize + 20), size = random() % 60;
        BlockStatus status = kStatuses[random() % 5];
        map.Mark(pos, size, status);
        for (uint64_t i = pos; i < std::min(pos + size, kSize); ++i) model[i] = static_cast<char>(status);
        SCOPED_TRACE("step " + std::to_string(step));
        // Equality with the runs means the map never leaves two adjacent blocks with the same
        // status.
        ASSERT_EQ(map.Blocks(), RunsOf(model));
        std::vector<Block> runs = RunsOf(model);
        for (BlockStatus s : kStatuses) {
            auto bytes = std::count(model.begin(), model.end(), static_cast<char>(s));
            auto areas = std::count_if(runs.begin(), runs.end(), [s](const Block& b) { return b.status == s; });
            ASSERT_EQ(map.Bytes(s), static_cast<uint64_t>(bytes));
            ASSERT_EQ(map.Areas(s), static_cast<uint64_t>(areas));
        }
        // at can equal kSize, which checks each lookup one byte past the last block.
        uint64_t at = random() % (kSize + 1);
        ASSERT_EQ(map.FindNext(status, at), ModelNext(model, status, at)) << "from " << at;
        ASSERT_EQ(map.FindPrevious(status, at), ModelPrevious(model, status, at)) << "before " << at;
        ASSERT_EQ(static_cast<char>(map.StatusAt(at)), at < kSize ? model[at] : '?') << "at " << at;
        auto holding = std::find_if(runs.begin(), runs.end(), [at](const Block& b) { return b.End() > at; });
        // Past the last block, BlockAt must give a non-tried block that runs from at to
        // UINT64_MAX.
        Block beyond{at, UINT64_MAX - at, BlockStatus::NonTried};
        ASSERT_EQ(map.BlockAt(at), holding != runs.end() ? *holding : beyond) << "at " << at;
    }
}

TEST(RescueMapFile, SavesAtomicallyAndLoadsOnlyForTheSameRange) {
    TempFolder folder;
    const std::string path = folder / "Image.map";
    RescueMap map(0x10000);
    // This first save is made before the link exists.
    ASSERT_TRUE(map.Save(path, "first"));
    map.Mark(0x200, 0x400, kBad);
    // A link left where the temporary file goes is replaced, not followed.
    std::ofstream(folder / "victim") << "keep";
    // A link at the temporary path points to another file; after the second save that file still
    // reads "keep" and no entry is left at the .tmp path.
    ASSERT_EQ(symlink((folder / "victim").c_str(), (path + ".tmp").c_str()), 0);
    ASSERT_TRUE(map.Save(path, "second"));
    EXPECT_EQ(ReadFile(path), map.Text("second"));
    EXPECT_EQ(ReadFile(folder / "victim"), "keep");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".tmp")));

    RescueMap loaded;
    std::string error;
    ASSERT_TRUE(loaded.Load(path, 0x10000, error)) << error;
    EXPECT_EQ(loaded.Text("x"), map.Text("x"));
    // A map saved for 0x10000 (65536) bytes is refused for 0x20000 (131072), and the message
    // starts with the path.
    EXPECT_FALSE(loaded.Load(path, 0x20000, error));
    EXPECT_EQ(error, path + ": the blocks cover 65536 bytes, the range 131072");
    EXPECT_FALSE(loaded.Load(folder / "missing.map", 0x10000, error));
    EXPECT_EQ(error.rfind(folder / "missing.map: ", 0), 0u) << error;
    EXPECT_FALSE(loaded.Load(folder.Path(), 0x10000, error));
    EXPECT_EQ(error, folder.Path() + ": not a regular file");
    // None of the failed loads changed the map loaded before them.
    EXPECT_EQ(loaded.Text("x"), map.Text("x"));
    EXPECT_FALSE(map.Save(folder / "missing/Image.map", ""));
}

// The sectors ddrescuelog lists for a status, and its exit status.
std::vector<uint64_t> DdrescuelogList(const std::string& path, char status, int& exitStatus) {
    // -b 512 makes ddrescuelog list 512-byte sector numbers for the status; stderr goes into the
    // same stream, so any message stops the number scan.
    std::string command = std::string("ddrescuelog -b 512 -l'") + status + "' '" + path + "' 2>&1";
    std::vector<uint64_t> sectors;
    FILE* out = popen(command.c_str(), "r");
    // If the command cannot be started the list is empty and exitStatus keeps the caller's value.
    if (!out) return sectors;
    unsigned long long sector = 0;
    while (std::fscanf(out, "%llu", &sector) == 1) sectors.push_back(sector);
    int waitStatus = pclose(out);
    // A process that did not exit normally reports -1.
    exitStatus = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return sectors;
}

TEST(RescueMapFile, DdrescuelogReadsTheSameBlocks) {
    if (std::system("command -v ddrescuelog > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ddrescuelog (package gddrescue) is not installed";
    TempFolder folder;
    const std::string path = folder / "Image.map";
    // Sectors 32 to 61 are finished, and 40 and 41 are then marked bad inside them; sectors 62 and
    // 63 stay non-tried, so every status occurs.
    RescueMap map(64 * 512);
    map.Mark(0, 20 * 512, kFinished);
    map.Mark(20 * 512, 512, kBad);
    map.Mark(21 * 512, 3 * 512, kNonScraped);
    map.Mark(24 * 512, 8 * 512, kNonTrimmed);
    map.Mark(32 * 512, 30 * 512, kFinished);
    map.Mark(40 * 512, 2 * 512, kBad);
    map.SetCurrent(21 * 512, kNonScraped, 1);
    ASSERT_TRUE(map.Save(path, "vornix-cli image disk.img --dest Image.img"));
    for (BlockStatus status : kStatuses) {
        SCOPED_TRACE(std::string(1, static_cast<char>(status)));
        std::vector<uint64_t> ours;
        // Our list comes from StatusAt at the start of each sector, for comparison with
        // ddrescuelog's.
        for (uint64_t sector = 0; sector < 64; ++sector)
            if (map.StatusAt(sector * 512) == status) ours.push_back(sector);
        int exitStatus = -1;
        EXPECT_EQ(DdrescuelogList(path, static_cast<char>(status), exitStatus), ours);
        EXPECT_EQ(exitStatus, 0);
    }
}

}  // namespace
