#pragma once
// The map of a rescue: what is known of every byte of the source range,
// kept beside the image so that a rescue can be stopped and resumed and so
// that the image's unread sectors are known afterwards. On disk it is the
// text format of GNU ddrescue's mapfile, so that ddrescuelog reads it:
//
//   # Mapfile. Created by Vornix                      comment lines ('#' at the start
//   # Command line: vornix-cli image /dev/sdb ...     of a line or after white space)
//   # current_pos  current_status  current_pass
//   0x00120000     ?               1                  the status line: the position
//   #      pos        size  status                    being worked on, the phase
//   0x00000000  0x00117000  +                         ("?*/-FG+") and its pass
//   0x00117000  0x00000200  -
//   0x00117200  0x00001000  /                         then one line a block: position,
//   0x00118200  0x00007E00  *                         size, status; contiguous from 0
//   0x00120000  0x00048000  ?                         to the end of the range
//
// Positions and sizes are bytes from the range's first sector. They are
// written in hexadecimal; decimal and octal (a leading 0) are read too, as
// ddrescue allows in a map edited by hand.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The status of a block, and (as the phase of the status line) the work in
// hand on blocks of that status.
enum class BlockStatus : char {
    NonTried = '?',    // never read; phase: copying
    NonTrimmed = '*',  // a large read failed here; phase: trimming
    NonScraped = '/',  // between failed edges; phase: scraping
    BadSector = '-',   // a sector read by itself failed; phase: retrying
    Finished = '+',    // read and in the image; phase: the rescue is done
};
constexpr size_t kBlockStatusCount = 5;

class RescueMap {
public:
    struct Block {
        uint64_t pos = 0;
        uint64_t size = 0;
        BlockStatus status = BlockStatus::NonTried;
        uint64_t End() const { return pos + size; }
        bool operator==(const Block& o) const { return pos == o.pos && size == o.size && status == o.status; }
    };
    // The status line. `status` is one of "?*/-FG+" ('F' and 'G' are
    // ddrescue's fill and generate modes, read but never written here).
    struct Current {
        uint64_t pos = 0;
        char status = '?';
        uint32_t pass = 1;
    };

    // A range of `size` bytes (whole 512-byte sectors for a rescue), all
    // non-tried.
    explicit RescueMap(uint64_t size = 0);

    uint64_t Size() const { return m_size; }
    const Current& CurrentPosition() const { return m_current; }
    void SetCurrent(uint64_t pos, BlockStatus phase, uint32_t pass) {
        m_current = {pos, static_cast<char>(phase), pass};
    }

    // Gives [pos, pos + size) the status, cut to the range; neighbours of the
    // same status are merged. O(log n) plus the blocks it replaces.
    void Mark(uint64_t pos, uint64_t size, BlockStatus status);
    // The status of the byte at `pos`; beyond the range nothing is known of
    // it: non-tried.
    BlockStatus StatusAt(uint64_t pos) const;
    // The whole block that holds the byte at `pos`, in O(log n); beyond the
    // range a non-tried block from `pos` to the end of the 64-bit space.
    Block BlockAt(uint64_t pos) const;
    // The first block of `status` that ends after `from`, cut to begin no
    // earlier than `from`.
    std::optional<Block> FindNext(BlockStatus status, uint64_t from) const;
    // The last block of `status` that begins before `before`, cut to end no
    // later than `before`. Both walk the blocks of other statuses on the way.
    std::optional<Block> FindPrevious(BlockStatus status, uint64_t before) const;
    std::vector<Block> Blocks() const;

    // Bytes and blocks ("areas", as ddrescuelog counts them) of a status.
    uint64_t Bytes(BlockStatus status) const { return m_bytes[Index(status)]; }
    uint64_t Areas(BlockStatus status) const { return m_areas[Index(status)]; }

    // The map as text, with a header naming the program and `commandLine`.
    std::string Text(const std::string& commandLine) const;
    // Replaces this map by the one `text` holds, which must cover exactly
    // `expectedSize` bytes in whole 512-byte sectors. False, with the reason
    // in `error` and this map unchanged, for anything else. Bounded: at most
    // kMaxLines lines are looked at and kMaxBlocks blocks kept.
    bool Parse(std::string_view text, uint64_t expectedSize, std::string& error);

    // Writes the text to `path` through "<path>.tmp" in the same folder,
    // flushed to the medium and renamed over `path`, so that a crash leaves
    // either the old map or the new one. False when that failed.
    bool Save(const std::string& path, const std::string& commandLine) const;
    // Parse of the file `path` (at most kMaxFileBytes).
    bool Load(const std::string& path, uint64_t expectedSize, std::string& error);

    static constexpr size_t kMaxBlocks = size_t{1} << 21;
    static constexpr size_t kMaxLines = 2 * kMaxBlocks;
    static constexpr size_t kMaxFileBytes = size_t{128} << 20;

private:
    struct Extent {
        uint64_t end;
        BlockStatus status;
    };
    using BlockTable = std::map<uint64_t, Extent>;  // by position

    static size_t Index(BlockStatus status);
    void SplitAt(uint64_t pos);
    BlockTable::iterator Insert(BlockTable::iterator hint, uint64_t pos, uint64_t end, BlockStatus status);
    BlockTable::iterator Erase(BlockTable::iterator it);
    void Join(BlockTable::iterator left);
    void MergeAround(BlockTable::iterator it);
    void Reset(uint64_t size);

    uint64_t m_size;
    Current m_current;
    BlockTable m_blocks;
    std::array<uint64_t, kBlockStatusCount> m_bytes{}, m_areas{};
};
