#include "container_import/pskc_dates.h"

#include <cstdio>
#include <cstring>

uint32_t parse_iso8601_utc(const char *text)
{
    if (text == nullptr || std::strlen(text) != 20)
        return 0;
    int year, month, day, hour, minute, second;
    if (std::sscanf(text, "%04d-%02d-%02dT%02d:%02d:%02dZ", &year, &month, &day, &hour, &minute,
                    &second) != 6)
        return 0;
    // The upper year is the one that still holds u32 seconds; the exact
    // end is checked on the sum below.
    if (year < 1970 || year > 2106 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;

    // Days from the civil date with March as the first month, so that the
    // leap day falls at the end of the counted year.
    int64_t y = year, m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    int64_t days = day + (153 * m - 457) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 719469;
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    if (seconds < 0 || seconds > INT64_C(0xFFFFFFFF))
        return 0;
    return static_cast<uint32_t>(seconds);
}
