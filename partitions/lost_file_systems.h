#pragma once
// Step 2(c) without its window: the file systems a search found, their
// labels, and what showing one does: an inferred FAT file system (its boot
// sector gone) gets its FAT copies looked for before its cluster 0, and the
// job takes the chosen one's geometry.
#include "found/found_item_store.h"

#include <string>

class SectorSource;

// "File System 3 - FAT32" ("File System 3 - NTFS" when the job's file
// system is NTFS).
std::string CandidateLabel(int number, const FileSystemCandidate& candidate);
// The number of a label: the decimal number after "File System " and before
// " -"; 0 when there is none.
int CandidateNumber(const std::string& label);
// Shows candidate `number` (from 1) of the store's list: completes it in the
// list and writes the job's geometry, file-system name and, for a FAT one
// without an end, its end from the range. False when there is no such one.
bool ShowCandidate(SectorSource& source, FoundItemStore& store, int number);
// "N MB" from 1 MiB up to 1 GiB, "N GB" from there; empty below 1 MiB.
std::string CandidateSize(const FileSystemCandidate& candidate);
