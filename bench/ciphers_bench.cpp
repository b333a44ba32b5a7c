// The cipher and codec work of one token record text: an RC4 key schedule
// with a few hundred bytes of key stream, base64 and the CRC of a full
// record; and the AES of activation codes.
#include "algorithms/aes.h"
#include "algorithms/base64.h"
#include "algorithms/crc16.h"
#include "algorithms/rc4.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> sample_bytes(std::size_t n)
{
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(i * 37);
    return v;
}

void rc4_key_schedule_and_300_bytes(benchmark::State &state)
{
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> buf(300, 0x5a);
    for (auto _ : state) {
        rc4(key, 16, buf.data(), 300);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(rc4_key_schedule_and_300_bytes);

void base64_encode_700(benchmark::State &state)
{
    const std::vector<uint8_t> src = sample_bytes(700);
    std::vector<char> text(1024);
    for (auto _ : state) {
        int len = static_cast<int>(text.size());
        base64_encode(text.data(), &len, src.data(), 700);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(base64_encode_700);

void base64_decode_700(benchmark::State &state)
{
    const std::vector<uint8_t> src = sample_bytes(700);
    std::vector<char> text(1024);
    int text_len = static_cast<int>(text.size());
    base64_encode(text.data(), &text_len, src.data(), 700);
    std::vector<uint8_t> out(800);
    for (auto _ : state) {
        int len = static_cast<int>(out.size());
        base64_decode(out.data(), &len, text.data(), text_len);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(base64_decode_700);

void crc16_loop(benchmark::State &state, int n)
{
    const std::vector<uint8_t> data = sample_bytes(static_cast<std::size_t>(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16(data.data(), n));
}

void crc16_600(benchmark::State &state)
{
    crc16_loop(state, 600);
}
BENCHMARK(crc16_600);

// The same on the portable code, for comparison with carry-less
// multiplication.
void crc16_600_portable(benchmark::State &state)
{
    crc16_clmul_select(0);
    crc16_loop(state, 600);
    crc16_clmul_select(1);
}
BENCHMARK(crc16_600_portable);

// A short key's check value: below one 16-byte block.
void crc16_10(benchmark::State &state)
{
    crc16_loop(state, 10);
}
BENCHMARK(crc16_10);

// AES: what an activation code costs, a 192-bit schedule and a few blocks
// in both directions, on the AES instructions and on the portable tables.
void aes_loop(benchmark::State &state, int use_instructions)
{
    aes_ni_select(use_instructions);
    const std::vector<uint8_t> key = sample_bytes(24);
    std::vector<uint8_t> buf = sample_bytes(64);
    for (auto _ : state) {
        aes_context enc, dec;
        aes_set_enc_key(&enc, key.data(), 192);
        aes_set_dec_key(&dec, key.data(), 192);
        for (int i = 0; i < 64; i += 16)
            aes_crypt_block(&enc, AES_ENCRYPT, buf.data() + i, buf.data() + i);
        for (int i = 0; i < 64; i += 16)
            aes_crypt_block(&dec, AES_DECRYPT, buf.data() + i, buf.data() + i);
        benchmark::DoNotOptimize(buf.data());
    }
    aes_ni_select(1);
}

void aes192_schedules_and_4_blocks(benchmark::State &state)
{
    aes_loop(state, 1);
}
BENCHMARK(aes192_schedules_and_4_blocks);

void aes192_schedules_and_4_blocks_portable(benchmark::State &state)
{
    aes_loop(state, 0);
}
BENCHMARK(aes192_schedules_and_4_blocks_portable);

// One block under a kept schedule.
void aes_block_loop(benchmark::State &state, int use_instructions)
{
    aes_ni_select(use_instructions);
    const std::vector<uint8_t> key = sample_bytes(16);
    uint8_t block[16] = {0};
    aes_context enc;
    aes_set_enc_key(&enc, key.data(), 128);
    for (auto _ : state) {
        aes_crypt_block(&enc, AES_ENCRYPT, block, block);
        benchmark::DoNotOptimize(block);
    }
    aes_ni_select(1);
}

void aes128_block(benchmark::State &state)
{
    aes_block_loop(state, 1);
}
BENCHMARK(aes128_block);

void aes128_block_portable(benchmark::State &state)
{
    aes_block_loop(state, 0);
}
BENCHMARK(aes128_block_portable);

} // namespace
