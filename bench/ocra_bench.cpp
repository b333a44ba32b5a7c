// Cost of an OCRA verification candidate: a whole search over a counter
// window of 40 and a time window of 40 (41 x 41 = 1681 candidates, the
// worst case of the token engine's defaults), beside one HMAC truncation
// over a DataInput of the same length with the key pads prepared. The
// per-candidate time ("s_per_candidate") should stay within 1.5 times the
// single HMAC.
//
// The *_per_compression rows time the same searches in alternation with
// compressions of the suite's hash (a context absorbing whole blocks) and
// report both and their ratio: the compressions one candidate costs. The
// check_chpass row does so for a refused response on an rv5th token at the
// default windows.
#include "algorithms/hotp_key.h"
#include "algorithms/ocra.h"
#include "algorithms/sha1.h"
#include "algorithms/sha256.h"
#include "algorithms/sha512.h"
#include "algorithms/sm3.h"
#include "algorithms/sm3_challenge_suite.h"
#include "rv5th_record.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

const uint8_t KEY[] = "1234567890123456789012345678901234567890123456789012345678901234";
const uint32_t KEY_LEN = 64;
const uint32_t WINDOW = 40;
const uint32_t CANDIDATES = (WINDOW + 1) * (WINDOW / 2 * 2 + 1);

const char *const SUITES[] = {
    "OCRA-1:HOTP-SHA1-6:C-QN08-T1M",
    "OCRA-1:HOTP-SHA256-8:C-QN08-T1M",
    "OCRA-1:HOTP-SHA512-8:C-QN08-T1M",
};
const uint32_t HASH_IDS[] = {0, 1, 2};

void per_candidate(benchmark::State &state, uint32_t candidates)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * candidates);
    // Seconds per candidate, printed with an SI prefix (n for ns).
    state.counters["s_per_candidate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * candidates,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ocra_verify_miss_40x40(benchmark::State &state)
{
    const char *suite = SUITES[state.range(0)];
    ocra_handle *h = ocra_new(suite, KEY, KEY_LEN);
    ocra_set_question(h, "12345678", 8);
    for (auto _ : state) {
        ocra_set_counter(h, 1000);
        ocra_set_time(h, 1206446760);
        // Not a digit text: no candidate can match, so all are tried.
        benchmark::DoNotOptimize(ocra_verify(h, WINDOW, WINDOW, "xxxxxx"));
    }
    per_candidate(state, CANDIDATES);
    state.SetLabel(suite);
    ocra_free(h);
}
BENCHMARK(BM_ocra_verify_miss_40x40)->DenseRange(0, 2);

void BM_prepared_hmac_over_data_input(benchmark::State &state)
{
    const char *suite = SUITES[state.range(0)];
    // suite, 0x00, C, Q, T
    std::vector<uint8_t> data_input(std::strlen(suite) + 1 + 8 + 128 + 8, 0x5a);
    hotp_key k;
    hotp_key_prepare(&k, KEY, KEY_LEN, HASH_IDS[state.range(0)]);
    char text[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(hotp_key_message_value(
            &k, data_input.data(), static_cast<uint32_t>(data_input.size()), 6, text));
        data_input.back()++;
    }
    per_candidate(state, 1);
    state.SetLabel(suite);
    hotp_key_wipe(&k);
}
BENCHMARK(BM_prepared_hmac_over_data_input)->DenseRange(0, 2);

void BM_sm3ocra_verify_miss_40x40(benchmark::State &state)
{
    sm3ocra_handle *h = sm3ocra_new("OTP-SM3-6:C-QN08-T1M", KEY, 20);
    sm3ocra_set_question(h, "12345678", 8);
    for (auto _ : state) {
        sm3ocra_set_counter(h, 1000);
        sm3ocra_set_time(h, 1206446760);
        benchmark::DoNotOptimize(sm3ocra_verify(h, WINDOW, WINDOW, "xxxxxx"));
    }
    per_candidate(state, CANDIDATES);
    sm3ocra_free(h);
}
BENCHMARK(BM_sm3ocra_verify_miss_40x40);

// Compressions of one hash through a persistent context: each call absorbs
// BLOCKS whole blocks.
constexpr int BLOCKS = 64;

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

void sha256_plain(sha256_context *c) { sha256_init(c, 0); }
void sha512_plain(sha512_context *c) { sha512_init(c, 0); }
void sm3_plain(sm3_context *c) { sm3_init(c, SM3_PLAIN_ID); }

using sha1_blocks = compressions<sha1_context, sha1_init, sha1_update, 64>;
using sha256_blocks = compressions<sha256_context, sha256_plain, sha256_update, 64>;
using sha512_blocks = compressions<sha512_context, sha512_plain, sha512_update, 128>;
using sm3_blocks = compressions<sm3_context, sm3_plain, sm3_update, 64>;

// Alternates one call of search (candidates tried) with enough compressions
// to take about as long, and reports both per item and their ratio.
// The thread's processor time: a shared machine's other work does not
// count.
double thread_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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

void BM_ocra_miss_40x40_per_compression(benchmark::State &state)
{
    const char *suite = SUITES[state.range(0)];
    ocra_handle *h = ocra_new(suite, KEY, KEY_LEN);
    ocra_set_question(h, "12345678", 8);
    auto search = [h] {
        ocra_set_counter(h, 1000);
        ocra_set_time(h, 1206446760);
        benchmark::DoNotOptimize(ocra_verify(h, WINDOW, WINDOW, "xxxxxx"));
    };
    switch (state.range(0)) {
    case 0:
        run_per_compression<sha1_blocks>(state, CANDIDATES, search);
        break;
    case 1:
        run_per_compression<sha256_blocks>(state, CANDIDATES, search);
        break;
    default:
        run_per_compression<sha512_blocks>(state, CANDIDATES, search);
        break;
    }
    state.SetLabel(suite);
    ocra_free(h);
}
BENCHMARK(BM_ocra_miss_40x40_per_compression)->DenseRange(0, 2);

void BM_sm3ocra_miss_40x40_per_compression(benchmark::State &state)
{
    sm3ocra_handle *h = sm3ocra_new("OTP-SM3-6:C-QN08-T1M", KEY, 20);
    sm3ocra_set_question(h, "12345678", 8);
    run_per_compression<sm3_blocks>(state, CANDIDATES, [h] {
        sm3ocra_set_counter(h, 1000);
        sm3ocra_set_time(h, 1206446760);
        benchmark::DoNotOptimize(sm3ocra_verify(h, WINDOW, WINDOW, "xxxxxx"));
    });
    sm3ocra_free(h);
}
BENCHMARK(BM_sm3ocra_miss_40x40_per_compression);

// A refused response on an rv5th token at the default windows; the
// benchmark's own time is the cost of one call.
void BM_check_chpass_rv5th_per_compression(benchmark::State &state)
{
    pdata rec = rv5th_search_record();
    int rc = check_chpass(RV5TH_NOW, &rec, "000000", "", "12345678");
    const double candidates = rv5th_candidates(rec);
    run_per_compression<sha1_blocks>(state, static_cast<uint32_t>(candidates), [&] {
        rc = check_chpass(RV5TH_NOW, &rec, "000000", "", "12345678");
        benchmark::DoNotOptimize(rc);
    });
    if (rc != VARNOK_E_PASSWORD)
        state.SkipWithError("the wrong response was not refused");
    state.counters["candidates"] = candidates;
}
BENCHMARK(BM_check_chpass_rv5th_per_compression);

} // namespace
