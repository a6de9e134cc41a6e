/*
 * Checks FAT boot sectors, derives a volume's geometry from them, and follows cluster chains
 * through the first allocation table. ValidateFatBootSector picks the FAT16 or FAT32 rule. Either
 * rule fills theJob.jobGeometry once the cluster size and the second FAT's first byte pass, though
 * FAT32's rootDirStart is written before the check. FollowClusterChain reads entries through a
 * FatTable, which caches the two sectors it last read. It bounds each number by LastCluster and
 * stops on repeats through a ClusterSet. LastCluster reads theJob.rangeEnd, so a shorter job range
 * also shortens chains.
 */
#include "fat/fat_volume.h"

#include "app/recovery_job.h"
#include "found/found_item_store.h"
#include "sectors/byte_view.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <array>

namespace {

using Sector = std::array<uint8_t, kSectorSize>;

constexpr size_t kSectorsPerCluster = 0x0D;
constexpr size_t kReservedSectors = 0x0E;
constexpr size_t kRootEntries = 0x11;
constexpr size_t kSectorsPerFat16 = 0x16;
constexpr size_t kSectorsPerFat32 = 0x24;
constexpr size_t kRootCluster32 = 0x2C;
constexpr uint8_t kMediaByte = 0xF8;
constexpr uint32_t kBackupBootOffset = 6;
constexpr size_t kChainCap = 26;  // the first cluster and 25 successors
constexpr uint32_t kMaxDirectoryBytes = 65536 * 32;  // a directory holds at most 65,536 entries

bool ReadSector(SectorSource& source, uint64_t sector, Sector& buffer) {
    return source.Read(sector, 1, buffer.data()) != 0;
}

bool HasSignature(const Sector& sector) { return sector[510] == 0x55 && sector[511] == 0xAA; }


// The first byte of the second FAT copy must be the hard-disk media byte;
// for FAT12, whose volumes are floppies as often as not, any media byte
// (0xF0, 0xF8-0xFF).
bool SecondFatStartsWithMedia(SectorSource& source, uint64_t sector, bool anyMedia = false) {
    Sector fat{};
    ReadSector(source, sector, fat);
    return fat[0] == kMediaByte || (anyMedia && (fat[0] == 0xF0 || fat[0] >= 0xF8));
}

int ValidateFat16(SectorSource& source, uint64_t start, bool fat12) {
    Sector boot{};
    ReadSector(source, start, boot);
    if (!HasSignature(boot)) return 0;
    ByteView view(boot.data(), boot.size());
    uint64_t s = start;
    uint32_t reserved = view.u16(kReservedSectors), spf = view.u16(kSectorsPerFat16);
    uint32_t spc = view.u8(kSectorsPerCluster), rootEntries = view.u16(kRootEntries);
    // The second copy is sought at start + reserved + spf, so a wrong reserved or sectors-per-FAT
    // value lands on a sector that must still begin with a media byte.
    if (!IsClusterSize(spc) || !SecondFatStartsWithMedia(source, s + reserved + spf, fat12)) return 0;
    VolumeGeometry& g = theJob.jobGeometry;
    g.sectorsPerFat = spf;
    g.sectorsPerCluster = spc;
    // Entries are 32 bytes, so 16 fill a 512-byte sector: 512 root entries take 32 sectors.
    g.rootDirSectors = rootEntries / 16;
    g.rootDirStart = s + reserved + 2 * spf;
    g.reservedSectors = reserved;
    // Example: start 63, 1 reserved, 200 per FAT, 512 root entries, 4 per cluster. The root starts
    // at 464 and data at 496, so cluster0Sector is 496 - 8 = 488 and ClusterSector(2) gives 496.
    g.cluster0Sector = s + reserved + 2 * spf + rootEntries / 16 - 2 * spc;
    g.fat1Start = s + reserved;
    g.fat2Start = s + reserved + spf;
    return 1;
}

int ValidateFat32(SectorSource& source, uint64_t start) {
    uint64_t s = start;
    Sector boot{};
    ReadSector(source, start, boot);
    if (!HasSignature(boot)) {
        ReadSector(source, s + kBackupBootOffset, boot);
        if (!HasSignature(boot)) return 0;
    }
    VolumeGeometry& g = theJob.jobGeometry;
    auto take = [&](const Sector& copy, uint32_t& reserved, uint32_t& spf, uint32_t& spc) {
        ByteView view(copy.data(), copy.size());
        reserved = view.u16(kReservedSectors);
        spf = view.u32(kSectorsPerFat32);
        spc = view.u8(kSectorsPerCluster);
        g.rootDirStart = view.u32(kRootCluster32);
    };
    uint32_t reserved = 0, spf = 0, spc = 0;
    take(boot, reserved, spf, spc);
    // Values from the first copy that fail are taken again from the backup six sectors on; the
    // backup's root cluster then replaces the first copy's in rootDirStart.
    if (!IsClusterSize(spc) || !SecondFatStartsWithMedia(source, s + reserved + spf)) {
        ReadSector(source, s + kBackupBootOffset, boot);
        take(boot, reserved, spf, spc);
        if (!IsClusterSize(spc) || !SecondFatStartsWithMedia(source, s + reserved + spf)) return 0;
    }
    g.sectorsPerFat = spf;
    g.sectorsPerCluster = spc;
    g.rootDirSectors = 0;
    g.reservedSectors = reserved;
    // FAT32 has no fixed root area, so data begins right after the two FATs; here rootDirStart
    // holds a cluster number, not a sector.
    g.cluster0Sector = s + reserved + 2 * spf - 2 * spc;
    g.fat1Start = s + reserved;
    g.fat2Start = s + reserved + spf;
    return 1;
}

// Clusters already in a chain: an open-addressing hash set of cluster
// numbers (4 bytes a slot, at most half full), so that a chain of n clusters
// costs about 8n bytes however it loops. Clusters 0 and 1 never enter it.
class ClusterSet {
public:
    // True when `cluster` was not in the set yet.
    bool Insert(uint32_t cluster) {
        // Growing before the table passes half full keeps at least one empty slot, so the probe
        // loop below always ends. The first insert grows the empty table to 64 slots.
        if ((m_count + 1) * 2 > m_slots.size()) Grow();
        size_t mask = m_slots.size() - 1;
        for (size_t i = Slot(cluster, mask);; i = (i + 1) & mask) {
            if (m_slots[i] == cluster) return false;
            if (m_slots[i] == kEmpty) {
                m_slots[i] = cluster;
                ++m_count;
                return true;
            }
        }
    }

private:
    // Slot value 0 marks an empty slot, so cluster 0 cannot be stored.
    static constexpr uint32_t kEmpty = 0;
    static size_t Slot(uint32_t cluster, size_t mask) {
        // Takes bits 32 to 63 of the 64-bit product, masked to the power-of-two slot count.
        return static_cast<size_t>((cluster * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }
    // Doubles the slots and reinserts every stored cluster. The new table is at most a quarter
    // full, so these inserts never grow it again.
    void Grow() {
        std::vector<uint32_t> old(std::max<size_t>(m_slots.size() * 2, 64), kEmpty);
        old.swap(m_slots);
        m_count = 0;
        for (uint32_t cluster : old)
            if (cluster != kEmpty) Insert(cluster);
    }

    std::vector<uint32_t> m_slots;
    size_t m_count = 0;
};

}  // namespace

int ValidateFatBootSector(SectorSource& source, const std::string& fileSystemName, uint64_t startSector) {
    if (fileSystemName == "FAT32") return ValidateFat32(source, startSector);
    return ValidateFat16(source, startSector, fileSystemName == "FAT12");
}

// The bit test holds only for powers of two, and the lower bound keeps 0 out: 1, 2 and 128 pass,
// while 0, 3 and 256 fail.
bool IsClusterSize(uint32_t sectors) { return sectors >= 1 && sectors <= 128 && (sectors & (sectors - 1)) == 0; }

bool IsFatName(const std::string& name) { return name == "FAT12" || name == "FAT16" || name == "FAT32"; }

bool IsWalkableGeometry(const VolumeGeometry& g) {
    return IsClusterSize(g.sectorsPerCluster) && g.fat1Start != 0;
}

uint64_t ClusterSector(const VolumeGeometry& g, uint32_t cluster) {
    // The cluster is widened before multiplying, so 0x0FFFFFF6 x 128 does not wrap at 32 bits.
    return g.cluster0Sector + uint64_t{cluster} * g.sectorsPerCluster;
}

FatTable::FatTable(SectorSource& source, const std::string& fileSystemName, uint64_t fatStart)
    : m_source(source),
      m_width(fileSystemName == "FAT12"   ? 12
              : fileSystemName == "FAT32" ? 32
                                          : 16),
      m_start(fatStart) {}

const uint8_t* FatTable::Pair(uint32_t index, bool& ok) {
    // Caches by sector index within the FAT and reads two sectors, so a FAT12 entry that starts on
    // a sector's last byte is whole. A failed read is cached too, so asking again for that index
    // repeats the failure without reading.
    if (!m_valid || m_index != index) {
        m_ok = m_source.Read(m_start + index, 2, m_buffer.data()) != 0;
        m_index = index;
        m_valid = true;
    }
    ok = m_ok;
    return m_buffer.data();
}

bool FatTable::Entry(uint32_t cluster, uint32_t& next) {
    bool ok = false;
    if (m_width == 12) {
        // Example: cluster 341 sits at byte 511, the last of sector 0, and its word takes byte 512
        // from the second cached sector. Because 341 is odd, the word's top 12 bits are taken.
        uint32_t offset = cluster * 3 / 2;
        ByteView pair(Pair(offset / kSectorSize, ok), 2 * kSectorSize);
        uint32_t word = pair.u16(offset % kSectorSize);
        next = (cluster & 1) ? word >> 4 : word & 0x0FFF;
    } else if (m_width == 32) {
        // 128 four-byte entries fill a sector, or 256 two-byte ones for FAT16; these reads use
        // only the first of the two cached sectors.
        next = ByteView(Pair(cluster / 128, ok), kSectorSize).u32(cluster % 128 * 4);
    } else {
        next = ByteView(Pair(cluster / 256, ok), kSectorSize).u16(cluster % 256 * 2);
    }
    return ok;
}

uint32_t LastCluster(const VolumeGeometry& g) {
    bool fat32 = g.fileSystemName == "FAT32", fat12 = g.fileSystemName == "FAT12";
    // A table of unknown size (an inferred volume) bounds nothing.
    uint64_t bits = fat32 ? 32 : fat12 ? 12 : 16;
    uint64_t entries = g.sectorsPerFat == 0 ? UINT64_MAX : uint64_t{g.sectorsPerFat} * kSectorSize * 8 / bits;
    // From 0x?FF7 up the values are marks (bad cluster, end of chain), not clusters.
    uint64_t last = std::min<uint64_t>(entries, fat32 ? 0x0FFFFFF7 : fat12 ? 0xFF7 : 0xFFF7);
    // Turns the entry count into the highest index: a one-sector FAT16 table has 512 x 8 / 16 =
    // 256 entries, so last is 255. Fewer than three entries leave 1, below the first data cluster
    // 2, so no chain step passes.
    last = last < 3 ? 1 : last - 1;
    uint64_t spc = g.sectorsPerCluster, end = theJob.rangeEnd;
    // Example: 1000 sectors from cluster0Sector to rangeEnd at 4 per cluster hold clusters 0 to
    // 249, so last is at most 249; the inner max keeps it at least 1.
    if (spc != 0 && end > g.cluster0Sector) last = std::min<uint64_t>(last, std::max<uint64_t>((end - g.cluster0Sector) / spc, 2) - 1);
    return static_cast<uint32_t>(last);
}

uint32_t DirectoryClusterLimit(const VolumeGeometry& g) {
    // Example: 8 sectors per cluster give 4096-byte clusters and a limit of 512; a cluster size of
    // 0 counts as 1 sector and gives 4096.
    uint32_t clusterBytes = std::max<uint32_t>(g.sectorsPerCluster, 1) * kSectorSize;
    return std::max<uint32_t>(kMaxDirectoryBytes / clusterBytes, 1);
}

std::vector<uint32_t> FollowClusterChain(SectorSource& source, const VolumeGeometry& g, uint32_t first, bool cap,
                                         uint32_t maxClusters) {
    std::vector<uint32_t> chain{first};
    bool fat12 = g.fileSystemName == "FAT12";
    if (g.fat1Start == 0 && !fat12) return chain;
    // The 26-cluster cap applies only to FAT16 and FAT32. With 8-sector clusters, a capped chain
    // gets min(512, 26) = 26.
    size_t limit = cap && !fat12 ? std::min<size_t>(maxClusters, kChainCap) : maxClusters;
    uint32_t last = LastCluster(g);
    FatTable fat(source, g.fileSystemName, g.fat1Start);
    ClusterSet seen;
    // Since 0 is the set's empty mark, only numbers from 2 up enter it.
    if (first >= 2) seen.Insert(first);
    WithMemoryGuard([&] {
        // A first cluster past LastCluster never enters the loop, so the chain is that cluster
        // alone.
        for (uint32_t c = first; chain.size() < limit && c <= last;) {
            uint32_t next = 0;
            // Free (0), reserved (1), bad and end marks, clusters past the
            // volume, an unreadable table and clusters already met end the chain.
            if (!fat.Entry(c, next) || next < 2 || next > last || !seen.Insert(next)) break;
            chain.push_back(next);
            c = next;
        }
    });
    return chain;
}

ClusterPieces PiecesOf(const VolumeGeometry& g) {
    uint32_t spc = g.sectorsPerCluster;
    // Example: 32 sectors per cluster are read as 4 pieces of 8, and 4 sectors per cluster as one
    // piece of 4. Cluster sizes are powers of two, so spc / 8 leaves no remainder.
    return spc >= 8 ? ClusterPieces{8, spc / 8} : ClusterPieces{spc, 1};
}

