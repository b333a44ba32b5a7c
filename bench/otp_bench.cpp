// Cost of one HOTP-SHA1 verification candidate: through the otp_value_fn
// (hotp_generate, key pads absorbed every time) and through the prepared
// key, beside one bare SHA-1 compression. The prepared candidate should
// cost about two compressions; the pair form's items are candidates, so its
// rate compares with the single one's directly.
#include "algorithms/hotp.h"
#include "algorithms/hotp_key.h"
#include "algorithms/sha1.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

const uint8_t key[] = "12345678901234567890";

void sha1_compression(benchmark::State &state)
{
    uint8_t block[64] = {1, 2, 3};
    uint8_t out[20];
    for (auto _ : state) {
        sha1_compress_block(block, out);
        block[0] = out[0];
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(sha1_compression);

void hotp_sha1_otp_value_fn(benchmark::State &state)
{
    otp_value_fn fn = hotp_generate;
    uint64_t counter = 0;
    char text[8];
    for (auto _ : state)
        benchmark::DoNotOptimize(fn(key, 20, counter++, 0, 6, text));
}
BENCHMARK(hotp_sha1_otp_value_fn);

void hotp_prepared_key(benchmark::State &state)
{
    const uint32_t hash_id = static_cast<uint32_t>(state.range(0));
    hotp_key k;
    hotp_key_prepare(&k, key, 20, hash_id);
    uint64_t counter = 0;
    char text[8];
    for (auto _ : state)
        benchmark::DoNotOptimize(hotp_key_value(&k, counter++, 6, text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    hotp_key_wipe(&k);
}
BENCHMARK(hotp_prepared_key)->ArgName("hash_id")->Arg(0)->Arg(1)->Arg(2)->Arg(66);

void hotp_prepared_key_pair(benchmark::State &state)
{
    const uint32_t hash_id = static_cast<uint32_t>(state.range(0));
    hotp_key k;
    hotp_key_prepare(&k, key, 20, hash_id);
    uint64_t counter = 0;
    char text[2][8];
    uint32_t values[2];
    for (auto _ : state) {
        hotp_key_value_pair(&k, counter, counter + 1, 6, text[0], text[1], values);
        counter += 2;
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(2 * static_cast<int64_t>(state.iterations()));
    hotp_key_wipe(&k);
}
BENCHMARK(hotp_prepared_key_pair)->ArgName("hash_id")->Arg(0)->Arg(1)->Arg(2)->Arg(66);

} // namespace
