#include "sectors/sector_source.h"

#include "app/prompt.h"
#include "app/recovery_job.h"
#include "imaging/rescue_map.h"
#include "platform/device_paths.h"
#include "platform/folders.h"
#include "sectors/device_backend.h"
#include "sectors/disk32.h"
#include "sectors/image_set.h"

#include <algorithm>
#include <cstring>
#include <new>

std::array<std::string, kDeviceNameCount> DeviceNameTable = [] {
    std::array<std::string, kDeviceNameCount> names;
    for (int i = 0; i < kDeviceNameCount; ++i) names[i] = PhysicalDriveName(i);
    return names;
}();

std::string PhysicalDriveName(int number) { return "\\\\.\\PhysicalDrive" + std::to_string(number); }

const std::string& JobDevice() { return DeviceNameTable[theJob.jobDiskNumber % kDeviceNameCount]; }

SourceMedium MediumOf(const std::string& deviceName) {
    SourceMedium medium;
    medium.deviceName = deviceName;
    if (theJob.sourceIsImage) {
        medium.kind = SourceMedium::Kind::ImageSet;
        medium.imageFolder = theJob.imageFolder;
        medium.multiPart = theJob.imageMultiPart != 0;
        std::string unused;  // a map that does not fit the set is refused where the set is opened
        medium.rescueMap = ImageSetMap(theJob.imageFolder, unused);
    } else if (theJob.platformTag == 'F') {
        medium.kind = SourceMedium::Kind::Disk32;
    }
    return medium;
}

SourceMedium JobMedium() {
    SourceMedium medium = MediumOf(JobDevice());
    medium.rangeEnd = theJob.rangeEnd;
    return medium;
}

namespace {

constexpr uint64_t kPartBytes = uint64_t{kImagePartSectors} * kSectorSize;

DeviceBackend* backendInUse = nullptr;
const Disk32Library* disk32InUse = &BuiltInDisk32();

void ZeroFill(uint8_t* buffer, uint32_t sectors) { std::memset(buffer, 0, size_t{sectors} * kSectorSize); }

// One request: the number of whole sectors that arrived. Bytes that did not
// are zeroed.
uint32_t ReadRequest(DeviceBackend& backend, int handle, uint64_t sector, uint32_t count, uint8_t* buffer) {
    size_t len = size_t{count} * kSectorSize;
    ssize_t n = backend.ReadAt(handle, buffer, len, sector * kSectorSize);
    size_t got = n > 0 ? std::min(static_cast<size_t>(n), len) : 0;
    std::memset(buffer + got, 0, len - got);
    return static_cast<uint32_t>(got / kSectorSize);
}

// Runs a transfer of `count` sectors as the device layer issues it: up to 40
// sectors in one request; otherwise blocks of 40, then the remainder in one
// request. `block` carries the failure handling of a request (prompt or
// fallback); `rest` is the plain remainder request. The result is that of the
// single request, else of the last block, and 0 when a remainder that
// counts failed.
template <typename Byte, typename Block, typename Rest>
int InBlocks(uint64_t start, uint32_t count, Byte* buffer, Block block, Rest rest, bool restCounts) {
    if (count <= kSectorsPerRequest) return block(start, count, buffer) ? 1 : 0;
    bool lastBlock = false;
    uint32_t blocks = count / kSectorsPerRequest;
    for (uint32_t b = 0; b < blocks; ++b) {
        uint64_t offset = uint64_t{b} * kSectorsPerRequest;
        lastBlock = block(start + offset, kSectorsPerRequest, buffer + offset * kSectorSize);
    }
    uint32_t remainder = count % kSectorsPerRequest;
    uint64_t done = uint64_t{blocks} * kSectorsPerRequest;
    if (remainder && !rest(start + done, remainder, buffer + done * kSectorSize) && restCounts) return 0;
    return lastBlock ? 1 : 0;
}

// BIOS drive number of the 9x disk library: 0x80 + N for PhysicalDrive0 to
// PhysicalDrive3; -1 for any other name (a logical drive has none).
int BiosDriveNumber(const std::string& name) {
    for (int n = 0; n <= 3; ++n)
        if (name == PhysicalDriveName(n)) return 0x80 + n;
    return -1;
}

std::string PartName(uint64_t part) { return "image" + std::to_string(part) + ".img"; }

}  // namespace

// ----- the source -----

SectorSource::SectorSource(SourceMedium medium)
    : SectorSource(std::move(medium), CurrentDeviceBackend(), theJob.badSectorAction) {}

SectorSource::SectorSource(SourceMedium medium, DeviceBackend& backend, std::atomic<int>& badSectorAnswer)
    : m_medium(std::move(medium)), m_backend(backend), m_badSectorAnswer(badSectorAnswer), m_disk32(disk32InUse) {
    if (m_medium.kind == SourceMedium::Kind::Device) m_devicePath = platform::ResolveDeviceName(m_medium.deviceName);
}

SectorSource::~SectorSource() {
    Close(m_device);
    Close(m_image);
}

void SectorSource::Close(Handle& handle) {
    if (handle.fd >= 0) m_backend.Close(handle.fd);
    handle = Handle();
}

int SectorSource::Read(uint64_t startSector, uint32_t count, void* buffer) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (m_medium.rangeEnd != 0 && startSector > m_medium.rangeEnd) {
        ZeroFill(bytes, count);
        return 0;
    }
    switch (m_medium.kind) {
        case SourceMedium::Kind::ImageSet:
            return m_medium.rescueMap ? ReadMapped(startSector, count, bytes) : ReadImage(startSector, count, bytes);
        case SourceMedium::Kind::Disk32:
            return ReadDisk32(startSector, count, bytes);
        case SourceMedium::Kind::Device:
            break;
    }
    return ReadDevice(startSector, count, bytes);
}

// The handle and byte offset that serve `count` sectors from `startSector`
// in one request: the device, or the one image part that holds them all;
// -1 when no single handle does.
int SectorSource::WholeHandle(uint64_t startSector, uint32_t count, uint64_t& offset) {
    // Only a stretch that Read would deliver whole: none of it past the range.
    if (m_medium.rangeEnd != 0 && startSector + count > m_medium.rangeEnd + 1) return -1;
    offset = startSector * kSectorSize;
    switch (m_medium.kind) {
    case SourceMedium::Kind::Device: return DeviceHandle();
    case SourceMedium::Kind::Disk32: return -1;
    case SourceMedium::Kind::ImageSet: break;
    }
    if (m_medium.rescueMap && !MapFinished(startSector, count)) return -1;
    bool multi = m_medium.multiPart;
    uint64_t sector = multi ? startSector % kImagePartSectors : startSector;
    if (multi && sector + count > kImagePartSectors) return -1;
    auto path = FindPart(multi ? PartName(startSector / kImagePartSectors) : "Image0.img");
    offset = sector * kSectorSize;
    return path ? OpenImage(*path, false) : -1;
}

bool SectorSource::ReadWhole(uint64_t startSector, uint32_t count, void* buffer) {
    return ReadPrefix(startSector, count, buffer) == count;
}

uint32_t SectorSource::ReadPrefix(uint64_t startSector, uint32_t count, void* buffer) {
    uint64_t offset = 0;
    int fd = WholeHandle(startSector, count, offset);
    ssize_t n = fd < 0 ? -1 : m_backend.ReadAt(fd, buffer, size_t{count} * kSectorSize, offset);
    return n <= 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(n) / kSectorSize, count));
}

bool SectorSource::ServesWhole(uint64_t startSector, uint32_t count) {
    uint64_t offset = 0;
    return WholeHandle(startSector, count, offset) >= 0;
}

SectorSource::Copy SectorSource::CopyWhole(uint64_t startSector, uint32_t count, size_t bytes, int out) {
    uint64_t offset = 0;
    int fd = WholeHandle(startSector, count, offset);
    if (fd < 0) return Copy::Unsupported;
    ssize_t copied = m_backend.CopyOut(fd, offset, bytes, out);
    if (copied < 0) return Copy::Unsupported;
    return static_cast<size_t>(copied) == bytes ? Copy::Done : Copy::Failed;
}

std::optional<SectorSource::DetachedSpan> SectorSource::Detach(uint64_t startSector, uint32_t count) {
    DetachedSpan span;
    int fd = WholeHandle(startSector, count, span.offset);
    span.handle = fd < 0 ? -1 : m_backend.Duplicate(fd);
    if (span.handle < 0) return std::nullopt;
    span.backend = &m_backend;
    return span;
}

void SectorSource::NoteUnreadable(uint64_t first, uint64_t count) {
    if (!m_watch || count == 0) return;
    std::vector<SectorRange>& ranges = *m_watch;
    if (!ranges.empty() && ranges.back().last + 1 == first)
        ranges.back().last = first + count - 1;
    else
        ranges.push_back({first, first + count - 1});
}

// Zero-fills sectors that could not be read at all, and notes them.
void SectorSource::Unreadable(uint64_t first, uint8_t* buffer, uint32_t sectors) {
    ZeroFill(buffer, sectors);
    NoteUnreadable(first, sectors);
}

// The remembered answer, or the user's answer to the prompt. True: retry.
bool SectorSource::AskRetry() {
    int action = m_badSectorAnswer;
    if (action != kBadSectorRetryAll && action != kBadSectorSkipAll) {
        action = CurrentPrompt().AskBadSectors();
        m_badSectorAnswer = action;
    }
    return action == kBadSectorRetry || action == kBadSectorRetryAll;
}

// A read request with its failure handling: a failed request is taken again
// sector by sector when retrying is allowed and the user (or the remembered
// answer) says so; the sectors that stay unread are noted. `read` returns
// the whole sectors it delivered.
template <typename ReadFn>
bool SectorSource::ReadWithRetry(ReadFn read, bool mayRetry, uint64_t sector, uint32_t n, uint8_t* at) {
    uint32_t good = read(sector, n, at);
    if (good == n) return true;
    if (!mayRetry || !AskRetry()) {
        NoteUnreadable(sector + good, n - good);
        return false;
    }
    for (uint32_t i = 0; i < n; ++i)
        if (read(sector + i, 1, at + size_t{i} * kSectorSize) != 1) NoteUnreadable(sector + i, 1);
    return false;
}

// A read in blocks: each block with the Bad Sectors prompt and the retry it
// asks for, the remainder plainly; what stays unread is noted.
template <typename ReadFn>
int SectorSource::ReadInBlocks(ReadFn read, uint64_t start, uint32_t count, uint8_t* buffer, bool restCounts) {
    auto block = [&](uint64_t sector, uint32_t n, uint8_t* at) { return ReadWithRetry(read, true, sector, n, at); };
    auto rest = [&](uint64_t sector, uint32_t n, uint8_t* at) { return ReadWithRetry(read, false, sector, n, at); };
    return InBlocks(start, count, buffer, block, rest, restCounts);
}

// The device opened at the first read (-1: it cannot be).
int SectorSource::DeviceHandle() {
    if (!m_device.tried) {
        m_device.fd = m_devicePath ? m_backend.Open(*m_devicePath, false) : -1;
        m_device.tried = true;
    }
    return m_device.fd;
}

int SectorSource::ReadDevice(uint64_t start, uint32_t count, uint8_t* buffer) {
    if (DeviceHandle() < 0) {
        Unreadable(start, buffer, count);
        return 0;
    }
    auto read = [this](uint64_t sector, uint32_t n, uint8_t* at) {
        return ReadRequest(m_backend, m_device.fd, sector, n, at);
    };
    return ReadInBlocks(read, start, count, buffer, true);
}

int SectorSource::ReadDisk32(uint64_t start, uint32_t count, uint8_t* buffer) {
    int drive = BiosDriveNumber(m_medium.deviceName);
    if (!m_disk32 || !m_disk32->readDisk32 || drive < 0) {
        Unreadable(start, buffer, count);
        return 0;
    }
    auto read = [this, drive](uint64_t sector, uint32_t n, uint8_t* at) -> uint32_t {
        if (m_disk32->readDisk32(drive, 0, 0, 1, n, at, static_cast<uint32_t>(sector), 1) != 0) return n;
        ZeroFill(at, n);
        return 0;
    };
    return ReadInBlocks(read, start, count, buffer, false);
}

// ----- image sets -----

// Opens (or keeps open) the image file; -1 when it cannot be opened.
int SectorSource::OpenImage(const std::string& path, bool reopen) {
    if (reopen || !m_image.tried || m_image.path != path) {
        Close(m_image);
        m_image.fd = m_backend.Open(path, false);
        m_image.path = path;
        m_image.tried = true;
    }
    return m_image.fd;
}

// Reads `count` sectors at `sector` of one image file (`at` is the first of
// them in the whole set). An offset beyond the end of the file takes the
// prompt, with one retry; bytes beyond the end of the file are zeroed.
SectorSource::Piece SectorSource::ReadImagePiece(const std::string& path, uint64_t sector, uint32_t count,
                                                 uint8_t* buffer, uint64_t at) {
    uint64_t offset = sector * kSectorSize;
    int handle = OpenImage(path, false);
    uint64_t size = 0;
    bool retried = false;
    for (;;) {
        if (handle < 0 || !m_backend.Size(handle, size)) return Piece::NotOpened;
        if (offset <= size) break;
        if (retried || !AskRetry()) {
            Unreadable(at, buffer, count);
            return Piece::Failed;
        }
        retried = true;
        handle = OpenImage(path, true);
    }
    size_t len = size_t{count} * kSectorSize;
    ssize_t n = m_backend.ReadAt(handle, buffer, len, offset);
    size_t got = n > 0 ? std::min(static_cast<size_t>(n), len) : 0;
    std::memset(buffer + got, 0, len - got);
    NoteUnreadable(at + got / kSectorSize, count - got / kSectorSize);
    return n < 0 && len > 0 ? Piece::Failed : Piece::Read;
}

// The path of an image file, found without regard to case. A missing file
// takes the prompt, with one retry.
std::string SectorSource::FindImageFile(const std::string& name) {
    for (bool retried = false;; retried = true) {
        if (auto path = FindPart(name)) return *path;
        if (retried || !AskRetry()) return {};
    }
}

// The file of a part name in the image folder, without regard to case; the
// last one found is remembered, so that a run of reads looks it up once.
std::optional<std::string> SectorSource::FindPart(const std::string& name) {
    if (name == m_partName) return m_partPath;
    auto path = platform::FindFileNoCase(m_medium.imageFolder, name);
    if (path) m_partName = name, m_partPath = *path;
    return path;
}

int SectorSource::ReadImage(uint64_t start, uint32_t count, uint8_t* buffer) {
    bool multi = m_medium.multiPart;
    uint64_t part = multi ? start / kImagePartSectors : 0;
    uint64_t sector = multi ? start % kImagePartSectors : start;
    std::string path = FindImageFile(multi ? PartName(part) : "Image0.img");
    if (path.empty()) {
        Unreadable(start, buffer, count);
        return 0;
    }
    if (!multi || sector + count < kImagePartSectors) {
        Piece result = ReadImagePiece(path, sector, count, buffer, start);
        if (result == Piece::NotOpened) Unreadable(start, buffer, count);
        return result == Piece::Read ? 1 : 0;
    }
    // The request runs into the next part: split it at the part boundary. A
    // piece whose file cannot be opened is passed over without a prompt.
    uint32_t first = static_cast<uint32_t>(kImagePartSectors - sector);
    Piece result = ReadImagePiece(path, sector, first, buffer, start);
    if (result == Piece::NotOpened) Unreadable(start, buffer, first);
    int outcome = result == Piece::Read ? 1 : 0;
    if (first == count) return outcome;
    uint8_t* second = buffer + size_t{first} * kSectorSize;
    auto nextPath = FindPart(PartName(part + 1));
    Piece next = nextPath ? ReadImagePiece(*nextPath, 0, count - first, second, start + first) : Piece::NotOpened;
    if (next == Piece::NotOpened) {
        Unreadable(start + first, second, count - first);
        return outcome;
    }
    return next == Piece::Read ? 1 : 0;
}

// An image set with its rescue map: the stretches the map marks finished
// are read from the set; the others were never read from the disk, and no
// retry can bring them back. O(log n) a stretch.
int SectorSource::ReadMapped(uint64_t start, uint32_t count, uint8_t* buffer) {
    int result = 1;
    for (uint64_t sector = start, end = start + count; sector < end;) {
        RescueMap::Block block = m_medium.rescueMap->BlockAt(sector * kSectorSize);
        bool finished = block.status == BlockStatus::Finished;
        uint64_t stop = block.End() / kSectorSize;  // a sector counts as finished only whole
        if (!finished && block.End() % kSectorSize != 0) ++stop;
        if (stop <= sector) finished = false, stop = sector + 1;
        stop = std::min(stop, end);
        auto n = static_cast<uint32_t>(stop - sector);
        uint8_t* at = buffer + (sector - start) * kSectorSize;
        if (!finished) Unreadable(sector, at, n);
        if (!finished || !ReadImage(sector, n, at)) result = 0;
        sector = stop;
    }
    return result;
}

bool SectorSource::MapFinished(uint64_t start, uint32_t count) const {
    RescueMap::Block block = m_medium.rescueMap->BlockAt(start * kSectorSize);
    return block.status == BlockStatus::Finished && block.End() >= (start + count) * kSectorSize;
}

// ----- writing -----

namespace {

// A request that failed is taken again sector by sector; a sector that still
// fails stays as the transfer left it.
template <typename Transfer>
auto WithSectorRetry(Transfer transfer) {
    return [transfer](uint64_t sector, uint32_t n, const uint8_t* at) {
        bool ok = transfer(sector, n, at);
        if (!ok)
            for (uint32_t i = 0; i < n; ++i) transfer(sector + i, 1, at + size_t{i} * kSectorSize);
        return ok;
    };
}

int WriteDevice(const std::string& name, uint64_t start, uint32_t count, const uint8_t* data) {
    DeviceBackend& backend = CurrentDeviceBackend();
    auto path = platform::ResolveDeviceName(name);
    int handle = path ? backend.Open(*path, true) : -1;
    if (handle < 0) return 0;
    auto write = [&](uint64_t sector, uint32_t n, const uint8_t* at) {
        size_t len = size_t{n} * kSectorSize;
        return backend.WriteAt(handle, at, len, sector * kSectorSize) == static_cast<ssize_t>(len);
    };
    int result = InBlocks(start, count, data, WithSectorRetry(write), write, true);
    backend.Close(handle);
    return result;
}

int WriteDisk32Device(const std::string& name, uint64_t start, uint32_t count, const uint8_t* data) {
    int drive = BiosDriveNumber(name);
    if (!disk32InUse || !disk32InUse->writeDisk32 || drive < 0) return 0;
    auto write = [&](uint64_t sector, uint32_t n, const uint8_t* at) {
        return disk32InUse->writeDisk32(drive, 0, 0, 1, n, const_cast<uint8_t*>(at), static_cast<uint32_t>(sector),
                                        1) != 0;
    };
    return InBlocks(start, count, data, WithSectorRetry(write), write, true);
}

}  // namespace

int WriteSectors(const std::string& deviceName, uint64_t startSector, uint32_t count, const void* data) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (theJob.platformTag == 'F') return WriteDisk32Device(deviceName, startSector, count, bytes);
    return WriteDevice(deviceName, startSector, count, bytes);
}

std::vector<uint8_t> SectorBuffer(uint32_t sectors, uint32_t fallback) {
    for (uint32_t count : {sectors, fallback}) {
        try {
            return std::vector<uint8_t>(size_t{count} * kSectorSize);
        } catch (const std::bad_alloc&) {
        }
    }
    return {};
}

ImagePart ImagePartPath(uint64_t startSector) {
    uint64_t part = startSector * kSectorSize / kPartBytes;
    uint64_t within = startSector * kSectorSize % kPartBytes / kSectorSize;
    return {platform::JoinPath(theJob.imageFolder, PartName(part)), within};
}

DeviceBackend& CurrentDeviceBackend() { return backendInUse ? *backendInUse : PosixDeviceBackend(); }

void SetDeviceBackend(DeviceBackend* backend) { backendInUse = backend; }

void SetDisk32Library(const Disk32Library* library) { disk32InUse = library; }
