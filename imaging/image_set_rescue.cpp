#include "imaging/image_set_rescue.h"

#include "app/recovery_job.h"
#include "imaging/imaging_worker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// 64 KiB a read in the copying passes, as ddrescue's default cluster.
constexpr uint32_t kRescueBlockSectors = 128;
// The map is written at most this often within a pass (and at every pass end).
constexpr auto kMapInterval = std::chrono::seconds(1);
constexpr auto kShowInterval = std::chrono::milliseconds(200);

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The medium, read without a prompt, and the parts of the image set.
class ImageSetIo : public RescueIo {
public:
    ImageSetIo(const SourceMedium& medium, uint64_t sectors)
        : m_reader(medium, CurrentDeviceBackend(), m_skipAll), m_sectors(sectors),
          m_multi(theJob.imagingMultifile != 0) {
        m_reader.WatchUnreadable(&m_unread);
    }
    ~ImageSetIo() override { Close(); }

    uint64_t Parts() const {
        return m_multi ? std::max<uint64_t>(1, (m_sectors + kImagePartSectors - 1) / kImagePartSectors) : 1;
    }
    uint64_t PartBytes(uint64_t part) const {
        uint64_t first = m_multi ? part * kImagePartSectors : 0;
        uint64_t sectors = m_multi ? std::min<uint64_t>(kImagePartSectors, m_sectors - first) : m_sectors;
        return sectors * kSectorSize;
    }

    // Every part made afresh at its full size (sparse where the file system
    // allows), so that the set reads whole however far the rescue got; a
    // part of an earlier set (read-only, or a link) goes first. The reason
    // it failed, or "".
    std::string Create() {
        for (uint64_t part = 0; part < Parts(); ++part) {
            std::string path = ImagePartFile(theJob.imagingPath, part);
            unlink(path.c_str());
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            bool made = fd >= 0 && ftruncate(fd, static_cast<off_t>(PartBytes(part))) == 0;
            if (fd >= 0) made = close(fd) == 0 && made;
            if (!made) return "Image creation aborted: " + path + " cannot be written.";
        }
        return "";
    }
    // The parts a map describes must all be there at their full size.
    std::string CheckExisting(const std::string& mapPath) const {
        for (uint64_t part = 0; part < Parts(); ++part) {
            std::string path = ImagePartFile(theJob.imagingPath, part);
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                static_cast<uint64_t>(st.st_size) != PartBytes(part))
                return "The image beside the map " + FileName(mapPath) + " is not the one it describes: " + path +
                       " is missing or not " + std::to_string(PartBytes(part)) + " bytes long.";
        }
        return "";
    }

    // Whole requests where the medium takes them: a disk or an image file
    // that cuts one short has failed there. What cannot be served whole (a stretch
    // across two parts of an image set, the disk library) is read in the
    // medium's own pieces, and any sector left unread fails it.
    uint32_t Read(uint64_t sector, uint32_t count, uint8_t* buffer) override {
        uint64_t first = theJob.rangeStart + sector;
        if (m_reader.ServesWhole(first, count)) return m_reader.ReadPrefix(first, count, buffer);
        m_unread.clear();
        m_reader.Read(first, count, buffer);
        return m_unread.empty() ? count : static_cast<uint32_t>(std::min<uint64_t>(m_unread.front().first - first, count));
    }

    bool Write(uint64_t sector, uint32_t count, const uint8_t* data) override {
        while (count > 0) {
            uint64_t part = m_multi ? sector / kImagePartSectors : 0;
            uint64_t within = m_multi ? sector % kImagePartSectors : sector;
            auto n = static_cast<uint32_t>(m_multi ? std::min<uint64_t>(count, kImagePartSectors - within) : count);
            if (!OpenPart(part) ||
                !WriteAllAt(m_fd, data, size_t{n} * kSectorSize, within * kSectorSize)) {
                m_writeFailed = count;
                return false;
            }
            m_dirty = true;
            sector += n;
            count -= n;
            data += size_t{n} * kSectorSize;
        }
        return true;
    }

    // What was written since the last call on the medium. False when it is not.
    bool Sync() {
        if (m_dirty && fdatasync(m_fd) != 0) return false;
        m_dirty = false;
        return true;
    }
    // Closes the open part, synced; false when that failed.
    bool Close() {
        bool closed = Sync();
        if (m_fd >= 0) closed = close(m_fd) == 0 && closed;
        m_fd = -1;
        return closed;
    }

    const std::string& LastName() const { return m_path; }
    uint32_t WriteFailed() const { return m_writeFailed; }

private:
    bool OpenPart(uint64_t part) {
        if (m_fd >= 0 && part == m_part) return true;
        if (!Close()) return false;
        m_part = part;
        m_path = ImagePartFile(theJob.imagingPath, part);
        m_fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        return m_fd >= 0;
    }

    std::atomic<int> m_skipAll{kBadSectorSkipAll};
    SectorSource m_reader;
    std::vector<SectorRange> m_unread;
    const uint64_t m_sectors;
    const bool m_multi;
    int m_fd = -1;
    uint64_t m_part = 0;
    std::string m_path;
    bool m_dirty = false;
    uint32_t m_writeFailed = 0;
};

// The map of the job: the one beside the image, or a new one (written at
// once, so that the new parts never lie beside an older map). The reason it
// cannot be had, or "".
std::string PrepareMap(ImageSetIo& io, RescueMap& map, const std::string& path, const std::string& commandLine) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        std::string error;
        if (!map.Load(path, map.Size(), error))
            return "The map " + FileName(path) + " beside this image does not belong to this source range: " + error;
        return io.CheckExisting(path);
    }
    std::string failure = io.Create();
    if (failure.empty() && !map.Save(path, commandLine))
        failure = "Image creation aborted: the map " + path + " cannot be written.";
    return failure;
}

const char* PhaseName(BlockStatus phase) {
    switch (phase) {
        case BlockStatus::NonTried: return "Copying";
        case BlockStatus::NonTrimmed: return "Trimming";
        case BlockStatus::NonScraped: return "Scraping";
        case BlockStatus::BadSector: return "Retrying";
        case BlockStatus::Finished: break;
    }
    return "Finished";
}

// Where the passes ended, shown however soon that came: the phase the map's
// status line names, the totals and the mean rate of the run.
void ShowFinalProgress(ScanProgress& progress, const RescueMap& map, std::chrono::duration<double> took) {
    const RescueMap::Current& now = map.CurrentPosition();
    uint64_t rescued = map.Bytes(BlockStatus::Finished), bad = map.Bytes(BlockStatus::BadSector);
    double rate = took.count() > 0 ? static_cast<double>(rescued) / took.count() : 0;
    progress.SetStatus(RescueStatusText({static_cast<BlockStatus>(now.status), now.pass, now.pos, rescued, bad,
                                         map.Areas(BlockStatus::BadSector), rate}));
    progress.progressValue = ProgressPercent(rescued + bad, map.Size());
}

}  // namespace

std::string ImageMapFile(const std::string& path) {
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + ".map";
}

std::string RescueStatusText(const RescueProgress& p) {
    char text[160];
    std::snprintf(text, sizeof text, "%s, pass %u  rescued %s  bad %llu bytes in %llu areas  %s/s", PhaseName(p.phase),
                  p.pass, FormatScanSize(p.rescuedBytes).c_str(), static_cast<unsigned long long>(p.badBytes),
                  static_cast<unsigned long long>(p.badAreas),
                  FormatScanSize(static_cast<uint64_t>(p.bytesPerSecond)).c_str());
    return text;
}

ImageSetRescue RunImageSetRescue(SectorSource& source, ScanProgress& progress) {
    uint64_t sectors = theJob.rangeEnd > theJob.rangeStart ? theJob.rangeEnd - theJob.rangeStart : 0;
    ImageSetRescue result{RescueEnd::Finished, false, false, "", RescueMap(sectors * kSectorSize), "", 0};
    std::string mapPath = ImageMapFile(theJob.imagingPath);
    std::string commandLine = theJob.imagingCommandLine.empty() ? "vornix" : theJob.imagingCommandLine;
    ImageSetIo io(source.Medium(), sectors);
    result.parts = io.Parts();
    result.failure = PrepareMap(io, result.map, mapPath, commandLine);
    if (!result.failure.empty()) return result;
    result.begun = true;

    RescueOptions options;
    options.blockSectors = kRescueBlockSectors;
    options.retryPasses = theJob.imagingRetryPasses;
    bool synced = true;
    Clock::time_point saved = Clock::now(), shown{};
    RescueHooks hooks;
    hooks.progress = [&](const RescueProgress& p) {
        if (Clock::now() - shown < kShowInterval) return;
        shown = Clock::now();
        ShowScanProgress(progress, theJob.rangeStart + p.position / kSectorSize, 0, 0, io.LastName(), 'e');
        progress.SetStatus(RescueStatusText(p));
        progress.progressValue = ProgressPercent(p.rescuedBytes + p.badBytes, result.map.Size());
    };
    hooks.safePoint = [&] {
        result.cancelled = !progress.SafePoint();
        return !result.cancelled && !progress.stopRequested;
    };
    // The image on the medium before the map that says it is there.
    hooks.saveMap = [&](bool mustWrite) {
        if (!mustWrite && Clock::now() - saved < kMapInterval) return true;
        saved = Clock::now();
        synced = io.Sync();
        return synced && result.map.Save(mapPath, commandLine);
    };
    Clock::time_point began = Clock::now();
    result.end = RunRescue(io, result.map, options, hooks);
    ShowFinalProgress(progress, result.map, Clock::now() - began);
    if (!io.Close()) synced = false;
    result.lastName = io.LastName();
    if (result.end == RescueEnd::WriteFailed)
        result.failure = "Image creation aborted: " + std::to_string(io.WriteFailed()) +
                         " sectors could not be written to the destination.";
    else if (!synced)
        result.failure = "Image creation aborted: the image could not be written to the destination.";
    else if (result.end == RescueEnd::MapNotSaved)
        result.failure = "Image creation aborted: the map " + mapPath + " cannot be written.";
    return result;
}
