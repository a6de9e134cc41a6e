#pragma once
// Raw Recovery's search: the job's range read in blocks of 1000 sectors;
// at each sector not inside an open file, the headers of the ticked types
// (theSignatureList) are tried; a header opens a candidate, whose end comes
// from its type's rule:
//   - a size field in the header sector: size / 512 + 2 sectors (AVI and
//     WPD look at the next sectors while the size reads 0; SAM has a fixed
//     size);
//   - a footer: through the sector after the footer's (HTML: the footer's);
//   - a compound document: its directory sector names the sub-type, whose
//     marker ends the file through the sector after it;
//   - MDB: the database pages that follow.
// A file is written whole sectors as DESTINATION/TYPE/n.TYPE, n counting the
// type's ends from 0; the search goes on after the sector that ended it. A
// candidate without an end within its type's sectors (or whose size cannot
// be) is dropped, and the search goes on from the sector after its header.
//
// The ends are found by scanning ahead in large reads (a type's footers
// are searched once over a stretch, however many candidates ask), and a
// file is written from the sectors in memory where they still are.
#include "found/scan_progress.h"
#include "raw/extension_signature.h"
#include "sectors/sector_source.h"

#include <functional>
#include <string>

class FoundItemStore;

// The worker of Step 3 in Raw Recovery: carves into theSavingRun.destination
// with theSignatureList, writes both reports and says how it ended.
ScanEnd RunRawSearch(SectorSource& source, FoundItemStore& store, ScanProgress& progress);

struct CarvedFile {
    std::string type;        // the folder: the type, or a compound document's sub-type
    uint32_t number = 0;
    uint64_t firstSector = 0;
    uint64_t sectors = 0;
    std::string path;
    bool written = false;    // false: it could not be created or written
};
// How the last search ended: "Raw Saving Completed Successfully.", "Raw
// Search Aborted." or the count of files that could not be written.
const std::string& RawSearchResult();
// Told of every file the search carves (the command line prints them).
void SetCarveListener(std::function<void(const CarvedFile&)> listener);

// The first enabled type whose header stands at the start of `sector` (512
// bytes), in table order; -1 for none.
int MatchHeader(const std::vector<ExtensionSignature>& list, const uint8_t* sector);
// The sub-type a compound file's directory sector names ("Root Entry" and
// then "WordDocument", "Workbook", "PowerPoint Document" or "PageMaker"
// anywhere in it, first position first); empty when it is none.
std::string DetectCompoundSubtype(const uint8_t* sector);
