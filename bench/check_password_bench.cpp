// check_password at its worst: a wrong OTP makes the whole window be
// searched. An hotp token never used searches 201 counters, a totp token 41
// steps (default windows). The "per_candidate" counter is the time of one
// candidate; compare it with sha1_compression (two compressions are the
// floor of an HMAC-SHA1 candidate). The MS-CHAP row searches the same
// window with an MS-CHAP response instead of the plain OTP. With liboath installed, the same windows
// through oath_hotp_validate and oath_totp_validate run beside them.
#include "algorithms/des.h"
#include "per_compression.h"
#include "varnok.h"

#include <benchmark/benchmark.h>

#ifdef VARNOK_HAVE_LIBOATH
#include <oath.h>
#endif

#include <cstring>

namespace {

const char key[] = "12345678901234567890";
constexpr varnok_time_t NOW = 1000000000;
constexpr int HOTP_CANDIDATES = 201;
constexpr int TOTP_CANDIDATES = 41;
// Not the OTP of any counter or step searched below.
const char wrong_otp[] = "000000";

pdata token(uint32_t type)
{
    pdata rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = type;
    rec.otp_len = 6;
    rec.key_len = sizeof key - 1;
    std::memcpy(rec.key, key, rec.key_len);
    rec.max_repeat = 10;
    rec.lock_interval = 0xffffffffu;
    set_user_login(&rec, "alice");
    enable_token(&rec);
    return rec;
}

void per_candidate(benchmark::State &state, int candidates)
{
    state.counters["per_candidate"] = benchmark::Counter(
        candidates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each call starts from the same record: a failure is counted in it. With
// in_compressions the calls alternate with SHA-1 compressions and the cost
// is reported in them as well.
template <typename Check>
void run_wrong(benchmark::State &state, uint32_t type, int candidates, Check check,
               bool in_compressions = false)
{
    const pdata fresh = token(type);
    pdata rec = fresh;
    if (check(&rec) != VARNOK_E_PASSWORD) {
        state.SkipWithError("the wrong OTP was found");
        return;
    }
    if (in_compressions) {
        run_per_compression<sha1_compressions>(state, static_cast<uint32_t>(candidates), [&] {
            rec = fresh;
            benchmark::DoNotOptimize(check(&rec));
        });
        return;
    }
    for (auto _ : state) {
        rec = fresh;
        benchmark::DoNotOptimize(check(&rec));
    }
    per_candidate(state, candidates);
}

void run_wrong_otp(benchmark::State &state, uint32_t type, int candidates,
                   bool in_compressions = false)
{
    run_wrong(
        state, type, candidates, [](pdata *rec) { return check_password(NOW, rec, wrong_otp, ""); },
        in_compressions);
}

// The same window through MS-CHAP with the NT hash: per candidate an MD4
// of the password and three DES blocks under the one challenge.
void run_wrong_mschap(benchmark::State &state, uint32_t type, int candidates,
                      bool in_compressions = false)
{
    static const unsigned char challenge[8] = {0x10, 0x2d, 0xb5, 0xdf, 0x08, 0x5d, 0x30, 0x41};
    unsigned char response[50] = {7, 1}; // identifier, NT flag; no response matches
    run_wrong(
        state, type, candidates,
        [&](pdata *rec) {
            uint8_t pw_hash[16], session_key[16];
            return check_mschap_pass(NOW, rec, 0, challenge, sizeof challenge, response,
                                     sizeof response, pw_hash, session_key);
        },
        in_compressions);
}

void check_password_hotp_wrong(benchmark::State &state)
{
    run_wrong_otp(state, 0, HOTP_CANDIDATES);
}
BENCHMARK(check_password_hotp_wrong);

void check_password_totp_wrong(benchmark::State &state)
{
    run_wrong_otp(state, 1, TOTP_CANDIDATES);
}
BENCHMARK(check_password_totp_wrong);

void check_mschap_pass_hotp_wrong(benchmark::State &state)
{
    run_wrong_mschap(state, 0, HOTP_CANDIDATES);
}
BENCHMARK(check_mschap_pass_hotp_wrong);

// The same with the three DES blocks of a response one after the other,
// as on a processor without AVX2.
void check_mschap_pass_hotp_wrong_one_block_at_a_time(benchmark::State &state)
{
    des_lanes_select(0);
    run_wrong_mschap(state, 0, HOTP_CANDIDATES);
    des_lanes_select(1);
}
BENCHMARK(check_mschap_pass_hotp_wrong_one_block_at_a_time);

// The three rows above in SHA-1 compressions per candidate.
void check_password_hotp_wrong_per_compression(benchmark::State &state)
{
    run_wrong_otp(state, 0, HOTP_CANDIDATES, true);
}
BENCHMARK(check_password_hotp_wrong_per_compression);

void check_password_totp_wrong_per_compression(benchmark::State &state)
{
    run_wrong_otp(state, 1, TOTP_CANDIDATES, true);
}
BENCHMARK(check_password_totp_wrong_per_compression);

void check_mschap_pass_hotp_wrong_per_compression(benchmark::State &state)
{
    run_wrong_mschap(state, 0, HOTP_CANDIDATES, true);
}
BENCHMARK(check_mschap_pass_hotp_wrong_per_compression);

// The usual login: the OTP of the next counter, found at once.
void check_password_hotp_first_candidate(benchmark::State &state)
{
    const pdata fresh = token(0);
    pdata rec = fresh;
    for (auto _ : state) {
        rec = fresh;
        benchmark::DoNotOptimize(check_password(NOW, &rec, "755224", ""));
    }
}
BENCHMARK(check_password_hotp_first_candidate);

#ifdef VARNOK_HAVE_LIBOATH
struct oath_library {
    oath_library() { oath_init(); }
    ~oath_library() { oath_done(); }
};

void liboath_hotp_validate_wrong(benchmark::State &state)
{
    oath_library lib;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            oath_hotp_validate(key, sizeof key - 1, 0, HOTP_CANDIDATES - 1, wrong_otp));
    per_candidate(state, HOTP_CANDIDATES);
}
BENCHMARK(liboath_hotp_validate_wrong);

void liboath_totp_validate_wrong(benchmark::State &state)
{
    oath_library lib;
    for (auto _ : state)
        benchmark::DoNotOptimize(oath_totp_validate(key, sizeof key - 1, NOW, 60, 0,
                                                    (TOTP_CANDIDATES - 1) / 2, wrong_otp));
    per_candidate(state, TOTP_CANDIDATES);
}
BENCHMARK(liboath_totp_validate_wrong);

void liboath_hotp_validate_wrong_per_compression(benchmark::State &state)
{
    oath_library lib;
    run_per_compression<sha1_compressions>(state, HOTP_CANDIDATES, [] {
        benchmark::DoNotOptimize(
            oath_hotp_validate(key, sizeof key - 1, 0, HOTP_CANDIDATES - 1, wrong_otp));
    });
}
BENCHMARK(liboath_hotp_validate_wrong_per_compression);

void liboath_totp_validate_wrong_per_compression(benchmark::State &state)
{
    oath_library lib;
    run_per_compression<sha1_compressions>(state, TOTP_CANDIDATES, [] {
        benchmark::DoNotOptimize(oath_totp_validate(key, sizeof key - 1, NOW, 60, 0,
                                                    (TOTP_CANDIDATES - 1) / 2, wrong_otp));
    });
}
BENCHMARK(liboath_totp_validate_wrong_per_compression);
#endif

} // namespace
