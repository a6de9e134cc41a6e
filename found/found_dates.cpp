/*
 * Turns a found item's stored times into list texts, ISO 8601 texts and filter dates. NTFS items
 * go through a 64-bit FILETIME built from two 32-bit slots per column, and FAT items through DOS
 * date and time words picked per column. ListDate and IsoDate format these values, while
 * FilterDate and FilterHours give the numbers the date filters compare.
 */
#include "found/found_dates.h"

#include "platform/time_convert.h"

#include <cstdio>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

uint64_t FileTimeOf(const FoundTimes& times, DateColumn column) {
    // Two slots per column in enum order, low word first: Modified uses times[0..1], Created
    // times[2..3] and Accessed times[4..5].
    size_t slot = static_cast<size_t>(column) * 2;
    return uint64_t{times[slot]} | uint64_t{times[slot + 1]} << 32;
}

// The DOS date and time of a column; the access column has no time.
void DosValues(const FoundTimes& times, DateColumn column, uint16_t& date, uint16_t& time) {
    // The DOS slots follow a different order from the FILETIME ones: Modified is in 0 and 1,
    // Created in 2 and 3, and the Accessed date in 4.
    switch (column) {
        case DateColumn::Modified: date = static_cast<uint16_t>(times[0]); time = static_cast<uint16_t>(times[1]); break;
        case DateColumn::Created: date = static_cast<uint16_t>(times[2]); time = static_cast<uint16_t>(times[3]); break;
        case DateColumn::Accessed: date = static_cast<uint16_t>(times[4]); time = 0; break;
    }
}

}  // namespace

std::string ListDate(const FoundTimes& times, DateColumn column, bool ntfs) {
    char text[48];
    if (ntfs) {
        platform::CalendarTime t = platform::FileTimeToCalendar(FileTimeOf(times, column));
        std::snprintf(text, sizeof text, "%02d-%s-%d %02d:%02d:%02d", t.day, kMonths[t.month - 1], t.year, t.hour,
                      t.minute, t.second);
        return text;
    }
    uint16_t date = 0, time = 0;
    DosValues(times, column, date, time);
    // DOS date bits hold the day in bits 0-4, the month in bits 5-8 and the year since 1980 from
    // bit 9. For example, 12389 (24*512 + 3*32 + 5) reads 05-Mar-2004.
    int month = (date >> 5) & 15;
    const char* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : "Err";
    // The hour is the top 5 bits of the time and the minute the next 6; DOS seconds are not shown.
    if (column == DateColumn::Accessed)
        std::snprintf(text, sizeof text, "%02d-%s-%d", date & 31, monthName, date / 512 + 1980);
    else
        std::snprintf(text, sizeof text, "%02d-%s-%d %02d:%02d", date & 31, monthName, date / 512 + 1980, time >> 11,
                      (time >> 5) & 63);
    return text;
}

namespace {

// "yyyy-mm-dd", and "Thh:mm:ss" after it with `withTime` (listings print
// millions of these: printf only for a year past 9999).
std::string IsoText(const platform::CalendarTime& t, bool withTime) {
    char text[48];
    // Only years outside 0..9999 need more than four digits, so only they use snprintf, whose
    // returned length cuts the text.
    if (t.year < 0 || t.year > 9999) {
        int n = withTime ? std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                                         t.hour, t.minute, t.second)
                         : std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
        return std::string(text, static_cast<size_t>(n));
    }
    // Writes the value right to left into a fixed width, padding with zeros: 7 at width 2 becomes
    // "07".
    auto put = [&text](size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + static_cast<size_t>(i)] = char('0' + value % 10);
    };
    put(0, t.year, 4);
    text[4] = text[7] = '-';
    put(5, t.month, 2);
    put(8, t.day, 2);
    if (!withTime) return std::string(text, 10);
    text[10] = 'T';
    text[13] = text[16] = ':';
    put(11, t.hour, 2);
    put(14, t.minute, 2);
    put(17, t.second, 2);
    return std::string(text, 19);
}

}  // namespace

std::string IsoDate(const FoundTimes& times, DateColumn column, bool ntfs) {
    platform::CalendarTime t;
    if (ntfs) {
        t = platform::FileTimeToCalendar(FileTimeOf(times, column));
    } else {
        uint16_t date = 0, time = 0;
        DosValues(times, column, date, time);
        auto dos = platform::DosDateTimeToCalendar(date, time);
        // DOS values that form no calendar date give an empty text.
        if (!dos) return {};
        t = *dos;
        if (column == DateColumn::Accessed) return IsoText(t, false);
    }
    return IsoText(t, true);
}

bool FilterDate(const FoundTimes& times, DateColumn column, const std::string& fileSystemName, int& year, int& month,
                int& day) {
    if (fileSystemName == "NTFS") {
        platform::CalendarTime t = platform::FileTimeToCalendar(FileTimeOf(times, column));
        year = t.year, month = t.month, day = t.day;
        return true;
    }
    // Any other name gives false and leaves the outputs unset.
    if (fileSystemName != "FAT12" && fileSystemName != "FAT16" && fileSystemName != "FAT32") return false;
    uint16_t date = 0, time = 0;
    DosValues(times, column, date, time);
    // The fields are taken without checks, unlike ListDate, which shows an invalid month as "Err".
    year = (date >> 9) + 1980;
    month = (date >> 5) & 15;
    day = date & 31;
    return true;
}

// 5 March 2004 gives ((2004*12 + 3)*30 + 5)*24 = 17316840.
int64_t FilterHours(int year, int month, int day) { return ((int64_t{year} * 12 + month) * 30 + day) * 24; }
