#include "saving/file_extraction.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "ntfs/ntfs_record.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "platform/time_convert.h"
#include "saving/copy_queue.h"
#include "saving/destination_folder.h"
#include "saving/saving_run.h"
#include "sectors/device_backend.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

constexpr size_t kBlockSectors = 8;

// The folder a target is written into: the one the saving walk opened, else
// the target's folder opened now.
class TargetFolder {
public:
    explicit TargetFolder(const SaveTarget& target) {
        if (!target.opened) m_own = DestinationFolder(target.folder);
        m_folder = target.opened ? target.opened : &m_own;
    }
    const DestinationFolder& operator*() const { return *m_folder; }
    const DestinationFolder* operator->() const { return m_folder; }

private:
    DestinationFolder m_own;
    const DestinationFolder* m_folder = nullptr;
};

std::string PathOf(const SaveTarget& target) {
    return platform::JoinPath(target.folder, platform::Utf16ToUtf8(target.name));
}

// "unreadable sectors 100-107, 300": the first few ranges and how many more.
std::string SectorRangesText(const std::vector<SectorRange>& ranges) {
    constexpr size_t kShown = 8;
    std::string text = "unreadable sectors ";
    for (size_t i = 0; i < std::min(ranges.size(), kShown); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(ranges[i].first);
        if (ranges[i].last != ranges[i].first) text += "-" + std::to_string(ranges[i].last);
    }
    if (ranges.size() > kShown) text += " and " + std::to_string(ranges.size() - kShown) + " more ranges";
    return text;
}

// A file whose bytes the kernel copies on the copy queue's thread: its
// temporary file, open, and the pieces of the medium that make it up.
struct DeferredFile {
    struct Piece {
        SectorSource::DetachedSpan span;
        uint64_t sector = 0;
        uint32_t count = 0;
        size_t length = 0;  // the bytes of the file it holds
    };
    DestinationFolder folder;  // a descriptor of the file's folder of its own
    std::string name, path, temporary;
    bool replace = false;
    int fd = -1;
    std::vector<Piece> pieces;
    size_t failed = 0;  // the first piece not copied
    std::optional<time_t> when;
    uint64_t size = 0;

    DeferredFile() = default;
    DeferredFile(const DeferredFile&) = delete;
    DeferredFile& operator=(const DeferredFile&) = delete;
    ~DeferredFile() {
        for (Piece& piece : pieces) piece.span.backend->Close(piece.span.handle);
        if (fd < 0) return;
        close(fd);
        folder.Remove(temporary);
    }
    // Where piece `index` starts in the file.
    uint64_t Offset(size_t index) const {
        uint64_t offset = 0;
        for (size_t i = 0; i < index; ++i) offset += pieces[i].length;
        return offset;
    }
    // The copy, the time and the name, on any thread; false when a piece
    // did not arrive whole (nothing is noted: the fallback takes over).
    bool Copy() {
        for (; failed < pieces.size(); ++failed) {
            const Piece& p = pieces[failed];
            if (p.span.backend->CopyOut(p.span.handle, p.span.offset, p.length, fd) != static_cast<ssize_t>(p.length))
                return false;
        }
        if (when) platform::SetLastWriteTime(fd, *when);
        close(fd);
        fd = -1;
        if (folder.Commit(temporary, name, replace)) return true;
        folder.Remove(temporary);
        theSavingRun.NoteProblem("Not Saved", path, "name taken meanwhile");
        return true;
    }
};

// One destination file being written, under a temporary name until it is
// finished. While it is open the sector source notes the sectors it cannot
// read; at the end the saving run learns of those and of a write that failed
// (a full disk), and a file cut short keeps no found time, so that it cannot
// pass for a whole one. A file the user's Stop cuts is removed.
class Destination {
public:
    Destination(SectorSource& source, const SaveTarget& target, const TargetFolder& folder, bool replace)
        : m_source(source),
          m_folder(*folder),
          m_name(platform::Utf16ToUtf8(target.name)),
          m_path(PathOf(target)),
          m_replace(replace) {
        // A folder of that name cannot be replaced by a file (a name not
        // to be replaced was free when the run looked).
        if (!replace || !m_folder.HoldsFolder(m_name)) m_fd = m_folder.CreateTemporary(m_temporary);
        m_source.WatchUnreadable(&m_unreadable);
    }
    // Takes over a deferred file whose kernel copy stopped at piece
    // `file.failed`: what that piece wrote is taken back.
    Destination(SectorSource& source, DeferredFile& file)
        : m_source(source),
          m_folder(file.folder),
          m_name(file.name),
          m_path(file.path),
          m_temporary(file.temporary),
          m_replace(file.replace),
          m_fd(file.fd),
          m_written(file.Offset(file.failed)) {
        file.fd = -1;
        m_short = ftruncate(m_fd, static_cast<off_t>(m_written)) != 0 ||
                  lseek(m_fd, static_cast<off_t>(m_written), SEEK_SET) < 0;
        m_source.WatchUnreadable(&m_unreadable);
    }
    ~Destination() {
        m_source.WatchUnreadable(nullptr);
        if (m_fd < 0) return;
        close(m_fd);
        m_folder.Remove(m_temporary);
    }
    bool Ok() const { return m_fd >= 0; }
    bool Write(const uint8_t* data, size_t length) {
        while (length > 0 && !m_short) {
            ssize_t n = write(m_fd, data, length);
            if (n <= 0) m_short = true;
            else data += n, length -= static_cast<size_t>(n), m_written += static_cast<uint64_t>(n);
        }
        return !m_short;
    }
    // The first `length` bytes of `count` sectors at `sector`, copied from
    // the medium by the kernel when the source allows. A copy cut short is
    // taken back, so that the caller can read the stretch itself.
    SectorSource::Copy CopyFrom(uint64_t sector, uint32_t count, size_t length) {
        if (m_short) return SectorSource::Copy::Unsupported;
        SectorSource::Copy copy = m_source.CopyWhole(sector, count, length, m_fd);
        if (copy == SectorSource::Copy::Done) m_written += length;
        else if (copy == SectorSource::Copy::Failed)
            m_short = ftruncate(m_fd, static_cast<off_t>(m_written)) != 0 ||
                      lseek(m_fd, static_cast<off_t>(m_written), SEEK_SET) < 0;
        return copy;
    }
    // Hands the open file to `file`, for its bytes to be copied later.
    void HandOver(DeferredFile& file) {
        m_source.WatchUnreadable(nullptr);
        file.folder = m_folder.Duplicate();
        file.name = m_name;
        file.path = m_path;
        file.temporary = m_temporary;
        file.replace = m_replace;
        file.fd = m_fd;
        m_fd = -1;
    }
    // Closes the file with the found time `when` (when there is one) and
    // gives it its name; a run stopped meanwhile removes it instead.
    void Finish(std::optional<time_t> when, bool interactive) {
        m_source.WatchUnreadable(nullptr);
        if (interactive && theSavingRun.abort) return;  // the destructor removes it
        if (when && !m_short) platform::SetLastWriteTime(m_fd, *when);
        close(m_fd);
        m_fd = -1;
        if (!m_folder.Commit(m_temporary, m_name, m_replace)) {
            m_folder.Remove(m_temporary);
            if (interactive) theSavingRun.NoteProblem("Not Saved", m_path, "name taken meanwhile");
            return;
        }
        if (!interactive) return;
        if (m_short) theSavingRun.NoteProblem("Damaged File", m_path, "short write");
        else if (!m_unreadable.empty()) theSavingRun.NoteProblem("Damaged File", m_path, SectorRangesText(m_unreadable));
    }

private:
    SectorSource& m_source;
    const DestinationFolder& m_folder;
    std::string m_name, m_path, m_temporary;
    bool m_replace;
    int m_fd = -1;
    uint64_t m_written = 0;
    bool m_short = false;
    std::vector<SectorRange> m_unreadable;
};

// Opens the destination; when it cannot be created, asks what to do (unless
// Skip All is in force). Plain mode asks too, and writes nothing whatever the answer.
bool OpenDestination(Destination& out, bool interactive) {
    if (out.Ok()) return true;
    SavingRun& run = theSavingRun;
    if (interactive && run.skipAllWriteErrors) return false;
    WriteErrorChoice choice = CurrentPrompt().AskWriteError();
    if (!interactive) return false;
    if (choice == WriteErrorChoice::Abort) {
        run.abort = true;
        run.skipCurrent = false;
        run.skipAllWriteErrors = false;
    } else if (choice == WriteErrorChoice::SkipAll) {
        run.skipAllWriteErrors = true;
    }
    return false;
}

// Before each block: waits while paused; false when the file must end now.
bool GoOn(bool interactive) {
    if (!interactive) return true;
    SavingRun& run = theSavingRun;
    if (!run.control.SafePoint()) run.abort = true;
    return !run.skipCurrent && !run.abort;
}

void Written(uint64_t bytes, uint64_t fileDone, uint64_t fileSize, bool interactive) {
    if (!interactive) return;
    theSavingRun.bytesCopied += bytes;
    UpdateSavingProgress(fileDone, fileSize);
}

// The per-file steps of the saving run; false: the file is passed over.
// `replace` tells whether an entry of the chosen name is to be replaced.
bool PrepareFile(SaveTarget& target, const TargetFolder& folder, const FoundFile& file, bool interactive,
                 bool& replace) {
    SavingRun& run = theSavingRun;
    run.skipCurrent = false;
    replace = !interactive;  // opening a file rewrites the temporary copy
    if (!interactive) return true;
    // Every file, however small, waits here while the run is paused.
    if (!run.control.SafePoint()) {
        run.abort = true;
        return false;
    }
    if (!run.detailsHidden) {
        SavingRun::Texts shown = run.Shown();
        shown.directoryName = PathOf(target);  // where the file goes: folder and name
        shown.lastName = platform::Utf16ToUtf8(target.name);
        shown.sizeRequired = SavingSizeText(run.selectedBytes);
        run.SetShown(shown);
    }
    if (!PassesDeletedFilter(file.deleted, theSavingOptions)) return false;
    if (!PassesExtensionFilter(target.name, theSavingOptions)) return false;
    std::string limit = PathLimitProblem(PathOf(target), platform::Utf16ToUtf8(target.name));
    if (!limit.empty()) {
        run.NoteProblem("Not Saved", PathOf(target), limit);
        return false;
    }
    // A file still being copied holds its name as much as one on disk.
    if (run.copies) run.copies->Settle(PathOf(target));
    if (folder->Holds(platform::Utf16ToUtf8(target.name))) {
        if (run.copies) run.copies->Drain();  // before numbered names are tried
        ReplaceChoice choice = run.replaceChoice;
        if (choice != ReplaceChoice::NoToAll && choice != ReplaceChoice::RenameAll && choice != ReplaceChoice::YesToAll) {
            choice = CurrentPrompt().AskReplace();
            run.replaceChoice = choice;
        }
        if (choice == ReplaceChoice::No || choice == ReplaceChoice::NoToAll) {
            run.bytesCopied += file.size;
            return false;
        }
        replace = choice == ReplaceChoice::Yes || choice == ReplaceChoice::YesToAll;
        // Every numbered name taken: the file is not written, never overwritten.
        if (!replace && !MakeUniqueName(target)) return false;
    }
    ++run.filesSaved;
    return true;
}

// Reads `sectors` sectors at `sector` in blocks and writes them, until
// `remaining` reaches 0. Returns false when the file must end (Skip, Abort).
bool CopySectors(SectorSource& source, Destination& out, uint64_t sector, uint32_t sectors, uint32_t spc, bool sparse,
                 uint64_t size, uint64_t& done, bool interactive) {
    uint32_t block = spc >= kBlockSectors ? kBlockSectors : 1;
    std::vector<uint8_t> buffer(size_t{block} * kSectorSize);
    for (uint32_t s = 0; s + block <= sectors && done < size; s += block) {
        if (!GoOn(interactive)) return false;
        if (sparse) std::fill(buffer.begin(), buffer.end(), 0);
        else
            source.Read(sector + s, block, buffer.data());
        size_t length = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
        if (!out.Write(buffer.data(), length)) return false;
        done += length;
        Written(length, done, size, interactive);
    }
    return true;
}

// The pieces of up to 1 MiB that a stretch of `sectors` sectors from
// `sector` on (whole clusters, consecutive on the medium) is copied in: only
// the sectors the file still needs after `done` of its `size` bytes, in
// whole blocks. piece(at, n, length) returns false to stop; so does this.
template <typename Piece>
bool ForEachPiece(uint64_t sector, uint64_t sectors, uint32_t spc, uint64_t size, const uint64_t& done, Piece piece) {
    constexpr uint64_t kPieceSectors = 2048;  // a multiple of every cluster size
    uint64_t block = spc >= kBlockSectors ? kBlockSectors : 1;
    uint64_t wanted = (size - done + kSectorSize - 1) / kSectorSize;
    wanted = std::min(sectors, (wanted + block - 1) / block * block);
    for (uint64_t s = 0; s < wanted && done < size;) {
        auto n = static_cast<uint32_t>(std::min(kPieceSectors, wanted - s));
        uint64_t at = sector + s;
        s += n;
        if (!piece(at, n, static_cast<size_t>(std::min<uint64_t>(uint64_t{n} * kSectorSize, size - done)))) return false;
    }
    return true;
}

// Copies a stretch (sector 0 with `sparse`: zeros) as CopySectors does, but
// in its pieces: a piece is copied by the kernel, or read whole in one
// request and written at once; one that does not arrive whole is copied
// again by CopySectors, block by block under the Bad Sectors rules.
bool CopyStretch(SectorSource& source, Destination& out, uint64_t sector, uint64_t sectors, uint32_t spc, bool sparse,
                 uint64_t size, uint64_t& done, bool interactive) {
    using Copy = SectorSource::Copy;
    std::vector<uint8_t> buffer;  // for the pieces the kernel does not copy
    return ForEachPiece(sector, sectors, spc, size, done, [&](uint64_t at, uint32_t n, size_t length) {
        if (!GoOn(interactive)) return false;
        Copy copy = sparse ? Copy::Unsupported : out.CopyFrom(at, n, length);
        if (copy != Copy::Done) {
            buffer.assign(size_t{n} * kSectorSize, 0);
            bool whole = sparse || (copy == Copy::Unsupported && source.ReadWhole(at, n, buffer.data()));
            if (!whole) return CopySectors(source, out, at, n, spc, false, size, done, interactive);
            if (!out.Write(buffer.data(), length)) return false;
        }
        done += length;
        Written(length, done, size, interactive);
        return true;
    });
}

// Consecutive sectors of a file on the medium, or a stretch of zeros.
struct Stretch {
    uint64_t first = 0, sectors = 0;
    bool sparse = false;
};

// The whole file as pieces the kernel can copy on another thread; false
// when some piece cannot be (zeros, a medium or a backend that cannot).
bool PlanDetached(SectorSource& source, const std::vector<Stretch>& stretches, uint32_t spc, DeferredFile& file) {
    uint64_t done = 0;
    for (const Stretch& stretch : stretches) {
        if (done >= file.size) break;
        if (stretch.sparse) return false;
        bool planned = ForEachPiece(stretch.first, stretch.sectors, spc, file.size, done,
                                    [&](uint64_t at, uint32_t n, size_t length) {
                                        auto span = source.Detach(at, n);
                                        if (!span) return false;
                                        file.pieces.push_back({*span, at, n, length});
                                        done += length;
                                        return true;
                                    });
        if (!planned) return false;
    }
    return true;
}

// After a deferred copy stopped short, on the saving walk's thread: the
// rest of the file copied as it would have been here, under the Bad Sectors
// rules, and finished.
void FinishHere(SectorSource& source, DeferredFile& file, uint32_t spc) {
    Destination out(source, file);
    uint64_t done = file.Offset(file.failed);
    theSavingRun.bytesCopied -= file.Offset(file.pieces.size()) - done;  // counted when it was queued
    for (size_t i = file.failed; i < file.pieces.size() && done < file.size; ++i) {
        const DeferredFile::Piece& p = file.pieces[i];
        if (!CopyStretch(source, out, p.sector, p.count, spc, false, file.size, done, true)) break;
    }
    out.Finish(file.when, true);
}

// Queues a file the kernel can copy whole on the copy queue; false when it
// is to be copied here.
bool Defer(SectorSource& source, Destination& out, const std::vector<Stretch>& stretches, uint64_t size,
           std::optional<time_t> when, bool interactive) {
    constexpr uint64_t kLargestDeferred = 8ull << 20;
    CopyQueue* queue = theSavingRun.copies;
    if (!interactive || !queue || size == 0 || size > kLargestDeferred) return false;
    uint32_t spc = std::max<uint32_t>(theJob.workerGeometry.sectorsPerCluster, 1);
    auto file = std::make_shared<DeferredFile>();
    file->size = size;
    file->when = when;
    if (!PlanDetached(source, stretches, spc, *file)) return false;
    out.HandOver(*file);
    uint64_t planned = file->Offset(file->pieces.size());
    queue->Post({file->path, planned, [file] { return file->Copy(); },
                 [file, &source, spc] { FinishHere(source, *file, spc); }});
    Written(planned, planned, size, true);
    return true;
}

// Writes a file from its stretches until its size; stretches that end
// early leave it short.
void WriteStretches(SectorSource& source, Destination& out, const std::vector<Stretch>& stretches, uint64_t size,
                    std::optional<time_t> when, bool interactive) {
    if (Defer(source, out, stretches, size, when, interactive)) return;
    uint32_t spc = std::max<uint32_t>(theJob.workerGeometry.sectorsPerCluster, 1);
    uint64_t done = 0;
    for (const Stretch& stretch : stretches)
        if (done >= size || !CopyStretch(source, out, stretch.first, stretch.sectors, spc, stretch.sparse, size, done,
                                         interactive))
            break;
    out.Finish(when, interactive);
    if (interactive && done >= size) theSavingRun.currentPercent = 100;
}

// The instant of a DOS date and time (local clock time); nothing for an
// invalid one: day 0 or past the month's end, hour above 23, minute above 59.
// Month 0 is taken as December.
std::optional<time_t> DosInstant(uint16_t dosDate, uint16_t dosTime) {
    platform::CalendarTime t;
    t.year = (dosDate >> 9) + 1980;
    t.month = (dosDate >> 5) & 0x0F;
    if (t.month == 0 || t.month > 12) t.month = 12;
    t.day = dosDate & 0x1F;
    t.hour = dosTime >> 11;
    t.minute = (dosTime >> 5) & 0x3F;
    t.second = 0;
    uint16_t repaired = static_cast<uint16_t>((dosDate & ~0x01E0) | (t.month << 5));
    if (!platform::DosDateTimeToCalendar(repaired, static_cast<uint16_t>(dosTime & ~0x1F))) return std::nullopt;
    return platform::LocalToUtc(t);
}

// An NTFS time taken as local clock time.
std::optional<time_t> FileTimeInstant(uint64_t fileTime) {
    return platform::LocalToUtc(platform::FileTimeToCalendar(fileTime));
}

}  // namespace

std::string PathLimitProblem(const std::string& path, const std::string& name) {
    if (name.size() > NAME_MAX) return "name too long";
    if (path.size() >= PATH_MAX) return "path too long";
    return {};
}

std::u16string SafeFileName(const std::u16string& name) {
    std::u16string safe = name;
    for (char16_t& c : safe)
        if (c == u'/' || c == 0) c = u'_';
    if (safe == u"." || safe == u"..") safe = u"_" + safe;
    if (safe.empty()) safe = u"_";
    return safe;
}

std::u16string DisplayNameOf(const std::string& name8, const std::u16string& name16) {
    if (name8.empty()) return name16;
    return platform::Utf8ToUtf16(platform::Utf8Prefix(name8, 100));
}

bool MakeUniqueName(SaveTarget& target) {
    TargetFolder folder(target);
    size_t dot = target.name.rfind(u'.');
    for (int n = 0; n <= 9999; ++n) {
        std::u16string number = platform::Utf8ToUtf16(std::to_string(n));
        std::u16string candidate = dot == std::u16string::npos ? target.name + number
                                                                : target.name.substr(0, dot) + number + target.name.substr(dot);
        if (!folder->Holds(platform::Utf16ToUtf8(candidate))) {
            target.name = candidate;
            return true;
        }
    }
    return false;
}

void SetSavedFileTime(const std::string& path, uint16_t dosDate, uint16_t dosTime) {
    if (auto when = DosInstant(dosDate, dosTime)) platform::SetLastWriteTime(path, *when);
}

void SetSavedFileTime(const std::string& path, uint64_t fileTime) {
    if (auto when = FileTimeInstant(fileTime)) platform::SetLastWriteTime(path, *when);
}

std::vector<uint32_t> BuildClusterChain(SectorSource& source, const std::string& fs, uint32_t start, uint64_t fatStart,
                                        uint32_t count) {
    std::vector<uint32_t> chain{start};
    if (fs != "FAT12" && (count == 0 || (fs != "FAT32" && fatStart == 0))) return chain;
    // Free and reserved entries, bad and end-of-chain marks and numbers past
    // the volume's last cluster end the chain.
    uint32_t last = LastCluster(theJob.workerGeometry);
    FatTable fat(source, fs, fatStart);
    for (uint32_t c = start; chain.size() <= count && c <= last;) {
        uint32_t next = 0;
        fat.Entry(c, next);
        if (next < 2 || next > last) break;
        chain.push_back(next);
        c = next;
    }
    return chain;
}

int SaveFatFile(SectorSource& source, const SaveTarget& given, const FoundFile& file, bool interactive) {
    SaveTarget target = given;
    TargetFolder folder(target);
    bool replace = false;
    if (!PrepareFile(target, folder, file, interactive, replace)) return 0;
    const VolumeGeometry& g = theJob.workerGeometry;
    uint32_t spc = std::max<uint32_t>(g.sectorsPerCluster, 1);
    uint64_t size = static_cast<uint32_t>(file.size);
    uint64_t clusterBytes = uint64_t{spc} * kSectorSize;
    uint32_t needed = static_cast<uint32_t>((size + clusterBytes - 1) / clusterBytes);

    std::vector<uint32_t> chain;
    auto tryCopy = [&](uint64_t fatStart) {
        chain = BuildClusterChain(source, g.fileSystemName, file.ownId, fatStart, needed);
        if (chain.size() != std::max<uint32_t>(needed, 1)) chain.clear();
        return !chain.empty();
    };
    switch (theSavingOptions.fatMode) {
        case FatSavingMode::Auto: tryCopy(g.fat1Start) || tryCopy(g.fat2Start); break;
        case FatSavingMode::Fat1: tryCopy(g.fat1Start); break;
        case FatSavingMode::Fat2: tryCopy(g.fat2Start); break;
        case FatSavingMode::Contiguous: break;
    }
    Destination out(source, target, folder, replace);
    if (!OpenDestination(out, interactive)) return 0;
    // The clusters in file order, consecutive ones taken together.
    std::vector<Stretch> stretches;
    uint32_t cluster = file.ownId;
    for (uint32_t k = 0; k < std::max<uint32_t>(needed, 1); ++k) {
        if (k > 0) cluster = chain.empty() ? cluster + 1 : chain[k];
        uint64_t first = ClusterSector(g, cluster);
        if (!stretches.empty() && stretches.back().first + stretches.back().sectors == first)
            stretches.back().sectors += spc;
        else
            stretches.push_back({first, spc});
    }
    WriteStretches(source, out, stretches, size,
                   DosInstant(static_cast<uint16_t>(file.times[0]), static_cast<uint16_t>(file.times[1])), interactive);
    return 1;
}

int SaveNtfsFile(SectorSource& source, const SaveTarget& given, const FoundFile& file, uint64_t recordSector,
                 bool interactive) {
    SaveTarget target = given;
    TargetFolder folder(target);
    bool replace = false;
    if (!PrepareFile(target, folder, file, interactive, replace)) return 0;
    const VolumeGeometry& g = theJob.workerGeometry;
    uint64_t modified = uint64_t{file.times[0]} | uint64_t{file.times[1]} << 32;
    if (file.size == 0) {
        Destination out(source, target, folder, replace);
        if (!OpenDestination(out, interactive)) return 0;
        out.Finish(FileTimeInstant(modified), interactive);
        return 1;
    }
    std::array<uint8_t, kMftRecordSize> record{};
    source.Read(recordSector, kSectorsPerMftRecord, record.data());
    ApplyFixups(record.data(), record.size());
    size_t position = 0;
    if (FindDataAttribute(record.data(), position) == 1) {
        // A resident value starts 24 bytes into its attribute and must end inside the record.
        if (position + file.size + 24 > 1023) return 0;
        Destination out(source, target, folder, replace);
        if (!OpenDestination(out, interactive)) return 0;
        out.Write(record.data() + position + 24, static_cast<size_t>(file.size));
        Written(file.size, file.size, file.size, interactive);
        out.Finish(FileTimeInstant(modified), interactive);
        return 1;
    }
    RunTable runs = BuildFileRunList(source, g.cluster0Sector, recordSector, g.sectorsPerCluster);
    if (runs.empty()) return 0;
    target.opened = &*folder;
    return WriteExtents(source, target, runs, file.size, modified, interactive, replace);
}

int WriteExtents(SectorSource& source, const SaveTarget& target, const RunTable& runs, uint64_t size, uint64_t fileTime,
                 bool interactive, bool replace) {
    TargetFolder folder(target);
    Destination out(source, target, folder, replace);
    if (!OpenDestination(out, interactive)) return 0;
    uint32_t spc = std::max<uint32_t>(theJob.workerGeometry.sectorsPerCluster, 1);
    std::vector<Stretch> stretches;
    for (const Run& run : runs) stretches.push_back({run.startSector, run.sectors / spc * spc, run.startSector == 0});
    WriteStretches(source, out, stretches, size, FileTimeInstant(fileTime), interactive);
    return 1;
}

uint64_t RecordSectorOf(const FoundFile& file) {
    return file.sector != 0 ? file.sector : MftRecordSector(file.ownId);
}
