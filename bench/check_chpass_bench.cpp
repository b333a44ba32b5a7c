// check_chpass on an rv5th token whose suite names a counter and a time
// element, at default windows, with a wrong response: the whole search runs
// (41 counters times 41 time steps on a fresh token).
#include "varnok.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void BM_CheckChpassWrongResponse(benchmark::State &state)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = 12; // rv5th
    rec.st1 = 1;
    rec.st2 = 1;
    rec.max_repeat = 0xffff; // never lock: every iteration searches in full
    rec.lock_interval = 0xffffffff;
    rec.key_len = 20;
    std::memcpy(rec.key, "12345678901234567890", 20);
    std::strcpy(rec.cr_suite, "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
    const varnok_time_t now = 1206446760;

    int rc = 0;
    for (auto _ : state) {
        rc = check_chpass(now, &rec, "000000", "", "12345678");
        benchmark::DoNotOptimize(rc);
    }
    if (rc != VARNOK_E_PASSWORD)
        state.SkipWithError("the wrong response was not refused");
    // Window defaults written back by the first call: 40 counters and 40 steps.
    const double candidates = (rec.cr_auth_wnd + 1.0) * (rec.sync_wnd / 2 * 2 + 1.0);
    state.counters["candidates"] = candidates;
    state.counters["per_candidate"] = benchmark::Counter(
        candidates * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckChpassWrongResponse);

} // namespace
