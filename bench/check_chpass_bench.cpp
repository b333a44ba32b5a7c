// check_chpass on an rv5th token whose suite names a counter and a time
// element, at default windows, with a wrong response: the whole search runs
// (41 counters times 41 time steps on a fresh token).
#include "rv5th_record.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

namespace {

void BM_CheckChpassWrongResponse(benchmark::State &state)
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
BENCHMARK(BM_CheckChpassWrongResponse);

} // namespace
