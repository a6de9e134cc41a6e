#pragma once
// The FAT exhaustive scan: for a volume whose directory tree is broken. It
// looks at the first sector of every cluster of the job's range for a
// directory (its "." entry naming that very cluster, ".." after it), lists
// each as a folder "Dir<n>" under the folder its ".." names, or under "Lost"
// when that folder was not found; then reads the root directory and every
// folder found, which gives the folders the names their entries hold and
// lists their files. In the lost-file-system flow (the job's lostFsSearch)
// the folders are already in the store: only the chosen file system's are
// read.
#include "found/found_item_store.h"
#include "found/scan_progress.h"
#include "sectors/sector_source.h"

ScanEnd RunFatExhaustiveScan(SectorSource& source, FoundItemStore& store, ScanProgress& progress);
