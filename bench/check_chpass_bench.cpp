// check_chpass on an rv5th token whose suite names a counter and a time
// element, at default windows, with a wrong response: the whole search runs
// (41 counters times 41 time steps on a fresh token). The per_compression
// row gives the same search in SHA-1 compressions per candidate.
#include "per_compression.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// An rv5th token (OCRA SHA-1 suite with C and T) that never locks, so that
// each refused check_chpass searches the default windows in full.
pdata rv5th_search_record()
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

double rv5th_candidates(const pdata &rec)
{
    return (rec.cr_auth_wnd + 1.0) * (rec.sync_wnd / 2 * 2 + 1.0);
}

void check_chpass_rv5th_wrong(benchmark::State &state)
{
    pdata rec = rv5th_search_record();
    int rc = 0;
    for (auto _ : state) {
        rc = check_chpass(RV5TH_NOW, &rec, "000000", "", "12345678");
        benchmark::DoNotOptimize(rc);
    }
    if (rc != VARNOK_E_PASSWORD)
        state.SkipWithError("the wrong response was not refused");
    // Window defaults written back by the first call: 40 counters and 40 steps.
    const double candidates = rv5th_candidates(rec);
    state.counters["candidates"] = candidates;
    state.counters["per_candidate"] =
        benchmark::Counter(candidates * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(check_chpass_rv5th_wrong);

// A refused response on an rv5th token at the default windows; the
// benchmark's own time is the cost of one call.
void check_chpass_rv5th_wrong_per_compression(benchmark::State &state)
{
    pdata rec = rv5th_search_record();
    int rc = check_chpass(RV5TH_NOW, &rec, "000000", "", "12345678");
    const double candidates = rv5th_candidates(rec);
    run_per_compression<sha1_compressions>(state, static_cast<uint32_t>(candidates), [&] {
        rc = check_chpass(RV5TH_NOW, &rec, "000000", "", "12345678");
        benchmark::DoNotOptimize(rc);
    });
    if (rc != VARNOK_E_PASSWORD)
        state.SkipWithError("the wrong response was not refused");
    state.counters["candidates"] = candidates;
}
BENCHMARK(check_chpass_rv5th_wrong_per_compression);

} // namespace
