#pragma once
// The GUID partition table, read without the system's help.
//
// Header (sector 1; its backup in the disk's last sector):
//   +0 "EFI PART"  +12 u32 header size  +16 u32 CRC32 of the header (taken
//   with this field zeroed)  +24 u64 this header's sector  +32 u64 the other
//   header's sector  +40 u64 first usable sector  +48 u64 last usable sector
//   +72 u64 first sector of the entry array  +80 u32 entry count
//   +84 u32 entry size  +88 u32 CRC32 of the entry array
// Entry (entry size bytes, at least 128):
//   +0 type GUID (16 bytes)  +32 u64 first sector  +40 u64 last sector
//   (inclusive)  +56 name, 36 UTF-16 characters
// A disk with a GPT carries a protective MBR: an entry of type 0xEE.
#include <cstdint>
#include <string>
#include <vector>

class SectorSource;

struct GptPartition {
    std::string typeGuid;    // "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7"
    uint64_t firstSector = 0;
    uint64_t endSector = 0;  // the first sector after the partition
    std::string name;        // UTF-8
};

struct GptTable {
    bool found = false;         // a header and its entries passed their checks
    bool backupUsed = false;    // the primary header or entries failed; the backup served
    std::vector<GptPartition> partitions;  // the used entries, in entry order
};

// Reads the GPT of a disk of `diskSectors` sectors: the primary header and
// entries, else the backup header in the last sector and its entries. Entries
// whose sectors lie outside the disk are left out; an entry array that does
// not fit the disk, or a header that fails its CRC, is not used.
GptTable ReadGpt(SectorSource& source, uint64_t diskSectors);

// The standard CRC-32 (IEEE 802.3, reflected, as zlib computes it).
uint32_t Crc32(const uint8_t* data, size_t size);

// Type GUIDs that hold FAT or NTFS volumes, for entries whose boot sector
// has no type text.
extern const char* const kBasicDataGuid;
extern const char* const kEfiSystemGuid;
extern const char* const kWindowsRecoveryGuid;
