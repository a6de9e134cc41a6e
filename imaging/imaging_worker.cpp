#include "imaging/imaging_worker.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "found/found_item_store.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPieceSectors = 2048;  // 1 MiB a read and a write

std::string theResult;

// Where the copy goes: the parts of an image set, or a disk.
class ImageDestination {
public:
    ImageDestination() : m_toDisk(theJob.imagingToDisk != 0), m_multi(theJob.imagingMultifile != 0) {}
    ~ImageDestination() { Close(); }

    // How many of `count` sectors the current part still takes (all of them
    // for a disk or a single file).
    uint32_t Room(uint32_t count) const {
        if (m_toDisk || !m_multi || m_written == kImagePartSectors) return count;
        return static_cast<uint32_t>(std::min<uint64_t>(count, kImagePartSectors - m_written));
    }
    // Before each piece: the next part begins when none is open, or when the
    // open one is full. False when its file cannot be made.
    bool Ready() {
        if (m_toDisk || (m_fd >= 0 && !(m_multi && m_written == kImagePartSectors))) return true;
        Close();
        m_path = ImagePartFile(theJob.imagingPath, m_part++);
        chmod(m_path.c_str(), 0644);  // an earlier part left read-only is written all the same
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_written = 0;
        return m_fd >= 0;
    }
    // Writes sectors `first - rangeStart` on; false when they were not all written.
    bool Write(uint64_t first, uint32_t count, const uint8_t* bytes) {
        if (m_toDisk)
            return WriteSectors(PhysicalDriveName(theJob.imagingTargetDisk), first - theJob.rangeStart, count, bytes) == 1;
        size_t left = size_t{count} * kSectorSize;
        auto offset = static_cast<off_t>(m_written * kSectorSize);
        m_written += count;
        while (left > 0) {
            ssize_t n = pwrite(m_fd, bytes, left, offset);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            offset += n;
            left -= static_cast<size_t>(n);
        }
        return true;
    }
    // Closes the open part; false when what it holds may not be on disk.
    bool Close() {
        bool closed = m_fd < 0 || close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }
    const std::string& Path() const { return m_path; }
    uint64_t NextPart() const { return m_part; }

private:
    bool m_toDisk, m_multi;
    int m_fd = -1;
    std::string m_path;
    uint64_t m_part = 0, m_written = 0;
};

// The unreadable runs, "first last" a line, beside the image; an earlier
// list goes when there is none now.
void WriteBadSectorMap(const std::vector<SectorRange>& unreadable) {
    std::string path = theJob.imagingPath.size() >= 4
                           ? theJob.imagingPath.substr(0, theJob.imagingPath.size() - 4) + ".bad"
                           : theJob.imagingPath + ".bad";
    if (unreadable.empty()) {
        std::remove(path.c_str());
        return;
    }
    std::ofstream out(path, std::ios::trunc);
    for (const SectorRange& run : unreadable) out << run.first << ' ' << run.last << '\n';
}

uint64_t Count(const std::vector<SectorRange>& runs) {
    uint64_t sectors = 0;
    for (const SectorRange& run : runs) sectors += run.last - run.first + 1;
    return sectors;
}

}  // namespace

std::string ImagePartFile(const std::string& path, uint64_t part) {
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + std::to_string(part) + ".img";
}

const std::string& ImagingResult() { return theResult; }

ScanEnd RunImaging(SectorSource& source, FoundItemStore&, ScanProgress& progress) {
    progress.stopRequested = false;
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[size_t{kPieceSectors} * kSectorSize]);
    if (!piece) OutOfMemory("Not Enough Memory");
    std::vector<SectorRange> unreadable;
    source.WatchUnreadable(&unreadable);
    ImageDestination out;
    uint64_t c = theJob.rangeStart, end = theJob.rangeEnd, notWritten = 0;
    std::string lastName = theJob.imagingToDisk ? theJob.imagingTargetText : "";
    bool cannotOpen = false;
    int counter = 0;
    while (c < end) {
        if (!progress.SafePoint()) return ScanEnd::Cancelled;
        if (!out.Ready()) {
            cannotOpen = true;
            break;
        }
        if (!theJob.imagingToDisk) lastName = out.Path();
        auto n = out.Room(static_cast<uint32_t>(std::min<uint64_t>(kPieceSectors, end - c)));
        // A piece that does not come whole is read sector by sector: only the
        // sectors that cannot be read are left as zeros.
        if (!source.ReadWhole(c, n, piece.get()))
            for (uint32_t i = 0; i < n; ++i) source.Read(c + i, 1, piece.get() + size_t{i} * kSectorSize);
        if (!out.Write(c, n, piece.get())) notWritten += n;
        c += n;
        counter += static_cast<int>(n) - 1;
        UpdateScanProgress(progress, c, 0, 0, lastName, counter, 'e');
        progress.progressValue = ProgressPercent(c, end);
        if (progress.stopRequested) break;
    }
    if (!out.Close()) notWritten = std::max<uint64_t>(notWritten, 1);
    source.WatchUnreadable(nullptr);

    char reached[64];
    std::snprintf(reached, sizeof reached, "%llu / %llu", static_cast<unsigned long long>(c),
                  static_cast<unsigned long long>(end));
    for (const std::string& line :
         {std::string(), std::string("Step 3 :"), std::string("-------"),
          std::string("Analysing Imaging Creation Information : "), "Time Elapsed : " + progress.Elapsed(),
          std::string("Current Sector : ") + reached, "Last Name : " + lastName})
        AppendReportLine(kActivityReport, line);
    if (!unreadable.empty()) AppendReportLine(kActivityReport, "Unreadable Sectors : " + std::to_string(Count(unreadable)));
    if (notWritten) AppendReportLine(kActivityReport, "Sectors Not Written : " + std::to_string(notWritten));
    // A short or damaged image is never called complete.
    theResult = cannotOpen   ? "Image creation aborted: " + out.Path() + " cannot be written."
                : notWritten ? "Image creation aborted: " + std::to_string(notWritten) +
                                   " sectors could not be written to the destination."
                : c == end   ? "Image creation completed successfully."
                             : "Image creation aborted.";
    ShowMessage(theResult);
    AppendReportLine(kActivityReport, theResult);
    if (!theJob.imagingToDisk) {
        if (theJob.imagingMultifile) std::remove(ImagePartFile(theJob.imagingPath, out.NextPart()).c_str());
        WriteBadSectorMap(unreadable);
    }
    progress.stopRequested = false;
    progress.closeRequested = true;
    progress.Repaint();
    return ScanEnd::Found;
}
