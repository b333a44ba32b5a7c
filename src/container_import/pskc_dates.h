// Validity dates of key containers: UTC text "YYYY-MM-DDThh:mm:ssZ".
#ifndef VARNOK_CONTAINER_IMPORT_PSKC_DATES_H
#define VARNOK_CONTAINER_IMPORT_PSKC_DATES_H

#include <cstdint>

// Seconds since 1970-01-01T00:00:00Z of a 20-character UTC date, or 0 when
// the text is NULL, has another length, is malformed, or lies outside what
// a u32 holds (the last second is 2106-02-07T06:28:15Z). The day is checked
// against 1..31 only, so 2013-02-31 runs on into March.
uint32_t parse_iso8601_utc(const char *text);

#endif
