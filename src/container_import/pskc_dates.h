// Validity dates of key containers: xs:dateTime texts such as
// "YYYY-MM-DDThh:mm:ssZ", "2013-10-24T10:30:00.5+02:00" or a date without
// zone.
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_DATES_H
#define VARNOK_CONTAINER_IMPORT_PSKC_DATES_H

#include <cstdint>

// Seconds since 1970-01-01T00:00:00Z (negative before) of an xs:dateTime:
// an optional "-", a year of four or more digits (at most nine), month, day,
// "T", hours, minutes and seconds, an optional fraction, then "Z", an offset
// "+hh:mm" or "-hh:mm" of at most 14:00, or no zone (read as UTC). The
// offset is applied, the fraction dropped, and 24:00:00 is the midnight
// that ends the day. The day is checked against 1..31 only, so 2013-02-31
// runs on into March. false for NULL and for any other text.
bool parse_xs_datetime(const char *text, int64_t *seconds);

// The seconds of parse_xs_datetime, or 0 when the text is not a date or
// lies outside what a u32 holds (the last second is 2106-02-07T06:28:15Z).
uint32_t parse_iso8601_utc(const char *text);

// What a token record holds for a validity date text, in *out: 0 (not set)
// for NULL or an empty text. A start before 1970 is no start (0); an end
// after 2106-02-07T06:28:15Z is no end (0). false, *out 0, when the record
// cannot hold the date: a text that is not a date, a start after the
// record's last second, or an end so early (1975-01-05T00:00:00Z or before)
// that the record would read it as a lifetime.
bool record_validity_date(const char *text, bool end, uint32_t *out);

#endif
