#include "imaging/rescue_passes.h"

#include "sectors/sector_source.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr uint64_t kMaxSkipBytes = uint64_t{1} << 30;
constexpr uint32_t kCopyingPasses = 3;

// Rescued bytes a second, measured over spans of a second or more.
class RateMeter {
public:
    explicit RateMeter(uint64_t rescued) : m_since(Clock::now()), m_base(rescued) {}
    double Update(uint64_t rescued) {
        Clock::time_point now = Clock::now();
        std::chrono::duration<double> span = now - m_since;
        if (span.count() >= 1.0) {
            m_rate = static_cast<double>(rescued - m_base) / span.count();
            m_since = now;
            m_base = rescued;
        }
        return m_rate;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_since;
    uint64_t m_base;
    double m_rate = 0;
};

class Rescue {
public:
    Rescue(RescueIo& io, RescueMap& map, const RescueOptions& options, const RescueHooks& hooks)
        : m_io(io),
          m_map(map),
          m_hooks(hooks),
          m_resume(map.CurrentPosition()),
          m_block(uint64_t{std::max<uint32_t>(options.blockSectors, 1)} * kSectorSize),
          m_maxSkip(std::max(m_block, MaxSkip(options.maxSkipSectors, map.Size()))),
          m_retryPasses(options.retryPasses),
          m_buffer(m_block),
          m_rate(map.Bytes(BlockStatus::Finished)) {}

    RescueEnd Run() {
        if (Copying() && Trimming() && Scraping() && Retrying()) m_map.SetCurrent(0, BlockStatus::Finished, 1);
        if (m_end != RescueEnd::MapNotSaved) Save(true);
        return m_end;
    }

private:
    static uint64_t MaxSkip(uint64_t sectors, uint64_t size) {
        if (sectors == 0) return std::min(size / 100 / kSectorSize * kSectorSize, kMaxSkipBytes);
        return std::min(sectors, kMaxSkipBytes / kSectorSize) * kSectorSize;
    }

    bool Copying() {
        uint32_t first = m_resume.status == '?' ? std::clamp<uint32_t>(m_resume.pass, 1, kCopyingPasses) : 1;
        for (uint32_t pass = first; pass <= kCopyingPasses; ++pass)
            if (m_map.Bytes(BlockStatus::NonTried) > 0 && !Sweep(pass)) return false;
        return true;
    }

    // A copying pass over the non-tried areas: 1 forward and 2 backward with
    // skipping, 3 forward without.
    bool Sweep(uint32_t pass) {
        bool forward = pass != 2, skipping = pass != 3;
        uint64_t pos = StartPass(BlockStatus::NonTried, pass, forward ? 0 : m_map.Size());
        uint64_t skip = 0;
        for (;;) {
            auto block = forward ? m_map.FindNext(BlockStatus::NonTried, pos)
                                 : m_map.FindPrevious(BlockStatus::NonTried, pos);
            if (!block) return EndPass();
            // The piece of the block within one cell of the grid of blocks.
            uint64_t start = forward ? block->pos : std::max(block->pos, AlignDown(block->End() - 1));
            uint64_t end = forward ? std::min(block->End(), AlignDown(block->pos) + m_block) : block->End();
            bool good = false;
            if (!Transfer(start, end - start, BlockStatus::NonTrimmed, good)) return false;
            skip = good || !skipping ? 0 : std::min(skip ? 2 * skip : m_block, m_maxSkip);
            pos = forward ? std::min(end + skip, m_map.Size()) : start - std::min(skip, start);
            if (!Next(pos)) return false;
        }
    }

    bool Trimming() {
        if (m_map.Bytes(BlockStatus::NonTrimmed) == 0) return true;
        uint64_t pos = StartPass(BlockStatus::NonTrimmed, 1, 0);
        while (auto block = m_map.FindNext(BlockStatus::NonTrimmed, pos)) {
            if (!Trim(block->pos, block->End())) return false;
            pos = block->End();
        }
        return EndPass();
    }

    // Reads [begin, end) sector by sector from the leading edge forward and
    // from the trailing edge backward, each up to the first sector that
    // fails; what lies between is left for scraping.
    bool Trim(uint64_t begin, uint64_t end) {
        for (bool good = true; good && begin < end;) {
            if (!Transfer(begin, kSectorSize, BlockStatus::BadSector, good)) return false;
            begin += kSectorSize;
            if (!Next(begin)) return false;
        }
        for (bool good = true; good && begin < end;) {
            if (!Transfer(end - kSectorSize, kSectorSize, BlockStatus::BadSector, good)) return false;
            end -= kSectorSize;
            if (!Next(begin)) return false;
        }
        m_map.Mark(begin, end - begin, BlockStatus::NonScraped);
        return true;
    }

    bool Scraping() { return m_map.Bytes(BlockStatus::NonScraped) == 0 || SectorPass(BlockStatus::NonScraped, 1); }

    bool Retrying() {
        uint32_t first = m_resume.status == '-' ? m_resume.pass : 1;
        for (uint32_t pass = first; pass <= m_retryPasses; ++pass)
            if (m_map.Bytes(BlockStatus::BadSector) > 0 && !SectorPass(BlockStatus::BadSector, pass)) return false;
        return true;
    }

    // Every sector of the blocks of `status` read by itself, in order: it
    // becomes finished or bad.
    bool SectorPass(BlockStatus status, uint32_t pass) {
        uint64_t pos = StartPass(status, pass, 0);
        while (auto block = m_map.FindNext(status, pos)) {
            bool good = false;
            if (!Transfer(block->pos, kSectorSize, BlockStatus::BadSector, good)) return false;
            pos = block->pos + kSectorSize;
            if (!Next(pos)) return false;
        }
        return EndPass();
    }

    // Where a pass begins: where the map's status line says this very pass
    // stopped, else `from`.
    uint64_t StartPass(BlockStatus phase, uint32_t pass, uint64_t from) {
        m_phase = phase;
        m_pass = pass;
        if (m_resume.status == static_cast<char>(phase) && m_resume.pass == pass) from = m_resume.pos;
        m_map.SetCurrent(from, phase, pass);
        return from;
    }

    bool EndPass() { return Save(true); }

    // Reads [pos, pos + size) into the image and notes the result in the
    // map: what was read finished, what was not `onFailure` (a read cut
    // short leaves only its rest to trim). False when the image took no
    // more (the map is left as it was).
    bool Transfer(uint64_t pos, uint64_t size, BlockStatus onFailure, bool& good) {
        uint64_t sector = pos / kSectorSize;
        auto count = static_cast<uint32_t>(size / kSectorSize);
        uint32_t read = std::min(m_io.Read(sector, count, m_buffer.data()), count);
        good = read == count;
        if (read > 0 && !m_io.Write(sector, read, m_buffer.data())) {
            m_end = RescueEnd::WriteFailed;
            return false;
        }
        uint64_t done = uint64_t{read} * kSectorSize;
        if (read > 0) m_map.Mark(pos, done, BlockStatus::Finished);
        if (!good) m_map.Mark(pos + done, size - done, onFailure);
        return true;
    }

    // After a read: the position the pass goes on from, the map saved, the
    // progress told and the safe point passed. False: the passes end.
    bool Next(uint64_t pos) {
        m_map.SetCurrent(pos, m_phase, m_pass);
        if (!Save(false)) return false;
        if (m_hooks.progress) {
            uint64_t rescued = m_map.Bytes(BlockStatus::Finished);
            m_hooks.progress({m_phase, m_pass, pos, rescued, m_map.Bytes(BlockStatus::BadSector),
                              m_map.Areas(BlockStatus::BadSector), m_rate.Update(rescued)});
        }
        if (m_hooks.safePoint && !m_hooks.safePoint()) {
            m_end = RescueEnd::Stopped;
            return false;
        }
        return true;
    }

    bool Save(bool mustWrite) {
        if (!m_hooks.saveMap || m_hooks.saveMap(mustWrite)) return true;
        m_end = RescueEnd::MapNotSaved;
        return false;
    }

    uint64_t AlignDown(uint64_t pos) const { return pos - pos % m_block; }

    RescueIo& m_io;
    RescueMap& m_map;
    const RescueHooks& m_hooks;
    const RescueMap::Current m_resume;  // the status line the map came with
    const uint64_t m_block, m_maxSkip;  // bytes
    const uint32_t m_retryPasses;
    std::vector<uint8_t> m_buffer;
    RateMeter m_rate;
    BlockStatus m_phase = BlockStatus::NonTried;
    uint32_t m_pass = 1;
    RescueEnd m_end = RescueEnd::Finished;
};

}  // namespace

RescueEnd RunRescue(RescueIo& io, RescueMap& map, const RescueOptions& options, const RescueHooks& hooks) {
    return Rescue(io, map, options, hooks).Run();
}
