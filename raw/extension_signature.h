#pragma once
// The 28 file types Raw Recovery knows, and the list of them built from the
// user's ticks in Step 2(b). A type is recognised by a header at the start
// of a sector; its end comes from a size field in the header sector, from a
// footer, or from a rule of its own (the database pages of MDB, the
// directory sector of a compound document).
//
// DOC stands for the compound-document group: DOC, PMD, PPT and XLS files
// share the compound-file signature; which one a file is comes from its
// directory sector ("Root Entry" naming "WordDocument", "Workbook",
// "PowerPoint Document" or "PageMaker"), and they share one numbering. The
// rows PMD, PPT and XLS have no patterns of their own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kRawTypeCount = 28;
extern const std::array<const char*, kRawTypeCount> kRawTypeNames;  // "AVI" .. "ZIP", in table order
constexpr int kCompoundRow = 4;                                       // "DOC"

// One header or footer.
struct BytePattern {
    std::string owner;           // its type; for the compound markers the sub-type it stands for
    std::string bytes;
    int offset = 0;              // where it must stand in the sector; -1 anywhere
    bool enabled = false;
};

struct ExtensionSignature {
    std::string name;            // also the folder and the extension of the carved files
    std::vector<BytePattern> headers;
    int sizeFieldOffset = -1;    // a little-endian size in the header sector; -1 none
    int sizeFieldLength = -1;
    std::vector<BytePattern> footers;
    std::vector<BytePattern> endRules;  // the MDB database-page rule
    bool enabled = false;
    uint32_t fileCounter = 0;    // numbers the carved files of the type
    uint32_t maxSectors = 40960; // how far, from the header sector on, the end may lie
    uint64_t maxSize = 0;        // size-field types (and SAM's fixed length)
    bool compound = false;
};

using RawTicks = std::array<bool, kRawTypeCount>;

// One entry per row, in table order, ticked or not; only enabled ones are
// searched. Counters start at 0.
std::vector<ExtensionSignature> BuildSignatureList(const RawTicks& ticks);

// The list the raw search uses, built by Step 2(b)'s Next.
extern std::vector<ExtensionSignature> theSignatureList;
