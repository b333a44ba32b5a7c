// Costs in compressions: a search timed in alternation with compressions
// of a hash, on the thread's processor time (a shared machine's other work
// does not count), reported per item and as their ratio.
#ifndef VARNOK_BENCH_PER_COMPRESSION_H
#define VARNOK_BENCH_PER_COMPRESSION_H

#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <functional>

// Compressions of one hash through a persistent context: each call absorbs
// BLOCKS whole blocks.
inline constexpr int BLOCKS = 64;

template <class Context, void (*Init)(Context *), void (*Update)(Context *, const uint8_t *, int),
          int BLOCK>
struct compressions {
    Context ctx;
    uint8_t data[BLOCK * BLOCKS];
    compressions()
    {
        Init(&ctx);
        for (size_t i = 0; i < sizeof data; i++)
            data[i] = static_cast<uint8_t>(i * 31 + 1);
    }
    void run() { Update(&ctx, data, static_cast<int>(sizeof data)); }
};

inline void sha256_plain(sha256_context *c) { sha256_init(c, 0); }
inline void sha512_plain(sha512_context *c) { sha512_init(c, 0); }
inline void sm3_plain(sm3_context *c) { sm3_init(c, SM3_PLAIN_ID); }

using sha1_compressions = compressions<sha1_context, sha1_init, sha1_update, 64>;
using sha256_compressions = compressions<sha256_context, sha256_plain, sha256_update, 64>;
using sha512_compressions = compressions<sha512_context, sha512_plain, sha512_update, 128>;
using sm3_compressions = compressions<sm3_context, sm3_plain, sm3_update, 64>;

inline double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Alternates one call of search (candidates tried) with enough compressions
// to take about as long, and reports both per item and their ratio.
template <class Blocks>
void run_per_compression(benchmark::State &state, uint32_t candidates,
                         const std::function<void()> &search)
{
    Blocks blocks;
    const int calls = static_cast<int>(candidates) / BLOCKS + 1;
    double search_s = 0, blocks_s = 0;
    for (auto _ : state) {
        double t0 = thread_seconds();
        search();
        double t1 = thread_seconds();
        for (int i = 0; i < calls; i++)
            blocks.run();
        double t2 = thread_seconds();
        search_s += t1 - t0;
        blocks_s += t2 - t1;
    }
    benchmark::DoNotOptimize(blocks.ctx);
    const double n = static_cast<double>(state.iterations());
    state.counters["candidate_ns"] = search_s * 1e9 / (n * candidates);
    state.counters["compression_ns"] = blocks_s * 1e9 / (n * calls * BLOCKS);
    state.counters["compressions"] =
        (search_s / (n * candidates)) / (blocks_s / (n * calls * BLOCKS));
}

#endif
