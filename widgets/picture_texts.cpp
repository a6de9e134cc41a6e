/*
 * Keeps the texts drawn over each picture, keyed by the picture's base name, and looks them up.
 * Table builds one static map on its first call. PictureTexts tries the exact name first, then the
 * name of the normal picture behind a highlighted one, and gives a shared empty list for a name
 * with no texts. Both containers are function statics, so every reference handed out stays valid
 * until the program ends.
 */
#include "widgets/picture_texts.h"

#include <map>

namespace {

// In the artwork's own units: x, y of the baseline (its middle when
// centred), the pixel size at the desktop's usual font, bold, centred,
// colour, text.
const std::map<QString, std::vector<PictureText>>& Table() {
    // The map is built once, on the first call, so references into it stay valid. Keys are
    // case-sensitive: "step1" matches, "Step1" does not. The fields are doubles, so a half-unit
    // position such as the 22.5 of Help's "?" is kept as written.
    static const std::map<QString, std::vector<PictureText>> table{
        {"Back",
         {{60, 23, 14, true, true, 0xffffff, "Back"}}},
        {"ExhaustiveScan",
         {{120, 124, 19, true, true, 0xffffff, "Exhaustive Scan"},
          {120, 144, 12, false, true, 0xcfe0f6, "Lost and formatted partitions"}}},
        {"FrontV",
         {{160, 118, 46, true, false, 0xffffff, "Vornix"},
          {162, 146, 15, false, false, 0xcfe0f6, "Data recovery for FAT and NTFS"},
          {240, 226, 12, false, true, 0x9fb8d9, "Reading your disks, never writing to them"}}},
        {"Help",
         {{16, 22.5, 12, true, true, 0xffffff, "?"},
          {62, 23, 14, true, true, 0xffffff, "Help"}}},
        {"ImageCreation",
         {{120, 124, 19, true, true, 0xffffff, "Disk Imaging"},
          {120, 144, 12, false, true, 0xcfe0f6, "Copy a disk into image files"}}},
        {"Next",
         {{50, 23, 14, true, true, 0xffffff, "Next"}}},
        {"QuickScan",
         {{120, 124, 19, true, true, 0xffffff, "Quick Scan"},
          {120, 144, 12, false, true, 0xcfe0f6, "Deleted files and folders"}}},
        {"RawRecovery",
         {{120, 124, 19, true, true, 0xffffff, "Raw Recovery"},
          {120, 144, 12, false, true, 0xcfe0f6, "Files by their contents"}}},
        {"Save",
         {{66, 23, 14, true, true, 0xffffff, "Save"}}},
        {"step1",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 26, true, true, 0xffffff, "1"},
          {78, 30, 20, true, false, 0x163f73, "Choose the source"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step2",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 26, true, true, 0xffffff, "2"},
          {78, 30, 20, true, false, 0x163f73, "Choose the partition"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step2a",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 20, true, true, 0xffffff, "2A"},
          {78, 30, 20, true, false, 0x163f73, "Choose the range"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step2b",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 20, true, true, 0xffffff, "2B"},
          {78, 30, 20, true, false, 0x163f73, "Search, carve or copy"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step2c",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 20, true, true, 0xffffff, "2C"},
          {78, 30, 20, true, false, 0x163f73, "Choose a file system"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step3",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 26, true, true, 0xffffff, "3"},
          {78, 30, 20, true, false, 0x163f73, "Scanning"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
        {"step4",
         {{32, 25, 12, true, true, 0xdce9fa, "STEP"},
          {32, 52, 26, true, true, 0xffffff, "4"},
          {78, 30, 20, true, false, 0x163f73, "Choose what to save"},
          {78, 52, 12, false, false, 0x4a6486, "Vornix data recovery"}}},
    };
    return table;
}

}  // namespace

// Traces: "NextA" is not a key and does not end in "-A", but it ends in 'A', so "Next" is looked
// up. "Help-A" loses two characters and becomes "Help".
const std::vector<PictureText>& PictureTexts(const QString& name) {
    // A static empty list, so that a name without texts can still be answered with a reference.
    static const std::vector<PictureText> none;
    const auto& table = Table();
    // The exact name is tried first, so a name that ends in 'A' and has its own entry keeps that
    // entry. endsWith is case-sensitive, so "step2a" is found as it stands and is never chopped.
    auto it = table.find(name);
    // A highlighted picture ("NextA", "Help-A") carries its normal picture's texts.
    if (it == table.end() && name.endsWith("-A")) it = table.find(name.chopped(2));
    else if (it == table.end() && name.endsWith('A')) it = table.find(name.chopped(1));
    return it == table.end() ? none : it->second;
}
