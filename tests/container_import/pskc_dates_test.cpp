// Expected values from Python's calendar.timegm on the same dates.
#include <gtest/gtest.h>

#include "container_import/pskc_dates.h"

namespace {

struct DateCase {
    const char *text;
    uint32_t expected;
};

const DateCase kDates[] = {
    {"2013-10-24T08:30:00Z", 1382603400u},
    {"1970-01-01T00:00:01Z", 1u},
    {"2000-02-29T23:59:59Z", 951868799u},
    {"2038-01-19T03:14:08Z", 2147483648u}, // first second past i32
    {"2039-01-01T00:00:00Z", 2177452800u},
    {"2106-02-07T06:28:15Z", 4294967295u}, // last second of u32
    {"2106-02-07T06:28:16Z", 0u},
    {"2107-01-01T00:00:00Z", 0u},
    {"1969-12-31T23:59:59Z", 0u},
    {"2013-02-31T00:00:00Z", 1362268800u}, // day not checked against month
    {"2013-13-01T00:00:00Z", 0u},
    {"2013-00-01T00:00:00Z", 0u},
    {"2013-10-00T00:00:00Z", 0u},
    {"2013-10-32T00:00:00Z", 0u},
    {"2013-10-24T24:00:00Z", 0u},
    {"2013-10-24T08:60:00Z", 0u},
    {"2013-10-24T08:30:60Z", 0u},
    {"2013-10-24 08:30:00Z", 0u},
    {"2013-10-24T08:30:00", 0u},
    {"2013-10-24T08:30:00ZZ", 0u},
    {"2013/10/24T08:30:00Z", 0u},
    {"", 0u},
    {"not a date at all!!!", 0u},
};

TEST(PskcDates, Table)
{
    for (const DateCase &c : kDates)
        EXPECT_EQ(parse_iso8601_utc(c.text), c.expected) << c.text;
}

TEST(PskcDates, NullIsNotSet)
{
    EXPECT_EQ(parse_iso8601_utc(nullptr), 0u);
}

} // namespace
