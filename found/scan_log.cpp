/*
 * Saves and loads the binary scan log. The log starts with a header (disk model, the job's
 * selection, two volume geometries and the scan flags). For a search it then holds the file system
 * candidates, and for a Step 2(c) log the directory and MFT file hits, followed in every log by
 * the found folders and files, all little-endian with sector numbers in 32 bits. Saving builds the
 * bytes in memory, writes them to a temporary file and renames it over the target. Loading has two
 * phases: LoadScanLogHeader checks the disk model, copies the header into theJob and records where
 * the body starts; LoadScanLogBody later reads the body from that offset into the store.
 */
#include "found/scan_log.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "platform/text_codec.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name's length is stored in one byte, so longer names are cut to 255 characters.
constexpr size_t kMaxName = 255;
// 8 + 8 bytes of start and end sector, eight 32-bit fields (32 bytes), and a 10-unit UTF-16 name
// (20 bytes) give 68.
constexpr size_t kCandidateBytes = 68;
// The smallest record of each list (names empty): what a count must leave room for.
constexpr size_t kDirectoryHitBytes = 49 + 2, kMftFileHitBytes = 53 + 2, kFolderBytes = 50 + 2, kFileBytes = 54 + 2;

const char kErrorInFile[] = "Error in file.";
const char kLogBeyond32BitsText[] =
    "This scan reaches past sector 4294967295, which a scan log cannot hold. The log was not saved.";

bool EndsWithNoCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    // Only the text is upper-cased, so end must be given in upper case, as ".ST4" and ".ST2C" are.
    for (size_t i = 0; i < end.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
    return true;
}

// ---- writing ----

class LogWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { Little(v, 2); }
    void U32(uint32_t v) { Little(v, 4); }
    void U64(uint64_t v) { Little(v, 8); }
    void Zeros(size_t n) { m_bytes.append(n, '\0'); }
    void Utf16(const std::u16string& text) {
        for (char16_t c : text) U16(static_cast<uint16_t>(c));
    }
    // u8 length, then the characters (at most 255).
    void Name16(const std::u16string& name) {
        std::u16string kept = name.substr(0, kMaxName);
        U8(static_cast<uint8_t>(kept.size()));
        Utf16(kept);
    }
    void Name8(const std::string& name) {
        std::string kept = name.substr(0, kMaxName);
        U8(static_cast<uint8_t>(kept.size()));
        m_bytes += kept;
    }
    // Time slots 5, 6, 3 and 4 (slots 1 and 2 come later in each record).
    void Times(const FoundTimes& t) {
        // The reader fills the slots in this same order, so the two lists must change together.
        for (int slot : {4, 5, 2, 3}) U32(t[static_cast<size_t>(slot)]);
    }
    void Slots12(const FoundTimes& t) {
        U32(t[0]);
        U32(t[1]);
    }
    // Hands what was gathered to `out` when it is large, or at the end.
    bool Flush(std::FILE* out, bool always) {
        // Bytes gather in memory until 1 MiB (1 << 20) has built up. Once a write fails, the
        // callers' written && chain skips later flushes.
        if (!always && m_bytes.size() < (1u << 20)) return true;
        bool written = std::fwrite(m_bytes.data(), 1, m_bytes.size(), out) == m_bytes.size();
        m_bytes.clear();
        return written;
    }

private:
    void Little(uint64_t v, int bytes) {
        // Lowest byte first, whatever the host's byte order.
        for (int i = 0; i < bytes; ++i) m_bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
    std::string m_bytes;
};

// The geometry's fields in log order (the log holds each in 32 bits).
std::array<uint64_t, 12> GeometryFields(const VolumeGeometry& g) {
    // WriteGeometry and FitsLog use this order; ReadGeometry lists the same fields one by one and
    // must keep the same order.
    return {g.sectorsPerFat, g.sectorsPerCluster, g.rootDirSectors, g.rootDirStart, g.reservedSectors,
            g.cluster0Sector, g.fat1Start, g.fat2Start, g.mftSector, g.mftMirrorSector,
            g.sectorsPerMftRecord, g.sectorsPerIndexRecord};
}

// A candidate's fields in log order (each held in 32 bits).
std::array<uint64_t, 8> CandidateFields(const FileSystemCandidate& c) {
    return {c.sectorsPerCluster, c.cluster0Sector, c.fat1Start, c.reservedSectors,
            c.rootDirSectors,    c.rootDirStart,   c.fat2Start, c.sectorsPerFat};
}

void WriteGeometry(LogWriter& w, const VolumeGeometry& g) {
    for (uint64_t v : GeometryFields(g)) w.U32(static_cast<uint32_t>(v));
}

// Whether every sector number the log holds in 32 bits fits there: a scan
// of a volume beyond sector 4294967295 cannot be kept in a log.
bool FitsLog(const FoundItemStore& store) {
    auto fits = [](uint64_t v) { return v <= UINT32_MAX; };
    // Header ranges and candidate start and end sectors are written as 64 bits, so only the 32-bit
    // fields are checked here.
    for (const VolumeGeometry* g : {&theJob.jobGeometry, &theJob.workerGeometry})
        for (uint64_t v : GeometryFields(*g))
            if (!fits(v)) return false;
    for (const FileSystemCandidate& c : store.fileSystems)
        for (uint64_t v : CandidateFields(c))
            if (!fits(v)) return false;
    for (const DirectoryHit& h : store.directoryHits)
        if (!fits(h.sector)) return false;
    for (const MftFileHit& h : store.mftFileHits)
        if (!fits(h.sector)) return false;
    for (const FoundFolder& f : store.Folders())
        if (!fits(f.sector)) return false;
    for (const FoundFile& f : store.Files())
        if (!fits(f.sector)) return false;
    return true;
}

void WriteHeader(LogWriter& w, const FoundItemStore& store) {
    // A fixed six-character tag of 12 bytes, which the loader skips by seeking to byte 12.
    w.Utf16(u"Vornix");
    std::u16string model = platform::Utf8ToUtf16(theJob.diskModel);
    w.U32(static_cast<uint32_t>(model.size()));
    w.Utf16(model);
    // These four numbers keep only their low byte.
    w.U8(static_cast<uint8_t>(theJob.diskNumber));
    w.U8(static_cast<uint8_t>(theJob.driveLetter));
    w.U8(static_cast<uint8_t>(theJob.jobDiskNumber));
    w.U8(static_cast<uint8_t>(theJob.selectedPartition));
    w.Name16(platform::Utf8ToUtf16(theJob.fileSystemName));
    w.Name16(platform::Utf8ToUtf16(theJob.selectedLabel));
    w.U64(theJob.rangeStart);
    w.U64(theJob.rangeEnd);
    WriteGeometry(w, theJob.jobGeometry);
    WriteGeometry(w, theJob.workerGeometry);
    w.Name16(platform::Utf8ToUtf16(theJob.workerGeometry.fileSystemName));
    w.U32(static_cast<uint32_t>(theJob.exhaustiveScan));
    w.U32(static_cast<uint32_t>(theJob.lostFsSearch));
    // Written, but the loader ignores it and restarts the search from pass 0.
    w.U32(static_cast<uint32_t>(theJob.lostFsSearchPasses));
    w.U32(static_cast<uint32_t>(store.currentFileSystem));
}

void WriteCandidate(LogWriter& w, const FileSystemCandidate& c) {
    w.U64(c.endSector);
    w.U64(c.startSector);
    for (uint64_t v : CandidateFields(c)) w.U32(static_cast<uint32_t>(v));
    // The name is cut to 9 units and padded with zeros to 10, so at least one zero unit ends it;
    // ReadCandidate cuts at the first zero. Example: "NTFS" is stored as 4 units followed by 6
    // zero units.
    std::u16string name = c.fileSystemName.substr(0, 9);
    w.Utf16(name);
    w.Zeros(2 * (10 - name.size()));
}

void WriteDirectoryHit(LogWriter& w, const DirectoryHit& h) {
    w.Times(h.times);
    w.U32(static_cast<uint32_t>(h.mark));
    w.Slots12(h.times);
    // indexAllocationStart is written twice; the reader takes the first copy and skips the second.
    for (uint64_t v : {uint64_t{h.indexAllocationStart}, uint64_t{h.parentId}, h.sector,
                       uint64_t{h.indexAllocationStart}, uint64_t{h.ownId}})
        w.U32(static_cast<uint32_t>(v));
    w.U8(static_cast<uint8_t>(h.deleted));
    w.Name16(h.name);
    // The zero byte after the name is skipped by the reader, but it counts in the 51-byte minimum.
    w.U8(0);
}

void WriteMftFileHit(LogWriter& w, const MftFileHit& h) {
    w.Times(h.times);
    w.U32(h.fileCount);
    w.Slots12(h.times);
    w.U64(h.size);
    w.U32(h.parentId);
    w.U32(static_cast<uint32_t>(h.sector));
    // The reader skips these four bytes.
    w.Zeros(4);
    w.U32(h.ownId);
    w.U8(static_cast<uint8_t>(h.deleted));
    w.Name16(h.name);
    w.U8(0);
}

void WriteFolder(LogWriter& w, const FoundFolder& f) {
    w.U32(0);  // the Step 4 tree item: nothing outside this run
    w.Times(f.times);
    // The number and selection are written twice. The reader keeps only this first number and
    // reads neither selection byte.
    w.U16(f.fileSystemNumber);
    w.U8(static_cast<uint8_t>(f.selected));
    w.Zeros(1);
    w.Slots12(f.times);
    w.U32(f.parentId);
    w.U32(static_cast<uint32_t>(f.sector));
    // Byte count of a folder record with empty names: 4 + 16 + 2 + 1 + 1 + 8 + 4 + 4 + 2 + 1 + 1 +
    // 4 + 1 + 1 + 1 + 1 = 52, which is kFolderBytes.
    w.U16(f.fileSystemNumber);  // again
    w.U8(static_cast<uint8_t>(f.selected));
    w.Zeros(1);
    w.U32(f.ownId);
    w.U8('D');
    w.U8(static_cast<uint8_t>(f.deleted));
    w.Name16(f.longName);
    w.Name8(f.shortName);
}

void WriteFile(LogWriter& w, const FoundFile& f) {
    w.Times(f.times);
    // The serial and the selection byte below are written but skipped by the reader.
    w.U32(f.serial);
    w.Slots12(f.times);
    // Stored as 64 bits; the reader splits it into its low and high 32 bits for AddFile.
    w.U64(f.size);
    w.U32(f.parentId);
    w.U32(static_cast<uint32_t>(f.sector));
    w.U8(static_cast<uint8_t>(f.selected));
    w.Zeros(3);
    w.U32(f.ownId);
    w.U8('F');
    w.U8(static_cast<uint8_t>(f.deleted));
    w.Name16(f.longName);
    w.Name8(f.shortName);
}

// ---- reading ----

// Fields read from an open log, each only when the file still holds it;
// the first that it does not leaves the reader failed, reading zeros.
class LogReader {
public:
    explicit LogReader(const std::string& path) : m_in(path, std::ios::binary) {
        // The size is taken by seeking to the end; a file that failed to open gives size 0.
        m_in.seekg(0, std::ios::end);
        m_size = m_in ? static_cast<uint64_t>(m_in.tellg()) : 0;
        m_in.seekg(0);
    }
    bool Open() const { return static_cast<bool>(m_in); }
    bool Ok() const { return m_ok; }
    uint64_t Position() const { return m_position; }
    uint64_t Size() const { return m_size; }
    bool Seek(uint64_t at) {
        // Seeking past the end fails the reader. Otherwise the buffered piece is dropped, so the
        // next Read refills from the new spot.
        if (at > m_size) return Fail();
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(at));
        m_position = at;
        m_held = m_taken = 0;
        return true;
    }
    // Whether `count` records of at least `each` bytes can follow.
    bool Holds(uint64_t count, uint64_t each) {
        // Dividing the bytes left by each record's size avoids overflow. Example: 100 bytes left
        // and 52-byte records allow one record, so a count of 2 fails the reader before anything
        // is read.
        return (m_ok && count <= (m_size - m_position) / each) || Fail();
    }
    uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
    uint64_t U64() { return Little(8); }
    void Skip(uint64_t n) { Read(nullptr, n); }
    std::u16string Utf16(uint64_t count) {
        std::u16string text;
        // A length the remaining bytes cannot hold fails here, so the loop never runs for a bogus
        // count.
        if (!Holds(count, 2)) return text;
        for (uint64_t i = 0; i < count; ++i) text += static_cast<char16_t>(U16());
        return text;
    }
    std::u16string Name16() { return Utf16(U8()); }
    std::string Name8() {
        // After a failure the string keeps its length but holds only zeros.
        std::string text(U8(), '\0');
        Read(text.data(), text.size());
        return text;
    }
    void Times(FoundTimes& t) {
        for (int slot : {4, 5, 2, 3}) t[static_cast<size_t>(slot)] = U32();
    }
    void Slots12(FoundTimes& t) {
        t[0] = U32();
        t[1] = U32();
    }

    // What was read is not what a log holds.
    void Invalidate() { Fail(); }

private:
    bool Fail() {
        m_ok = false;
        return false;
    }
    // The file is read in large pieces; fields are taken from memory.
    void Read(char* to, uint64_t n) {
        // m_position counts logical bytes taken and is checked against m_size before any copying.
        // After a failure, every later field reads as zero.
        if (!m_ok || n > m_size - m_position) {
            Fail();
            if (to) std::fill(to, to + n, '\0');
            return;
        }
        m_position += n;
        while (n > 0) {
            // If the file ends before its measured size, Refill fails the reader partway through
            // this read.
            if (m_taken == m_held && !Refill()) return;
            size_t part = static_cast<size_t>(std::min<uint64_t>(n, m_held - m_taken));
            if (to) {
                std::copy(m_piece.begin() + static_cast<std::ptrdiff_t>(m_taken),
                          m_piece.begin() + static_cast<std::ptrdiff_t>(m_taken + part), to);
                to += part;
            }
            m_taken += part;
            n -= part;
        }
    }
    bool Refill() {
        // The file is read in pieces of 1 MiB.
        m_piece.resize(1 << 20);
        m_in.read(m_piece.data(), static_cast<std::streamsize>(m_piece.size()));
        m_held = static_cast<size_t>(m_in.gcount());
        m_taken = 0;
        if (m_held == 0) Fail();
        return m_held != 0;
    }
    uint64_t Little(int bytes) {
        char raw[8] = {};
        Read(raw, static_cast<uint64_t>(bytes));
        uint64_t v = 0;
        // Bytes are assembled from the highest down. Example: bytes 0x34 0x12 give 0x1234.
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(raw[i]);
        return v;
    }

    std::ifstream m_in;
    std::vector<char> m_piece;
    size_t m_held = 0, m_taken = 0;  // bytes of the piece read from the file, and used
    uint64_t m_size = 0, m_position = 0;
    bool m_ok = true;
};

void ReadGeometry(LogReader& r, VolumeGeometry& g) {
    g.sectorsPerFat = r.U32();
    g.sectorsPerCluster = r.U32();
    g.rootDirSectors = r.U32();
    g.rootDirStart = r.U32();
    g.reservedSectors = r.U32();
    g.cluster0Sector = r.U32();
    g.fat1Start = r.U32();
    g.fat2Start = r.U32();
    g.mftSector = r.U32();
    g.mftMirrorSector = r.U32();
    g.sectorsPerMftRecord = r.U32();
    g.sectorsPerIndexRecord = r.U32();
}

FileSystemCandidate ReadCandidate(LogReader& r) {
    FileSystemCandidate c;
    c.endSector = r.U64();
    c.startSector = r.U64();
    c.sectorsPerCluster = r.U32();
    c.cluster0Sector = r.U32();
    c.fat1Start = r.U32();
    c.reservedSectors = r.U32();
    c.rootDirSectors = r.U32();
    c.rootDirStart = r.U32();
    c.fat2Start = r.U32();
    c.sectorsPerFat = r.U32();
    std::u16string name = r.Utf16(10);
    // Everything from the first zero unit onward is padding.
    c.fileSystemName = name.substr(0, name.find(u'\0'));
    return c;
}

std::string SizeText(uint64_t bytes) {
    // Whole units, truncated: 3.5 GiB gives "3 GB". Sizes below 1 MiB give an empty text.
    if (bytes >= (1ull << 30)) return std::to_string(bytes >> 30) + " GB";
    if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MB";
    return {};
}

void ReportLoadedJob() {
    auto line = [](const std::string& text) { AppendReportLine(kActivityReport, text); };
    // The partition number is shown one-based.
    line("Selected Information : Partition - " + std::to_string(theJob.selectedPartition + 1) + " (" +
         theJob.fileSystemName + ")");
    line("Partition Type : " + theJob.fileSystemName);
    // The loader has already checked that rangeEnd is greater than rangeStart, so this difference
    // cannot wrap.
    line("Partition Size : " + SizeText((theJob.rangeEnd - theJob.rangeStart) * kSectorSize));
    line("Start Sector : " + std::to_string(theJob.rangeStart));
    line("End Sector : " + std::to_string(theJob.rangeEnd));
    line(theJob.lostFsSearch ? "Search Exhaustive : Checked" : "Search Exhaustive : Not Checked");
}

// Once after every record: the display, the bar, and whether to go on.
bool Reported(LogReader& r, FoundItemStore& store, ScanProgress& progress, const std::string& name, int& counter) {
    UpdateScanProgress(progress, store.totalSize, store.folderCount, store.fileCount, name, counter, 'c');
    // Progress is the share of the file read so far.
    progress.progressValue = ProgressPercent(r.Position(), r.Size());
    if (!progress.SafePoint()) return false;  // Back
    if (!progress.stopRequested) return true;
    // A Stop is consumed here so it ends only this read, which then counts as Stopped rather than
    // broken.
    progress.stopRequested = false;
    return false;
}

enum class Section { Read, Stopped, Broken };

// A count, then that many records of at least `least` bytes, each read and
// added by take(name), which is false when the record breaks off.
template <typename Take>
Section ReadRecords(LogReader& r, FoundItemStore& store, ScanProgress& progress, size_t least, Take take) {
    int counter = 0;
    uint32_t count = r.U32();
    // Holds is checked before each record against the records still due, so a count larger than
    // the file can hold fails the reader at once and the section reads as Broken. When i reaches
    // count, Holds(0, ...) passes and the loop ends.
    for (uint32_t i = 0; r.Holds(count - i, least) && i < count; ++i) {
        std::string name;
        if (!take(name)) return Section::Broken;
        if (!Reported(r, store, progress, name, counter)) return Section::Stopped;
    }
    return r.Ok() ? Section::Read : Section::Broken;
}

// Two sections one after the other: false when one broke off.
template <typename TakeFirst, typename TakeSecond>
bool ReadSections(LogReader& r, FoundItemStore& store, ScanProgress& progress, size_t firstLeast,
                  TakeFirst first, size_t secondLeast, TakeSecond second) {
    Section read = ReadRecords(r, store, progress, firstLeast, first);
    // A Stop in the first section skips the second but is not an error.
    if (read == Section::Read) read = ReadRecords(r, store, progress, secondLeast, second);
    return read != Section::Broken;
}

bool ReadHits(LogReader& r, FoundItemStore& store, ScanProgress& progress) {
    auto directory = [&](std::string& name) {
        DirectoryHit h;
        r.Times(h.times);
        // The 32-bit field is cut to its low 16 bits.
        h.mark = static_cast<int16_t>(r.U32());
        r.Slots12(h.times);
        h.indexAllocationStart = r.U32();
        h.parentId = r.U32();
        h.sector = r.U32();
        r.Skip(4);
        h.ownId = r.U32();
        h.deleted = static_cast<char>(r.U8());
        h.name = r.Name16();
        r.Skip(1);
        // A record that broke off partway is not added to the store.
        if (!r.Ok()) return false;
        name = DisplayName("", h.name);
        store.AddDirectoryHit(h);
        return true;
    };
    auto file = [&](std::string& name) {
        MftFileHit h;
        r.Times(h.times);
        h.fileCount = r.U32();
        r.Slots12(h.times);
        h.size = r.U64();
        h.parentId = r.U32();
        h.sector = r.U32();
        r.Skip(4);
        h.ownId = r.U32();
        h.deleted = static_cast<char>(r.U8());
        h.name = r.Name16();
        r.Skip(1);
        if (!r.Ok()) return false;
        name = DisplayName("", h.name);
        store.AddMftFileHit(std::move(h));
        return true;
    };
    return ReadSections(r, store, progress, kDirectoryHitBytes, directory, kMftFileHitBytes, file);
}

bool ReadStore(LogReader& r, FoundItemStore& store, ScanProgress& progress) {
    auto folder = [&](std::string& name) {
        FoundTimes times{};
        // Skips the tree item field. The Skip(2) below passes over the selection and padding, and
        // the later Skip(4) over the second copy of the number and selection.
        r.Skip(4);
        r.Times(times);
        auto number = r.U16();
        r.Skip(2);
        r.Slots12(times);
        uint32_t parent = r.U32(), sector = r.U32();
        r.Skip(4);
        uint32_t own = r.U32();
        r.Skip(1);
        auto deleted = static_cast<char>(r.U8());
        std::u16string name16 = r.Name16();
        std::string name8 = r.Name8();
        if (!r.Ok()) return false;
        name = DisplayName(name8, name16);
        store.AddFolder(name8, name16, deleted, parent, own, sector, times, number);
        return true;
    };
    auto file = [&](std::string& name) {
        FoundTimes times{};
        r.Times(times);
        r.Skip(4);
        r.Slots12(times);
        uint64_t size = r.U64();
        uint32_t parent = r.U32(), sector = r.U32();
        r.Skip(4);
        uint32_t own = r.U32();
        r.Skip(1);
        auto deleted = static_cast<char>(r.U8());
        std::u16string name16 = r.Name16();
        std::string name8 = r.Name8();
        if (!r.Ok()) return false;
        name = DisplayName(name8, name16);
        store.AddFile(name8, name16, deleted, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32), parent,
                      own, sector, times);
        // The total size is built only from file records, since folders carry no size.
        store.totalSize += size;
        return true;
    };
    return ReadSections(r, store, progress, kFolderBytes, folder, kFileBytes, file);
}

}  // namespace

std::string ScanLogPath(const std::string& chosen, LogKind kind) {
    // Only the part after the last '/' is upper-cased; the folder stays as given.
    size_t slash = chosen.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : chosen.substr(0, slash + 1);
    std::string name = chosen.substr(folder.size());
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string extension = kind == LogKind::Step4 ? ".ST4" : ".ST2C";
    // Example: "logs/scan1" for Step 4 becomes "logs/SCAN1.ST4", and "a/x.st2c" for Step 2(c)
    // becomes "a/X.ST2C".
    if (!EndsWithNoCase(name, extension)) name += extension;
    return folder + name;
}

bool SaveScanLog(const std::string& path, LogKind kind, const FoundItemStore& store) {
    // Checked before anything is written, so a log that cannot hold the scan leaves no file
    // behind.
    if (!FitsLog(store)) {
        ShowMessage(kLogBeyond32BitsText);
        return false;
    }
    // A file of its own beside the log, which takes the log's name only once whole.
    std::string temporary = path + ".XXXXXX";
    // mkstemp replaces the six X's in place and creates the file with mode 0600, which the fchmod
    // below widens to 0644.
    int fd = mkstemp(temporary.data());
    std::FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) close(fd), std::remove(temporary.c_str());
        ShowMessage("Unable to open file. Please close if this file is opened.");
        return false;
    }
    fchmod(fd, 0644);
    LogWriter w;
    bool written = true;
    WriteHeader(w, store);
    // The candidates are written only for a search, and the hits only for a Step 2(c) log. Folders
    // and files follow in every log.
    if (theJob.lostFsSearch) {
        w.U32(static_cast<uint32_t>(store.fileSystems.size()));
        for (const FileSystemCandidate& c : store.fileSystems) WriteCandidate(w, c);
        if (kind == LogKind::Step2c) {
            w.U32(static_cast<uint32_t>(store.directoryHits.size()));
            for (const DirectoryHit& h : store.directoryHits) {
                WriteDirectoryHit(w, h);
                written = written && w.Flush(out, false);
            }
            w.U32(static_cast<uint32_t>(store.mftFileHits.size()));
            for (const MftFileHit& h : store.mftFileHits) {
                WriteMftFileHit(w, h);
                written = written && w.Flush(out, false);
            }
        }
    }
    w.U32(static_cast<uint32_t>(store.Folders().size()));
    for (const FoundFolder& f : store.Folders()) {
        WriteFolder(w, f);
        written = written && w.Flush(out, false);
    }
    w.U32(static_cast<uint32_t>(store.Files().size()));
    for (const FoundFile& f : store.Files()) {
        WriteFile(w, f);
        written = written && w.Flush(out, false);
    }
    // fflush and fsync must both succeed before the rename, so the target is replaced only by
    // bytes that reached the disk.
    written = written && w.Flush(out, true) && std::fflush(out) == 0 && fsync(fd) == 0;
    // fclose runs even after a failed write, so the stream is always closed.
    written = std::fclose(out) == 0 && written;
    // rename replaces the target in one step. On any failure the temporary file is removed and an
    // existing log at path is left as it was.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        ShowMessage("Unable to open file. Please close if this file is opened.");
        return false;
    }
    return true;
}

bool LoadScanLogHeader(const std::string& path, FoundItemStore& store) {
    for (const std::string& line : {std::string("\r\n"), std::string("Step 2 :"), std::string("-------"),
                                    "Load Log File Path : " + path})
        AppendReportLine(kActivityReport, line);
    LogReader r(path);
    if (!r.Open()) {
        ShowMessage("Unable to open file.");
        return false;
    }
    // Skips the 12-byte tag at the start of the file.
    r.Seek(12);
    uint32_t modelLength = r.U32();
    std::u16string model = r.Utf16(modelLength);
    if (!r.Ok()) {
        ShowMessage(kErrorInFile);
        return false;
    }
    // The log must come from the disk chosen now, compared by model name.
    if (model != platform::Utf8ToUtf16(theJob.diskModel)) {
        ShowMessage("You Have Selected Wrong Disk.");
        return false;
    }
    // Fields are read into a local job, and theJob is changed only after the read succeeds and the
    // range is valid.
    RecoveryJob job;  // the fields read, taken over only when all are there
    job.diskNumber = r.U8();
    job.driveLetter = static_cast<char>(r.U8());
    job.jobDiskNumber = r.U8();
    job.selectedPartition = r.U8();
    job.fileSystemName = platform::Utf16ToUtf8(r.Name16());
    job.selectedLabel = platform::Utf16ToUtf8(r.Name16());
    job.rangeStart = r.U64();
    job.rangeEnd = r.U64();
    ReadGeometry(r, job.jobGeometry);
    ReadGeometry(r, job.workerGeometry);
    job.workerGeometry.fileSystemName = platform::Utf16ToUtf8(r.Name16());
    job.exhaustiveScan = static_cast<int>(r.U32());
    job.lostFsSearch = static_cast<int>(r.U32());
    r.U32();  // the passes of the search: it is replayed from the start
    auto current = static_cast<int32_t>(r.U32());
    std::vector<FileSystemCandidate> candidates;
    if (job.lostFsSearch) {
        uint32_t count = r.U32();
        // No more file systems than a folder's 16-bit number can tell apart.
        if (count > 0xFFFE) {
            // Failing the reader makes the loop below stop at once and the check after it report
            // an error.
            r.Invalidate();
            count = 0;
        }
        for (uint32_t i = 0; r.Holds(count - i, kCandidateBytes) && i < count; ++i) candidates.push_back(ReadCandidate(r));
    }
    // A range whose end is not greater than its start is rejected as well as a short file.
    if (!r.Ok() || job.rangeEnd <= job.rangeStart) {
        ShowMessage(kErrorInFile);
        return false;
    }
    // The disk is the one chosen in Step 1 (the model said it is the log's):
    // its number and name there stay, whatever they were when it was saved.
    theJob.selectedPartition = job.selectedPartition;
    theJob.fileSystemName = job.fileSystemName;
    theJob.selectedLabel = job.selectedLabel;
    theJob.rangeStart = job.rangeStart;
    theJob.rangeEnd = job.rangeEnd;
    theJob.jobGeometry = job.jobGeometry;
    theJob.workerGeometry = job.workerGeometry;
    theJob.exhaustiveScan = job.exhaustiveScan;
    theJob.lostFsSearch = job.lostFsSearch;
    store.currentFileSystem = current;
    // This follows the copy into theJob, since ReportLoadedJob reads theJob.
    ReportLoadedJob();
    store.fileSystems = std::move(candidates);
    // Every candidate read counts as enumerated.
    store.fileSystemsEnumerated = static_cast<int32_t>(store.fileSystems.size());
    theJob.lostFsSearchPasses = 0;
    theJob.logPath = path;
    // The body starts right after the header (and the candidates of a search), and LoadScanLogBody
    // seeks here.
    theJob.logOffset = r.Position();
    // This makes ChooseWorker and ScanRunner::Start take the logged paths.
    theJob.logLoaded = 1;
    return true;
}

bool LoadScanLogBody(FoundItemStore& store, ScanProgress& progress) {
    // The file is opened again: the header was read by a separate reader in an earlier step.
    LogReader r(theJob.logPath);
    if (!r.Open()) {
        ShowMessage("Unable to open file.");
        return false;
    }
    r.Seek(theJob.logOffset);
    // The extension decides the body. A Step 2(c) log holds hits; any other log holds folders and
    // files.
    bool step2c = EndsWithNoCase(theJob.logPath, ".ST2C");
    bool read = step2c ? ReadHits(r, store, progress) : ReadStore(r, store, progress);
    // logLoaded stays set only for a Step 4 log of a search, so the next start of that search
    // still counts as logged; RunLoggedTransfer clears it later.
    if (step2c || !theJob.lostFsSearch) theJob.logLoaded = 0;
    // A body cut short by Stop or Back still returns true; only a broken record shows the error.
    if (!read) ShowMessage(kErrorInFile);
    return read;
}
