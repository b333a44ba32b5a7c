// Expected values from Python's calendar.timegm on the same dates, and its
// datetime with the offsets as timezones; years beyond 9999 by whole
// 400-year cycles of 146097 days.
#include <gtest/gtest.h>

#include "container_import/pskc_dates.h"

namespace {

struct DateCase {
    const char *text;
    uint32_t expected;
};

// A result of 0 covers text that cannot be read as well as instants outside uint32_t, before 1970
// or after its last second. Day 31 in a shorter month rolls over: 2013-02-31 counts as 3 March,
// 1362268800. Hour 24 gives the same number as 2013-10-25T00:00:00Z.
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
    {"2013-10-24T24:00:00Z", 1382659200u}, // the midnight that ends the day
    {"2013-10-24T08:60:00Z", 0u},
    {"2013-10-24T08:30:60Z", 0u},
    {"2013-10-24 08:30:00Z", 0u},
    {"2013-10-24T08:30:00", 1382603400u}, // no zone: UTC
    {"2013-10-24T08:30:00ZZ", 0u},
    {"2013/10/24T08:30:00Z", 0u},
    {"", 0u},
    {"not a date at all!!!", 0u},
};

TEST(PskcDates, Table)
{
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the text names
    // the row.
    for (const DateCase &c : kDates)
        EXPECT_EQ(parse_iso8601_utc(c.text), c.expected) << c.text;
}

TEST(PskcDates, NullIsNotSet)
{
    EXPECT_EQ(parse_iso8601_utc(nullptr), 0u);
}

// Success is reported apart from the seconds, so here 0 can be a real instant. In rows with
// readable false, seconds is a filler that is not compared.
struct FormCase {
    const char *text;
    bool readable;
    int64_t seconds;
};

// The offset is subtracted from the local time: 10:30 at +02:00 and 03:30 at -05:00 are both 08:30
// UTC, 1382603400. Offsets run to 14:00 either way, so +14:01 is refused. Hour 24 is taken with
// zero minutes, seconds and fraction, which is why 24:00:00.000 reads and 24:00:00.1 does not.
const FormCase kForms[] = {
    {"2013-10-24T10:30:00+02:00", true, 1382603400},
    {"2013-10-24T03:30:00-05:00", true, 1382603400},
    {"2013-10-24T08:30:00+00:00", true, 1382603400},
    {"2013-10-24T08:30:00-00:00", true, 1382603400},
    {"2013-10-24T08:30:00.999Z", true, 1382603400}, // fractions dropped
    {"2013-10-24T08:30:00.5", true, 1382603400},
    {"2013-10-24T10:30:00.000001+02:00", true, 1382603400},
    {"2009-12-31T23:59:59-00:30", true, 1262305799},
    {"2106-02-07T20:28:15+14:00", true, 4294967295},
    {"2106-02-06T16:28:15-14:00", true, 4294967295},
    {"1969-12-31T23:00:00-01:00", true, 0},
    {"1969-07-20T20:17:40Z", true, -14182940},
    {"0001-01-01T00:00:00Z", true, -62135596800},
    {"12013-10-24T08:30:00Z", true, 316952123400}, // 25 cycles after 2013
    {"2013-10-24T24:00:00.000Z", true, 1382659200},
    {"2013-10-24T24:00:01Z", false, 0},
    {"2013-10-24T24:00:00.1Z", false, 0},
    {"2013-10-24T08:30:00+02", false, 0},
    {"2013-10-24T08:30:00+2:00", false, 0},
    {"2013-10-24T08:30:00+02:60", false, 0},
    {"2013-10-24T08:30:00+14:01", false, 0},
    {"2013-10-24T08:30:00+15:00", false, 0},
    {"2013-10-24T08:30:00+02:00Z", false, 0},
    {"2013-10-24T08:30:00.Z", false, 0},
    {"2013-10-24T08:30:00,5Z", false, 0},
    {"2013-10-24T08:30Z", false, 0},
    {"2013-10-24", false, 0},
    {"213-10-24T08:30:00Z", false, 0},
    {"02013-10-24T08:30:00Z", false, 0}, // a longer year has no leading zero
    {"+2013-10-24T08:30:00Z", false, 0},
    {"1234567890-01-01T00:00:00Z", false, 0}, // beyond nine digits of year
    {" 2013-10-24T08:30:00Z", false, 0},
    {"2013-10-24T08:30:00Z ", false, 0},
    {"2013-1-24T08:30:00Z", false, 0},
};

TEST(PskcDates, EveryDateTimeForm)
{
    for (const FormCase &c : kForms) {
        // No row expects -1, so a parse that reports success without storing a result fails the
        // comparison below.
        int64_t seconds = -1;
        ASSERT_EQ(parse_xs_datetime(c.text, &seconds), c.readable) << c.text;
        if (c.readable) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
    int64_t seconds = 0;
    EXPECT_FALSE(parse_xs_datetime(nullptr, &seconds));
    // A year before 1 is readable with a minus sign. Only its order is checked: it must fall
    // before 0001-01-01T00:00:00Z, which is -62135596800.
    ASSERT_TRUE(parse_xs_datetime("-0044-03-15T12:00:00Z", &seconds));
    EXPECT_LT(seconds, -62135596800);
}

// The same text can be judged differently as a start and as an end. The field fits is the expected
// return value; held is what the out parameter must contain, also when the date is refused. A held
// 0 with fits true means no limit, with fits false a refusal.
struct ValidityCase {
    const char *text;
    bool end;
    bool fits;
    uint32_t held;
};

// 158112000 is 1975-01-05T00:00:00Z: an end up to it reads as a lifetime.
const ValidityCase kValidity[] = {
    {nullptr, false, true, 0},
    {"", true, true, 0},
    {"2013-10-24T10:30:00+02:00", false, true, 1382603400},
    {"2013-10-24T10:30:00+02:00", true, true, 1382603400},
    {"1970-01-01T00:00:00Z", false, true, 0},
    {"1969-07-20T20:17:40Z", false, true, 0}, // valid since before 1970
    {"1969-07-20T20:17:40Z", true, false, 0},
    {"1970-01-01T00:00:00Z", true, false, 0},
    {"1971-01-01T00:00:00Z", true, false, 0},
    {"1975-01-05T00:00:00Z", true, false, 0},
    {"1975-01-05T00:00:00Z", false, true, 158112000},
    {"1975-01-05T00:00:01Z", true, true, 158112001},
    {"2106-02-07T06:28:15Z", false, true, 4294967295u},
    {"2106-02-07T06:28:15Z", true, true, 4294967295u},
    {"2106-02-07T06:28:16Z", false, false, 0}, // a start the record never reaches
    {"2106-02-07T06:28:16Z", true, true, 0},   // an end it never reaches: none
    {"2200-01-01T00:00:00Z", true, true, 0},
    {"yesterday", false, false, 0},
    {"yesterday", true, false, 0},
    {"2013-13-01T00:00:00Z", true, false, 0},
};

TEST(PskcDates, WhatATokenRecordHolds)
{
    for (const ValidityCase &c : kValidity) {
        const char *text = c.text != nullptr ? c.text : "(null)";
        // No row expects 7, so the comparison of held also proves that the function stores 0 when
        // it refuses a date, instead of leaving the caller's value in place.
        uint32_t held = 7;
        EXPECT_EQ(record_validity_date(c.text, c.end, &held), c.fits)
            << text << (c.end ? " end" : " start");
        EXPECT_EQ(held, c.held) << text << (c.end ? " end" : " start");
    }
}

} // namespace
