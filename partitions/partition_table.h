#pragma once
// The partition table of a disk as Step 2 reads it: the master boot record at
// sector 0 and the chain of extended boot records, or the GUID partition
// table when the master boot record protects one, without the operating
// system's help. Only FAT16, FAT32 and NTFS partitions are listed (and a
// FAT12 volume without a table or in a GPT entry).
//
// Master and extended boot records: four 16-byte entries at 0x1BE, each
//   +4 u8 type (0x05 / 0x0F: extended)  +8 u32 first sector  +12 u32 sectors
// and the signature 0x55 0xAA at 0x1FE. A logical entry counts from the
// extended boot record holding it; a link entry from the extended partition's
// start.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SectorSource;

constexpr int kMaxPartitions = 26;

struct PartitionEntry {
    std::string fileSystemName;  // "FAT12", "FAT16", "FAT32" or "NTFS"
    uint64_t startSector = 0;
    uint64_t endSector = 0;      // the first sector after the partition
    uintptr_t treeItem = 0;      // the Step 2 tree item, once shown
    std::string name;            // a GPT entry's name (UTF-8); empty for MBR
};

enum class PartitionScheme { None, Mbr, Gpt };

struct DiskPartitionTable {
    int count = 0;
    std::array<PartitionEntry, kMaxPartitions> entries;
    PartitionScheme scheme = PartitionScheme::None;
    bool gptBackupUsed = false;  // the primary GPT header or entries were damaged
};

// "MBR", "GPT" or "none".
const char* SchemeName(PartitionScheme scheme);

// One table per disk number, rebuilt each time Step 2 reads the disk.
extern std::array<DiskPartitionTable, kMaxPartitions> theDiskPartitions;

// Sector 0 of a disk formatted without a partition table: a FAT12, FAT16,
// FAT32 or NTFS volume starting at sector 0, told by its type text ("12" or
// "16" at 0x39, "32" at 0x55, "NTFS" at 3; the later test wins) and ending at
// the total sector count of its boot sector (FAT: 0x20, or the 16-bit 0x13
// when that is 0; NTFS: 0x28 plus the backup boot sector after it).
std::optional<PartitionEntry> SingleVolume(const uint8_t* sector0);

// Reads the partition table of disk number `disk` through `source` into
// theDiskPartitions[disk]. The extended chain stops at a record sector read
// before and at 26 partitions. A master boot record with a protective entry
// (type 0xEE, also beside others: a hybrid) gives the GPT's partitions, in
// entry order; `diskSectors` locates the backup GPT header (0: the size
// Step 1 recorded for the disk). The Activity Report says when the backup
// served.
const DiskPartitionTable& ReadPartitionTable(int disk, SectorSource& source, uint64_t diskSectors = 0);

// "Partition - N ( FS )".
std::string PartitionLabel(int number, const std::string& fileSystemName);
