/*
 * Reads FAT directory sectors into one buffer the size of a cluster piece, decodes each 32-byte
 * entry with DecodeDirectoryEntry and passes each accepted entry to the sink, with a deleted flag
 * that combines the entry's own mark and its parent's. FixedRoot reads the FAT12/16 root one
 * sector at a time, and Chain reads a cluster list one piece at a time. Both ask
 * ScanProgress::SafePoint before every read and return false when it refuses. Each run gets its
 * own SectorBefore, so a long name can be looked for in the previous directory sector but never
 * before the run's first sector.
 */
#include "fat/directory_walker.h"

#include "sectors/sector_source.h"

// m_buffer's size comes from m_pieces, so m_pieces must stay declared before m_buffer for this
// initializer order to hold.
DirectoryWalker::DirectoryWalker(SectorSource& source, ScanProgress& progress, const VolumeGeometry& geometry,
                                 Sink sink)
    : m_source(source),
      m_progress(progress),
      m_geometry(geometry),
      m_sink(std::move(sink)),
      m_pieces(PiecesOf(geometry)),
      m_buffer(size_t{m_pieces.sectorsPerPiece} * kSectorSize) {}

bool DirectoryWalker::FixedRoot() {
    // A zero root start means there is no fixed root, as on FAT32, so there is nothing to read and
    // the walk succeeds.
    if (m_geometry.rootDirStart == 0) return true;
    uint64_t rootStart = m_geometry.rootDirStart;
    // With rootStart 100, sector 101 gives 100 and sector 100 gives 0, so the long-name search
    // stops at the root's first sector.
    SectorBefore before = [rootStart](uint64_t at) -> uint64_t { return at > rootStart ? at - 1 : 0; };
    for (uint32_t s = 0; s < m_geometry.rootDirSectors; ++s) {
        if (!m_progress.SafePoint()) return false;
        uint64_t sector = rootStart + s;
        m_source.Read(sector, 1, m_buffer.data());
        // The end marker result is ignored here, so every root sector is read; root entries get
        // parent 0 and are never inherited as deleted.
        SectorEntries(m_buffer.data(), sector, before, 0, 'n', FirstCluster::LowHalf);
    }
    return true;
}

bool DirectoryWalker::Chain(const std::vector<uint32_t>& clusters, uint32_t parentId, char parentDeleted,
                            bool endEndsAll) {
    for (size_t k = 0; k < clusters.size(); ++k) {
        uint64_t start = ClusterSector(m_geometry, clusters[k]);
        // With rootless chains, the first cluster has no previous sector (0); otherwise, if
        // cluster k-1 starts at sector 200 with 4 sectors per cluster, previousEnd is 203.
        uint64_t previousEnd =
            k == 0 ? 0 : ClusterSector(m_geometry, clusters[k - 1]) + m_geometry.sectorsPerCluster - 1;
        SectorBefore before = [start, previousEnd](uint64_t at) { return at > start ? at - 1 : previousEnd; };
        for (uint32_t p = 0; p < m_pieces.count; ++p) {
            if (!m_progress.SafePoint()) return false;
            uint64_t first = start + p * 8;
            m_source.Read(first, m_pieces.sectorsPerPiece, m_buffer.data());
            for (uint32_t s = 0; s < m_pieces.sectorsPerPiece; ++s) {
                bool ended = SectorEntries(m_buffer.data() + size_t{s} * kSectorSize, first + s, before, parentId,
                                           parentDeleted, FirstCluster::BothHalves);
                // For a subfolder an end marker ends the whole folder; otherwise only the rest of
                // that sector is skipped.
                if (ended && endEndsAll) return true;
            }
        }
    }
    return true;
}

bool DirectoryWalker::HoldsDirectory(uint32_t cluster) {
    // Only the first 512 bytes of the piece are checked by ReadDotEntries.
    m_source.Read(ClusterSector(m_geometry, cluster), m_pieces.sectorsPerPiece, m_buffer.data());
    DotEntries dots;
    return ReadDotEntries(m_buffer.data(), dots);
}

bool DirectoryWalker::SectorEntries(const uint8_t* sector, uint64_t sectorNumber, const SectorBefore& before,
                                    uint32_t parentId, char parentDeleted, FirstCluster mode) {
    for (size_t i = 0; i < kEntriesPerSector; ++i) {
        // A first byte of 0x00 marks the directory's end, so no later entry in this sector is
        // decoded.
        if (sector[i * kDirEntrySize] == 0x00) return true;
        DirectoryEntry entry;
        // Dot entries, long-name pieces, unacceptable names and entries without a first cluster
        // are skipped silently.
        if (!DecodeDirectoryEntry(m_source, sector, i, sectorNumber, before, mode, entry)) continue;
        // An entry under a deleted folder is reported as deleted even when its own mark is intact.
        m_sink(entry, parentId, parentDeleted == 'y' || entry.deleted ? 'y' : 'n');
    }
    return false;
}
