#pragma once
// Imaging a failing disk: the passes that read the good areas first and
// struggle with the bad ones last, keeping the rescue map up to date so that
// the work can be stopped and resumed without reading anything twice.
//
//   copying  pass 1: forward over non-tried areas in blocks of blockSectors
//            (aligned on multiples of it). A failed block becomes non-trimmed
//            and the next read jumps ahead by a skip that starts at one block
//            and doubles at every failure in a row up to maxSkipSectors, and
//            falls back to nothing after a good read: a bad area costs a few
//            reads, not one a block.
//            pass 2: the same backward, over what pass 1 jumped over, from
//            the end: the good data behind each bad area is read first.
//            pass 3: forward over whatever is still non-tried, without
//            skipping, so that every area has been tried before trimming.
//   trimming each non-trimmed block sector by sector from its leading edge
//            forward and from its trailing edge backward, each up to the
//            first sector that fails (which becomes bad); what lies between
//            becomes non-scraped.
//   scraping every non-scraped sector by itself: finished or bad.
//   retrying retryPasses passes over the bad sectors, one at a time.
//
// Every read covers sectors that are not finished, so a finished sector is
// never read again, and resuming is running the passes on a loaded map: a
// phase runs when the map holds blocks of its status, the pass and position
// of the status line are taken up where they were. Nothing is ever asked:
// a failed read is noted in the map and the passes go on.
#include "imaging/rescue_map.h"

#include <cstdint>
#include <functional>

// The medium and the image, in 512-byte sectors from the range's first.
class RescueIo {
public:
    virtual ~RescueIo() = default;
    // How many of the `count` sectors were read into `buffer`, from the
    // first on: all of them, or those before the sector where the medium
    // failed (a disk reports a read cut short so), or none.
    virtual uint32_t Read(uint64_t sector, uint32_t count, uint8_t* buffer) = 0;
    // True when all `count` sectors were stored in the image.
    virtual bool Write(uint64_t sector, uint32_t count, const uint8_t* data) = 0;
};

struct RescueOptions {
    uint32_t blockSectors = 128;  // 64 KiB a read in the copying passes
    // The largest skip; 0: 1 % of the range, at least one block, at most 1 GiB.
    uint64_t maxSkipSectors = 0;
    uint32_t retryPasses = 0;
};

struct RescueProgress {
    BlockStatus phase;  // the status being worked on (copying: NonTried ...)
    uint32_t pass;      // within the phase, from 1
    uint64_t position;  // byte of the range being worked on
    uint64_t rescuedBytes, badBytes, badAreas;
    double bytesPerSecond;  // rescued bytes over the last second or so
};

struct RescueHooks {
    // After every read; the map is up to date.
    std::function<void(const RescueProgress&)> progress;
    // Checked between reads: false stops the passes (a pause waits inside).
    std::function<bool()> safePoint;
    // Writes the map. Called after every read with `mustWrite` false (the
    // caller may let some go by, for instance within a second of the last
    // one) and with `mustWrite` true at the end of every pass and before the
    // passes return. False: the map could not be written, and the passes end.
    std::function<bool(bool mustWrite)> saveMap;
};

enum class RescueEnd {
    Finished,     // every pass ran; the status line says finished
    Stopped,      // the safe point said stop
    WriteFailed,  // the image took no more; the block in hand stays as it was
    MapNotSaved,  // saveMap failed
};

// Runs the passes over the map's unfinished areas, reading through `io`
// and writing what was read into the image.
RescueEnd RunRescue(RescueIo& io, RescueMap& map, const RescueOptions& options, const RescueHooks& hooks);
