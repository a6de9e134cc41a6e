#include "raw/raw_search.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "found/found_item_store.h"
#include "platform/folders.h"
#include "platform/free_space.h"
#include "saving/saving_run.h"
#include "sectors/byte_view.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>

namespace {

constexpr uint32_t kBlockSectors = 1000;
constexpr uint32_t kAheadSectors = 2048;  // the look-ahead, and the reads of the writing

std::function<void(const CarvedFile&)> theCarveListener;
std::string theRawResult;

std::u16string Utf16(const char* text) { return std::u16string(text, text + std::strlen(text)); }

// Whether the UTF-16LE text stands at `at` of the sector.
bool Utf16At(const uint8_t* sector, size_t at, const std::u16string& text) {
    if (at + 2 * text.size() > kSectorSize) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (sector[at + 2 * i] != (text[i] & 0xFF) || sector[at + 2 * i + 1] != (text[i] >> 8)) return false;
    return true;
}

bool HeaderAt(const BytePattern& header, const uint8_t* sector) {
    size_t at = static_cast<size_t>(std::max(header.offset, 0));
    return at + header.bytes.size() <= kSectorSize && std::memcmp(sector + at, header.bytes.data(), header.bytes.size()) == 0;
}

// The first place where `needle` stands in `data`, or null. It looks with
// memchr for the needle's least common byte (a byte other than 00, FF,
// space and line ends, when it has one) and compares the rest where it is:
// far faster than a general search over random or zero sectors.
const uint8_t* FindPattern(const uint8_t* data, size_t length, const std::string& needle) {
    if (needle.empty() || needle.size() > length) return nullptr;
    size_t anchor = 0;
    for (size_t i = 0; i < needle.size(); ++i) {
        auto b = static_cast<uint8_t>(needle[i]);
        if (b != 0x00 && b != 0xFF && b != 0x20 && b != 0x0D && b != 0x0A) {
            anchor = i;
            break;
        }
    }
    const auto key = static_cast<uint8_t>(needle[anchor]);
    const uint8_t* end = data + length - (needle.size() - 1 - anchor);  // the anchor can stand no further
    for (const uint8_t* at = data + anchor; at < end;) {
        const auto* hit = static_cast<const uint8_t*>(std::memchr(at, key, static_cast<size_t>(end - at)));
        if (!hit) return nullptr;
        const uint8_t* start = hit - anchor;
        size_t i = 0;
        while (i < needle.size() && start[i] == static_cast<uint8_t>(needle[i])) ++i;
        if (i == needle.size()) return start;
        at = hit + 1;
    }
    return nullptr;
}

// The headers of the enabled types, by the byte a sector starts with (a
// header that stands further in is tried whatever the first byte), each
// list in table order.
class HeaderDispatch {
public:
    explicit HeaderDispatch(const std::vector<ExtensionSignature>& list) {
        for (size_t t = 0; t < list.size(); ++t) {
            if (!list[t].enabled) continue;
            for (const BytePattern& h : list[t].headers) {
                if (!h.enabled || h.bytes.empty()) continue;
                for (int b = 0; b < 256; ++b)
                    if (h.offset != 0 || static_cast<uint8_t>(h.bytes[0]) == b) m_byFirst[b].push_back({int(t), &h});
            }
        }
    }
    int Match(const uint8_t* sector) const {
        for (const Entry& e : m_byFirst[sector[0]])
            if (HeaderAt(*e.header, sector)) return e.type;
        return -1;
    }

private:
    struct Entry {
        int type;
        const BytePattern* header;
    };
    std::array<std::vector<Entry>, 256> m_byFirst;
};

// Consecutive sectors of the range held in memory, read in one request
// where the medium allows, with the sector after them when the range has
// it (a footer may run over a sector's end). Sectors asked for right after
// those held are added to them while the capacity allows, so that a long
// look-ahead stays in memory for the search to come back to.
class SectorWindow {
public:
    SectorWindow(SectorSource& source, uint64_t end, uint32_t capacity)
        : m_source(source), m_end(end), m_capacity(capacity) {
        m_buffer.reset(new (std::nothrow) uint8_t[(size_t{capacity} + 1) * kSectorSize]);
    }
    bool Usable() const { return m_buffer != nullptr; }
    uint32_t Capacity() const { return m_capacity; }
    // Sectors first .. first + count - 1 (count at most the capacity), and the
    // one after them when the range has it.
    void Hold(uint64_t first, uint32_t count) {
        uint64_t want = std::min<uint64_t>(first + count + 1, m_end);
        if (first >= m_first && want <= m_first + m_count) return;
        if (first < m_first || first > m_first + m_count || want - m_first > uint64_t{m_capacity} + 1) {
            // Not an extension of what is held: keep what is held from `first` on.
            uint64_t kept = 0;
            if (first >= m_first && first < m_first + m_count) {
                kept = m_first + m_count - first;
                std::memmove(m_buffer.get(), At(first), kept * kSectorSize);
            }
            m_first = first;
            m_count = kept;
        }
        uint64_t next = m_first + m_count;
        auto missing = static_cast<uint32_t>(want - next);
        uint8_t* to = m_buffer.get() + m_count * kSectorSize;
        if (missing && !m_source.ReadWhole(next, missing, to)) m_source.Read(next, missing, to);
        m_count = want - m_first;
    }
    bool Holds(uint64_t sector) const { return sector >= m_first && sector < m_first + m_count; }
    uint64_t End() const { return m_end; }
    const uint8_t* At(uint64_t sector) const { return m_buffer.get() + (sector - m_first) * kSectorSize; }
    // Bytes held from the start of `sector` on.
    size_t BytesFrom(uint64_t sector) const { return (m_first + m_count - sector) * kSectorSize; }

private:
    SectorSource& m_source;
    uint64_t m_end;
    uint32_t m_capacity;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_first = 0, m_count = 0;
};

// How a candidate ended.
struct End {
    bool found = false;          // false: dropped; the search goes on after its header
    uint64_t at = 0;             // the sector that ended it
    uint64_t sectors = 0;        // the file's length from its header sector
    std::string stem;
    uint32_t number = 0;
    bool wanted = true;          // a compound document of a sub-type not ticked is not
};

// The first sector at or after `from` where one of a type's footers starts,
// found by scanning ahead and remembered: the candidates of a type open in
// sector order, so each stretch is searched once.
class FooterSearch {
public:
    // The first footer start in [from, last]; nothing when there is none.
    // The sectors come from the search's block while it holds them, then
    // from `ahead`, in reads that grow from 64 sectors (most files end
    // soon). visit(first sector, count, bytes) sees each stretch.
    template <typename Visit, typename Leave>
    std::optional<uint64_t> First(const ExtensionSignature& type, uint64_t from, uint64_t last, const SectorWindow& block,
                                  SectorWindow& ahead, Visit visit, Leave leave) {
        if (m_found && *m_found >= from) return *m_found <= last ? m_found : std::nullopt;
        uint64_t start = m_found || from > m_searched ? from : m_searched;
        m_readFromStart = start == from;
        m_found.reset();
        size_t longest = 0;
        for (const BytePattern& f : type.footers) longest = std::max(longest, f.bytes.size());
        uint32_t piece = 64;
        for (uint64_t s = start; s <= last && !m_found;) {
            if (leave()) {
                m_searched = 0;  // what was searched is not remembered: a later search starts afresh
                m_readFromStart = false;
                return std::nullopt;
            }
            // The block's last sector waits for a read that has the one after it.
            uint64_t held = block.Holds(s) ? block.BytesFrom(s) / kSectorSize : 0;
            bool fromBlock = held > 1 || (held == 1 && !block.Holds(s + 1) && s + 1 >= ahead.End());
            const SectorWindow& from_ = fromBlock ? block : ahead;
            auto count = static_cast<uint32_t>(std::min<uint64_t>(fromBlock ? std::max<uint64_t>(held - 1, 1) : piece,
                                                                  last - s + 1));
            if (!fromBlock) {
                ahead.Hold(s, count);
                piece = std::min(piece * 2, ahead.Capacity());
            }
            const uint8_t* bytes = from_.At(s);
            visit(s, count, bytes);
            size_t span = std::min(size_t{count} * kSectorSize + longest - 1, from_.BytesFrom(s));
            size_t first = SIZE_MAX;
            for (const BytePattern& f : type.footers) {
                if (f.bytes.empty()) continue;
                // Only a start before the earliest one found so far can come first.
                size_t limit = first == SIZE_MAX ? span : std::min(span, first + f.bytes.size() - 1);
                const uint8_t* hit = FindPattern(bytes, limit, f.bytes);
                if (hit) first = std::min<size_t>(first, static_cast<size_t>(hit - bytes));
            }
            if (first < size_t{count} * kSectorSize) m_found = s + first / kSectorSize;
            s += count;
            m_searched = s;
        }
        return m_found;
    }
    // The last search read every sector from its `from` on (none was known).
    bool ReadFromStart() const { return m_readFromStart; }

private:
    bool m_readFromStart = false;
    uint64_t m_searched = 0;           // sectors before this were searched (when nothing is remembered found)
    std::optional<uint64_t> m_found;   // the first footer start found from the last search's start
};

class RawSearch {
public:
    RawSearch(SectorSource& source, ScanProgress& progress, std::vector<ExtensionSignature>& list)
        : m_progress(progress),
          m_list(list),
          m_headers(list),
          m_end(theJob.rangeEnd),
          m_window(source, m_end, kBlockSectors),
          m_ahead(source, m_end, kAheadSectors),
          m_footers(list.size()) {}

    // False when the job was cancelled.
    bool Run();
    void Report();

private:
    End FollowCandidate(int type, uint64_t first);
    End BySizeField(ExtensionSignature& type, uint64_t first, uint64_t last);
    End ByFooter(int type, uint64_t first, uint64_t last);
    End ByCompoundMarker(ExtensionSignature& type, uint64_t first, uint64_t last);
    End ByDatabasePages(ExtensionSignature& type, uint64_t first);
    uint64_t FindDatabaseEnd(uint64_t from, const std::string& header);
    const uint8_t* Sector(uint64_t sector);
    const uint8_t* BlockSector(uint64_t sector, uint64_t end);
    // Back in Step 3 (or its window closed): a long candidate leaves at once.
    bool Leaving() const { return m_progress.Cancelled(); }
    int Carve(uint64_t first, uint64_t end, const std::string& stem, uint32_t number);
    bool MakeRoom(uint64_t bytes);
    bool Copy(int fd, uint64_t first, uint64_t end);

    ScanProgress& m_progress;
    std::vector<ExtensionSignature>& m_list;
    HeaderDispatch m_headers;
    uint64_t m_end;
    SectorWindow m_window, m_ahead;
    std::vector<FooterSearch> m_footers;
    uint64_t m_position = 0;       // the sector the search reached
    uint64_t m_resume = 0;         // where a dropped candidate lets the search go on (0: after its header)
    uint64_t m_bytes = 0;          // carved
    int32_t m_found = 0, m_failed = 0;
    bool m_gaveUp = false;
    std::string m_lastPath;
    int m_counter = 0;
};

bool RawSearch::Run() {
    m_progress.SetStatus("Searching Selected Extensions. Please Wait...");
    std::string none = FormatScanSize(0);
    m_progress.Publish(nullptr, &none, nullptr, nullptr);
    if (!m_window.Usable() || !m_ahead.Usable()) OutOfMemory("Not Enough Memory");
    uint64_t s = theJob.rangeStart;
    while (s < m_end && !m_progress.stopRequested && !m_gaveUp) {
        if (!m_progress.SafePoint()) return false;
        auto length = static_cast<uint32_t>(std::min<uint64_t>(kBlockSectors, m_end - s));
        uint64_t next = s + length;
        for (uint64_t c = s; c < s + length;) {
            int type = m_headers.Match(BlockSector(c, s + length));
            if (type >= 0) {
                End end = FollowCandidate(type, c);
                if (m_gaveUp) {
                    next = c;  // the sector reached
                    break;
                }
                if (!end.found) {
                    // A new block from the sector after the header, or from
                    // the first header after it when that is known.
                    next = m_resume > c ? m_resume : c + 1;
                    m_resume = 0;
                    break;
                }
                if (end.at >= s + length) {
                    next = end.at + 1;
                    break;
                }
                c = end.at + 1;
                continue;
            }
            // The display: asked every 16th sector, its counter counting sectors.
            if ((c & 15) == 15) {
                m_counter += 15;
                UpdateScanProgress(m_progress, c, 0, m_found, m_lastPath, m_counter, 'e', true);
            }
            ++c;
        }
        s = next;
        m_progress.progressValue = ProgressPercent(s, m_end);
    }
    m_position = std::min(s, m_end);
    return true;
}

// Follows a candidate from its header sector, writes its file when it ends.
// Dropped (not found) when it has no end within its type's sectors or the
// range, or when its end is of a sub-type not ticked.
End RawSearch::FollowCandidate(int index, uint64_t first) {
    ExtensionSignature& type = m_list[static_cast<size_t>(index)];
    uint64_t last = std::min<uint64_t>(first + type.maxSectors, m_end) - 1;
    End end = type.sizeFieldOffset >= 0 || (type.maxSize > 0 && type.footers.empty()) ? BySizeField(type, first, last)
              : type.compound                                                      ? ByCompoundMarker(type, first, last)
              : !type.endRules.empty()                                             ? ByDatabasePages(type, first)
                                                                                   : ByFooter(index, first, last);
    if (!end.found || !end.wanted) return End();
    // Whole sectors, never past the range: nothing after it is the job's.
    uint64_t stop = std::min(first + end.sectors, m_end);
    if (Carve(first, stop, end.stem, end.number) == 2) {
        m_gaveUp = true;
        return end;
    }
    ++m_found;
    // The sectors examined reached the type's limit with this one: the
    // search goes on after the header all the same.
    if (end.at - first + 1 >= type.maxSectors) end.found = false;
    return end;
}

// A sector of the block being examined (which ends before `end`): from the
// look-ahead when it still holds it, else from the block read.
const uint8_t* RawSearch::BlockSector(uint64_t sector, uint64_t end) {
    if (m_ahead.Holds(sector)) return m_ahead.At(sector);
    if (!m_window.Holds(sector)) m_window.Hold(sector, static_cast<uint32_t>(end - sector));
    return m_window.At(sector);
}

const uint8_t* RawSearch::Sector(uint64_t sector) {
    if (m_window.Holds(sector)) return m_window.At(sector);
    if (!m_ahead.Holds(sector)) m_ahead.Hold(sector, static_cast<uint32_t>(std::min<uint64_t>(kAheadSectors, m_end - sector)));
    return m_ahead.At(sector);
}

// AVI, BMP, CDR, SWF and WPD read a little-endian size in the header sector
// (AVI and WPD in the next ones while it reads 0; a larger one is cut to
// the maximum); SAM is of its maximum size. BMP, CDR and SWF drop a size of
// 0 or past the maximum.
End RawSearch::BySizeField(ExtensionSignature& type, uint64_t first, uint64_t last) {
    bool patient = type.name == "AVI" || type.name == "WPD";
    for (uint64_t c = first; c <= last && !Leaving(); ++c) {
        uint64_t size = type.maxSize;
        if (type.sizeFieldOffset >= 0) {
            ByteView view(Sector(c), kSectorSize);
            size = 0;
            for (int i = type.sizeFieldLength - 1; i >= 0; --i) size = size << 8 | view.u8(size_t(type.sizeFieldOffset + i));
        }
        if (size < 1 && patient) continue;
        if (size < 1 || size > type.maxSize) {
            if (!patient) return End();
            size = std::max<uint64_t>(std::min(size, type.maxSize), 1);
        }
        return End{true, c, size / kSectorSize + 2, type.name, type.fileCounter++};
    }
    return End();
}

// Through the sector after the footer's (HTML: the footer's own). Without
// one, the search would go on after the header and look at the same
// sectors for headers: the first header among them is noted as they are
// read, so that it goes on from there.
End RawSearch::ByFooter(int index, uint64_t first, uint64_t last) {
    ExtensionSignature& type = m_list[static_cast<size_t>(index)];
    std::optional<uint64_t> header;
    auto note = [&](uint64_t s, uint32_t count, const uint8_t* bytes) {
        for (uint32_t i = 0; i < count && !header; ++i)
            if (s + i > first && m_headers.Match(bytes + size_t{i} * kSectorSize) >= 0) header = s + i;
    };
    FooterSearch& search = m_footers[static_cast<size_t>(index)];
    std::optional<uint64_t> at = search.First(type, first, last, m_window, m_ahead, note, [this] { return Leaving(); });
    if (!at) {
        if (search.ReadFromStart()) m_resume = header ? *header : last + 1;
        return End();
    }
    uint64_t sectors = *at - first + (type.name == "HTML" ? 1 : 2);
    return End{true, *at, sectors, type.name, type.fileCounter++};
}

// A compound document: the first directory sector ("Root Entry") names the
// sub-type; that sub-type's marker, in that sector or a later one, ends the
// file through the sector after it. The group's counter numbers every
// sub-type.
End RawSearch::ByCompoundMarker(ExtensionSignature& type, uint64_t first, uint64_t last) {
    std::string subtype;
    for (uint64_t c = first; c <= last && !Leaving(); ++c) {
        const uint8_t* sector = Sector(c);
        if (subtype.empty()) subtype = DetectCompoundSubtype(sector);
        if (subtype.empty()) continue;
        size_t room = std::min<size_t>(2 * kSectorSize, (m_end - c) * kSectorSize);
        std::vector<uint8_t> bytes(sector, sector + kSectorSize);
        if (room > kSectorSize) {
            const uint8_t* next = Sector(c + 1);
            bytes.insert(bytes.end(), next, next + kSectorSize);
        }
        for (const BytePattern& marker : type.footers) {
            if (marker.owner != subtype) continue;
            const uint8_t* hit =
                FindPattern(bytes.data(), std::min(bytes.size(), kSectorSize + marker.bytes.size() - 1), marker.bytes);
            if (hit) return End{true, c, c - first + 2, subtype, type.fileCounter++, marker.enabled};
        }
    }
    return End();
}

// MDB: the database pages after the header sector; nothing found drops it
// (there is no length to give it).
End RawSearch::ByDatabasePages(ExtensionSignature& type, uint64_t first) {
    uint64_t last = FindDatabaseEnd(first + 1, type.endRules.front().bytes);
    if (last == 0 || last + 2 <= first) return End();
    return End{true, first, last - first + 2, type.name, type.fileCounter++};
}

// Groups of 8 sectors from `from`: a sector that starts with the database
// header ends the search (at 2 before it); a sector whose second byte is 01
// is a page, and the next group starts after the latest page. The last page
// found, or 0.
uint64_t RawSearch::FindDatabaseEnd(uint64_t from, const std::string& header) {
    uint64_t result = 0;
    for (uint64_t group = from; group + 8 <= m_end && !Leaving();) {
        uint64_t latest = 0;
        for (uint64_t c = group; c < group + 8; ++c) {
            const uint8_t* sector = Sector(c);
            if (std::memcmp(sector, header.data(), header.size()) == 0) return c >= 2 ? c - 2 : 0;
            if (sector[1] == 0x01) latest = result = c;
        }
        if (latest == 0) break;
        group = latest + 1;
    }
    return result;
}

// While the destination has no more free bytes than the file needs: the
// message, then the destination dialog; with no new destination, the stop
// question. False when the user gives up.
bool RawSearch::MakeRoom(uint64_t bytes) {
    // A destination whose free space cannot be learned is written to all the same.
    for (platform::SpaceInfo space = platform::SpaceForPath(theSavingRun.destination);
         space.ok && space.freeBytes <= bytes; space = platform::SpaceForPath(theSavingRun.destination)) {
        ShowMessage("Insufficient free space on target. Please change target drive.");
        for (;;) {
            std::optional<std::string> folder = CurrentPrompt().AskDestination();
            if (!folder) return false;
            if (!folder->empty()) {
                theSavingRun.destination = *folder;
                break;
            }
            if (AskQuestion("Are you sure you want to stop Raw Search/Save process")) return false;
        }
    }
    return true;
}

// Writes sectors [first, end) as DESTINATION/STEM/NUMBER.STEM: 1 written,
// 0 not (the file could not be made or written), 2 the user gave up.
int RawSearch::Carve(uint64_t first, uint64_t end, const std::string& stem, uint32_t number) {
    if (!MakeRoom((end - first) * kSectorSize)) return 2;
    std::string folder = theSavingRun.destination;
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += stem;
    std::string path = folder + "/" + std::to_string(number) + "." + stem;
    m_lastPath = path;
    m_progress.Publish(nullptr, nullptr, nullptr, &path);
    CarvedFile carved{stem, number, first, end - first, path, false};
    int fd = -1;
    if (platform::CreateFolderPath(folder))
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        carved.written = Copy(fd, first, end);
        carved.written = close(fd) == 0 && carved.written;
    }
    if (!carved.written) ++m_failed;
    if (theCarveListener) theCarveListener(carved);
    return carved.written ? 1 : 0;
}

// The sectors from memory where they are still held, else read in large
// pieces, written in large writes.
bool RawSearch::Copy(int fd, uint64_t first, uint64_t end) {
    for (uint64_t s = first; s < end;) {
        if (Leaving()) return false;
        if (!m_window.Holds(s) && !m_ahead.Holds(s))
            m_ahead.Hold(s, static_cast<uint32_t>(std::min<uint64_t>(kAheadSectors, end - s)));
        SectorWindow& from = m_window.Holds(s) ? m_window : m_ahead;
        uint64_t count = std::min<uint64_t>(from.BytesFrom(s) / kSectorSize, end - s);
        const uint8_t* bytes = from.At(s);
        for (size_t left = count * kSectorSize; left > 0;) {
            ssize_t n = write(fd, bytes, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            left -= static_cast<size_t>(n);
        }
        s += count;
        m_bytes += count * kSectorSize;
        std::string text = FormatScanSize(m_bytes);
        m_progress.Publish(nullptr, &text, nullptr, nullptr);
    }
    return true;
}

void RawSearch::Report() {
    char sectors[64];
    std::snprintf(sectors, sizeof sectors, "%llu / %llu", static_cast<unsigned long long>(m_position),
                  static_cast<unsigned long long>(m_end));
    const std::vector<std::string> summary = {"Time Elapsed : " + m_progress.Elapsed(),
                                              std::string("Current Sector : ") + sectors,
                                              "Bytes Recovered : " + FormatScanSize(m_bytes),
                                              "Files Found : " + std::to_string(m_found),
                                              "Last Name : " + m_lastPath};
    auto both = [](const std::string& line) {
        AppendReportLine(kActivityReport, line);
        AppendReportLine(kRecoveryHistory, line);
    };
    for (const std::string& line : {std::string(), std::string("Step 3 :"), std::string("-------"),
                                    std::string("Raw Recovery for Selected Extensions : ")})
        AppendReportLine(kActivityReport, line);
    for (const std::string& line : summary) AppendReportLine(kActivityReport, line);
    for (const std::string& line :
         {std::string("-----------------------Start--------------------------"), theJob.windowTitle, theJob.versionText,
          theJob.startStamp, std::string(), std::string("Raw Recovery for Selected Extensions :"),
          std::string("-------------------------------------")})
        AppendReportLine(kRecoveryHistory, line);
    for (const std::string& line : summary) AppendReportLine(kRecoveryHistory, line);

    ShowScanProgress(m_progress, m_position, 0, m_found, m_lastPath, 'e', true);
    std::string bytes = FormatScanSize(m_bytes);
    m_progress.Publish(nullptr, &bytes, nullptr, nullptr);
    m_progress.ended = true;
    m_progress.Repaint();
    bool aborted = m_gaveUp || m_progress.stopRequested;
    std::string result = aborted       ? "Raw Search Aborted."
                         : m_failed    ? "Raw Saving Completed with Errors: " + std::to_string(m_failed) +
                                          " file(s) could not be written."
                                       : "Raw Saving Completed Successfully.";
    theRawResult = result;
    if (m_failed) both("Files Not Written : " + std::to_string(m_failed));
    both(aborted ? "Raw Search Aborted" : "Raw Search Completed");
    if (!aborted) both(result);
    if (ShowMessage(result, true)) ViewReport(kRecoveryHistory);
}

}  // namespace

const std::string& RawSearchResult() { return theRawResult; }

void SetCarveListener(std::function<void(const CarvedFile&)> listener) { theCarveListener = std::move(listener); }

int MatchHeader(const std::vector<ExtensionSignature>& list, const uint8_t* sector) {
    return HeaderDispatch(list).Match(sector);
}

std::string DetectCompoundSubtype(const uint8_t* sector) {
    static const std::u16string root = Utf16("Root Entry");
    static const std::pair<std::u16string, const char*> kNames[] = {{Utf16("WordDocument"), "DOC"},
                                                                     {Utf16("Workbook"), "XLS"},
                                                                     {Utf16("PowerPoint Document"), "PPT"},
                                                                     {Utf16("PageMaker"), "PMD"}};
    if (!Utf16At(sector, 0, root)) return {};
    for (size_t at = 0; at < kSectorSize; ++at)
        for (const auto& [name, subtype] : kNames)
            if (Utf16At(sector, at, name)) return subtype;
    return {};
}

ScanEnd RunRawSearch(SectorSource& source, FoundItemStore&, ScanProgress& progress) {
    RawSearch search(source, progress, theSignatureList);
    if (!search.Run()) return ScanEnd::Cancelled;
    search.Report();
    progress.stopRequested = false;
    progress.closeRequested = true;
    progress.Repaint();
    return ScanEnd::Found;
}
