// HOTP tokens through the exports: RFC 4226, the search windows, the
// resynchronisations and the OTP reuse cache.
#include "compression_paths.h"
#include "engine/otp_primitives.h"
#include "token_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Time is an argument of these calls, so the tests do not need the system clock. NOW32 is the same
// second in the 32-bit width of record fields such as last_succ and set_otp.
constexpr varnok_time_t NOW = 1000000000;
constexpr uint32_t NOW32 = 1000000000u;
constexpr uint32_t HOTP = 0;

// RFC 4226 Appendix D.
const char *const RFC4226[10] = {"755224", "287082", "359152", "969429", "338314",
                                 "254676", "287922", "162583", "399871", "520489"};

// Gives codes for counters beyond the ten in the table, from a computation separate from genotp
// and check_password. The key has to be the one make_token puts in a HOTP record by default, or no
// code from here would verify.
std::string otp_at(uint64_t counter)
{
    return reference_hotp(RFC_KEY_SHA1, counter);
}

TEST(Rfc4226, GenotpAtEachCounter)
{
    pdata rec = make_token(HOTP);
    for (uint64_t c = 0; c < 10; c++) {
        // The counter is set by hand because generating leaves it where it was; without this line
        // each round would produce the code of the same counter.
        rec.auth_base = c;
        // Filled beforehand, so a call that returned 0 without writing would fail the comparison.
        // Eleven bytes hold ten digits, the longest code used here, and the NUL.
        char out[11] = "x";
        ASSERT_EQ(genotp(NOW, &rec, out), 0);
        EXPECT_STREQ(out, RFC4226[c]) << c;
        EXPECT_EQ(rec.auth_base, c) << "genotp does not move the counter";
    }
    EXPECT_EQ(otp_at(9), RFC4226[9]); // the test's own reference agrees
}

// Accepting counter c sets auth_base to c + 1, so the next search starts behind the code just used
// and no longer finds it. Reuse is not switched on for this record; with it, the repeat one second
// later would be accepted from the cache.
TEST(Rfc4226, CheckPasswordInSequenceRefusesReplays)
{
    pdata rec = make_token(HOTP);
    for (uint64_t c = 0; c < 10; c++) {
        varnok_time_t now = NOW + 30 * static_cast<varnok_time_t>(c);
        EXPECT_EQ(check_password(now, &rec, RFC4226[c], ""), 0) << c;
        EXPECT_EQ(rec.auth_base, c + 1);
        EXPECT_EQ(rec.last_succ, static_cast<uint32_t>(now));
        EXPECT_EQ(check_password(now + 1, &rec, RFC4226[c], ""), VARNOK_E_PASSWORD) << c;
        // The count is still 1 after ten refused replays, because the accepted code that opens
        // each round clears it: after the first round it goes 1, 0, 1.
        EXPECT_EQ(rec.login_err, 1u);
    }
}

// Both lengths are remainders of one truncated value, so the ten-digit code 1284755224 of counter
// 0 ends in its six-digit code 755224.
TEST(Rfc4226, TenDigitsAndNullOutput)
{
    pdata rec = make_token(HOTP, RFC_KEY_SHA1, 10);
    char out[11];
    ASSERT_EQ(genotp(NOW, &rec, out), 0);
    EXPECT_STREQ(out, "1284755224");
    EXPECT_EQ(genotp(NOW, &rec, nullptr), 0);
}

struct WindowCase {
    const char *name;
    // May be empty. The loop tests it first, because calling an empty std::function throws.
    std::function<void(pdata &)> setup;
    uint64_t offset; // of the presented OTP's counter from auth_base
    int expected;
};

// auth_base 1000 in every case; windows at their defaults unless set.
TEST(EventWindows, Table)
{
    // The inner lambda copies seconds, since it is stored in the table and runs long after this
    // call has returned.
    auto used_ago = [](uint32_t seconds) {
        return [seconds](pdata &r) { r.last_succ = NOW32 - seconds; };
    };
    auto windows = [](uint32_t a, uint32_t m, uint32_t s, uint32_t ago) {
        return [=](pdata &r) {
            set_wnd(&r, a, m, s);
            // An ago of 0 leaves last_succ as make_token set it, which the rows use for "never
            // used"; it does not mean "used just now".
            if (ago != 0)
                r.last_succ = NOW32 - ago;
        };
    };
    const uint32_t fourteen_days = 1209600;
    // With the defaults 40, 100 and 200 a used token accepts offsets 0 to 40, asks for the next
    // code from 41 to 40 + 100 = 140, and refuses 141. After a gap longer than adj_period the
    // limits become 100 and 2 x 100 = 200. A token without a success searches sync_wnd and accepts
    // up to 200 at once. A last success in the future must not pass for a long gap: unsigned,
    // NOW32 - (NOW32 + 100) is 4294967196, which would widen the window and let 141 in.
    const std::vector<WindowCase> cases = {
        {"never used: window 200", nullptr, 200, 0},
        {"never used: 201 is outside", nullptr, 201, VARNOK_E_PASSWORD},
        {"used an hour ago: within auth_wnd", used_ago(3600), 40, 0},
        {"used an hour ago: medium part asks for the next", used_ago(3600), 41,
         VARNOK_NEXT_REQUIRED},
        {"used an hour ago: last of the window", used_ago(3600), 140, VARNOK_NEXT_REQUIRED},
        {"used an hour ago: outside", used_ago(3600), 141, VARNOK_E_PASSWORD},
        {"exactly fourteen days: not widened", used_ago(fourteen_days), 141, VARNOK_E_PASSWORD},
        {"over fourteen days: widened to 200", used_ago(fourteen_days + 1), 100, 0},
        {"over fourteen days: outer half", used_ago(fourteen_days + 1), 101, VARNOK_NEXT_REQUIRED},
        {"over fourteen days: last", used_ago(fourteen_days + 1), 200, VARNOK_NEXT_REQUIRED},
        {"over fourteen days: outside", used_ago(fourteen_days + 1), 201, VARNOK_E_PASSWORD},
        {"own adj_period",
         [](pdata &r) {
             // A gap of 3601 seconds is just over this period, so the window widens and offset 150
             // falls between 101 and 200. Under the default period it would lie beyond 140 and be
             // refused.
             r.adj_period = 3600;
             r.last_succ = NOW32 - 3601;
         },
         150, VARNOK_NEXT_REQUIRED},
        {"last success in the future (clock set back)", [](pdata &r) { r.last_succ = NOW32 + 100; },
         141, VARNOK_E_PASSWORD},
        {"own windows, never used", windows(5, 10, 20, 0), 20, 0},
        {"own windows, never used: outside", windows(5, 10, 20, 0), 21, VARNOK_E_PASSWORD},
        {"own windows, used", windows(5, 10, 20, 60), 5, 0},
        {"own windows, used: medium part", windows(5, 10, 20, 60), 6, VARNOK_NEXT_REQUIRED},
        {"own windows, used: outside", windows(5, 10, 20, 60), 16, VARNOK_E_PASSWORD},
        // Sums that would wrap in 32 bits (window 0 and 1) do not.
        {"2 x medium_wnd in 64 bits", windows(1, 0x80000000u, 1, fourteen_days + 1), 5, 0},
        {"medium_wnd + auth_wnd in 64 bits", windows(2, 0xffffffffu, 1, 60), 3,
         VARNOK_NEXT_REQUIRED},
    };
    // The last two rows depend on the width of the sums: 2 x 0x80000000 is 4294967296, but 0 in 32
    // bits, and 0xffffffff + 2 is 4294967297, but 1 in 32 bits. Offsets 5 and 3 lie outside
    // windows of 0 and 1, so a truncated sum would show up as a refusal.
    for (const WindowCase &c : cases) {
        pdata rec = make_token(HOTP);
        rec.auth_base = 1000;
        if (c.setup)
            c.setup(rec);
        int r = check_password(NOW, &rec, otp_at(1000 + c.offset).c_str(), "");
        EXPECT_EQ(r, c.expected) << c.name;
        // The counter moves past the match even when the next code is still asked for: offset 41
        // gives 1042 with VARNOK_NEXT_REQUIRED. A refusal leaves it at 1000.
        uint64_t base = r == VARNOK_E_PASSWORD ? 1000 : 1000 + c.offset + 1;
        EXPECT_EQ(rec.auth_base, base) << c.name;
    }
}

TEST(EventWindows, DefaultsAreWrittenBack)
{
    pdata rec = make_token(HOTP);
    // A refused password is enough to fill in the defaults, so they are written before the outcome
    // is known.
    EXPECT_EQ(check_password(NOW, &rec, "000000", ""), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.auth_wnd, 40u);
    EXPECT_EQ(rec.medium_wnd, 100u);
    EXPECT_EQ(rec.sync_wnd, 200u);
    EXPECT_EQ(rec.adj_period, 1209600u);
}

TEST(EventWindows, NextRequiredClearsFailuresButNotTheCache)
{
    pdata rec = make_token(HOTP);
    // The unit is 30 seconds, so 4 means 120 and the entry made ten seconds ago is still alive. It
    // does not match the presented code, so the search runs and must leave the entry alone.
    set_otp_reused(&rec, 4);
    rec.last_succ = NOW32 - 3600;
    rec.login_err = 3;
    rec.set_otp = NOW32 - 10;
    std::strcpy(rec.otp, "111111");
    EXPECT_EQ(check_password(NOW, &rec, otp_at(50).c_str(), ""), VARNOK_NEXT_REQUIRED);
    EXPECT_EQ(rec.login_err, 0u);
    EXPECT_EQ(rec.last_succ, NOW32);
    EXPECT_EQ(rec.set_otp, NOW32 - 10);
    EXPECT_STREQ(rec.otp, "111111");
    // The following OTP confirms.
    EXPECT_EQ(check_password(NOW + 5, &rec, otp_at(51).c_str(), ""), 0);
    // Offset 50 moved the counter to 51, so the code of 51 is at offset 0 and is accepted
    // outright.
    EXPECT_EQ(rec.auth_base, 52u);
}

TEST(EventResync, OneOtpThenTheNext)
{
    pdata rec = make_token(HOTP);
    rec.auth_base = 1000;
    // Offset 150 is beyond the 140 that an ordinary check of a used token reaches, but within the
    // 200 of sync_wnd. The first code sets st3 and moves the counter; the second call finds st3
    // set, accepts the code and clears it.
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(1150).c_str()), VARNOK_RESYNC_NEXT);
    EXPECT_EQ(rec.st3, 1u);
    EXPECT_EQ(rec.auth_base, 1151u);
    EXPECT_EQ(rec.last_succ, NOW32);
    EXPECT_EQ(resynch_token(NOW + 30, &rec, otp_at(1151).c_str()), 0);
    EXPECT_EQ(rec.st3, 0u);
    EXPECT_EQ(rec.auth_base, 1152u);
    // Only the window the resynchronisation uses gets its default.
    EXPECT_EQ(rec.sync_wnd, 200u);
    EXPECT_EQ(rec.auth_wnd, 0u);
}

TEST(EventResync, WindowAndStateFour)
{
    pdata rec = make_token(HOTP);
    // The window includes its last offset: 200 is found and 201 is not. The miss leaves auth_base
    // at 0, so the next call measures from the same place.
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(201).c_str()), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.auth_base, 0u);
    EXPECT_EQ(resynch_token(NOW, &rec, otp_at(200).c_str()), VARNOK_RESYNC_NEXT);

    pdata confirming = make_token(HOTP);
    // State 4 raises st3 before the search, so this single code counts as the confirming one: the
    // call returns 0 instead of asking for another.
    confirming.st2 = 4;
    EXPECT_EQ(resynch_token(NOW, &confirming, otp_at(7).c_str()), 0);
    EXPECT_EQ(confirming.st3, 0u);
    EXPECT_EQ(confirming.auth_base, 8u);
}

TEST(EventResync, TwoOtps)
{
    struct Case {
        uint64_t first, second;
        int expected;
    };
    // Both codes must lie within sync_wnd and be neighbours in order. From 1000 the window ends at
    // 1200, so 1199 with 1200 is the last pair that fits; 1200 with 1201 runs over the end
    // although its first code is inside.
    const std::vector<Case> cases = {
        {1050, 1051, 0},
        {1000, 1001, 0},
        {1199, 1200, 0},
        {1200, 1201, VARNOK_E_PASSWORD},
        {1050, 1052, VARNOK_E_PASSWORD},
        {1051, 1050, VARNOK_E_PASSWORD},
    };
    for (const Case &c : cases) {
        pdata rec = make_token(HOTP);
        rec.auth_base = 1000;
        // Set beforehand so that both outcomes can be seen: success clears the flag, failure
        // leaves it.
        rec.st3 = 1;
        int r = resynch2_token(NOW, &rec, otp_at(c.first).c_str(), otp_at(c.second).c_str());
        EXPECT_EQ(r, c.expected) << c.first << "," << c.second;
        EXPECT_EQ(rec.auth_base, r == 0 ? c.second + 1 : 1000) << c.first;
        EXPECT_EQ(rec.st3, r == 0 ? 0u : 1u) << c.first;
        EXPECT_EQ(rec.login_err, 0u);
    }
}

TEST(ReuseCache, AcceptedAgainWithinItsLifetime)
{
    pdata rec = make_token(HOTP);
    set_otp_reused(&rec, 2); // 60 seconds
    ASSERT_EQ(check_password(NOW, &rec, RFC4226[0], ""), 0);
    EXPECT_EQ(rec.set_otp, NOW32);
    EXPECT_STREQ(rec.otp, RFC4226[0]);

    rec.login_err = 2;
    EXPECT_EQ(check_password(NOW + 59, &rec, RFC4226[0], ""), 0);
    EXPECT_EQ(rec.auth_base, 1u) << "a reuse moves no counter";
    EXPECT_EQ(rec.login_err, 0u);
    EXPECT_EQ(rec.last_succ, NOW32 + 59);
    EXPECT_EQ(rec.set_otp, NOW32) << "a reuse does not extend the lifetime";

    // The entry lives for seconds 0 to 59. At 60 it is emptied and the search runs from counter 1,
    // where the code of counter 0 is no longer found.
    EXPECT_EQ(check_password(NOW + 60, &rec, RFC4226[0], ""), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.set_otp, 0u);
    EXPECT_STREQ(rec.otp, "");
}

TEST(ReuseCache, MissSearchesAndKeepsTheCache)
{
    pdata rec = make_token(HOTP);
    set_otp_reused(&rec, 2);
    ASSERT_EQ(check_password(NOW, &rec, RFC4226[0], ""), 0);
    EXPECT_EQ(check_password(NOW + 10, &rec, RFC4226[1], ""), 0);
    EXPECT_STREQ(rec.otp, RFC4226[1]) << "the newer OTP replaces the cached one";
    EXPECT_EQ(rec.set_otp, NOW32 + 10);
    // The cache holds one entry. The first code is refused although its own 60 seconds are not
    // over, because the second took its place.
    EXPECT_EQ(check_password(NOW + 20, &rec, RFC4226[0], ""), VARNOK_E_PASSWORD);
    EXPECT_STREQ(rec.otp, RFC4226[1]);
}

TEST(ReuseCache, SwitchedOffEmptiesIt)
{
    pdata rec = make_token(HOTP);
    set_otp_reused(&rec, 2);
    ASSERT_EQ(check_password(NOW, &rec, RFC4226[0], ""), 0);
    // Writing the field directly leaves set_otp and otp filled, so the next check has to empty
    // them itself.
    rec.otp_lifecycle = 0; // as a record from an older store
    EXPECT_EQ(check_password(NOW + 1, &rec, RFC4226[0], ""), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.set_otp, 0u);
    EXPECT_STREQ(rec.otp, "");
}

// Generation under a key-update method never uses a pending key; a
// derived-key method has no key before its first update.
TEST(GenerationUnderKeyUpdate, Table)
{
    struct Case {
        gen_otp_fn gen;
        const char *name;
        // Indexed by the update state, the low bits of st_new.
        int by_state[3]; // update state 0 none, 1 pending, 2 committed
    };
    const Case cases[] = {
        {event_gen_otp_a, "event, both keys", {0, VARNOK_E_KEY_PENDING, 0}},
        {event_gen_otp_b, "event, derived key", {VARNOK_E_NO_UPDATE, VARNOK_E_KEY_PENDING, 0}},
        {time_gen_otp_a, "time, both keys", {0, VARNOK_E_KEY_PENDING, 0}},
        {time_gen_otp_b, "time, derived key", {VARNOK_E_NO_UPDATE, VARNOK_E_KEY_PENDING, 0}},
    };
    for (const Case &c : cases) {
        for (uint32_t state = 0; state < 3; state++) {
            pdata rec = make_token(HOTP);
            rec.st_new = 0x30 | state;
            char out[11] = "";
            // The method is chosen by calling its generator directly, so the same 0x30 in st_new
            // serves the four rows. The time rows also get hotp_generate, as nothing but the
            // presence of a code is checked.
            EXPECT_EQ(c.gen(NOW, &rec, hotp_generate, out), c.by_state[state])
                << c.name << " state " << state;
            EXPECT_EQ(out[0] != '\0', c.by_state[state] == 0) << c.name << " state " << state;
        }
    }
}

// In a wide window four-digit codes repeat: the earliest counter with the
// presented code wins, whichever of a computed pair it is, under a hash that
// pairs and one that does not, on both compression paths.
VARNOK_BOTH_COMPRESSION_PATHS(EventFirstMatch);

// The three members must agree: key and md feed the reference, while algid makes the record use
// the same hash.
struct HashedToken {
    uint32_t algid;
    const char *key;
    const EVP_MD *(*md)();
};
const HashedToken hashed_tokens[] = {{0, RFC_KEY_SHA1, EVP_sha1}, {1, RFC_KEY_SHA256, EVP_sha256}};

TEST_P(EventFirstMatch, EarliestCounterOfARepeatedCode)
{
    // The 2001 counters share 10000 possible codes, which makes repeats practically certain. The
    // window takes effect through sync_wnd, since these records have no earlier success.
    const uint64_t base = 1000, window = 2000;
    for (const HashedToken &t : hashed_tokens) {
        std::vector<std::string> code;
        for (uint64_t i = 0; i <= window; i++)
            code.push_back(reference_hotp(t.key, base + i, 4, t.md()));
        bool repeats = false;
        for (uint64_t later = 1; later <= window; later++) {
            uint64_t first = 0;
            // Ends at later at the latest, where the code equals itself. Stopping there means that
            // the code did not occur before, and the row is skipped.
            while (code[first] != code[later])
                first++;
            if (first == later)
                continue;
            repeats = true;
            pdata rec = make_token(HOTP, t.key, 4, t.algid);
            rec.auth_base = base;
            rec.sync_wnd = window;
            EXPECT_EQ(check_password(NOW, &rec, code[later].c_str(), ""), 0) << code[later];
            // If the codes at offsets 3 and 7 were equal, presenting the one of 7 would have to
            // leave the counter at 1004, not 1008.
            EXPECT_EQ(rec.auth_base, base + first + 1) << t.algid << " " << code[later];

            // A fresh record is needed, as the check above has already moved the counter of the
            // other one.
            pdata resync = make_token(HOTP, t.key, 4, t.algid);
            resync.auth_base = base;
            resync.sync_wnd = window;
            EXPECT_EQ(resynch_token(NOW, &resync, code[later].c_str()), VARNOK_RESYNC_NEXT);
            EXPECT_EQ(resync.auth_base, base + first + 1) << t.algid << " " << code[later];
        }
        // Without a repeat the loop would have compared nothing and the test would pass empty.
        EXPECT_TRUE(repeats) << "no code repeats in the window under " << t.algid;
    }
}

} // namespace
