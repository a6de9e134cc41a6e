#pragma once
// The dates of found items as Step 4 lists them, and as ISO 8601 texts.
// FAT items hold DOS date and time values (local time of the writer); NTFS
// items FILETIMEs, shown without a time-zone adjustment.
#include "found/found_item_store.h"

#include <string>

enum class DateColumn { Modified, Created, Accessed };

// "05-Mar-2004 17:09" (FAT; the accessed column has the date only) or
// "05-Mar-2004 17:09:33" (NTFS). A month of 0 or above 12 reads "Err".
std::string ListDate(const FoundTimes& times, DateColumn column, bool ntfs);
// "2004-03-05T17:09:32" ("2004-03-05" for a FAT access date); empty when the
// value is no calendar date.
std::string IsoDate(const FoundTimes& times, DateColumn column, bool ntfs);

// The calendar date the date filters (saving options, search) compare: the
// DOS date's own fields on FAT (not checked, so month 0 stays 0), the
// FILETIME's date on NTFS. False on other file systems, whose items every
// date filter lets pass.
bool FilterDate(const FoundTimes& times, DateColumn column, const std::string& fileSystemName, int& year, int& month,
                int& day);
// The filters' day count in hours: ((year x 12 + month) x 30 + day) x 24,
// months of 30 days, so that any day number orders as it reads.
int64_t FilterHours(int year, int month, int day);
