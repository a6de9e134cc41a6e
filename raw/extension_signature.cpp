/*
 * Builds the raw search's signature list from the user's ticks. A private table holds one Row per
 * entry of kRawTypeNames, in the same order, with each type's headers, header offset, footers,
 * size-field offset and limits. BuildSignatureList copies each row into an ExtensionSignature and
 * enables it from its tick. The compound row also takes in the markers of its sub-types as extra
 * footers, so one signature serves the whole group.
 */
#include "raw/extension_signature.h"

#include "found/found_item_store.h"

// This order is the index shared by the ticks, the table rows, the dialog's list and kCompoundRow;
// they must change together.
const std::array<const char*, kRawTypeCount> kRawTypeNames = {
    "AVI", "BMP", "CDR", "CPP", "DOC", "DWG", "EML", "HTML", "JPEG", "MDB", "PDF", "PMD", "PNG", "PPT",
    "PSD", "RAR", "RTF", "SAM", "SWF", "TIF", "WK1", "WK3", "WK4", "WKS", "WPD", "XLS", "XML", "ZIP"};

std::vector<ExtensionSignature> theSignatureList;

namespace {

using std::string;

// Bytes given as a string literal that may hold NULs.
template <size_t N>
string Bytes(const char (&text)[N]) {
    // N - 1 drops the literal's closing NUL but keeps embedded ones, which a constructor taking
    // only a char pointer would stop at.
    return string(text, N - 1);
}

// The defaults mean no size field (-1), no size cap (0) and a reach of 40960 sectors from the
// header, the same as ExtensionSignature's default.
struct Row {
    std::vector<string> headers;
    int headerOffset = 0;
    std::vector<string> footers;
    int sizeOffset = -1;
    uint64_t maxSize = 0;
    uint32_t maxSectors = 40960;
};

// The table, row by row in the order of kRawTypeNames.
std::vector<Row> Rows() {
    // Rows written as {} have no headers, so their types are never enabled on their own; the zero
    // strings supply the NUL runs of the PSD and TIF footers.
    const string zeros15(15, '\0'), zeros16(16, '\0');
    return {
        {{"RIFF"}, 0, {}, 4, 0x40000000},                                                 // AVI
        {{"BM"}, 0, {}, 2, 0x6400000},                                                    // BMP
        {{"RIFF"}, 0, {}, 4, 0x6400000},                                                  // CDR
        {{"// "}, 0, {Bytes("\x7D\x0D\x0A\x00\x00")}, -1, 0, 1000},                       // CPP
        {{Bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")}, 0, {}},                             // DOC (markers apart)
        {{"AC1015"}, 0, {Bytes("\xAC\xDB\xBF\xF6\xED\xC3\x55\xFE\x00\x00")}, -1, 0, 0x200000},  // DWG
        {{"MIME-"}, 0, {Bytes("\x0D\x0A\x00\x00")}},                                      // EML
        {{"<html>", "\r\n<html>", "<HTML>", "\r\n<HTML>"}, 0, {"</html>", "</HTML>"}},    // HTML
        {{"JFIF"}, 6, {Bytes("\xFF\xD9")}},                                               // JPEG
        {{Bytes("\x00\x01\x00\x00Stan")}, 0, {}},                                         // MDB
        {{"%PDF"}, 0, {"%%EOF"}},                                                         // PDF
        {},                                                                               // PMD
        {{"\x89PNG"}, 0, {Bytes("END\xAE\x42\x60\x82")}},                                 // PNG
        {},                                                                               // PPT
        {{"8BPS"}, 0, {"\xFF" + zeros15}},                                                // PSD
        {{"Rar!"}, 0, {Bytes("\x00\x40\x07\x00")}},                                       // RAR
        {{"{\\rtf1"}, 0, {Bytes("\x00\x00")}},                                            // RTF
        {{"reg"}, 0, {}, -1, 0x7000},                                                     // SAM
        {{"FWS"}, 0, {}, 4, 0x6400000},                                                   // SWF
        {{Bytes("II*\x00")}, 0, {zeros16}},                                               // TIF
        {{Bytes("\x00\x00\x02\x00\x06\x04\x06\x00")}, 0, {Bytes("\x00\x01\x00\x00\x00")}},  // WK1
        {{Bytes("\x00\x00\x1A\x00\x00\x10\x04\x00")}, 0, {Bytes("\x00\x01\x00\x00\x00\x00\x00\x00")}},  // WK3
        {{Bytes("\x00\x00\x1A\x00\x02\x10\x04\x00")}, 0, {Bytes("WK3\x00WK3")}},          // WK4
        {{Bytes("\x00\x00\x02\x00\x04\x04\x06\x00")}, 0, {Bytes("\x00\x01\x00\x00\x00")}},  // WKS
        {{"\xFFWPC"}, 0, {}, 4, 256000},                                                  // WPD
        {},                                                                               // XLS
        {{"<?xml"}, 0, {Bytes("\x0D\x0A\x00\x00")}},                                      // XML
        {{"PK"}, 0, {Bytes("PK\x05\x06")}},                                               // ZIP
    };
}

// The compound document's markers, each standing for the sub-type it names.
const std::pair<const char*, string> kCompoundMarkers[] = {
    {"DOC", "Word.Document"},
    {"PPT", Bytes("\x00\x00\x00\x14\x00\x00\x00\x5F\xC0\x91\xE3")},
    {"XLS", Bytes("\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04")},
    {"PMD", "DISPLAY"},
};

// A linear search by name; a name not in the table gives false.
bool Ticked(const RawTicks& ticks, const char* name) {
    for (size_t i = 0; i < kRawTypeCount; ++i)
        if (string(kRawTypeNames[i]) == name) return ticks[i];
    return false;
}

}  // namespace

std::vector<ExtensionSignature> BuildSignatureList(const RawTicks& ticks) {
    std::vector<ExtensionSignature> list;
    // The whole build runs inside WithMemoryGuard, with the out-of-memory text given to it.
    WithMemoryGuard(
        [&] {
            std::vector<Row> rows = Rows();
            for (size_t i = 0; i < kRawTypeCount; ++i) {
                ExtensionSignature s;
                s.name = kRawTypeNames[i];
                const Row& row = rows[i];
                bool on = ticks[i];
                if (static_cast<int>(i) == kCompoundRow) {
                    s.compound = true;
                    // The compound row is switched on when any member of its group is ticked,
                    // since PMD, PPT and XLS files are found only through its header.
                    on = ticks[i] || Ticked(ticks, "PMD") || Ticked(ticks, "PPT") || Ticked(ticks, "XLS");
                    for (const auto& [owner, marker] : kCompoundMarkers)
                        s.footers.push_back({owner, marker, -1, Ticked(ticks, owner)});
                }
                // Every header and footer carries the row's on state, so turning a type off
                // silences all of its patterns.
                for (const string& header : row.headers) s.headers.push_back({s.name, header, row.headerOffset, on});
                for (const string& footer : row.footers) s.footers.push_back({s.name, footer, -1, on});
                // MDB's end rule reuses its first header, the pattern that marks where the next
                // database begins, so the MDB row must keep at least one header.
                if (s.name == "MDB") s.endRules.push_back({"MDB", s.headers[0].bytes, 0, on});
                if (row.sizeOffset >= 0) {
                    s.sizeFieldOffset = row.sizeOffset;
                    // A size field is always 4 bytes wide.
                    s.sizeFieldLength = 4;
                }
                s.maxSize = row.maxSize;
                s.maxSectors = row.maxSectors;
                // A type with no headers cannot be matched, so PMD, PPT and XLS stay disabled even
                // when ticked and are reached through the compound row.
                s.enabled = on && !row.headers.empty();
                list.push_back(std::move(s));
            }
        },
        "Out Of Memory");
    return list;
}
