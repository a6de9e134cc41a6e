/*
 * Holds the filter tests shared by the counting and saving walks, checks a typed extension before
 * it is added to the list, and turns date dropdown selections into ranges. The walks read the
 * filters from the global theSavingOptions.
 */
#include "saving/saving_options.h"

#include "found/found_dates.h"
#include "platform/text_codec.h"

#include <algorithm>

SavingOptions theSavingOptions;

namespace {

// Strings of different lengths never match. Otherwise each pair of characters is compared after
// platform::UpperCase.
bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
               return platform::UpperCase(x) == platform::UpperCase(y);
           });
}

}  // namespace

// Selected takes only ticked items, Invert only unticked ones, and All takes every item.
bool ItemTakenByOptions(bool ticked, const SavingOptions& options) {
    switch (options.filesToSave) {
        case FilesToSave::Selected: return ticked;
        case FilesToSave::Invert: return !ticked;
        case FilesToSave::All: break;
    }
    return true;
}

bool FileSelectedByOptions(const FoundFile& file, const SavingOptions& options) {
    return ItemTakenByOptions(file.selected == 'y', options);
}

// The three ranges follow the DateColumn order. Indices 0 to 2 hold the end day, month and year,
// and 3 to 5 the start. A range is skipped when its end year is 0 or before its start year, and a
// file whose date cannot be read passes that range.
bool PassesDateRanges(const FoundFile& file, const std::string& fs, const SavingOptions& options) {
    for (size_t r = 0; r < 3; ++r) {
        const DateRange& range = options.ranges[r];
        if (range[2] == 0 || range[2] < range[5]) continue;  // not in force
        int year = 0, month = 0, day = 0;
        if (!FilterDate(file.times, static_cast<DateColumn>(r), fs, year, month, day)) continue;
        if (year > range[2] || year < range[5]) return false;
        // A date that passed the year test is compared through FilterHours at both ends, so month
        // and day count too.
        int64_t key = FilterHours(year, month, day);
        if (key < FilterHours(range[5], range[4], range[3]) || key > FilterHours(range[2], range[1], range[0]))
            return false;
    }
    return true;
}

// Any other setting takes files whether or not they are deleted.
bool PassesDeletedFilter(char deleted, const SavingOptions& options) {
    if (options.deleted == DeletedFilter::Exclude) return deleted != 'y';
    if (options.deleted == DeletedFilter::Only) return deleted == 'y';
    return true;
}

// The extension is the text after the last dot, or the whole name when there is no dot, cut to 7
// characters. For example, "photo.JPEG" gives "JPEG", which matches a "jpeg" entry.
bool PassesExtensionFilter(const std::u16string& name, const SavingOptions& options) {
    if (options.extensions.empty()) return true;
    size_t dot = name.rfind(u'.');
    std::u16string extension = (dot == std::u16string::npos ? name : name.substr(dot + 1)).substr(0, 7);
    return std::any_of(options.extensions.begin(), options.extensions.end(),
                       [&](const std::u16string& entry) { return EqualNoCase(entry, extension); });
}

// The checks run in this order, so a full list is reported even for empty text. Empty text is
// ignored without an error. The duplicate test compares exact text, not ignoring case.
std::string CheckNewExtension(const std::u16string& text, const SavingOptions& options, bool& ignored) {
    ignored = false;
    if (options.extensions.size() >= 100) return "Cannot add more extensions.";
    if (text.size() > 4) return "Extension should not exceed more than 4 characters.";
    if (text.find(u' ') != std::u16string::npos) return "Extension should not contain blank space.";
    if (text.empty()) {
        ignored = true;
        return {};
    }
    if (text.find(u'.') != std::u16string::npos)
        return "Do not include \".\" (DOT) in extension. Enter extensions like this : tmp,html,bak etc..";
    if (text.find(u'*') != std::u16string::npos)
        return "Do not include \"*\" in extension. Enter extensions like this : tmp,html,bak etc..";
    if (std::find(options.extensions.begin(), options.extensions.end(), text) != options.extensions.end())
        return "This extension already exist. Enter different extension.";
    return {};
}

// Selections are dropdown indices: day and month index 0 means 1, and year index 0 means 1970. The
// widest choice, 31 Dec 2030 back to 1 Jan 1970, returns a default range instead.
DateRange RangeFromSelections(const std::array<int, 6>& s) {
    if (s == std::array<int, 6>{30, 11, 60, 0, 0, 0}) return DateRange{};
    return DateRange{s[0] + 1, s[1] + 1, s[2] + 1970, s[3] + 1, s[4] + 1, s[5] + 1970};
}
