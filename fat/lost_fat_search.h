#pragma once
// The search for FAT file systems that no partition table describes any
// more, over the job's range (rangeStart up to rangeEnd):
//   1. every sector is looked at: FAT16 and FAT32 boot sectors become boot
//      hits, sectors that begin with "." and ".." entries directory hits;
//   2. phase 1: a boot sector explains the directories that lie on its
//      cluster grid (cluster0Sector + own cluster x sectors per cluster is
//      where the directory was found); each boot sector that explains one
//      becomes a candidate;
//   3. phase 2: a directory left over and a later one that lie on one grid
//      of 1 to 128 sectors per cluster infer a candidate of that grid (its
//      boot sector gone), and every directory left on the grid joins it.
// The candidates go to the store's file-system list, numbered from 1; each
// directory hit's mark is the number of its candidate (-1: none). The hits
// are indexed by their grid, so that phases 1 and 2 stay near linear in the
// number of hits.
#include "found/found_item_store.h"
#include "found/scan_progress.h"
#include "sectors/sector_source.h"

#include <string>
#include <vector>

// The search; on its end the progress signals "finished, to Step 2(c)".
// Cancelled: Back; a stop ends the reading and goes on to the phases.
ScanEnd RunLostFatSearch(SectorSource& source, FoundItemStore& store, ScanProgress& progress);
// The second pass, once Step 2(c) chose file system N (the store's current
// file-system number): its directory hits become folders under "Lost", then
// the exhaustive scan reads them.
ScanEnd RunLostFatTransfer(SectorSource& source, FoundItemStore& store, ScanProgress& progress);

// The phases alone, over hits already found (the search and the tests use
// them). `fileSystemName`: the job's, the name of an inferred candidate.
void MatchBootSectors(const std::vector<FatBootHit>& boots, FoundItemStore& store, ScanProgress& progress);
void InferFileSystems(const std::string& fileSystemName, FoundItemStore& store, ScanProgress& progress);

// The boot hit a FAT16 or FAT32 boot sector at `sector` gives; false for
// a sector that is neither.
bool ReadFatBootHit(const uint8_t* bytes, uint64_t sector, FatBootHit& hit);
