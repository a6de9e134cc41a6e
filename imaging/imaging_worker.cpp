#include "imaging/imaging_worker.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "found/found_item_store.h"
#include "imaging/image_set_rescue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPieceSectors = 2048;  // 1 MiB a read and a write

std::string theResult;

// The destination disk, resolved and opened once (exclusively: a disk in
// use by the system refuses it), so that nothing else is ever written if
// disks come or go meanwhile. Source sector rangeStart + i goes to its sector i.
class DiskDestination {
public:
    DiskDestination()
        : m_path(platform::ResolveDeviceName(PhysicalDriveName(theJob.imagingTargetDisk)).value_or("")) {}
    ~DiskDestination() { Close(); }

    // False when the disk cannot be opened for writing.
    bool Open() {
        struct stat st {};
        bool block = stat(m_path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
        m_fd = m_path.empty() ? -1 : open(m_path.c_str(), O_WRONLY | O_CLOEXEC | (block ? O_EXCL : 0));
        return m_fd >= 0;
    }
    // Writes sectors `first - rangeStart` on; false when they were not all written.
    bool Write(uint64_t first, uint32_t count, const uint8_t* bytes) {
        return WriteAllAt(m_fd, bytes, size_t{count} * kSectorSize, (first - theJob.rangeStart) * kSectorSize);
    }
    // Closes the disk; false when what it holds may not all be on it.
    bool Close() {
        bool closed = true;
        if (m_fd >= 0) {
            closed = fsync(m_fd) == 0;  // on the medium, or said not to be
            closed = close(m_fd) == 0 && closed;
        }
        m_fd = -1;
        return closed;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

// How a copy ended, for the report and the result.
struct ImagingRun {
    bool cancelled = false;       // told to leave: nothing is reported
    bool complete = false;        // the whole range was gone through
    uint64_t reached = 0;         // the sector the copy got to
    std::string lastName;
    std::vector<SectorRange> unreadable;
    uint64_t notWritten = 0;
    std::string failure;          // the result's text when the copy failed
};

// The part after the last one written goes, under whatever letter case the
// reader would find it, so that the set ends where this copy ended.
void RemoveStalePart(uint64_t part) {
    std::string next = ImagePartFile(theJob.imagingPath, part);
    size_t slash = next.rfind('/');
    std::string folder = slash == std::string::npos ? "." : next.substr(0, slash);
    if (auto found = platform::FindFileNoCase(folder, next.substr(slash + 1))) std::remove(found->c_str());
}

// The unreadable runs, "first last" a line, beside the image; an earlier
// list goes when there is none now.
bool WriteBadSectorMap(const std::vector<SectorRange>& unreadable) {
    std::string path = theJob.imagingPath.size() >= 4
                           ? theJob.imagingPath.substr(0, theJob.imagingPath.size() - 4) + ".bad"
                           : theJob.imagingPath + ".bad";
    if (unreadable.empty()) {
        std::remove(path.c_str());
        return true;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    std::string text;
    for (const SectorRange& run : unreadable) text += std::to_string(run.first) + ' ' + std::to_string(run.last) + '\n';
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

uint64_t Count(const std::vector<SectorRange>& runs) {
    uint64_t sectors = 0;
    for (const SectorRange& run : runs) sectors += run.last - run.first + 1;
    return sectors;
}

}  // namespace

bool WriteAllAt(int fd, const uint8_t* bytes, size_t len, uint64_t offset) {
    while (len > 0) {
        ssize_t n = pwrite(fd, bytes, len, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        offset += static_cast<uint64_t>(n);
        len -= static_cast<size_t>(n);
    }
    return true;
}

std::string ImagePartFile(const std::string& path, uint64_t part) {
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + std::to_string(part) + ".img";
}

const std::string& ImagingResult() { return theResult; }

namespace {

// Disk-to-disk: the range in 1 MiB pieces onto the target disk. A piece
// that does not come whole is read sector by sector with the Bad Sectors
// rules, so that only the sectors that cannot be read are left as zeros.
// Stop takes effect between pieces.
ImagingRun CopyToDisk(SectorSource& source, ScanProgress& progress) {
    ImagingRun run;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[size_t{kPieceSectors} * kSectorSize]);
    if (!piece) OutOfMemory("Not Enough Memory");
    DiskDestination out;
    source.WatchUnreadable(&run.unreadable);
    uint64_t c = theJob.rangeStart, end = theJob.rangeEnd;
    run.lastName = theJob.imagingTargetText;
    int counter = 0;
    if (!out.Open()) run.failure = "Image creation aborted: " + out.Path() + " cannot be written.";
    while (c < end && run.failure.empty()) {
        if (!progress.SafePoint()) {
            run.cancelled = true;
            break;
        }
        auto n = static_cast<uint32_t>(std::min<uint64_t>(kPieceSectors, end - c));
        if (!source.ReadWhole(c, n, piece.get()))
            for (uint32_t i = 0; i < n; ++i) source.Read(c + i, 1, piece.get() + size_t{i} * kSectorSize);
        // A destination that takes no more (full, gone) ends the copy.
        if (!out.Write(c, n, piece.get())) {
            run.notWritten = n;
            break;
        }
        c += n;
        counter += static_cast<int>(n) - 1;
        UpdateScanProgress(progress, c, 0, 0, run.lastName, counter, 'e');
        progress.progressValue = ProgressPercent(c, end);
        if (progress.stopRequested) break;
    }
    if (!out.Close()) run.notWritten = std::max<uint64_t>(run.notWritten, 1);
    source.WatchUnreadable(nullptr);
    if (run.notWritten)
        run.failure = "Image creation aborted: " + std::to_string(run.notWritten) +
                      " sectors could not be written to the destination.";
    run.reached = c;
    run.complete = c == end;
    return run;
}

// Into an image set through the rescue passes; the set then ends after its
// last part and the map's bad blocks are listed beside it.
ImagingRun RescueToImageSet(SectorSource& source, ScanProgress& progress) {
    ImageSetRescue rescue = RunImageSetRescue(source, progress);
    ImagingRun run;
    run.cancelled = rescue.cancelled;
    run.complete = rescue.end == RescueEnd::Finished && rescue.failure.empty();
    uint64_t reached = run.complete ? rescue.map.Size() : rescue.map.CurrentPosition().pos;
    run.reached = theJob.rangeStart + reached / kSectorSize;
    run.lastName = rescue.lastName;
    run.failure = rescue.failure;
    if (!rescue.begun) return run;  // the files stay as they were
    uint64_t pos = 0;
    while (auto bad = rescue.map.FindNext(BlockStatus::BadSector, pos)) {
        run.unreadable.push_back({theJob.rangeStart + bad->pos / kSectorSize,
                                  theJob.rangeStart + bad->End() / kSectorSize - 1});
        pos = bad->End();
    }
    RemoveStalePart(rescue.parts);
    if (!WriteBadSectorMap(run.unreadable) && run.failure.empty())
        run.failure = "Image creation aborted: the list of unreadable sectors could not be written.";
    return run;
}

}  // namespace

ScanEnd RunImaging(SectorSource& source, FoundItemStore&, ScanProgress& progress) {
    progress.stopRequested = false;
    theResult.clear();
    ImagingRun run = theJob.imagingToDisk ? CopyToDisk(source, progress) : RescueToImageSet(source, progress);
    if (run.cancelled) return ScanEnd::Cancelled;

    ShowScanProgress(progress, run.reached, 0, 0, run.lastName, 'e');
    progress.ended = true;
    progress.Repaint();
    char reached[64];
    std::snprintf(reached, sizeof reached, "%llu / %llu", static_cast<unsigned long long>(run.reached),
                  static_cast<unsigned long long>(theJob.rangeEnd));
    for (const std::string& line :
         {std::string(), std::string("Step 3 :"), std::string("-------"),
          std::string("Analysing Imaging Creation Information : "), "Time Elapsed : " + progress.Elapsed(),
          std::string("Current Sector : ") + reached, "Last Name : " + run.lastName})
        AppendReportLine(kActivityReport, line);
    if (!run.unreadable.empty())
        AppendReportLine(kActivityReport, "Unreadable Sectors : " + std::to_string(Count(run.unreadable)));
    if (run.notWritten) AppendReportLine(kActivityReport, "Sectors Not Written : " + std::to_string(run.notWritten));
    // A short or damaged image is never called complete.
    theResult = !run.failure.empty() ? run.failure
                : run.complete       ? "Image creation completed successfully."
                                     : "Image creation aborted.";
    ShowMessage(theResult);
    AppendReportLine(kActivityReport, theResult);
    progress.stopRequested = false;
    progress.closeRequested = true;
    progress.Repaint();
    return ScanEnd::Found;
}
