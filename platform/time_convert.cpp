/*
 * Converts NTFS FILETIME and FAT DOS date/time values into calendar fields and Unix seconds, turns
 * a local calendar time into an instant through the C library, and sets a file's last-write time.
 * FILETIME is split by integer arithmetic only, with no time zone applied. LocalToUtc and LocalNow
 * depend on TZ, which PinLocalTimeZone fixes once at start-up.
 */
#include "platform/time_convert.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {
namespace {

constexpr int64_t kFileTimePerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11'644'473'600;

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month is 1-based and indexes the table directly, so callers must keep it within 1..12, as
    // DosDateTimeToCalendar checks before calling.
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Day of the week of a date, 0 = Sunday (Sakamoto's method).
int DayOfWeek(int year, int month, int day) {
    static const int offset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February are counted with the previous year, so that year's leap day falls at
    // its end.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offset[month - 1] + day) % 7;
}

}  // namespace

CalendarTime FileTimeToCalendar(uint64_t fileTime) {
    uint64_t seconds = fileTime / kFileTimePerSecond;
    uint64_t days = seconds / 86400;
    uint64_t rest = seconds % 86400;
    CalendarTime t;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // Day 0 is a Monday, so adding 1 maps it to 1 in the 0 = Sunday scheme.
    t.dayOfWeek = static_cast<int>((days + 1) % 7);  // 1601-01-01 was a Monday
    // The civil date by whole 400-year eras counted from 0000-03-01, so that
    // a leap day ends its year: 1601-01-01 is day 584,694 of that count.
    uint64_t z = days + 584694;
    // 146097 is the number of days in 400 Gregorian years.
    uint64_t era = z / 146097, dayOfEra = z % 146097;
    // The corrections take out the leap days inside the era, so that a plain division by 365 gives
    // the year: the era's last day, 146096, gives (146096 - 100 + 4 - 1) / 365 = 399.
    uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    uint64_t shifted = (5 * dayOfYear + 2) / 153;  // 0 for March ... 11 for February
    // Inverts the month lengths counted from March: dayOfYear 0 gives shifted 0 and day 1, that is
    // March 1.
    t.day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    t.month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February belong to the next civil year because the count starts in March.
    // Tracing day 0: z = 584694 lies in era 4 at dayOfEra 306, so dayOfYear is 306, shifted is 10,
    // and the result is January 1 of 1600 + 0 + 1 = 1601.
    t.year = static_cast<int>(era * 400 + yearOfEra + (t.month <= 2 ? 1 : 0));
    return t;
}

int64_t FileTimeToUnix(uint64_t fileTime) {
    // Divides first, dropping fractions of a second, then moves the epoch; a fileTime of 0 gives
    // -11644473600.
    return static_cast<int64_t>(fileTime / kFileTimePerSecond) - kEpochDifference;
}

std::optional<CalendarTime> DosDateTimeToCalendar(uint16_t date, uint16_t time) {
    CalendarTime t;
    // Each field is taken from its bit range: date 0x5021 gives year 1980 + 40, month 1, day 1.
    t.year = 1980 + (date >> 9);
    t.month = (date >> 5) & 0x0F;
    t.day = date & 0x1F;
    t.hour = time >> 11;
    t.minute = (time >> 5) & 0x3F;
    // Seconds are stored halved, so 29 gives 58; values 30 and 31 give 60 and 62, which the check
    // below rejects.
    t.second = (time & 0x1F) * 2;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
    return t;
}

void PinLocalTimeZone() {
    // An existing TZ is kept as set; only an unset one is named, and tzset then loads the zone.
    if (!std::getenv("TZ")) setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

std::optional<time_t> LocalToUtc(const CalendarTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // -1 lets mktime decide whether summer time applies to the given local time.
    tm.tm_isdst = -1;
    time_t when = std::mktime(&tm);
    // mktime signals failure with -1, so a result of -1 is returned as nothing.
    if (when == static_cast<time_t>(-1)) return std::nullopt;
    return when;
}

CalendarTime LocalNow() {
    time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm, so no static buffer is shared between threads.
    localtime_r(&now, &tm);
    CalendarTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

namespace {

// The last access stays as it is; the last write becomes `when`.
struct WriteTimeOnly {
    explicit WriteTimeOnly(time_t when) {
        times[0].tv_sec = 0;
        // With UTIME_OMIT in tv_nsec, tv_sec is ignored and the access time stays unchanged.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = when;
        times[1].tv_nsec = 0;
    }
    struct timespec times[2];
};

}  // namespace

bool SetLastWriteTime(const std::string& path, time_t when) {
    // Flags 0 follow a final symbolic link, so the time lands on the file the link names.
    return utimensat(AT_FDCWD, path.c_str(), WriteTimeOnly(when).times, 0) == 0;
}

bool SetLastWriteTime(int fd, time_t when) { return futimens(fd, WriteTimeOnly(when).times) == 0; }

}  // namespace platform
