// Challenge-response and signature passwords through the exports. Responses
// are the RFC 6287 Appendix C vectors, or were computed with Python's hmac
// and hashlib from the RFC's construction.
#include "engine/challenge_response.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

enum : uint32_t {
    RV5 = 2,
    RV5SM3 = 5,
    RV5H = 10,
    RV5HSM3 = 11,
    RV5TH = 12,
    RV5TH_SM3 = 13,
    RV5TH_SM3_KDZ = 14
};

const char *const KEY20 = RFC_KEY_SHA1;
const char *const KEY32 = RFC_KEY_SHA256;
const char *const KEY64 = RFC_KEY_SHA512;

// The RFC's time: T = 0x132d0b6 minutes.
constexpr varnok_time_t RFC_TIME = 1206446760;
constexpr uint64_t RFC_STEP = 0x132d0b6;

pdata token(uint32_t type, const char *key, const char *cr_suite, const char *sig_suite = "")
{
    pdata r = make_token(type, key);
    std::strcpy(r.cr_suite, cr_suite);
    std::strcpy(r.sig_suite, sig_suite);
    return r;
}

std::string chpass(varnok_time_t now, pdata *r, const char *challenge)
{
    char out[32] = "unset";
    int rc = gen_chpass(now, r, out, challenge);
    return rc == 0 ? std::string(out) : "rc " + std::to_string(rc);
}

struct RfcCase {
    const char *suite;
    const char *key;
    uint64_t cr_base;
    varnok_time_t now;
    const char *challenge;
    const char *response;
};

TEST(ChallengeResponse, Rfc6287VectorsOnAnRv5Token)
{
    const RfcCase cases[] = {
        {"OCRA-1:HOTP-SHA1-6:QN08", KEY20, 0, 1000, "00000000", "237653"},
        {"OCRA-1:HOTP-SHA1-6:QN08", KEY20, 0, 1000, "11111111", "243178"},
        {"OCRA-1:HOTP-SHA1-6:QN08", KEY20, 0, 1000, "99999999", "294470"},
        {"OCRA-1:HOTP-SHA512-8:C-QN08", KEY64, 0, 1000, "00000000", "07016083"},
        {"OCRA-1:HOTP-SHA512-8:C-QN08", KEY64, 3, 1000, "33333333", "25341727"},
        {"OCRA-1:HOTP-SHA512-8:C-QN08", KEY64, 9, 1000, "99999999", "31409299"},
        {"OCRA-1:HOTP-SHA512-8:QN08-T1M", KEY64, 0, RFC_TIME, "00000000", "95209754"},
        {"OCRA-1:HOTP-SHA512-8:QN08-T1M", KEY64, 0, RFC_TIME, "44444444", "36209546"},
    };
    for (const RfcCase &c : cases) {
        SCOPED_TRACE(std::string(c.suite) + " " + c.challenge);
        pdata r = token(RV5, c.key, c.suite);
        r.cr_base = c.cr_base;
        EXPECT_EQ(chpass(c.now, &r, c.challenge), c.response);
        EXPECT_EQ(check_chpass(c.now, &r, c.response, "", c.challenge), 0);
        bool counter = std::strstr(c.suite, ":C-") != nullptr;
        EXPECT_EQ(r.cr_base, counter ? c.cr_base + 1 : c.cr_base);
        bool timed = std::strstr(c.suite, "-T1M") != nullptr;
        EXPECT_EQ(r.cr_tmbase, timed ? RFC_STEP : 0u);
        EXPECT_EQ(r.last_succ, timed ? static_cast<uint32_t>(c.now) : 0u);
    }
}

TEST(ChallengeResponse, Rfc6287SignaturesOnAnRv5Token)
{
    const RfcCase cases[] = {
        {"OCRA-1:HOTP-SHA256-8:QA08", KEY32, 0, 1000, "SIG10000", "53095496"},
        {"OCRA-1:HOTP-SHA256-8:QA08", KEY32, 0, 1000, "SIG14000", "46554205"},
        {"OCRA-1:HOTP-SHA512-8:QA10-T1M", KEY64, 0, RFC_TIME, "SIG1000000", "77537423"},
        {"OCRA-1:HOTP-SHA512-8:QA10-T1M", KEY64, 0, RFC_TIME, "SIG1400000", "65360607"},
    };
    for (const RfcCase &c : cases) {
        SCOPED_TRACE(std::string(c.suite) + " " + c.challenge);
        // The signature suite alone: the challenge-response suite must not be used.
        pdata r = token(RV5, c.key, "OCRA-1:HOTP-SHA1-6:QN08", c.suite);
        char out[32] = "";
        EXPECT_EQ(gen_sigpass(c.now, &r, out, c.challenge), 0);
        EXPECT_STREQ(out, c.response);
        EXPECT_EQ(check_sigpass(c.now, &r, c.response, "", c.challenge), 0);
        EXPECT_EQ(check_chpass(c.now, &r, c.response, "", c.challenge), 18);
    }
}

// Each kind of the family answers what it generates, in every bound slot.
TEST(ChallengeResponse, EveryKindOfTheFamilyRoundTrips)
{
    // Event kinds count their responses on the OTP counter: no time element.
    const char *const ocra = "OCRA-1:HOTP-SHA1-6:C-QN08-T1M";
    const char *const sm3 = "OTP-SM3-6:C-QN08-T1M";
    struct Case {
        uint32_t type;
        const char *suite;
    } cases[] = {{RV5, ocra},
                 {RV5SM3, sm3},
                 {RV5H, "OCRA-1:HOTP-SHA1-6:C-QN08"},
                 {RV5HSM3, "OTP-SM3-6:C-QN08"},
                 {RV5TH, ocra},
                 {RV5TH_SM3, sm3},
                 {RV5TH_SM3_KDZ, sm3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        pdata r = token(c.type, KEY20, c.suite, c.suite);
        std::strcpy(r.ha_suite, c.suite);
        char out[65] = "";
        ASSERT_EQ(gen_chlg(&r, out), 0);
        std::string challenge = out;
        std::string response = chpass(RFC_TIME, &r, challenge.c_str());
        EXPECT_EQ(check_chpass(RFC_TIME, &r, response.c_str(), "", challenge.c_str()), 0);
        ASSERT_EQ(gen_sigpass(RFC_TIME + 60, &r, out, "20131024"), 0);
        EXPECT_EQ(check_sigpass(RFC_TIME + 60, &r, out, "", "20131024"), 0);
        EXPECT_EQ(gen_hacode(&r, "12345678", out), 0);
        EXPECT_EQ(std::strlen(out), 6u);
        ASSERT_EQ(genotp(RFC_TIME + 120, &r, out), 0);
        EXPECT_EQ(check_password(RFC_TIME + 120, &r, out, ""), 0);
    }
}

TEST(ChallengeResponse, WrongResponsesLockTheToken)
{
    pdata r = token(RV5TH, KEY20, "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
    r.max_repeat = 2;
    EXPECT_EQ(check_chpass(RFC_TIME, &r, "000000", "", "12345678"), 4);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, "000000", "", "12345678"), 9);
    EXPECT_EQ(r.st2, 2u);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, "880663", "", "12345678"), 9);
}

TEST(ChallengeResponse, GeneratedChallengesFollowTheSuite)
{
    struct Case {
        uint32_t type;
        const char *suite;
        size_t length;
        int (*allowed)(int);
    } cases[] = {
        {RV5, "OCRA-1:HOTP-SHA1-6:QN08", 8, isdigit},
        {RV5, "OCRA-1:HOTP-SHA1-6:QN06-T1M", 6, isdigit},
        {RV5, "OCRA-1:HOTP-SHA256-8:QA10", 10, isalnum},
        {RV5TH, "OCRA-1:HOTP-SHA1-6:C-QH16-T1M", 16, isxdigit},
        {RV5SM3, "OTP-SM3-6:C-QN08-T1M", 8, isdigit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.suite);
        pdata r = token(c.type, KEY20, c.suite);
        char out[65];
        std::memset(out, 'x', sizeof out);
        ASSERT_EQ(gen_chlg(&r, out), 0);
        ASSERT_EQ(std::strlen(out), c.length);
        for (size_t i = 0; i < c.length; i++)
            EXPECT_TRUE(c.allowed(static_cast<unsigned char>(out[i]))) << out;
        // A challenge of its own suite is one the token can answer.
        std::string response = chpass(1000, &r, out);
        EXPECT_EQ(check_chpass(1000, &r, response.c_str(), "", out), 0);
    }
}

TEST(ChallengeResponse, EmptySuitesAndMissingChallenges)
{
    char out[65];
    pdata r = token(RV5, KEY20, "", "");
    EXPECT_EQ(check_chpass(1000, &r, "123456", "", "12345678"), 10);
    EXPECT_EQ(gen_chpass(1000, &r, out, "12345678"), 10);
    EXPECT_EQ(gen_chlg(&r, out), 10);
    EXPECT_EQ(check_sigpass(1000, &r, "123456", "", "12345678"), 10);
    EXPECT_EQ(gen_sigpass(1000, &r, out, "12345678"), 10);
    EXPECT_EQ(gen_hacode(&r, "12345678", out), 10);

    r = token(RV5, KEY20, "OCRA-1:HOTP-SHA1-6:QN08", "OCRA-1:HOTP-SHA1-6:QN08");
    EXPECT_EQ(check_chpass(1000, &r, "123456", "", nullptr), 18);
    EXPECT_EQ(gen_chpass(1000, &r, out, nullptr), 18);
    EXPECT_EQ(check_sigpass(1000, &r, "123456", "", nullptr), 18);
    EXPECT_EQ(gen_sigpass(1000, &r, out, nullptr), 18);
    // Refused as a question: a letter in a numeric question, or too short.
    EXPECT_EQ(check_chpass(1000, &r, "123456", "", "1234567a"), 18);
    EXPECT_EQ(gen_chpass(1000, &r, out, "123"), 18);
    EXPECT_EQ(r.login_err, 0u);

    std::strcpy(r.cr_suite, "OCRA-1:HOTP-SHA1-3:QN08");
    EXPECT_EQ(gen_chpass(1000, &r, out, "12345678"), 17);
    EXPECT_EQ(check_chpass(1000, &r, "123456", "", "12345678"), 17);
    EXPECT_EQ(gen_chlg(&r, out), 17);

    r.key_len = 0;
    EXPECT_EQ(gen_chpass(1000, &r, out, "12345678"), 14);
    EXPECT_EQ(check_chpass(1000, &r, "123456", "", "12345678"), 14);
}

// A suite with a counter and no time: C from cr_base within cr_auth_wnd.
TEST(ChallengeResponse, CounterWindow)
{
    struct Case {
        uint64_t counter;
        const char *response;
        int rc;
        uint64_t cr_base_after;
        uint32_t login_err_after;
    } cases[] = {
        {4, "965509", 4, 5, 3},   {5, "634042", 0, 6, 2},  {7, "763385", 0, 8, 2},
        {45, "393279", 0, 46, 2}, {46, "322807", 4, 5, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counter);
        pdata r = token(RV5, KEY20, "OCRA-1:HOTP-SHA1-6:C-QN06");
        r.cr_base = 5;
        r.login_err = 2;
        EXPECT_EQ(check_chpass(1000, &r, c.response, "", "123456"), c.rc);
        EXPECT_EQ(r.cr_base, c.cr_base_after);
        EXPECT_EQ(r.cr_auth_wnd, 40u);
        // Without a time element a success leaves the failure count and
        // the time of the last success alone.
        EXPECT_EQ(r.login_err, c.login_err_after);
        EXPECT_EQ(r.last_succ, 0u);
    }
}

// Time-only suite OCRA-1:HOTP-SHA1-6:QN08-T1M, question 12345678, around the
// RFC's step T.
const char *const TIME_ONLY = "OCRA-1:HOTP-SHA1-6:QN08-T1M";
const char *const AT_T_MINUS_1 = "607879";
const char *const AT_T = "866866";
const char *const AT_T_PLUS_1 = "693323";
const char *const AT_T_PLUS_2 = "103426";
const char *const AT_T_PLUS_3 = "142489";

TEST(ChallengeResponse, TimeSuiteRefusesItsStepTwice)
{
    pdata r = token(RV5, KEY20, TIME_ONLY);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T, "", "12345678"), 0);
    EXPECT_EQ(r.cr_tmbase, RFC_STEP);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T, "", "12345678"), 13);
    EXPECT_EQ(r.login_err, 1u);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T_MINUS_1, "", "12345678"), 13);
    EXPECT_EQ(r.login_err, 2u);
    // Steps before the last accepted OTP step are refused as well.
    r = token(RV5, KEY20, TIME_ONLY);
    r.auth_base = RFC_STEP + 1;
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T, "", "12345678"), 13);
}

TEST(ChallengeResponse, DriftAndNextResponseMode)
{
    // Fresh token: the whole sync window, the offset becomes drift.
    pdata r = token(RV5, KEY20, TIME_ONLY);
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T_PLUS_1, "", "12345678"), 0);
    EXPECT_EQ(r.drift, 1);
    EXPECT_EQ(r.drft_time, static_cast<uint32_t>(RFC_TIME));
    EXPECT_EQ(r.sync_wnd, 40u);
    EXPECT_EQ(r.x, 60u);

    // Used an hour ago, default windows: n = 6, inner offsets up to 1.
    r = token(RV5, KEY20, TIME_ONLY);
    r.last_succ = static_cast<uint32_t>(RFC_TIME - 3600);
    r.login_err = 1;
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T_PLUS_2, "", "12345678"), 12);
    EXPECT_EQ(r.st3, 1u);
    EXPECT_EQ(r.cr_tmbase, RFC_STEP + 2);
    EXPECT_EQ(r.drift, 0);
    EXPECT_EQ(r.login_err, 1u);
    // The confirming response lies within auth_wnd of the previous match.
    EXPECT_EQ(check_chpass(RFC_TIME, &r, AT_T_PLUS_3, "", "12345678"), 0);
    EXPECT_EQ(r.st3, 0u);
    EXPECT_EQ(r.drift, 3);
    EXPECT_EQ(r.login_err, 0u);
    EXPECT_EQ(r.last_succ, static_cast<uint32_t>(RFC_TIME));
}

// Suite OCRA-1:HOTP-SHA1-6:C-QN08-T1M, question 12345678, step T.
TEST(ChallengeResponse, CounterAndTimeInOneStep)
{
    const char *const c0 = "880663";
    const char *const c1 = "825789";
    struct Case {
        uint32_t type;
        int repeat_rc;
    } cases[] = {
        {RV5, 4},   // c0 lies below cr_base: outside the search
        {RV5TH, 13} // found, but older than cr_base in the step
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        pdata r = token(c.type, KEY20, "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
        EXPECT_EQ(check_chpass(RFC_TIME, &r, c0, "", "12345678"), 0);
        EXPECT_EQ(check_chpass(RFC_TIME, &r, c1, "", "12345678"), 0);
        EXPECT_EQ(r.cr_base, 2u);
        EXPECT_EQ(r.cr_tmbase, RFC_STEP);
        EXPECT_EQ(check_chpass(RFC_TIME, &r, c0, "", "12345678"), c.repeat_rc);
        EXPECT_EQ(r.login_err, 1u);
        EXPECT_EQ(r.cr_base, 2u);
    }
}

TEST(ChallengeResponse, StepFormGeneratesTheNextCounterOfTheStep)
{
    pdata r = token(RV5TH, KEY20, "OCRA-1:HOTP-SHA1-6:C-QN08-T1M");
    EXPECT_EQ(check_chpass(RFC_TIME, &r, "652537", "", "12345678"), 0); // counter 2
    EXPECT_EQ(r.cr_base, 3u);
    EXPECT_EQ(chpass(RFC_TIME, &r, "12345678"), "269460");      // counter 3, step T
    EXPECT_EQ(chpass(RFC_TIME + 60, &r, "12345678"), "565135"); // counter 0, step T + 1
    r.cr_auth_wnd = 2;
    EXPECT_EQ(chpass(RFC_TIME, &r, "12345678"), "652537"); // capped at cr_auth_wnd
}

// Suite OCRA-1:HOTP-SHA1-6:C-QN08 on an event token: the counter is auth_base.
TEST(ChallengeResponse, EventFormCountsOnAuthBase)
{
    struct Case {
        uint64_t auth_base;
        bool used_before;
        const char *response; // of the counter in the comment
        int rc;
        uint64_t auth_base_after;
    } cases[] = {
        {0, false, "858813", 0, 4},     // 3
        {4, false, "858813", 4, 4},     // 3: already past
        {100, true, "925360", 12, 142}, // 141: beyond auth_wnd
        {0, true, "241631", 0, 11},     // 10
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.response);
        pdata r = token(RV5H, KEY20, "OCRA-1:HOTP-SHA1-6:C-QN08");
        r.auth_base = c.auth_base;
        if (c.used_before)
            r.last_succ = 1000 - 3600;
        char generated[16];
        if (c.rc == 0) {
            r.auth_base = c.auth_base_after - 1;
            ASSERT_EQ(gen_chpass(1000, &r, generated, "12345678"), 0);
            EXPECT_STREQ(generated, c.response);
            r.auth_base = c.auth_base;
        }
        EXPECT_EQ(check_chpass(1000, &r, c.response, "", "12345678"), c.rc);
        EXPECT_EQ(r.auth_base, c.auth_base_after);
        EXPECT_EQ(r.auth_wnd, 40u);
        EXPECT_EQ(r.medium_wnd, 100u);
    }
}

TEST(ChallengeResponse, ReuseCacheLifetime)
{
    const varnok_time_t t = RFC_TIME + 10;
    pdata r = token(RV5, KEY20, TIME_ONLY);
    ASSERT_EQ(set_chpass_reused(&r, 2), 0); // 60 s
    ASSERT_EQ(check_chpass(t, &r, AT_T, "", "12345678"), 0);
    EXPECT_EQ(r.set_chp, static_cast<uint32_t>(t));
    EXPECT_STREQ(r.chlg, "12345678");
    EXPECT_STREQ(r.chp, AT_T);

    struct Case {
        varnok_time_t later;
        int rc;
    } cases[] = {{30, 0}, {59, 0}, {60, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.later);
        r.login_err = 3;
        uint64_t step = r.cr_tmbase;
        EXPECT_EQ(check_chpass(t + c.later, &r, AT_T, "", "12345678"), c.rc);
        EXPECT_EQ(r.cr_tmbase, step);
        if (c.rc == 0) {
            EXPECT_EQ(r.login_err, 0u);
            EXPECT_EQ(r.last_succ, static_cast<uint32_t>(t + c.later));
            EXPECT_EQ(r.set_chp, static_cast<uint32_t>(t));
        } else {
            EXPECT_EQ(r.login_err, 4u);
            EXPECT_EQ(r.set_chp, 0u);
            EXPECT_STREQ(r.chp, "");
        }
    }

    // Another challenge within the lifetime is verified and keeps the entry.
    r = token(RV5, KEY20, TIME_ONLY);
    set_chpass_reused(&r, 2);
    ASSERT_EQ(check_chpass(t, &r, AT_T, "", "12345678"), 0);
    EXPECT_EQ(check_chpass(t + 1, &r, AT_T, "", "12345679"), 4);
    EXPECT_EQ(r.set_chp, static_cast<uint32_t>(t));
}

TEST(ChallengeResponse, Sm3SuiteAndUncheckedQuestions)
{
    // OTP-SM3-6:C-QN08-T1M at 60 s (T = 1) with counter 2 and question 1234.
    pdata r = token(RV5SM3, KEY20, "OTP-SM3-6:C-QN08-T1M");
    r.cr_base = 2;
    EXPECT_EQ(chpass(60, &r, "1234"), "414956");
    EXPECT_EQ(check_chpass(60, &r, "414956", "", "1234"), 0);
    EXPECT_EQ(r.cr_base, 3u);

    // A hexadecimal digest question passes a numeric suite only unchecked.
    r = token(RV5TH_SM3, KEY20, "OTP-SM3-6:C-QN08-T1M");
    char out[16] = "";
    EXPECT_EQ(
        cr_gen_response_step_sm3(60, &r, r.cr_suite, r.key, r.key_len, "abcd1234", out, nullptr),
        18);
    EXPECT_EQ(cr_gen_response_step_sm3_unchecked(60, &r, r.cr_suite, r.key, r.key_len, "abcd1234",
                                                 out, nullptr),
              0);
    EXPECT_STREQ(out, "308155");
    EXPECT_EQ(cr_verify_step_sm3_unchecked(60, r.key, r.key_len, &r, "308155", "abcd1234", 1), 0);
}

} // namespace
