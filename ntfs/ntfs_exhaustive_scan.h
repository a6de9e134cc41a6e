#pragma once
// The NTFS exhaustive scan: NTFS folders and files anywhere in the job's
// range, without trusting a boot sector or $MFT.
//   1. every sector is looked at: MFT records ("FILE", 1024 bytes) become
//      directory or file hits, index blocks ("INDX") index-block hits and,
//      in the lost-file-system search, NTFS boot sectors boot hits;
//   2. directories whose index root names no entry learn their MFT number
//      from the entry that names them in an index block (matched by name,
//      parent and creation time);
//   3. the records still without a number are numbered by their order on
//      the disk, between the numbers known around them;
//   4. volumes are tested (start sector, sectors per cluster): a directory
//      belongs to one when its first index block lies where the volume's
//      cluster grid puts it. Boot sectors, or the range itself, give the
//      volumes to test; pairs of directories whose first index blocks were
//      found give the volumes whose boot sectors are gone.
// The directories' marks are the volumes' numbers. The scan then moves the
// hits into the store as file system 1, or, in the search, leaves the
// volumes for Step 2(c) to choose from.
#include "found/found_item_store.h"
#include "found/scan_progress.h"
#include "sectors/sector_source.h"

#include <vector>

ScanEnd RunNtfsExhaustiveScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress);
// The search's second pass, once Step 2(c) chose volume N (the store's
// current file-system number): the hits move into the store.
ScanEnd RunNtfsTransfer(SectorSource& source, FoundItemStore& store, ScanProgress& progress);

// Step 3's numbering alone, over hits in sector order (the scan and the
// tests use it): each record without a number takes the one after the
// record before it.
void NumberRecords(FoundItemStore& store, ScanProgress& progress);
