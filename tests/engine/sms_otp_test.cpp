// SMS codes: issue, reuse within the validity, expiry, one use per code.
#include "token_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t SMSOTP = 19;
constexpr varnok_time_t NOW = 1000000000;
// The same moment as NOW in the width of the record's 32-bit time fields.
constexpr uint32_t NOW32 = 1000000000u;

// The expected code of a counter, computed apart from the engine.
std::string code_at(uint64_t counter)
{
    return reference_hotp(RFC_KEY_SHA1, counter);
}

// Room for ten digits and the terminator. The check is not fatal, so after a failed call the
// caller compares whatever out holds.
std::string issue(pdata &rec, varnok_time_t now)
{
    char out[11] = "";
    EXPECT_EQ(genotp(now, &rec, out), 0);
    return out;
}

TEST(SmsOtp, IssueSameCodeUntilItExpires)
{
    pdata rec = make_token(SMSOTP);
    EXPECT_EQ(issue(rec, NOW), code_at(0));
    EXPECT_EQ(rec.t0, NOW32);
    // The first issue fills in a validity of 600 seconds. The limit is exclusive: at 599 the same
    // code returns and t0 stays, at 600 the counter moves on and t0 restarts.
    EXPECT_EQ(rec.x, 600u);
    EXPECT_EQ(issue(rec, NOW + 599), code_at(0));
    EXPECT_EQ(rec.t0, NOW32);
    EXPECT_EQ(issue(rec, NOW + 600), code_at(1));
    EXPECT_EQ(rec.auth_base, 1u);
    EXPECT_EQ(rec.t0, NOW32 + 600);
}

TEST(SmsOtp, VerifiedCodeIsUsedUp)
{
    pdata rec = make_token(SMSOTP);
    std::string code = issue(rec, NOW);
    EXPECT_EQ(check_password(NOW + 30, &rec, code.c_str(), ""), 0);
    // t0 0 means that no code is outstanding. Success already moved the counter to 1, so the next
    // issue uses 1 and does not advance it again.
    EXPECT_EQ(rec.t0, 0u);
    EXPECT_EQ(rec.auth_base, 1u);
    EXPECT_EQ(check_password(NOW + 31, &rec, code.c_str(), ""), VARNOK_E_PASSWORD);
    EXPECT_EQ(rec.login_err, 1u);
    EXPECT_EQ(issue(rec, NOW + 40), code_at(1));
    EXPECT_EQ(rec.auth_base, 1u);
}

TEST(SmsOtp, RefusedWhenExpiredNotIssuedOrWrong)
{
    pdata rec = make_token(SMSOTP);
    EXPECT_EQ(check_password(NOW, &rec, code_at(0).c_str(), ""), VARNOK_E_PASSWORD)
        << "no code issued";
    std::string code = issue(rec, NOW);
    EXPECT_EQ(check_password(NOW + 1, &rec, code_at(1).c_str(), ""), VARNOK_E_PASSWORD)
        << "only the current counter counts";
    // The validity ends at the same second for checking as for issuing.
    EXPECT_EQ(check_password(NOW + 600, &rec, code.c_str(), ""), VARNOK_E_PASSWORD);
    // The three refusals above each count, yet the issued code's t0 stays as it was.
    EXPECT_EQ(rec.login_err, 3u);
    EXPECT_EQ(rec.t0, NOW32);
}

TEST(SmsOtp, NeverExpiring)
{
    pdata rec = make_token(SMSOTP);
    // x with its bits all set switches expiry off; the code still works after 10000000 seconds.
    rec.x = 0xffffffffu;
    std::string code = issue(rec, NOW);
    EXPECT_EQ(issue(rec, NOW + 10000000), code);
    EXPECT_EQ(check_password(NOW + 10000000, &rec, code.c_str(), ""), 0);
}

TEST(SmsOtp, ClockSetBackIssuesAgain)
{
    pdata rec = make_token(SMSOTP);
    // An issue time 100 seconds ahead of the clock is not a valid one. A code is issued anew with
    // t0 at the present, but the counter stays at 5.
    rec.t0 = NOW32 + 100;
    rec.auth_base = 5;
    EXPECT_EQ(issue(rec, NOW), code_at(5));
    EXPECT_EQ(rec.t0, NOW32);
}

TEST(SmsOtp, ReuseCacheAcceptsTheCodeAgain)
{
    pdata rec = make_token(SMSOTP);
    set_otp_reused(&rec, 2);
    std::string code = issue(rec, NOW);
    EXPECT_EQ(check_password(NOW + 1, &rec, code.c_str(), ""), 0);
    EXPECT_EQ(check_password(NOW + 50, &rec, code.c_str(), ""), 0);
    EXPECT_EQ(rec.auth_base, 1u);
    // The code is refused well within its 600 seconds: its counter was used up at the first
    // success, and after that only the cache accepted it.
    EXPECT_EQ(check_password(NOW + 61, &rec, code.c_str(), ""), VARNOK_E_PASSWORD);
}

// A token without a usable key never issues a code.
TEST(SmsOtp, KeylessTokenIssuesNothing)
{
    // Both ends of the key length: no key at all and one byte more than 64.
    for (uint32_t len : {0u, 65u}) {
        pdata rec = make_token(SMSOTP);
        rec.key_len = len;
        char out[11] = "unchanged";
        EXPECT_EQ(genotp(NOW, &rec, out), VARNOK_E_KEY) << len;
        EXPECT_STREQ(out, "unchanged");
        EXPECT_EQ(rec.t0, 0u);
        EXPECT_EQ(check_password(NOW, &rec, "123456", ""), VARNOK_E_KEY);
    }
}

TEST(SmsOtp, NoResynchronisation)
{
    pdata rec = make_token(SMSOTP);
    EXPECT_EQ(resynch_token(NOW, &rec, "123456"), VARNOK_E_UNSUPPORTED);
    EXPECT_EQ(resynch2_token(NOW, &rec, "123456", "654321"), VARNOK_E_UNSUPPORTED);
    // The code may be issued without asking for its digits.
    EXPECT_EQ(genotp(NOW, &rec, nullptr), 0);
}

} // namespace
