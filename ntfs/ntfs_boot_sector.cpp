#include "ntfs/ntfs_boot_sector.h"

#include "app/recovery_job.h"
#include "fat/fat_volume.h"
#include "sectors/byte_view.h"
#include "sectors/sector_source.h"

#include <array>

namespace {

using Sector = std::array<uint8_t, kSectorSize>;

bool ReadBoot(SectorSource& source, uint64_t sector, Sector& boot) {
    source.Read(sector, 1, boot.data());
    return boot[510] == 0x55 && boot[511] == 0xAA;
}

bool ValidClusterSize(uint32_t spc) { return spc >= 1 && spc <= 128 && (spc & (spc - 1)) == 0; }

// Sectors per MFT record: 2 for the 0xF6 code, else clusters x sectors per cluster.
bool MftRecordSectors(ByteView boot, uint32_t spc, uint32_t& sectors) {
    uint32_t value = boot.u32(0x40);
    sectors = value == 0xF6 ? 2 : spc * value;
    return sectors == 2 || sectors == 4 || sectors == 6 || sectors == 8;
}

// The sector the LCN at `field` points at, when a FILE record starts there.
uint64_t FileRecordSector(SectorSource& source, ByteView boot, size_t field, uint64_t start, uint32_t spc) {
    uint64_t sector = start + boot.u64(field) * spc;
    Sector record{};
    source.Read(sector, 1, record.data());
    return ByteView(record.data(), record.size()).matches(0, "FILE") ? sector : 0;
}

}  // namespace

int ValidateNtfsBootSector(SectorSource& source) {
    uint64_t s = theJob.rangeStart;
    uint64_t e = theJob.rangeEnd;
    // The first sector; the backup, in the volume's last sector (the one
    // before the range end), is read only when the first copy fails a test.
    Sector first{}, backup{};
    bool haveFirst = ReadBoot(source, s, first), backupTried = false, haveBackup = false;
    auto backupCopy = [&] {
        if (!backupTried) haveBackup = e > s + 1 && ReadBoot(source, e - 1, backup);
        backupTried = true;
        return haveBackup;
    };
    ByteView a(first.data(), first.size()), b(backup.data(), backup.size());

    // The copy in use holds a cluster size and a record size.
    uint32_t spc = 0, recordSectors = 0;
    auto usable = [&](ByteView copy) {
        spc = copy.u8(0x0D);
        return ValidClusterSize(spc) && MftRecordSectors(copy, spc, recordSectors);
    };
    ByteView boot;
    if (haveFirst && usable(a)) boot = a;
    else if (backupCopy() && usable(b)) boot = b;
    else return 0;
    // The MFT and its mirror where that copy says, else where the other says.
    bool fromFirst = boot.data() == a.data();
    auto locate = [&](size_t field) {
        uint64_t sector = FileRecordSector(source, boot, field, s, spc);
        if (sector != 0 || !(fromFirst ? backupCopy() : haveFirst)) return sector;
        ByteView other = fromFirst ? b : a;
        return FileRecordSector(source, other, field, s, other.u8(0x0D));
    };
    uint64_t mft = locate(0x30), mirror = locate(0x38);
    if (mft == 0 && mirror == 0) return 0;

    VolumeGeometry& g = theJob.jobGeometry;
    uint32_t indexValue = boot.u32(0x44);
    g.sectorsPerIndexRecord = indexValue == 0xF4 ? 8 : spc * indexValue;
    g.sectorsPerCluster = spc;
    g.cluster0Sector = s;
    g.mftMirrorSector = mirror;
    g.mftSector = mft;
    g.sectorsPerMftRecord = recordSectors;
    return 1;
}
