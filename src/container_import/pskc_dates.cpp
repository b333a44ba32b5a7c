#include "container_import/pskc_dates.h"

#include "engine/record_vocabulary.h"

#include <cstddef>

namespace {

// Reads exactly n digits at *p as a number and moves past them.
bool digits(const char *&p, int n, int64_t *value)
{
    int64_t v = 0;
    for (int i = 0; i < n; i++, p++) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

bool literal(const char *&p, char c)
{
    if (*p != c)
        return false;
    p++;
    return true;
}

// Days from 1970-01-01 of a civil date, with March as the first month so
// that the leap day falls at the end of the counted year.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day)
{
    int64_t y = year, m = month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    return day + (153 * m - 457) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 719469;
}

constexpr int max_year_digits = 9; // keeps the seconds far inside 64 bits

} // namespace

bool parse_xs_datetime(const char *text, int64_t *seconds)
{
    if (text == nullptr)
        return false;
    const char *p = text;
    const bool before_zero = literal(p, '-');
    std::size_t year_digits = 0;
    while (p[year_digits] >= '0' && p[year_digits] <= '9')
        year_digits++;
    // Years of more than four digits have no leading zero.
    if (year_digits < 4 || year_digits > max_year_digits || (year_digits > 4 && *p == '0'))
        return false;
    int64_t year, month, day, hour, minute, second;
    if (!digits(p, static_cast<int>(year_digits), &year) || !literal(p, '-') ||
        !digits(p, 2, &month) || !literal(p, '-') || !digits(p, 2, &day) || !literal(p, 'T') ||
        !digits(p, 2, &hour) || !literal(p, ':') || !digits(p, 2, &minute) || !literal(p, ':') ||
        !digits(p, 2, &second))
        return false;
    bool fraction_zero = true;
    if (literal(p, '.')) {
        if (*p < '0' || *p > '9')
            return false;
        for (; *p >= '0' && *p <= '9'; p++)
            fraction_zero = fraction_zero && *p == '0';
    }
    int64_t offset = 0;
    if (*p == '+' || *p == '-') {
        const int64_t sign = *p++ == '-' ? -1 : 1;
        int64_t oh, om;
        if (!digits(p, 2, &oh) || !literal(p, ':') || !digits(p, 2, &om) || om > 59 || oh > 14 ||
            (oh == 14 && om != 0))
            return false;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        literal(p, 'Z');
    }
    if (*p != '\0')
        return false;
    if (before_zero)
        year = -year;
    const bool end_of_day = hour == 24 && minute == 0 && second == 0 && fraction_zero;
    if (month < 1 || month > 12 || day < 1 || day > 31 || (hour > 23 && !end_of_day) ||
        minute > 59 || second > 59)
        return false;
    // Local time is UTC plus the offset.
    *seconds =
        days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return true;
}

uint32_t parse_iso8601_utc(const char *text)
{
    int64_t seconds = 0;
    if (!parse_xs_datetime(text, &seconds) || seconds < 0 || seconds > INT64_C(0xFFFFFFFF))
        return 0;
    return static_cast<uint32_t>(seconds);
}

bool record_validity_date(const char *text, bool end, uint32_t *out)
{
    *out = 0;
    if (text == nullptr || text[0] == '\0')
        return true;
    int64_t seconds = 0;
    if (!parse_xs_datetime(text, &seconds))
        return false;
    constexpr int64_t last = INT64_C(0xFFFFFFFF);
    if (end) {
        // An early end would be read as a lifetime: a key that expired in
        // 1971 would verify for years after its birth.
        if (seconds <= DEATH_LIFETIME_MAX)
            return false;
        if (seconds <= last)
            *out = static_cast<uint32_t>(seconds);
        return true;
    }
    if (seconds > last)
        return false;
    if (seconds > 0)
        *out = static_cast<uint32_t>(seconds);
    return true;
}
