// Time-based tokens through the exports: RFC 6238 (also beyond 2^32
// seconds), the windows with drift and confirmation, resynchronisation, and
// the SM3 and vendor kinds.
#include "compression_paths.h"
#include "engine/otp_primitives.h"
#include "token_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint32_t TOTP = 1, TOTPSM3 = 6, VXTOTP_SM3 = 17, VXTOTP_SHA1 = 18;
// 40 seconds into step 16666666, so NOW + 5 and NOW + 10 are still in the same step and NOW + 60
// is in the next.
constexpr varnok_time_t NOW = 1000000000;
constexpr uint32_t NOW32 = 1000000000u;
constexpr uint64_t T = 1000000000 / 60; // the step at NOW with the default 60 s

std::string otp_at(uint64_t step)
{
    return reference_hotp(RFC_KEY_SHA1, step);
}

// RFC 6238 Appendix B: 8 digits, t0 0, step 30.
struct Rfc6238Row {
    varnok_time_t time;
    const char *sha1, *sha256, *sha512;
};
// The times ascend, which the replay test needs because it runs them on one record. 1111111109 and
// 1111111111 are two seconds apart but lie in steps 37037036 and 37037037; the last time does not
// fit in 32 bits.
const Rfc6238Row RFC6238[] = {
    {59, "94287082", "46119246", "90693936"},
    {1111111109, "07081804", "68084774", "25091201"},
    {1111111111, "14050471", "67062674", "99943326"},
    {1234567890, "89005924", "91819424", "93441116"},
    {2000000000, "69279037", "90698825", "38618901"},
    {20000000000, "65353130", "77737706", "47863826"},
};

// otp is a pointer to the member that holds this hash's column, so row.*h.otp picks the right code
// and one loop serves the three hashes.
struct Rfc6238Hash {
    uint32_t algid;
    const char *key;
    const char *Rfc6238Row::*otp;
};
const Rfc6238Hash RFC6238_HASHES[] = {
    {0, RFC_KEY_SHA1, &Rfc6238Row::sha1},
    {1, RFC_KEY_SHA256, &Rfc6238Row::sha256},
    {2, RFC_KEY_SHA512, &Rfc6238Row::sha512},
};

// Sets a step of 30 before the first call, which would otherwise fill in 60. t0 is left at its
// initial value.
pdata rfc6238_token(const Rfc6238Hash &h)
{
    pdata rec = make_token(TOTP, h.key, 8, h.algid);
    rec.x = 30;
    return rec;
}

TEST(Rfc6238, GenotpAtEachTime)
{
    for (const Rfc6238Hash &h : RFC6238_HASHES) {
        pdata rec = rfc6238_token(h);
        for (const Rfc6238Row &row : RFC6238) {
            // Ten digits and the terminator at most.
            char out[11];
            ASSERT_EQ(genotp(row.time, &rec, out), 0);
            EXPECT_STREQ(out, row.*h.otp) << "algid " << h.algid << " at " << row.time;
        }
    }
}

TEST(Rfc6238, CheckPasswordInSequenceRefusesReplays)
{
    for (const Rfc6238Hash &h : RFC6238_HASHES) {
        pdata rec = rfc6238_token(h);
        for (const Rfc6238Row &row : RFC6238) {
            EXPECT_EQ(check_password(row.time, &rec, row.*h.otp, ""), 0)
                << "algid " << h.algid << " at " << row.time;
            // The step of the accepted code becomes the new base: 59 / 30 gives 1. Presenting the
            // code again then meets its own step and is a replay.
            EXPECT_EQ(rec.auth_base, static_cast<uint64_t>(row.time) / 30);
            EXPECT_EQ(check_password(row.time, &rec, row.*h.otp, ""), VARNOK_E_REPLAY);
        }
        // The codes belong to the clock's own step, so there is no drift to learn.
        EXPECT_EQ(rec.drift, 0);
    }
}

TEST(Rfc6238, ResynchronisesBeyond2To32Seconds)
{
    pdata rec = rfc6238_token(RFC6238_HASHES[0]);
    const varnok_time_t late = 20000000000;
    // late is in step 666666666 and late - 150 in step 666666661, so the code is 5 steps ahead. A
    // first OTP only moves auth_base and asks for the next one.
    EXPECT_EQ(resynch_token(late - 150, &rec, "65353130"), VARNOK_RESYNC_NEXT);
    EXPECT_EQ(rec.auth_base, 666666666u);
    char next[11];
    ASSERT_EQ(genotp(late + 30, &rec, next), 0);
    // The next code belongs to step 666666667 and the clock is at 666666662: again 5 ahead, and
    // now the drift is stored.
    EXPECT_EQ(resynch_token(late - 120, &rec, next), 0);
    EXPECT_EQ(rec.drift, 5);
    // drft_time has 32 bits and keeps the low half of a later time.
    EXPECT_EQ(rec.drft_time, static_cast<uint32_t>(late - 120));
}

// The base counts from T without drift, the offset from the clock's step with it. With a drift of
// 3, offset 0 is the step T + 3 and the base afterwards is 3.
struct TimeCase {
    const char *name;
    std::function<void(pdata &)> setup;
    int64_t offset; // of the presented OTP's step from the clock's step T + drift
    int expected;
    int64_t base;  // auth_base afterwards, from T (the step without drift)
    int32_t drift; // afterwards
    uint32_t st3;  // afterwards
};

TEST(TimeWindows, Table)
{
    // Accepted one step ago: default windows give n = 6 and an inner limit 1.
    auto used = [](pdata &r) {
        r.last_succ = NOW32 - 60;
        r.auth_base = T - 1;
    };
    // One second past the default adj_period of 1209600, so the window grows: the rows below
    // expect 2 as the inner limit and 4 as the outer, against 1 and 3 for "used". auth_base lies
    // far enough back that offset -3 is no replay.
    auto widened = [](pdata &r) {
        r.last_succ = NOW32 - 1209601;
        r.auth_base = T - 100;
    };
    // Marks an auth_base that must not change. No row can therefore expect a move to T - 1.
    const int64_t stays_before = -1;
    // A record never used before searches 20 steps to either side and accepts at once. Later an
    // inner offset is accepted and its drift learnt, while an outer one gives
    // VARNOK_NEXT_REQUIRED: auth_base moves and st3 becomes 1, but the drift waits for the
    // confirmation. A base of 0 - T stands for an auth_base of 0.
    const std::vector<TimeCase> cases = {
        {"fresh: next step, drift learnt", nullptr, 1, 0, 1, 1, 0},
        {"fresh: 20 ahead", nullptr, 20, 0, 20, 20, 0},
        {"fresh: 20 behind", nullptr, -20, 0, -20, -20, 0},
        {"fresh: 21 ahead is outside", nullptr, 21, VARNOK_E_PASSWORD, 0 - (int64_t)T, 0, 0},
        {"used: this step", used, 0, 0, 0, 0, 0},
        {"used: inner offset", used, 1, 0, 1, 1, 0},
        {"used: outer offset asks for the next", used, 2, VARNOK_NEXT_REQUIRED, 2, 0, 1},
        {"used: last of the window", used, 3, VARNOK_NEXT_REQUIRED, 3, 0, 1},
        {"used: outside", used, 4, VARNOK_E_PASSWORD, stays_before, 0, 0},
        {"used: the accepted step again", used, -1, VARNOK_E_REPLAY, stays_before, 0, 0},
        {"widened: inner", widened, 2, 0, 2, 2, 0},
        {"widened: outer", widened, -3, VARNOK_NEXT_REQUIRED, -3, 0, 1},
        {"widened: last", widened, 4, VARNOK_NEXT_REQUIRED, 4, 0, 1},
        {"widened: outside", widened, 5, VARNOK_E_PASSWORD, -100, 0, 0},
        {"drift moves the clock's step",
         [&](pdata &r) {
             // The clock's step becomes T + 3, and a code found exactly there leaves the drift at
             // 3.
             used(r);
             r.drift = 3;
         },
         0, 0, 3, 3, 0},
        {"negative drift",
         [&](pdata &r) {
             // The clock's step is T - 2, so auth_base has to lie before it or the code would be a
             // replay.
             r.drift = -2;
             r.auth_base = T - 5;
             r.last_succ = NOW32 - 60;
         },
         0, 0, -2, -2, 0},
        {"confirmation within auth_wnd of the reference",
         [&](pdata &r) {
             // The reference is auth_base, T - 1. The code of T + 1 is 2 steps from it, equal to
             // the default auth_wnd, and confirms.
             used(r);
             r.st3 = 1;
         },
         1, 0, 1, 1, 0},
        {"confirmation too far: asks again",
         [&](pdata &r) {
             // The code of T + 2 is 3 steps from T - 1, more than auth_wnd, and counts as a first
             // OTP again.
             used(r);
             r.st3 = 1;
         },
         2, VARNOK_NEXT_REQUIRED, 2, 0, 1},
        {"2 x medium_wnd in 64 bits",
         [&](pdata &r) {
             // Twice 0x80000000 is 2^32, which would be 0 in 32 bits. Kept in 64 bits the window
             // is huge, and offset 3 is accepted without the confirmation that "widened" asks for.
             widened(r);
             set_wnd(&r, 1, 0x80000000u, 1);
         },
         3, 0, 3, 3, 0},
    };
    for (const TimeCase &c : cases) {
        pdata rec = make_token(TOTP);
        if (c.setup)
            c.setup(rec);
        uint64_t before = rec.auth_base;
        // The drift is widened as a signed number first, so that adding -2 modulo 2^64 subtracts
        // 2.
        uint64_t clock_step = T + static_cast<uint64_t>(static_cast<int64_t>(rec.drift));
        std::string otp = otp_at(clock_step + static_cast<uint64_t>(c.offset));
        EXPECT_EQ(check_password(NOW, &rec, otp.c_str(), ""), c.expected) << c.name;
        // The same arithmetic modulo 2^64 turns a base of -20 into T - 20 and a base of 0 - T into
        // 0.
        uint64_t base = c.base == stays_before ? before : T + static_cast<uint64_t>(c.base);
        EXPECT_EQ(rec.auth_base, base) << c.name;
        EXPECT_EQ(rec.drift, c.drift) << c.name;
        EXPECT_EQ(rec.st3, c.st3) << c.name;
    }
}

TEST(TimeWindows, ConfirmationInTheSameStep)
{
    pdata rec = make_token(TOTP);
    // An hour since the last success is within adj_period, so the narrow window applies and offset
    // 2 is an outer one.
    rec.last_succ = NOW32 - 3600;
    rec.auth_base = T - 60;
    rec.login_err = 2;
    EXPECT_EQ(check_password(NOW, &rec, otp_at(T + 2).c_str(), ""), VARNOK_NEXT_REQUIRED);
    EXPECT_EQ(rec.st3, 1u);
    EXPECT_EQ(rec.auth_base, T + 2);
    EXPECT_EQ(rec.login_err, 2u) << "a 12 of a time token leaves the count";
    EXPECT_EQ(rec.last_succ, NOW32 - 3600);
    // Ten seconds later the clock is still in step T. The code of T + 3 is one step after the
    // remembered T + 2, so it confirms, and the drift becomes the whole distance of 3.
    EXPECT_EQ(check_password(NOW + 10, &rec, otp_at(T + 3).c_str(), ""), 0);
    EXPECT_EQ(rec.st3, 0u);
    EXPECT_EQ(rec.drift, 3);
    EXPECT_EQ(rec.drft_time, NOW32 + 10);
    EXPECT_EQ(rec.login_err, 0u);
}

TEST(TimeWindows, OriginStepAndDefaults)
{
    pdata rec = make_token(TOTP);
    rec.t0 = 1000;
    rec.x = 30;
    // 999999000 / 30 = 33333300: steps are counted from t0, not from 1970.
    const uint64_t step = (1000000000 - 1000) / 30;
    EXPECT_EQ(check_password(NOW, &rec, otp_at(step).c_str(), ""), 0);
    EXPECT_EQ(rec.auth_base, step);

    pdata fresh = make_token(TOTP);
    // Even a refused check writes the defaults for the window fields and the step into the record.
    EXPECT_EQ(check_password(NOW, &fresh, "000000", ""), VARNOK_E_PASSWORD);
    EXPECT_EQ(fresh.auth_wnd, 2u);
    EXPECT_EQ(fresh.medium_wnd, 4u);
    EXPECT_EQ(fresh.sync_wnd, 40u);
    EXPECT_EQ(fresh.adj_period, 1209600u);
    EXPECT_EQ(fresh.x, 60u);
}

// drift x x is a 32-bit product that wraps (here -40000000 x 60 becomes
// 1894967296), sign-extended; a huge drift must not be undefined behaviour.
TEST(TimeWindows, DriftProductWrapsIn32Bits)
{
    pdata rec = make_token(TOTP);
    rec.drift = -40000000;
    const int64_t wrapped = 1894967296; // -2400000000 + 2^32
    // (1000000000 + 1894967296) / 60 gives step 48249454.
    const uint64_t step = static_cast<uint64_t>(NOW + wrapped) / 60;
    char out[11];
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    // genotp and check_password must agree on the wrapped step, or a token's own code would be
    // refused.
    EXPECT_EQ(out, otp_at(step));
    EXPECT_EQ(check_password(NOW, &rec, out, ""), 0);
    EXPECT_EQ(rec.auth_base, step);

    // Adding an offset to the drift wraps the same way.
    pdata edge = make_token(TOTP);
    edge.drift = 0x7fffffff;
    edge.x = 1;
    // With x 1 a step is one second, so the drift product stays 2147483647 and the step is
    // 3147483647. The code one step later makes the new drift 2147483647 + 1, which wraps to the
    // lowest value.
    const uint64_t edge_step = static_cast<uint64_t>(NOW) + 0x7fffffff;
    EXPECT_EQ(check_password(NOW, &edge, otp_at(edge_step + 1).c_str(), ""), 0);
    EXPECT_EQ(edge.drift, INT32_MIN);
}

TEST(TimeWindows, ReplayInTheSameStepOrFromTheCache)
{
    pdata rec = make_token(TOTP);
    std::string otp = otp_at(T);
    EXPECT_EQ(check_password(NOW, &rec, otp.c_str(), ""), 0);
    EXPECT_EQ(check_password(NOW + 5, &rec, otp.c_str(), ""), VARNOK_E_REPLAY);
    // A replay counts as a failed login. With the cache on, the same repetition five seconds later
    // is a success and counts nothing.
    EXPECT_EQ(rec.login_err, 1u);

    pdata cached = make_token(TOTP);
    set_otp_reused(&cached, 1);
    EXPECT_EQ(check_password(NOW, &cached, otp.c_str(), ""), 0);
    EXPECT_EQ(check_password(NOW + 5, &cached, otp.c_str(), ""), 0);
    EXPECT_EQ(cached.login_err, 0u);
}

TEST(TimeResync, OneOtpThenTheNext)
{
    pdata rec = make_token(TOTP);
    // 10 steps ahead is within the 20 on either side that the default sync_wnd of 40 allows. The
    // code only starts the resynchronisation, so the drift is still 0 below.
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(T + 10).c_str()), VARNOK_RESYNC_NEXT);
    EXPECT_EQ(rec.st3, 1u);
    EXPECT_EQ(rec.auth_base, T + 10);
    EXPECT_EQ(rec.drift, 0);
    EXPECT_EQ(rec.medium_wnd, 0u) << "only auth_wnd, sync_wnd and x get defaults";
    EXPECT_EQ(rec.adj_period, 0u);
    // One step later the token shows the next step's OTP.
    EXPECT_EQ(resynch_token(NOW + 60, &rec, otp_at(T + 11).c_str()), 0);
    EXPECT_EQ(rec.st3, 0u);
    // The clock is now at T + 1 and the code at T + 11. The drift is measured at the confirming
    // code, hence 10 and not 11.
    EXPECT_EQ(rec.drift, 10);
    EXPECT_EQ(rec.last_succ, NOW32 + 60);
}

TEST(TimeResync, FarConfirmationReplayAndWindow)
{
    pdata rec = make_token(TOTP);
    rec.st3 = 1;
    // With st3 1 the reference is T - 10. The code of T is too far from it to confirm, so it
    // becomes the new first OTP and st3 stays 1.
    rec.auth_base = T - 10;
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(T).c_str()), VARNOK_RESYNC_NEXT);
    EXPECT_EQ(rec.auth_base, T);
    EXPECT_EQ(rec.st3, 1u);
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(T).c_str()), VARNOK_E_REPLAY);
    // One step beyond the 20 on either side.
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(T + 21).c_str()), VARNOK_E_PASSWORD);
    // Failed resynchronisations, replays included, leave the login count alone.
    EXPECT_EQ(rec.login_err, 0u);

    pdata odd = make_token(TOTP);
    // With st3 neither 0 nor 1 a code within the window returns success, but auth_base does not
    // move.
    odd.st3 = 7;
    EXPECT_EQ(resynch_token(NOW, &odd, otp_at(T + 3).c_str()), 0);
    EXPECT_EQ(odd.auth_base, 0u) << "any other st3 changes nothing";
}

TEST(TimeResync, TwoOtps)
{
    struct Case {
        int64_t first;
        int expected;
        int32_t drift;
    };
    // first is the offset of the first code; base and drift follow the second, so 4 gives a drift
    // of 5. Both codes must lie within 20 steps: 20 fails because the second would be at 21, and
    // -21 fails on its own.
    const std::vector<Case> cases = {
        {-1, 0, 0},
        {0, 0, 1},
        {4, 0, 5},
        {19, 0, 20},
        {-20, 0, -19},
        {20, VARNOK_E_PASSWORD, 0},
        {-21, VARNOK_E_PASSWORD, 0},
    };
    for (const Case &c : cases) {
        pdata rec = make_token(TOTP);
        // A pending confirmation shows in st3 whether the record was touched: success clears it,
        // failure leaves 1.
        rec.st3 = 1;
        uint64_t first = T + static_cast<uint64_t>(c.first);
        int r = resynch2_token(NOW, &rec, otp_at(first).c_str(), otp_at(first + 1).c_str());
        EXPECT_EQ(r, c.expected) << c.first;
        EXPECT_EQ(rec.drift, c.drift) << c.first;
        EXPECT_EQ(rec.auth_base, r == 0 ? first + 1 : 0) << c.first;
        EXPECT_EQ(rec.st3, r == 0 ? 0u : 1u) << c.first;
    }
    // Both steps of the pair must be new.
    pdata rec = make_token(TOTP);
    // The first code sits exactly on auth_base, and a step is new only when it is later than that.
    rec.auth_base = T + 4;
    EXPECT_EQ(resynch2_token(NOW, &rec, otp_at(T + 4).c_str(), otp_at(T + 5).c_str()),
              VARNOK_E_REPLAY);
    // T + 7 and T + 8 are later than auth_base at T + 4 but not later than cr_tmbase, which
    // therefore causes this refusal.
    rec.cr_tmbase = T + 9;
    EXPECT_EQ(resynch2_token(NOW, &rec, otp_at(T + 7).c_str(), otp_at(T + 8).c_str()),
              VARNOK_E_REPLAY);
}

// Builds a table around the two functions under test. The other entries are the same for both
// forms, so a different result comes from verify or resync alone; members not named here are zero.
token_primitives time_table(verify_otp_fn verify, verify_otp_fn resync)
{
    token_primitives p{};
    p.methods = password_methods;
    p.otp_value = hotp_generate;
    p.verify_otp = verify;
    p.verify_otp_keysel = verify_otp_keysel_plain;
    p.resync_otp = resync;
    p.resync_otp_keysel = resync_otp_keysel_plain;
    return p;
}

// The forms of the challenge-response kinds also keep clear of cr_tmbase and
// measure a confirmation from the later of auth_base and cr_tmbase.
TEST(TimeChallengeResponseForms, AgainstPlainForms)
{
    const token_primitives cr = time_table(time_verify_otp_cr, time_resync_otp_cr);
    const token_primitives plain = time_table(time_verify_otp, time_resync_otp);
    struct Case {
        const char *name;
        bool resync;
        int64_t offset;
        int cr_expected, plain_expected;
    };
    // The reference decides at offset 2. From cr_tmbase at T the distance is 2 and the code
    // confirms; from auth_base at T - 10 it is 12, and the plain forms ask again. At offset -1 the
    // step is later than auth_base but not than cr_tmbase, and both forms call it a replay.
    const std::vector<Case> cases = {
        {"verify: before cr_tmbase", false, -1, VARNOK_E_REPLAY, VARNOK_E_REPLAY},
        {"verify: confirmation from cr_tmbase", false, 2, 0, VARNOK_NEXT_REQUIRED},
        {"resync: confirmation from cr_tmbase", true, 2, 0, VARNOK_RESYNC_NEXT},
    };
    for (const Case &c : cases) {
        for (const token_primitives *p : {&cr, &plain}) {
            // Each form gets its own record, because a call changes auth_base and st3.
            pdata rec = make_token(TOTP);
            rec.last_succ = NOW32 - 60;
            rec.auth_base = T - 10;
            rec.cr_tmbase = T;
            rec.st3 = 1;
            std::string otp = otp_at(T + static_cast<uint64_t>(c.offset));
            int r = c.resync
                        ? p->resync_otp_keysel(NOW, &rec, otp.c_str(), p)
                        : p->verify_otp_keysel(NOW, &rec, otp.c_str(), 0, p, METHOD_PLAIN, nullptr);
            EXPECT_EQ(r, p == &cr ? c.cr_expected : c.plain_expected) << c.name;
        }
    }
}

// Cross-checks computed with Python and OpenSSL's SM3 and SHA-1 (key
// "12345678901234567890", 6 digits), at steps 0 to 9 of 60 seconds.
struct KindCase {
    const char *name;
    uint32_t type, algid;
    std::vector<const char *> otps;
};

TEST(TimeKinds, SmAndVendorOtps)
{
    const std::vector<KindCase> kinds = {
        {"totpsm3", TOTPSM3, 0, {"496664", "872914", "441652", "115971", "287300"}},
        {"vxtotp (17, SM3)",
         VXTOTP_SM3,
         66,
         {"836087", "956732", "643403", "848402", "988952", "294572", "734198", "458913", "335939",
          "646713"}},
        {"vxtotp (18, SHA-1)",
         VXTOTP_SHA1,
         0,
         {"358351", "325351", "792262", "949754", "590754", "348872", "959752", "569045", "477045",
          "716954"}},
    };
    for (const KindCase &k : kinds) {
        pdata rec = make_token(k.type, RFC_KEY_SHA1, 6, k.algid);
        for (size_t step = 0; step < k.otps.size(); step++) {
            // Seven seconds into the step, so the time is no exact multiple of 60.
            varnok_time_t now = static_cast<varnok_time_t>(60 * step + 7);
            char out[11];
            ASSERT_EQ(genotp(now, &rec, out), 0);
            EXPECT_STREQ(out, k.otps[step]) << k.name << " step " << step;
            // Step 0 is never after the initial auth_base of 0.
            int expected = step == 0 ? VARNOK_E_REPLAY : 0;
            EXPECT_EQ(check_password(now, &rec, k.otps[step], ""), expected)
                << k.name << " step " << step;
        }
        // The loop ended with auth_base at step 4 or 9, so the pair of steps 2 and 3 is already
        // past, although it lies within the window.
        EXPECT_EQ(resynch2_token(60 * 4, &rec, k.otps[2], k.otps[3]), VARNOK_E_REPLAY) << k.name;
    }
}

// In a wide window four-digit codes repeat: the first step in the order T,
// T + 1, T - 1, T + 2, ... with the presented code wins, whichever of a
// computed pair it is, under a hash that pairs and one that does not, on
// both compression paths.
VARNOK_BOTH_COMPRESSION_PATHS(TimeFirstMatch);

TEST_P(TimeFirstMatch, NearestStepOfARepeatedCode)
{
    // md is a function pointer, since OpenSSL gives out its digests through functions.
    struct HashedToken {
        uint32_t algid;
        const char *key;
        const EVP_MD *(*md)();
    };
    const HashedToken tokens[] = {{0, RFC_KEY_SHA1, EVP_sha1}, {1, RFC_KEY_SHA256, EVP_sha256}};
    // 1000 steps to either side and the middle one make 2001 codes. With only 10000 four-digit
    // values, many must be expected to repeat.
    const int64_t half = 1000;
    for (const HashedToken &t : tokens) {
        // Offsets in search order and their codes.
        std::vector<int64_t> offset = {0};
        // The order must match the engine's search order, as the index in this list decides which
        // of two equal codes counts as first.
        for (int64_t j = 1; j <= half; j++) {
            offset.push_back(j);
            offset.push_back(-j);
        }
        std::vector<std::string> code;
        for (int64_t d : offset)
            code.push_back(reference_hotp(t.key, T + static_cast<uint64_t>(d), 4, t.md()));
        bool repeats = false;
        for (size_t later = 1; later < code.size(); later++) {
            size_t first = 0;
            // Stops at later at the latest, so the index stays in range. Equal indices mean that
            // the code has not occurred before and says nothing about the order.
            while (code[first] != code[later])
                first++;
            if (first == later)
                continue;
            repeats = true;
            // A new record for each repeat, because a success would set last_succ and auth_base
            // and narrow the next search.
            pdata rec = make_token(TOTP, t.key, 4, t.algid);
            // The window is given as its full width, 2000 for 1000 steps on either side.
            rec.sync_wnd = 2 * half;
            EXPECT_EQ(check_password(NOW, &rec, code[later].c_str(), ""), 0) << code[later];
            // The presented code also belongs to the later offset; landing there instead would
            // store a wrong base and a wrong drift.
            EXPECT_EQ(rec.auth_base, T + static_cast<uint64_t>(offset[first]))
                << t.algid << " " << code[later];
            EXPECT_EQ(rec.drift, offset[first]) << t.algid << " " << code[later];
        }
        // Without a single repeat the checks above would never run and the test would pass without
        // testing the order.
        EXPECT_TRUE(repeats) << "no code repeats in the window under " << t.algid;
    }
}

TEST_P(TimeFirstMatch, TwoOtpsOnBothSides)
{
    // The forward pair (T + j - 1, T + j) is tried before the backward pair
    // (T - j, T - j + 1); consecutive steps of either parity.
    const int64_t firsts[] = {-20, -11, -2, -1, 0, 1, 2, 7, 19};
    for (uint32_t algid : {0u, 1u}) {
        const char *key = algid == 0 ? RFC_KEY_SHA1 : RFC_KEY_SHA256;
        const EVP_MD *md = algid == 0 ? EVP_sha1() : EVP_sha256();
        for (int64_t first : firsts) {
            uint64_t step = T + static_cast<uint64_t>(first);
            pdata rec = make_token(TOTP, key, 6, algid);
            rec.st3 = 1;
            // Both codes come from the reference function under the same digest as algid, so the
            // pair is right for the token and only its place in the window varies.
            EXPECT_EQ(resynch2_token(NOW, &rec, reference_hotp(key, step, 6, md).c_str(),
                                     reference_hotp(key, step + 1, 6, md).c_str()),
                      0)
                << algid << " " << first;
            EXPECT_EQ(rec.auth_base, step + 1) << algid << " " << first;
            // The drift belongs to the second code: a first offset of -20 gives -19, and 19 gives
            // 20.
            EXPECT_EQ(rec.drift, first + 1) << algid << " " << first;
        }
    }
}

} // namespace
