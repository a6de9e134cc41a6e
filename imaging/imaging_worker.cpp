#include "imaging/imaging_worker.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "found/found_item_store.h"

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

// Where the copy goes: the parts of an image set, or a disk. The disk is
// resolved and opened once (exclusively: a disk in use by the system refuses
// it), so that nothing else is ever written if disks come or go meanwhile.
class ImageDestination {
public:
    ImageDestination() : m_toDisk(theJob.imagingToDisk != 0), m_multi(theJob.imagingMultifile != 0) {
        if (m_toDisk) m_path = platform::ResolveDeviceName(PhysicalDriveName(theJob.imagingTargetDisk)).value_or("");
    }
    ~ImageDestination() { Close(); }

    // How many of `count` sectors the current part still takes (all of them
    // for a disk or a single file).
    uint32_t Room(uint32_t count) const {
        if (m_toDisk || !m_multi || m_written == kImagePartSectors) return count;
        return static_cast<uint32_t>(std::min<uint64_t>(count, kImagePartSectors - m_written));
    }
    // Before each piece: the disk, or the next part when none is open or the
    // open one is full. False when it cannot be opened for writing.
    bool Ready() {
        if (m_fd >= 0 && (m_toDisk || !(m_multi && m_written == kImagePartSectors))) return true;
        if (m_toDisk) {
            struct stat st {};
            bool block = stat(m_path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
            m_fd = m_path.empty() ? -1 : open(m_path.c_str(), O_WRONLY | O_CLOEXEC | (block ? O_EXCL : 0));
            return m_fd >= 0;
        }
        if (!Close()) m_closeFailed = true;
        m_path = ImagePartFile(theJob.imagingPath, m_part++);
        // A part of an earlier set (read-only, or a link) goes; the new one is made afresh.
        unlink(m_path.c_str());
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        m_written = 0;
        return m_fd >= 0;
    }
    // Writes sectors `first - rangeStart` on; false when they were not all written.
    bool Write(uint64_t first, uint32_t count, const uint8_t* bytes) {
        size_t left = size_t{count} * kSectorSize;
        auto offset = static_cast<off_t>((m_toDisk ? first - theJob.rangeStart : m_written) * kSectorSize);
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
    // Closes what is open; false when what it holds may not all be on disk
    // (a part closed before failed too).
    bool Close() {
        bool closed = true;
        if (m_fd >= 0) {
            closed = fsync(m_fd) == 0;  // on the medium, or said not to be
            closed = close(m_fd) == 0 && closed;
        }
        m_fd = -1;
        return closed && !m_closeFailed;
    }
    const std::string& Path() const { return m_path; }
    uint64_t NextPart() const { return m_part; }

private:
    bool m_toDisk, m_multi, m_closeFailed = false;
    int m_fd = -1;
    std::string m_path;
    uint64_t m_part = 0, m_written = 0;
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

std::string ImagePartFile(const std::string& path, uint64_t part) {
    return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + std::to_string(part) + ".img";
}

const std::string& ImagingResult() { return theResult; }

ScanEnd RunImaging(SectorSource& source, FoundItemStore&, ScanProgress& progress) {
    progress.stopRequested = false;
    theResult.clear();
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
        if (!progress.SafePoint()) {
            source.WatchUnreadable(nullptr);
            return ScanEnd::Cancelled;
        }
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
        // A destination that takes no more (full, gone) ends the copy.
        if (!out.Write(c, n, piece.get())) {
            notWritten += n;
            break;
        }
        c += n;
        counter += static_cast<int>(n) - 1;
        UpdateScanProgress(progress, c, 0, 0, lastName, counter, 'e');
        progress.progressValue = ProgressPercent(c, end);
        if (progress.stopRequested) break;
    }
    if (!out.Close()) notWritten = std::max<uint64_t>(notWritten, 1);
    source.WatchUnreadable(nullptr);

    ShowScanProgress(progress, c, 0, 0, lastName, 'e');
    progress.ended = true;
    progress.Repaint();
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
    bool listed = true;
    if (!theJob.imagingToDisk) {
        RemoveStalePart(out.NextPart());
        listed = WriteBadSectorMap(unreadable);
    }
    // A short or damaged image is never called complete.
    theResult = cannotOpen   ? "Image creation aborted: " + out.Path() + " cannot be written."
                : notWritten ? "Image creation aborted: " + std::to_string(notWritten) +
                                   " sectors could not be written to the destination."
                : !listed    ? "Image creation aborted: the list of unreadable sectors could not be written."
                : c == end   ? "Image creation completed successfully."
                             : "Image creation aborted.";
    ShowMessage(theResult);
    AppendReportLine(kActivityReport, theResult);
    progress.stopRequested = false;
    progress.closeRequested = true;
    progress.Repaint();
    return ScanEnd::Found;
}
