/*
 * Turns the file-system candidates found by a lost-partition search into labels and selections.
 * CandidateLabel and CandidateNumber convert between a candidate's 1-based position and its tree
 * text. ShowCandidate copies the chosen candidate's geometry into theJob and fills in what an
 * inferred FAT candidate lacks. CandidateSize formats the candidate's extent, and FindFatCopies
 * scans raw sectors before cluster 0, at most once per candidate.
 */
#include "partitions/lost_file_systems.h"

#include "app/recovery_job.h"
#include "platform/text_codec.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <vector>

namespace {

// Looks for the two FAT copies of an inferred candidate before its cluster
// 0 (from 550 sectors before it for FAT16, 30,000 for FAT32; from sector 63
// when it lies closer to the start): their first sectors begin F8 FF FF.
void FindFatCopies(SectorSource& source, FileSystemCandidate& c, bool fat32) {
    uint64_t reach = fat32 ? 30000 : 550, end = c.cluster0Sector;
    // Example: a FAT32 candidate with cluster 0 at sector 100,000 is searched from 70,000 to
    // 99,999, one at 20,000 from 63, and one at or below 63 not at all.
    uint64_t from = end <= reach ? 63 : end - reach;
    constexpr uint32_t kBlock = 2048;
    std::vector<uint8_t> block(size_t{kBlock} * kSectorSize);
    std::vector<uint64_t> found;
    for (uint64_t s = from; s < end && found.size() < 2;) {
        auto n = static_cast<uint32_t>(std::min<uint64_t>(kBlock, end - s));
        // When ReadWhole fails, the block is read with Read instead.
        if (!source.ReadWhole(s, n, block.data())) source.Read(s, n, block.data());
        // The search stops at the second match, even in the middle of a block.
        for (uint32_t i = 0; i < n && found.size() < 2; ++i) {
            const uint8_t* sector = block.data() + size_t{i} * kSectorSize;
            if (sector[0] == 0xF8 && sector[1] == 0xFF && sector[2] == 0xFF) found.push_back(s + i);
        }
        s += n;
    }
    if (!found.empty()) c.fat1Start = found[0];
    if (found.size() < 2) return;
    c.fat2Start = found[1];
    // The distance between the two copies is taken as the size of one FAT; the search window keeps
    // it below 30,000, well within uint32_t.
    c.sectorsPerFat = static_cast<uint32_t>(c.fat2Start - c.fat1Start);  // at most 30,000 apart
    // For FAT32 the value 2 is stored as is; for FAT16 the root directory is placed right after
    // the second copy.
    c.rootDirStart = fat32 ? 2 : c.fat2Start + c.sectorsPerFat;
}

}  // namespace

std::string CandidateLabel(int number, const FileSystemCandidate& candidate) {
    // The job's file-system name, not the candidate's, decides whether the label reads NTFS.
    std::string name = theJob.fileSystemName == "NTFS" ? "NTFS" : platform::Utf16ToUtf8(candidate.fileSystemName);
    return "File System " + std::to_string(number) + " - " + name;
}

int CandidateNumber(const std::string& label) {
    const std::string prefix = "File System ";
    if (label.compare(0, prefix.size(), prefix) != 0) return 0;
    int number = 0;
    // Digits are read until the first non-digit, and the cap stops at nine digits so the int
    // cannot overflow; "File System 12 - FAT32" gives 12 and "File System x" gives 0.
    for (size_t i = prefix.size(); i < label.size() && label[i] >= '0' && label[i] <= '9' && number < 100000000; ++i)
        number = number * 10 + (label[i] - '0');
    return number;
}

bool ShowCandidate(SectorSource& source, FoundItemStore& store, int number) {
    if (number < 1 || static_cast<size_t>(number) > store.fileSystems.size()) return false;
    FileSystemCandidate& c = store.fileSystems[static_cast<size_t>(number) - 1];
    VolumeGeometry& g = theJob.jobGeometry;
    // An NTFS candidate only sets the cluster size and cluster 0 (its start sector); the job's FAT
    // fields and file-system name are left as they were.
    if (c.fileSystemName == u"NTFS") {
        g.sectorsPerCluster = c.sectorsPerCluster;
        g.cluster0Sector = c.startSector;
        return true;
    }
    g.cluster0Sector = c.cluster0Sector;
    theJob.fileSystemName = platform::Utf16ToUtf8(c.fileSystemName);
    bool fat32 = theJob.fileSystemName == "FAT32";
    // fatCopiesSought makes the sector search run once per candidate, even when it finds nothing.
    if (c.fat1Start == 0 && !c.fatCopiesSought) FindFatCopies(source, c, fat32);
    c.fatCopiesSought = true;
    g.fat1Start = c.fat1Start;
    g.fat2Start = c.fat2Start;
    g.reservedSectors = c.reservedSectors;
    // A FAT16 with no known root directory size gets 32 sectors, and a missing root start becomes
    // 2.
    g.rootDirSectors = c.rootDirSectors == 0 && theJob.fileSystemName == "FAT16" ? 32 : c.rootDirSectors;
    g.rootDirStart = c.rootDirStart == 0 ? 2 : c.rootDirStart;
    g.sectorsPerCluster = c.sectorsPerCluster;
    g.sectorsPerFat = c.sectorsPerFat;
    // Missing ends and starts are written into the stored candidate, so CandidateSize and the
    // panel see them.
    if (c.endSector == 0) c.endSector = theJob.rangeEnd;
    if (c.startSector == 0) c.startSector = c.cluster0Sector;
    return true;
}

std::string CandidateSize(const FileSystemCandidate& c) {
    // When the end is not above the start, the size is 0 bytes and the text is empty.
    uint64_t bytes = c.endSector > c.startSector ? (c.endSector - c.startSector) * kSectorSize : 0;
    constexpr uint64_t kMiB = 1 << 20, kGiB = 1 << 30;
    // Sizes are truncated: 1.5 GiB shows as "1 GB" and 1023 MiB as "1023 MB".
    if (bytes >= kGiB) return std::to_string(bytes / kGiB) + " GB";
    if (bytes >= kMiB) return std::to_string(bytes / kMiB) + " MB";
    return {};
}
