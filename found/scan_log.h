#pragma once
// Scan logs: the result of a scan kept in a file, to come back to without
// reading the disk's structures again. Two kinds, by extension: a Step 4 log
// (".ST4": the job, the file systems a search found and the store's folders
// and files) and a Step 2(c) log (".ST2C": the same, with the search's hits
// between the file systems and the store).
//
// Layout (little-endian; strings UTF-16LE without terminator):
//   "Vornix" (12 bytes)  u32 model length, the disk's model
//   u8 disk number, drive letter, job disk number, selected partition
//   u8 length + file-system name; u8 length + selected label
//   u64 range start, range end; the job's geometry (12 x u32); the worker's
//   geometry (12 x u32) and u8 length + its file-system name
//   u32 exhaustive flag, search flag, search passes, current file system
//   [search]  u32 count, 68-byte file-system records
//   [search, Step 2(c)]  u32 count, directory hits; u32 count, MFT file hits
//   u32 count, folders; u32 count, files
// Names in records are u8 length + characters, at most 255 of them.
//
// A log comes from outside, as a disk does: every count and length is
// checked against what is left of the file before anything is allocated
// or read; a log that breaks off ends the load with "Error in file.",
// keeping what was read.
#include "found/found_item_store.h"
#include "found/scan_progress.h"

#include <string>

enum class LogKind { Step4, Step2c };

// Where a log chosen under `chosen` goes: its file name in capitals, with
// ".ST4" or ".ST2C" added when it has not that extension already.
std::string ScanLogPath(const std::string& chosen, LogKind kind);
// Writes the job and the store to `path` (through a file beside it, renamed
// when complete). False after "Unable to open file. Please close if this
// file is opened." (or a write that failed).
bool SaveScanLog(const std::string& path, LogKind kind, const FoundItemStore& store);

// Step 2's Load Log: the header and the file systems. The model of the disk
// chosen must be the log's ("You Have Selected Wrong Disk."); the job is
// restored (the disk stays the one chosen), the file systems go to the
// store, and the job remembers where the body begins (logLoaded set). False
// after its message.
bool LoadScanLogHeader(const std::string& path, FoundItemStore& store);
// The worker's part: the hits (Step 2(c) log) or the folders and files
// (Step 4 log). The log is then used up (logLoaded cleared), but for a
// search's Step 4 log, whose file system's transfer follows. False after its
// message; a stop ends the reading early, Back at once.
bool LoadScanLogBody(FoundItemStore& store, ScanProgress& progress);
