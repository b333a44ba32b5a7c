// An rv5th token (OCRA SHA-1 suite with C and T) that never locks, so that
// each refused check_chpass searches the default windows in full: 41
// counters times 41 time steps once the first call has written them.
#ifndef VARNOK_BENCH_RV5TH_RECORD_H
#define VARNOK_BENCH_RV5TH_RECORD_H

#include "varnok.h"

#include <cstring>

inline pdata rv5th_search_record()
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = 12; // rv5th
    rec.st1 = 1;
    rec.st2 = 1;
    rec.max_repeat = 0xffff; // never lock: every call searches in full
    rec.lock_interval = 0xffffffff;
    rec.key_len = 20;
    std::memcpy(rec.key, "12345678901234567890", 20);
    std::strcpy(rec.cr_suite, "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
    return rec;
}

// The time of the searches, and the candidates one of them tries.
constexpr varnok_time_t RV5TH_NOW = 1206446760;

inline double rv5th_candidates(const pdata &rec)
{
    return (rec.cr_auth_wnd + 1.0) * (rec.sync_wnd / 2 * 2 + 1.0);
}

#endif
