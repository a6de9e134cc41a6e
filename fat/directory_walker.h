#pragma once
// Reading FAT directories entry by entry: the FAT12/16 root (a fixed run of
// sectors) and directories held in cluster chains (the FAT32 root and every
// subfolder), clusters read in pieces of min(sectors per cluster, 8) sectors.
// What becomes of each entry is the caller's: the quick scan adds it, the
// exhaustive scan names the folders it found with it.
#include "fat/directory_entry.h"
#include "fat/fat_volume.h"
#include "found/scan_progress.h"

#include <functional>
#include <vector>

class DirectoryWalker {
public:
    // An entry of the directory `parentId`; `deleted` is 'y' when the entry
    // or the directory it lies in is deleted.
    using Sink = std::function<void(const DirectoryEntry& entry, uint32_t parentId, char deleted)>;

    DirectoryWalker(SectorSource& source, ScanProgress& progress, const VolumeGeometry& geometry, Sink sink);

    // The FAT12/16 root: a fixed run of sectors. False when the job was cancelled.
    bool FixedRoot();
    // A directory held in a cluster chain: the FAT32 root (where an end
    // marker ends only its sector) or a subfolder (where it ends the folder).
    bool Chain(const std::vector<uint32_t>& clusters, uint32_t parentId, char parentDeleted, bool endEndsAll);
    // A subfolder's first piece must begin with its "." and ".." entries;
    // otherwise its cluster no longer holds a directory.
    bool HoldsDirectory(uint32_t cluster);

private:
    // True when the sector holds the end marker.
    bool SectorEntries(const uint8_t* sector, uint64_t sectorNumber, const SectorBefore& before, uint32_t parentId,
                       char parentDeleted, FirstCluster mode);

    SectorSource& m_source;
    ScanProgress& m_progress;
    const VolumeGeometry& m_geometry;
    Sink m_sink;
    ClusterPieces m_pieces;
    std::vector<uint8_t> m_buffer;
};
