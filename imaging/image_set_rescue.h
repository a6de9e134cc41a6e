#pragma once
// Disk Imaging into an image set through the rescue passes. The parts of the
// set are made at their full size when the image starts afresh, and every
// sector read is written at its own place in its part. Beside the image lies
// its rescue map: the destination path P without its last four characters
// (".img"), then ".map" (Image.map for Image.img). Positions in the map are
// bytes of the source range, so part boundaries do not show in it. When the
// map is there already the image is taken up where the map says, and only
// what it does not mark finished is read.
#include "found/scan_progress.h"
#include "imaging/rescue_map.h"
#include "imaging/rescue_passes.h"
#include "sectors/sector_source.h"

#include <string>

struct ImageSetRescue {
    RescueEnd end = RescueEnd::Finished;
    bool begun = false;       // the set and its map were ready and the passes ran
    bool cancelled = false;   // the worker was told to leave (not Step 3's Stop)
    std::string failure;      // the result's text when the rescue could not run or the image took no more
    RescueMap map;            // as last saved
    std::string lastName;     // the part written last
    uint64_t parts = 0;       // the files of the set
};

// Images the job's range (theJob.rangeStart, rangeEnd) of `source`'s medium
// into the set at theJob.imagingPath. The medium is read through a source of
// its own that never raises the Bad Sectors prompt: a failed read is noted in
// the map. Stop and cancel end the passes with the map saved.
ImageSetRescue RunImageSetRescue(SectorSource& source, ScanProgress& progress);

// The map file of the image set at destination path `path`.
std::string ImageMapFile(const std::string& path);

// A rescue's progress on one line: the phase and pass, the bytes rescued,
// the bad bytes and areas and the rate.
std::string RescueStatusText(const RescueProgress& progress);
