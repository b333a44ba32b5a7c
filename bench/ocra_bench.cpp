// Cost of an OCRA verification candidate: a whole search over a counter
// window of 40 and a time window of 40 (41 x 41 = 1681 candidates, the
// worst case of the token engine's defaults), beside one HMAC truncation
// over a DataInput of the same length with the key pads prepared. The
// per-candidate time ("s_per_candidate") should stay within 1.5 times the
// single HMAC.
//
// The *_per_compression rows time the same searches in alternation with
// compressions of the suite's hash (a context absorbing whole blocks) and
// report both and their ratio: the compressions one candidate costs.
#include "algorithms/hotp_key.h"
#include "algorithms/ocra.h"
#include "algorithms/sm3_challenge_suite.h"
#include "per_compression.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

void ocra_verify_miss_40x40(benchmark::State &state)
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
BENCHMARK(ocra_verify_miss_40x40)->DenseRange(0, 2);

void prepared_hmac_over_data_input(benchmark::State &state)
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
BENCHMARK(prepared_hmac_over_data_input)->DenseRange(0, 2);

void sm3ocra_verify_miss_40x40(benchmark::State &state)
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
BENCHMARK(sm3ocra_verify_miss_40x40);

void ocra_miss_40x40_per_compression(benchmark::State &state)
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
    case 0: run_per_compression<sha1_compressions>(state, CANDIDATES, search); break;
    case 1: run_per_compression<sha256_compressions>(state, CANDIDATES, search); break;
    default: run_per_compression<sha512_compressions>(state, CANDIDATES, search); break;
    }
    state.SetLabel(suite);
    ocra_free(h);
}
BENCHMARK(ocra_miss_40x40_per_compression)->DenseRange(0, 2);

void sm3ocra_miss_40x40_per_compression(benchmark::State &state)
{
    sm3ocra_handle *h = sm3ocra_new("OTP-SM3-6:C-QN08-T1M", KEY, 20);
    sm3ocra_set_question(h, "12345678", 8);
    run_per_compression<sm3_compressions>(state, CANDIDATES, [h] {
        sm3ocra_set_counter(h, 1000);
        sm3ocra_set_time(h, 1206446760);
        benchmark::DoNotOptimize(sm3ocra_verify(h, WINDOW, WINDOW, "xxxxxx"));
    });
    sm3ocra_free(h);
}
BENCHMARK(sm3ocra_miss_40x40_per_compression);

} // namespace
