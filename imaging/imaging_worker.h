#pragma once
// The imaging worker of Step 3: the job's range copied into an image set at
// theJob.imagingPath through the rescue passes, with the rescue map beside it
// (image_set_rescue.h), or onto disk theJob.imagingTargetDisk (source sector
// rangeStart + i to its sector i) in 1 MiB pieces. Stop takes effect after
// the read in hand; the report names the sector reached. Sectors the source
// could not read are zeros in the copy and listed, a run a line ("first
// last", absolute sectors), in the text file beside an image (Image.bad).
#include "found/scan_progress.h"
#include "sectors/sector_source.h"

#include <string>

class FoundItemStore;

ScanEnd RunImaging(SectorSource& source, FoundItemStore& store, ScanProgress& progress);
// How the last run ended: "Image creation completed successfully." or a
// text that begins "Image creation aborted".
const std::string& ImagingResult();
// Writes all `len` bytes at `offset` of the file or disk `fd`; false when
// they could not all be written.
bool WriteAllAt(int fd, const uint8_t* bytes, size_t len, uint64_t offset);
// The file of image part `part` for the destination path P: P without its
// last four characters, the part number and ".img".
std::string ImagePartFile(const std::string& path, uint64_t part);
