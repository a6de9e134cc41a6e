/*
 * Keeps the blocks of a rescue map in a std::map from each block's first byte to its end and
 * status, with per-status byte and area counters that Insert, Erase, Join and SplitAt keep in step
 * with every change. Mark cuts the range into blocks at both ends of the span, erases what lies
 * between, inserts one block and merges it with same-status neighbours, so no two adjacent blocks
 * share a status. Parse checks a whole text into a separate list before touching the map, Load
 * reads a bounded regular file into Parse, and Save writes Text through a temporary file renamed
 * over the map.
 */
#include "imaging/rescue_map.h"

#include "sectors/sector_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The fields of a line up to its comment ('#' at the start of a field). A
// fourth field is kept only to tell that there are too many.
struct Fields {
    std::array<std::string_view, 4> field;
    size_t count = 0;
};

// Up to four fields split at blanks; a '#' beginning a field ends the line, so "0x0 0x200 + #
// note" gives three fields and a blank or comment-only line gives none.
Fields SplitFields(std::string_view line) {
    Fields fields;
    size_t i = 0;
    while (fields.count < fields.field.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') break;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        fields.field[fields.count++] = line.substr(start, i - start);
    }
    return fields;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An integer written as in C++: "0x" hexadecimal, a leading 0 octal, else
// decimal (only decimal when `decimalOnly`). Nothing for any other text or a
// value beyond 64 bits.
std::optional<uint64_t> ParseNumber(std::string_view text, bool decimalOnly = false) {
    uint64_t base = 10;
    size_t i = 0;
    // "0" alone stays decimal and reads as 0; "0x" alone falls to octal and fails on the 'x'; "08"
    // fails because 8 is no octal digit.
    if (!decimalOnly && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (!decimalOnly && text.size() > 1 && text[0] == '0') {
        base = 8;
        i = 1;
    }
    // Empty text, or a bare prefix with no digits after it, is no number.
    if (i >= text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (digit < 0 || static_cast<uint64_t>(digit) >= base) return std::nullopt;
        // value * base + digit fits in 64 bits only when value is at most (UINT64_MAX - digit) /
        // base, so "18446744073709551616" is refused rather than wrapping.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / base) return std::nullopt;
        value = value * base + static_cast<uint64_t>(digit);
    }
    return value;
}

// A field of one character out of `chars`.
bool IsOneOf(std::string_view field, const char* chars) {
    // The '\0' test is needed because std::strchr also finds the string's terminator, which would
    // let a NUL field pass.
    return field.size() == 1 && field[0] != '\0' && std::strchr(chars, field[0]) != nullptr;
}

// A text kept on one comment line: control characters become spaces.
std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return line;
}

// A field as an error message shows it: quoted, cut short, on one line.
std::string Quoted(std::string_view field) {
    // At most the first 16 characters are shown, with "..." before the closing quote when the
    // field is longer.
    return "'" + OneLine(std::string(field.substr(0, 16))) + (field.size() > 16 ? "...'" : "'");
}

// The status line: position, phase and (since ddrescue 1.20) the pass. The
// reason it is refused, or "".
std::string ParseStatusLine(const Fields& f, uint64_t expectedSize, RescueMap::Current& current) {
    // With two fields the pass is taken as 1; a third field is read as decimal only. A position
    // equal to the range's size passes, as a finished rescue leaves it there.
    if (f.count < 2 || f.count > 3) return "the status line has not 2 or 3 fields";
    std::optional<uint64_t> pos = ParseNumber(f.field[0]);
    std::optional<uint64_t> pass = f.count == 3 ? ParseNumber(f.field[2], true) : 1;
    if (!pos) return "the current position is not a number";
    if (!IsOneOf(f.field[1], "?*/-FG+")) return "unknown current status " + Quoted(f.field[1]);
    if (!pass || *pass == 0 || *pass > UINT32_MAX) return "the pass is not a number from 1";
    if (*pos > expectedSize) return "the current position lies beyond the end of the range";
    if (*pos % kSectorSize != 0) return "the current position is not a multiple of 512";
    current = {*pos, f.field[1][0], static_cast<uint32_t>(*pass)};
    return "";
}

// A block line, which must begin where the blocks before it end; a block of
// the same status as the one before is joined to it.
std::string ParseBlockLine(const Fields& f, uint64_t expectedSize, std::vector<RescueMap::Block>& blocks) {
    // Blocks must chain from 0 with no gap or overlap, so the last block's End() is the only place
    // the next may start.
    if (f.count != 3) return "a block line has not 3 fields";
    std::optional<uint64_t> pos = ParseNumber(f.field[0]), size = ParseNumber(f.field[1]);
    if (!pos || !size) return "the position or size is not a number";
    if (!IsOneOf(f.field[2], "?*/-+")) return "unknown block status " + Quoted(f.field[2]);
    auto status = static_cast<BlockStatus>(f.field[2][0]);
    uint64_t next = blocks.empty() ? 0 : blocks.back().End();
    if (*pos != next)
        return next == 0 ? "the first block does not begin at 0" : "the block does not follow the one before";
    if (*size == 0 || *size % kSectorSize != 0) return "the size is not a positive multiple of 512";
    // next never exceeds expectedSize, because every earlier block passed this test, so the
    // subtraction cannot wrap; with a range of 0x1000 and next at 0xE00, a size of 0x400 is
    // refused.
    if (*size > expectedSize - next) return "the block runs beyond the end of the range";
    // kMaxBlocks counts blocks after joining, so consecutive lines of one status count as a single
    // block.
    if (!blocks.empty() && blocks.back().status == status) {
        blocks.back().size += *size;
    } else {
        if (blocks.size() == RescueMap::kMaxBlocks) return "too many blocks";
        blocks.push_back({*pos, *size, status});
    }
    return "";
}

// The line ddrescue writes above the status line to say what it is doing.
std::string PhaseText(const RescueMap::Current& current) {
    // Status '+' and any other character not listed fall to "Finished".
    std::string pass = std::to_string(current.pass);
    switch (current.status) {
        case '?': return "Copying non-tried blocks... Pass " + pass;
        case '*': return "Trimming failed blocks... Pass " + pass;
        case '/': return "Scraping failed blocks... Pass " + pass;
        case '-': return "Retrying bad sectors... Retry " + pass;
        case 'F': return "Filling specified blocks...";
        case 'G': return "Generating approximate mapfile...";
        default: return "Finished";
    }
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Up to `limit` + 1 bytes of the file, so that a longer one shows.
bool ReadAll(int fd, size_t limit, std::string& text) {
    // Reading stops once the text passes `limit`, so at most limit plus one chunk is held; the
    // caller tells an oversized file by its length.
    char chunk[65536];
    while (text.size() <= limit) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// The rename itself reaches the medium only with its folder. Some file
// systems refuse to flush a folder; the rename stands there all the same.
void SyncFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // "img" gives ".", "/img" gives "/", "a/img" gives "a".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

RescueMap::RescueMap(uint64_t size) { Reset(size); }

// A size of 0 leaves no blocks at all, and every counter is zero.
void RescueMap::Reset(uint64_t size) {
    m_size = size;
    m_current = Current{};
    m_blocks.clear();
    m_bytes.fill(0);
    m_areas.fill(0);
    if (size > 0) Insert(m_blocks.end(), 0, size, BlockStatus::NonTried);
}

// Statuses only come from checked text or the enum, so the fallback index is reached only for a
// value outside the enum.
size_t RescueMap::Index(BlockStatus status) {
    switch (status) {
        case BlockStatus::NonTried: return 0;
        case BlockStatus::NonTrimmed: return 1;
        case BlockStatus::NonScraped: return 2;
        case BlockStatus::BadSector: return 3;
        case BlockStatus::Finished: return 4;
    }
    return 0;
}

RescueMap::BlockTable::iterator RescueMap::Insert(BlockTable::iterator hint, uint64_t pos, uint64_t end,
                                                  BlockStatus status) {
    // Every block added is counted here, and every block removed is uncounted in Erase, so Bytes
    // and Areas always match the table.
    m_bytes[Index(status)] += end - pos;
    ++m_areas[Index(status)];
    return m_blocks.emplace_hint(hint, pos, Extent{end, status});
}

RescueMap::BlockTable::iterator RescueMap::Erase(BlockTable::iterator it) {
    m_bytes[Index(it->second.status)] -= it->second.end - it->first;
    --m_areas[Index(it->second.status)];
    return m_blocks.erase(it);
}

// `left` takes in the block after it, which has the same status.
void RescueMap::Join(BlockTable::iterator left) {
    // Both blocks share a status, so the byte count stands and only one area goes.
    auto right = std::next(left);
    left->second.end = right->second.end;
    --m_areas[Index(left->second.status)];
    m_blocks.erase(right);
}

void RescueMap::MergeAround(BlockTable::iterator it) {
    auto next = std::next(it);
    // Joining the next block first keeps `it` valid; the earlier block then takes in `it` and
    // whatever it absorbed.
    if (next != m_blocks.end() && next->second.status == it->second.status) Join(it);
    if (it != m_blocks.begin() && std::prev(it)->second.status == it->second.status) Join(std::prev(it));
}

// Makes `pos` the start of a block (the range's end is left alone).
void RescueMap::SplitAt(uint64_t pos) {
    // Position 0 and the range's end are already block boundaries.
    if (pos == 0 || pos >= m_size) return;
    auto it = std::prev(m_blocks.upper_bound(pos));
    if (it->first == pos) return;
    Extent tail = it->second;
    // Splitting [0, 0x1000) at 0x200 takes 0xE00 off the status's bytes and Insert adds 0xE00
    // back, so only the area count rises by one.
    m_bytes[Index(tail.status)] -= tail.end - pos;  // Insert counts them again, and the new area
    it->second.end = pos;
    Insert(std::next(it), pos, tail.end, tail.status);
}

void RescueMap::Mark(uint64_t pos, uint64_t size, BlockStatus status) {
    if (pos >= m_size || size == 0) return;
    // Cut to the range without computing pos + size, which could overflow: with a size of 0x1000,
    // pos 0xE00 and size 0x400 end at 0x1000.
    uint64_t end = size < m_size - pos ? pos + size : m_size;
    SplitAt(pos);
    SplitAt(end);
    // Both SplitAt calls have made pos and end block starts (or the range's end), so find lands on
    // the first block to replace and the loop stops exactly at end.
    auto it = m_blocks.find(pos);
    while (it != m_blocks.end() && it->first < end) it = Erase(it);
    MergeAround(Insert(it, pos, end, status));
}

BlockStatus RescueMap::StatusAt(uint64_t pos) const {
    if (pos >= m_size) return BlockStatus::NonTried;
    return std::prev(m_blocks.upper_bound(pos))->second.status;
}

RescueMap::Block RescueMap::BlockAt(uint64_t pos) const {
    // The size makes End() equal UINT64_MAX without overflowing.
    if (pos >= m_size) return Block{pos, UINT64_MAX - pos, BlockStatus::NonTried};
    auto it = std::prev(m_blocks.upper_bound(pos));
    return Block{it->first, it->second.end - it->first, it->second.status};
}

std::optional<RescueMap::Block> RescueMap::FindNext(BlockStatus status, uint64_t from) const {
    if (from >= m_size) return std::nullopt;
    // Starts at the block that holds `from`, so a block [0x200, 0x800) searched from 0x400 comes
    // back as 0x400 bytes from 0x400.
    for (auto it = std::prev(m_blocks.upper_bound(from)); it != m_blocks.end(); ++it) {
        if (it->second.status != status) continue;
        uint64_t pos = std::max(it->first, from);
        return Block{pos, it->second.end - pos, status};
    }
    return std::nullopt;
}

std::optional<RescueMap::Block> RescueMap::FindPrevious(BlockStatus status, uint64_t before) const {
    // lower_bound gives the first block starting at or after `before`; each step back reaches a
    // block that starts before it.
    for (auto it = m_blocks.lower_bound(before); it != m_blocks.begin();) {
        --it;
        if (it->second.status != status) continue;
        uint64_t end = std::min(it->second.end, before);
        return Block{it->first, end - it->first, status};
    }
    return std::nullopt;
}

std::vector<RescueMap::Block> RescueMap::Blocks() const {
    std::vector<Block> blocks;
    blocks.reserve(m_blocks.size());
    for (const auto& [pos, extent] : m_blocks) blocks.push_back({pos, extent.end - pos, extent.status});
    return blocks;
}

std::string RescueMap::Text(const std::string& commandLine) const {
    std::string text = "# Mapfile. Created by Vornix\n# Command line: " + OneLine(commandLine) + "\n# " +
                       PhaseText(m_current) + "\n# current_pos  current_status  current_pass\n";
    text.reserve(text.size() + 64 + 32 * m_blocks.size());
    char line[64];
    // The width pads positions to at least eight hex digits; larger values simply take more.
    std::snprintf(line, sizeof line, "0x%08llX     %c               %u\n",
                  static_cast<unsigned long long>(m_current.pos), m_current.status, m_current.pass);
    text += line;
    text += "#      pos        size  status\n";
    for (const auto& [pos, extent] : m_blocks) {
        std::snprintf(line, sizeof line, "0x%08llX  0x%08llX  %c\n", static_cast<unsigned long long>(pos),
                      static_cast<unsigned long long>(extent.end - pos), static_cast<char>(extent.status));
        text += line;
    }
    return text;
}

bool RescueMap::Parse(std::string_view text, uint64_t expectedSize, std::string& error) {
    std::optional<Current> current;
    std::vector<Block> blocks;
    size_t lineNumber = 0;
    // A last line without '\n' still ends at the text's end, and moving past it ends the loop.
    for (size_t at = 0; at < text.size();) {
        size_t eol = std::min(text.find('\n', at), text.size());
        Fields fields = SplitFields(text.substr(at, eol - at));
        at = eol + 1;
        // The first line with fields is taken as the status line and every later one as a block;
        // lines beyond kMaxLines are refused even when blank.
        std::string why = ++lineNumber > kMaxLines ? "too many lines"
                          : fields.count == 0      ? ""
                          : current                ? ParseBlockLine(fields, expectedSize, blocks)
                                                   : ParseStatusLine(fields, expectedSize, current.emplace());
        if (!why.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
    }
    uint64_t covered = blocks.empty() ? 0 : blocks.back().End();
    if (!current) error = "no status line";
    else if (covered != expectedSize)
        error = "the blocks cover " + std::to_string(covered) + " bytes, the range " + std::to_string(expectedSize);
    if (!current || covered != expectedSize) return false;
    // Only here, after every check has passed, is the map replaced; Reset(0) clears the blocks and
    // counters and the Inserts recount them.
    Reset(0);
    m_size = expectedSize;
    m_current = *current;
    for (const Block& block : blocks) Insert(m_blocks.end(), block.pos, block.End(), block.status);
    return true;
}

bool RescueMap::Save(const std::string& path, const std::string& commandLine) const {
    std::string text = Text(commandLine);
    std::string temporary = path + ".tmp";
    // O_EXCL with O_NOFOLLOW below then refuses any file or link still at that name.
    unlink(temporary.c_str());  // left by a crash, or a link put there: the new file is made afresh
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    // Flushing before the rename ensures that the name, once moved, points at data already on the
    // medium.
    bool written = WriteAll(fd, text) && fsync(fd) == 0;
    written = close(fd) == 0 && written;
    // On any failure the temporary goes and the old map at `path` is left as it was.
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool RescueMap::Load(const std::string& path, uint64_t expectedSize, std::string& error) {
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer before fstat can refuse it as not
    // a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string text;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool loaded = regular && ReadAll(fd, kMaxFileBytes, text);
    close(fd);
    if (!regular) error = path + ": not a regular file";
    else if (!loaded) error = path + ": cannot be read";
    else if (text.size() > kMaxFileBytes) error = path + ": larger than any map";
    else if (Parse(text, expectedSize, error)) return true;
    else error = path + ": " + error;
    return false;
}
