#pragma once
// The only road by which the program reads the medium it recovers from (and
// by which disk-to-disk imaging writes a disk): 512-byte sectors of a whole
// disk, of one logical drive, or of an image set written by Disk Imaging.
//
// Image sets are raw sector dumps without a header: one file "Image0.img",
// or parts "image0.img", "image1.img" ... of 1,331,200 sectors (650 MiB)
// each but the last. Part names are matched without regard to case.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DeviceBackend;
class RescueMap;
struct Disk32Library;

constexpr size_t kSectorSize = 512;
constexpr uint32_t kImagePartSectors = 1'331'200;
// Device reads and writes go in requests of at most this many sectors.
constexpr uint32_t kSectorsPerRequest = 40;

// The device names callers pass: "\\.\PhysicalDrive0" to "\\.\PhysicalDrive25",
// one for every disk Step 1 can list; Step 1 puts "\\.\X:" into entry 0 for
// a logical drive.
constexpr int kDeviceNameCount = 26;
extern std::array<std::string, kDeviceNameCount> DeviceNameTable;
std::string PhysicalDriveName(int number);
// The device name of the job's disk (the disk Step 2 chose).
const std::string& JobDevice();

// What a source reads: a device by its name (through the system, or through
// the disk library of the 9x family), or an image set; and where it stops.
struct SourceMedium {
    enum class Kind { Device, Disk32, ImageSet };
    Kind kind = Kind::Device;
    std::string deviceName;   // Device, Disk32
    std::string imageFolder;  // ImageSet, with its trailing separator
    bool multiPart = false;   // ImageSet: parts image0.img ...; else Image0.img
    // ImageSet: the rescue map beside the set; the sectors it does not mark
    // finished read as unreadable, without the Bad Sectors prompt.
    std::shared_ptr<const RescueMap> rescueMap;
    uint64_t rangeEnd = 0;    // the first sector after the range; 0: no guard
};

// `deviceName` as the job reads it now (its image set when one is open, the
// 9x disk library on that platform), without a range guard: a whole disk.
SourceMedium MediumOf(const std::string& deviceName);
// The job's disk with the job's range guard.
SourceMedium JobMedium();

// Sectors that no read could deliver (they came back zero-filled), noted
// while a watch is set. Adjacent sectors are merged into one range.
struct SectorRange {
    uint64_t first;
    uint64_t last;
};

// One medium opened for reading. It resolves the device name once, when it
// is made, keeps its handle open until it ends, guards the range and applies
// the Bad Sectors policy: a failed read asks the prompt unless the
// remembered answer (the job's, shared by every source of the job) is Retry
// All or Skip All. One thread reads a source at a time; each worker reads
// through the source it is given.
class SectorSource {
public:
    explicit SectorSource(SourceMedium medium);
    SectorSource(SourceMedium medium, DeviceBackend& backend, std::atomic<int>& badSectorAnswer);
    ~SectorSource();
    SectorSource(const SectorSource&) = delete;
    SectorSource& operator=(const SectorSource&) = delete;

    // Nonzero on success, 0 on failure. Sectors that no data reached are
    // zero-filled. A start sector beyond the range end reads nothing and
    // returns 0.
    int Read(uint64_t startSector, uint32_t count, void* buffer);
    // Large reads for callers that can take a whole stretch at once: true
    // when all `count` sectors arrived in one request (a stretch that runs
    // past the range is refused: Read's pieces take it). Otherwise nothing is
    // asked, noted or promised about `buffer`, and the caller reads the
    // stretch again with Read in its usual pieces, so a bad sector is met
    // with the Bad Sectors rules as before. Devices and single image parts
    // only; the 9x disk library always answers false.
    bool ReadWhole(uint64_t startSector, uint32_t count, void* buffer);
    // Whether ReadWhole can serve the stretch at all: when it can and still
    // answers false, the medium failed the request.
    bool ServesWhole(uint64_t startSector, uint32_t count);
    // ReadWhole's one request, telling how many sectors arrived from the
    // first on (a read the medium cut short at a bad sector); nothing noted.
    uint32_t ReadPrefix(uint64_t startSector, uint32_t count, void* buffer);
    // The same for copying: the first `bytes` bytes of the `count` sectors
    // straight onto the file `out` (at its offset) when the medium allows.
    // Failed: the copy stopped short (the caller undoes what it wrote);
    // Unsupported: nothing was tried.
    enum class Copy { Done, Failed, Unsupported };
    Copy CopyWhole(uint64_t startSector, uint32_t count, size_t bytes, int out);
    // Where CopyWhole would copy from, for a copy made later on another
    // thread: the backend, a handle of the caller's own (closed through the
    // backend) and the byte offset. Nothing when the medium or the backend
    // cannot give one; the stretch is then copied here, as before.
    struct DetachedSpan {
        DeviceBackend* backend = nullptr;
        int handle = -1;
        uint64_t offset = 0;
    };
    std::optional<DetachedSpan> Detach(uint64_t startSector, uint32_t count);
    // Starts noting unreadable sectors into `ranges` (nullptr stops); the
    // saving run watches each file it writes.
    void WatchUnreadable(std::vector<SectorRange>* ranges) { m_watch = ranges; }
    const SourceMedium& Medium() const { return m_medium; }

private:
    struct Handle {
        std::string path;
        int fd = -1;
        bool tried = false;  // a failed open is kept, so it is not retried on every call
    };

    bool AskRetry();
    void Unreadable(uint64_t first, uint8_t* buffer, uint32_t sectors);
    void NoteUnreadable(uint64_t first, uint64_t count);
    template <typename ReadFn>
    int ReadInBlocks(ReadFn read, uint64_t start, uint32_t count, uint8_t* buffer, bool restCounts);
    template <typename ReadFn>
    bool ReadWithRetry(ReadFn read, bool mayRetry, uint64_t sector, uint32_t n, uint8_t* at);
    int DeviceHandle();
    int WholeHandle(uint64_t startSector, uint32_t count, uint64_t& offset);
    int ReadDevice(uint64_t start, uint32_t count, uint8_t* buffer);
    int ReadDisk32(uint64_t start, uint32_t count, uint8_t* buffer);
    int ReadImage(uint64_t start, uint32_t count, uint8_t* buffer);
    int ReadMapped(uint64_t start, uint32_t count, uint8_t* buffer);
    bool MapFinished(uint64_t start, uint32_t count) const;
    enum class Piece { Failed, Read, NotOpened };
    Piece ReadImagePiece(const std::string& path, uint64_t sector, uint32_t count, uint8_t* buffer, uint64_t at);
    int OpenImage(const std::string& path, bool reopen);
    std::string FindImageFile(const std::string& name);
    std::optional<std::string> FindPart(const std::string& name);
    void Close(Handle& handle);

    SourceMedium m_medium;
    DeviceBackend& m_backend;
    std::atomic<int>& m_badSectorAnswer;
    const Disk32Library* m_disk32;
    std::optional<std::string> m_devicePath;  // what the device name resolved to
    Handle m_device, m_image;
    std::string m_partName, m_partPath;  // the image part found last
    std::vector<SectorRange>* m_watch = nullptr;
};

// A buffer of `sectors` sectors for a search's large reads, or of
// `fallback` when memory is that short; empty when neither can be had.
std::vector<uint8_t> SectorBuffer(uint32_t sectors, uint32_t fallback);

// Disk-to-disk imaging only; opens the device for writing on every call.
int WriteSectors(const std::string& deviceName, uint64_t startSector, uint32_t count, const void* data);

struct ImagePart {
    std::string path;        // folder + "image" + N + ".img"
    uint64_t sectorInPart;   // sector within that part
};
// The part of the job's multi-part image set that holds a sector.
ImagePart ImagePartPath(uint64_t startSector);

// The backend of device and image reads for sources made from here on; tests
// put their own in its place (nullptr restores the POSIX one).
void SetDeviceBackend(DeviceBackend* backend);
DeviceBackend& CurrentDeviceBackend();
// The disk library of the 9x path (nullptr: the library is missing).
void SetDisk32Library(const Disk32Library* library);
