#pragma once
// The FAT structures the scans share: boot-sector validation with the
// volume's geometry, cluster chains through the first allocation table, and
// cluster addressing.
//
// Boot sector fields (offsets in the 512-byte sector, little-endian):
//   0x0D u8   sectors per cluster, a power of two from 1 to 128
//   0x0E u16  reserved sectors (the FATs follow them)
//   0x11 u16  root directory entries (FAT12/16; 32 bytes each)
//   0x13 u16  total sectors of a small volume (FAT12/16)
//   0x16 u16  sectors per FAT (FAT12/16)
//   0x20 u32  total sectors
//   0x24 u32  sectors per FAT (FAT32)
//   0x2C u32  first cluster of the root directory (FAT32)
//   0x36      "FAT12" / "FAT16" type text (FAT12/16)
//   0x52      "FAT32" type text
//   0x1FE     0x55 0xAA
// FAT32 keeps a backup boot sector 6 sectors after the first. Every volume
// is taken to have two FAT copies; the first byte of a copy is the media byte,
// 0xF8 on hard-disk volumes.
#include "fat/volume_geometry.h"
#include "sectors/sector_source.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Validates the FAT16 or FAT32 boot sector at start sector S of the source and writes the job geometry. 1 accepted, 0
// refused (the geometry is then left as it was, except FAT32's rootDirStart). FAT12 volumes are validated by the FAT16
// rule (their layout is the same), with any media byte.
int ValidateFatBootSector(SectorSource& source, const std::string& fileSystemName, uint64_t startSector);

// A FAT cluster size: a power of two from 1 to 128 sectors.
bool IsClusterSize(uint32_t sectors);
// "FAT12", "FAT16" or "FAT32".
bool IsFatName(const std::string& name);

// The geometry can be walked: sectors per cluster is a power of two from 1
// to 128, and the first FAT starts somewhere.
bool IsWalkableGeometry(const VolumeGeometry& geometry);

// First sector of cluster c: cluster0Sector + c x sectorsPerCluster (32-bit).
uint64_t ClusterSector(const VolumeGeometry& geometry, uint32_t cluster);

// Entries of one FAT copy, read through the sector source two sectors at a
// time and kept: consecutive entries of a chain mostly lie in the same
// sector. FAT12 entries are 12 bits packed three bytes to a pair (even n: the
// low byte and the next byte's low 4 bits; odd n: the byte's high 4 bits and
// the next byte), FAT16 entries 16 bits, FAT32 entries 32 bits taken whole.
class FatTable {
public:
    FatTable(SectorSource& source, const std::string& fileSystemName, uint64_t fatStart);
    // Entry `cluster` into `next`; false when its sectors could not be read
    // (the entry then reads from the zero-filled bytes).
    bool Entry(uint32_t cluster, uint32_t& next);

private:
    const uint8_t* Pair(uint32_t index, bool& ok);

    SectorSource& m_source;
    int m_width;
    uint64_t m_start;
    std::array<uint8_t, 2 * kSectorSize> m_buffer{};
    uint32_t m_index = 0;
    bool m_valid = false, m_ok = false;
};

// The highest cluster number a chain may name: the last entry of the
// allocation table below the marks (0x?FF7 bad cluster, 0x?FF8 and up end of
// chain), and the last whole cluster before the job's range end when one is set.
uint32_t LastCluster(const VolumeGeometry& geometry);

// How many clusters a directory can span: 65,536 entries of 32 bytes.
uint32_t DirectoryClusterLimit(const VolumeGeometry& geometry);

// The chain of `first` through the first FAT copy, `first` included, at most
// `maxClusters` long. With `cap` the chain holds at most 26 clusters (FAT16
// and FAT32). Free and reserved entries, bad and end-of-chain marks, numbers
// past LastCluster and a cluster already in the chain end it, so a damaged
// table never makes it loop; memory and time stay linear in its length.
std::vector<uint32_t> FollowClusterChain(SectorSource& source, const VolumeGeometry& geometry, uint32_t first, bool cap,
                                         uint32_t maxClusters = UINT32_MAX);

// A cluster is read in pieces of min(sectorsPerCluster, 8) sectors.
struct ClusterPieces {
    uint32_t sectorsPerPiece;
    uint32_t count;
};
ClusterPieces PiecesOf(const VolumeGeometry& geometry);

