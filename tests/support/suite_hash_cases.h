// HOTP and TOTP tokens whose hash their suite names, for the generators'
// round trips: the suites the import reads, each with its RFC 6238 Appendix
// B key and the published 8-digit OTP at T = 59 (t0 0, step 30), which is
// also the HOTP of counter 1 with that key and hash.
#ifndef VARNOK_TESTS_SUITE_HASH_CASES_H
#define VARNOK_TESTS_SUITE_HASH_CASES_H

#include "hex_text.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

struct suite_hash_case {
    const char *suite; // "" for none
    uint32_t algid;
    const char *key;
    const char *otp;
};

inline const suite_hash_case suite_hash_cases[] = {
    {"", 0, RFC_KEY_SHA1, "94287082"},
    {"HMAC-SHA1", 0, RFC_KEY_SHA1, "94287082"},
    {"HMAC-SHA256", 1, RFC_KEY_SHA256, "46119246"},
    {"HMAC-SHA512", 2, RFC_KEY_SHA512, "90693936"},
};

// The three tokens a generator writes for one case: an 8-digit HOTP at
// counter 1, a 6-digit HOTP at counter 0 (the parameters of a shared
// profile) and an 8-digit TOTP of step 30.
enum suite_hash_token { HOTP_COUNTER_1, HOTP_PROFILE, TOTP_STEP_30 };
inline constexpr suite_hash_token suite_hash_tokens[] = {HOTP_COUNTER_1, HOTP_PROFILE,
                                                         TOTP_STEP_30};

inline std::string suite_hash_secret(const suite_hash_case &c)
{
    return to_hex(bytes_of(c.key));
}

// Expects the imported record to carry the case's hash and to log in once
// with its published OTP; the 6-digit HOTP starts at counter 0 and takes
// that of counter 1 (the last six digits) within its look-ahead window.
inline void expect_suite_hash_login(pdata *rec, const suite_hash_case &c, suite_hash_token t)
{
    EXPECT_EQ(rec->algid, c.algid);
    ASSERT_EQ(set_user_login(rec, "alice"), 0);
    ASSERT_EQ(enable_token(rec), 0);
    const std::string otp = t == HOTP_PROFILE ? std::string(c.otp + 2) : std::string(c.otp);
    const varnok_time_t now = t == TOTP_STEP_30 ? 59 : 1000000000;
    EXPECT_EQ(check_password(now, rec, otp.c_str(), nullptr), 0);
}

#endif
