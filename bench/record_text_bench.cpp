// Encoding plus decoding the text form of a token record with every field
// set: a typical one (20-byte key, short texts, about 300 bytes) and the
// longest one (both keys of 64 bytes, every text at full length, 615 bytes).
#include "engine/record_cipher_key.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Fills every text field, so that none is skipped as empty; round_trip adds the check values of
// both keys later, because longest_record replaces the keys first.
pdata typical_record()
{
    pdata r;
    // Zeroing first also leaves each text array ending in a NUL, which longest_record relies on.
    std::memset(&r, 0, sizeof r);
    r.type = 12;
    r.st1 = r.st2 = 1;
    r.birth = 1380000000;
    r.death = 1500000000;
    r.otp_len = 6;
    r.x = 60;
    r.auth_wnd = 2;
    r.medium_wnd = 4;
    r.sync_wnd = 40;
    r.max_repeat = 10;
    r.lock_interval = 0xffffffff;
    r.auth_base = 23166666;
    r.key_len = 20;
    std::memcpy(r.key, "12345678901234567890", 20);
    r.k2_len = 16;
    std::memset(r.k2, 0xa5, 16);
    std::strcpy(r.sn, "VNK0001234567890");
    std::strcpy(r.uid, "alice@example.com");
    std::strcpy(r.pin, "2468");
    std::strcpy(r.cr_suite, "OCRA-1:HOTP-SHA1-6:QN08");
    std::strcpy(r.sig_suite, "OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1");
    std::strcpy(r.ha_suite, "OCRA-1:HOTP-SHA1-6:QA08");
    r.otp_lifecycle = 120;
    std::strcpy(r.otp, "123456");
    std::strcpy(r.chlg, "12345678");
    std::strcpy(r.chp, "654321");
    return r;
}

pdata longest_record()
{
    pdata r = typical_record();
    r.key_len = r.k2_len = 64;
    for (int i = 0; i < 64; i++) {
        r.key[i] = static_cast<uint8_t>(i);
        r.k2[i] = static_cast<uint8_t>(255 - i);
    }
    // Filling one byte less than the array keeps the final zero from typical_record, so each text
    // is as long as it can be and still terminated.
    std::memset(r.sn, 'S', sizeof r.sn - 1);
    std::memset(r.uid, 'U', sizeof r.uid - 1);
    std::memset(r.pin, 'P', sizeof r.pin - 1);
    std::memset(r.cr_suite, 'C', sizeof r.cr_suite - 1);
    std::memset(r.sig_suite, 'G', sizeof r.sig_suite - 1);
    std::memset(r.ha_suite, 'H', sizeof r.ha_suite - 1);
    std::memset(r.chlg, 'Q', sizeof r.chlg - 1);
    // Ten digits overwrite the six-digit texts; no terminator is copied with them.
    std::memcpy(r.otp, "1234567890", 10);
    std::memcpy(r.chp, "0987654321", 10);
    return r;
}

// Takes the record by value, since encoding writes its text_area and decoding reads that text back
// into the same record.
void round_trip(benchmark::State &state, pdata r)
{
    // The check values depend on the key bytes, so they are computed here, once the keys are final
    // and before the first encoding; decoding refuses a key whose check value does not match.
    compute_key_check_value(r.key, static_cast<int>(r.key_len), r.key_chk);
    compute_key_check_value(r.k2, static_cast<int>(r.k2_len), r.k2_chk);
    // An untimed trial stops a record that fails from being measured, and leaves in text_area the
    // text whose length is reported below.
    if (encode_pdata(&r) != VARNOK_OK || decode_pdata(&r) != VARNOK_OK) {
        state.SkipWithError("the record does not round-trip");
        return;
    }
    state.counters["text"] = static_cast<double>(std::strlen(r.text_area));
    for (auto _ : state) {
        int rc = encode_pdata(&r);
        // Combining both results keeps each call's answer in use; every pass starts from the
        // record that the previous one decoded.
        rc |= decode_pdata(&r);
        benchmark::DoNotOptimize(rc);
        benchmark::ClobberMemory();
    }
}

void record_text_round_trip_typical(benchmark::State &state)
{
    round_trip(state, typical_record());
}
BENCHMARK(record_text_round_trip_typical);

void record_text_round_trip_longest(benchmark::State &state)
{
    round_trip(state, longest_record());
}
BENCHMARK(record_text_round_trip_longest);

} // namespace
