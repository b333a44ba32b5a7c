// PUK codes of the rv5 family through get_puk and get_puk2. Time codes are
// HOTP of the interval count, challenge codes OCRA responses, both
// computed with OpenSSL in the test; 95711858 was also computed with
// Python (tests/support/tools/key_update_vectors.py).
#include "algorithms/sm3_otp.h"
#include "algorithms/sm3_challenge_suite.h"
#include "engine/record_cipher_key.h"
#include "key_update_reference.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// RV5, RV5SM3 and RV5H give PUK codes in the tests below; HOTP, MBRV5 and MATRIXCD are refused.
enum : uint32_t { HOTP = 0, RV5 = 2, RV5SM3 = 5, MBRV5 = 9, RV5H = 10, MATRIXCD = 21 };
// Values of st_new: the method sits in bits 4-7 and the state in the low bits, so S1 | PENDING is
// 0x31 and masking with 0xf0 gives S1 back.
enum : uint32_t { M1 = 0x10, S1 = 0x30, S2 = 0x40, PENDING = 1, COMMITTED = 2 };

const std::string KEY = "12345678901234567890";
const std::string NEW_KEY = "abcdefghijabcdefghij";

// Builds a record with one word for get_puk and one for get_puk2. The top digit of the low 16 bits
// is the kind (1 time, 2 challenge), the next the number of digits, the low byte the interval in
// minutes: 0x1605 is a six-digit time code of 5 minutes. A word of 0 means no code.
pdata puk_token(uint32_t type, uint32_t puk_itv, uint32_t puk2_itv = 0)
{
    pdata r = make_token(type, KEY.c_str());
    r.puk_itv = puk_itv;
    r.puk2_itv = puk2_itv;
    return r;
}

// Calls get_puk for which 0 and get_puk2 otherwise. A refusal comes back as text such as "rc 10",
// which can't equal a code and shows the result in a failed comparison; rc is optional.
std::string puk(pdata *r, int which, const char *challenge = nullptr, int *rc = nullptr)
{
    char out[16] = "unset";
    int result = which == 0 ? get_puk(r, challenge, out) : get_puk2(r, challenge, out);
    if (rc != nullptr)
        *rc = result;
    return result == 0 ? std::string(out) : "rc " + std::to_string(result);
}

// The time code seen at the same interval count before and after the call.
std::string stable_time_puk(pdata *r, uint64_t interval, uint64_t *count)
{
    // get_puk takes no time argument and the interval may turn between reading the clock and
    // making the code. Such a code belongs to an unknown count and is thrown away; the next pass
    // has a whole new interval to finish in.
    for (;;) {
        uint64_t before = static_cast<uint64_t>(get_passcode_time()) / interval;
        std::string code = puk(r, 0);
        if (static_cast<uint64_t>(get_passcode_time()) / interval == before) {
            *count = before;
            return code;
        }
    }
}

TEST(PukCodes, TimeCodeOfTheIntervalCount)
{
    // Kind 1, 6 digits, 5 minutes; t0 0 and no drift.
    pdata r = puk_token(RV5, 0x1605);
    // x is the token's own step of 60 seconds; the expected count still divides by 300, the
    // interval in the word.
    r.x = 60;
    uint64_t count = 0;
    std::string code = stable_time_puk(&r, 300, &count);
    EXPECT_EQ(code, hotp_of(KEY, count));

    // The SM3 kinds use their own OTP function.
    pdata s = puk_token(RV5SM3, 0x1805);
    s.x = 60;
    code = stable_time_puk(&s, 300, &count);
    char expected[16];
    // 0x1805 asks for eight digits, made from the same 20 key bytes and the count found above.
    sm3_otp_t(reinterpret_cast<const uint8_t *>(KEY.data()), 20, count, 0, 8, expected);
    EXPECT_EQ(code, expected);
}

// Counted from t0 and moved by x * drift seconds: x = 1 lets the drift
// place the clock anywhere in the interval.
TEST(PukCodes, TimeCodeChangesOnlyAtTheInterval)
{
    // The drift stands for the seconds elapsed since t0, and count is the number of whole
    // intervals expected in them.
    struct Case {
        uint32_t word;
        int32_t drift;
        uint64_t count;
        int digits;
    };
    // With 300-second intervals, 595 / 300 gives 1 and 600 / 300 gives 2. 0x14ff has the longest
    // interval, 255 minutes or 15300 seconds. The digit values 11 and 15 in 0x1b01 and 0x1f01 fall
    // back to six digits, while 10 in 0x1a01 is used as it stands.
    const Case cases[] = {
        {0x1605, 0, 0, 6},   {0x1605, 290, 0, 6},   {0x1605, 300, 1, 6}, {0x1605, 595, 1, 6},
        {0x1605, 600, 2, 6}, {0x1801, 60, 1, 8},    {0x1a01, 30, 0, 10}, {0x1b01, 0, 0, 6},
        {0x1f01, 120, 2, 6}, {0x14ff, 15300, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.word) + " drift " + std::to_string(c.drift));
        pdata r = puk_token(RV5H, c.word);
        r.x = 1;
        r.drift = c.drift;
        // Starting at the present moment makes the elapsed time equal to the drift, plus whatever
        // passes before the call. The row closest to a boundary, 595, leaves 5 seconds for that.
        r.t0 = static_cast<uint32_t>(get_passcode_time());
        EXPECT_EQ(puk(&r, 0), hotp_of(KEY, c.count, c.digits));
    }
}

TEST(PukCodes, ChallengeCodeIsTheOcraResponse)
{
    // Ties the reference function to a fixed value first; the rows below are only as good as that
    // function.
    ASSERT_EQ(ocra_of(KEY, 8, 8, "12345678"), "95711858");
    struct Case {
        uint32_t word;
        const char *challenge;
        int digits;
    };
    // The challenge need not have as many digits as the code: 0x2600 gives six digits for an
    // eight-digit challenge, and a challenge of zeros is valid.
    const Case cases[] = {
        {0x2800, "12345678", 8},
        {0x2600, "00000000", 6},
        {0x2400, "1234", 4},
        {0x2a00, "1234567890", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        pdata r = puk_token(RV5, 0, c.word);
        EXPECT_EQ(puk(&r, 1, c.challenge), ocra_of(KEY, c.digits, c.digits, c.challenge));
    }

    pdata s = puk_token(RV5SM3, 0, 0x2800);
    // The expected SM3 code is made by driving the handle directly: create it for a suite with
    // eight digits and a numeric question of up to eight, set the question, compute, free.
    sm3ocra_handle *h =
        sm3ocra_new("OTP-SM3-8:QN08", reinterpret_cast<const uint8_t *>(KEY.data()), 20);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(sm3ocra_set_question(h, "12345678", 8), 0);
    char expected[16] = "";
    sm3ocra_compute(h, expected, nullptr);
    // The code is already in expected, so the handle can go before the comparison.
    sm3ocra_free(h);
    EXPECT_EQ(puk(&s, 1, "12345678"), expected);
}

TEST(PukCodes, WordsAndRefusals)
{
    struct Case {
        const char *what;
        uint32_t word;
        uint32_t key_len;
        const char *challenge;
        int result;
    };
    // The first three rows fix the order of the checks. Kind 0 gives 10 even without a key; kind 3
    // without a key gives 14, and only with a key does it reach its own 10. 0x10002800 works
    // because its low 16 bits are 0x2800.
    const Case cases[] = {
        {"kind 0 before the key is looked at", 0x0fff, 0, "12345678", 10},
        {"unknown kind after the key checks", 0x3605, 0, "12345678", 14},
        {"unknown kind", 0x3605, 20, "12345678", 10},
        {"time code without digits", 0x1005, 20, nullptr, 10},
        {"time code without interval", 0x1600, 20, nullptr, 10},
        {"challenge code without digits", 0x2000, 20, "12345678", 10},
        {"challenge code without challenge", 0x2800, 20, nullptr, 18},
        {"challenge with a letter", 0x2800, 20, "1234567a", 18},
        {"challenge too short", 0x2800, 20, "123", 18},
        {"three digits", 0x2300, 20, "12345678", 17},
        {"eleven digits", 0x2b00, 20, "12345678", 17},
        {"only the low 16 bits count", 0x10002800, 20, "12345678", 0},
        {"time code without key", 0x1605, 0, nullptr, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each word is tried in both places, since get_puk and get_puk2 must read it alike.
        for (int which = 0; which < 2; which++) {
            pdata r = which == 0 ? puk_token(RV5, c.word) : puk_token(RV5, 0, c.word);
            r.key_len = c.key_len;
            int rc = -1;
            puk(&r, which, c.challenge, &rc);
            EXPECT_EQ(rc, c.result);
            // The other word is empty.
            puk(&r, 1 - which, c.challenge, &rc);
            // Holds in the rows with key_len 0 as well, because an empty word is refused before
            // the key is looked at.
            EXPECT_EQ(rc, 10);
        }
    }
}

// No frame: the token's state does not matter and nothing changes.
TEST(PukCodes, NoFrameAndNoChange)
{
    struct Case {
        const char *what;
        uint32_t st1;
        uint32_t st2;
        uint32_t death;
    };
    const Case cases[] = {
        {"disabled", 1, 0, 0},
        {"locked", 1, 2, 0},
        {"expired", 1, 1, 1000000000},
        {"not assigned", 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = puk_token(RV5, 0x1605, 0x2800);
        r.st1 = c.st1;
        r.st2 = c.st2;
        // With birth 1 and death 1000000000 the token of the "expired" row ended long ago by the
        // real clock, which is the one these functions use.
        r.birth = 1;
        r.death = c.death;
        // The number of PUK digits comes from the word, so an otp_len of 0 does no harm.
        r.otp_len = 0;
        // Taken after the last change to the record, so that the comparison below sees only what
        // the two calls do.
        const pdata before = r;
        EXPECT_EQ(puk(&r, 1, "12345678"), "95711858");
        // Only the result of the time code is checked here, as its digits depend on the moment of
        // the call.
        int rc = -1;
        puk(&r, 0, nullptr, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
}

TEST(PukCodes, KeyOfTheUpdateMethod)
{
    // k2 null leaves the pending key or code unset. new_key says whether the expected code is made
    // with a key taken from k2 or with the stored key.
    struct Case {
        const char *what;
        uint32_t st_new;
        const char *k2;
        int result;
        bool new_key;
    };
    const std::string code = "123456789012";
    // A method without a state differs by kind: mutual-1 falls back to the stored key, server-1
    // gives 23. A pending update without k2 is refused with 14 for mutual-1 and 23 for server-1,
    // never answered with the stored key.
    const Case cases[] = {
        {"no method", 0, nullptr, 0, false},
        {"mutual-1 pending: the pending key", M1 | PENDING, NEW_KEY.c_str(), 0, true},
        {"mutual-1 cancelled: the stored key", M1, nullptr, 0, false},
        {"mutual-1 pending without key", M1 | PENDING, nullptr, 14, false},
        {"server-1 before its first update", S1, nullptr, 23, false},
        {"server-1 pending without code", S1 | PENDING, nullptr, 23, false},
        {"server-1 pending: the derived key", S1 | PENDING, code.c_str(), 0, true},
        {"server-2 pending: the derived key", S2 | PENDING, code.c_str(), 0, true},
        {"server-1 committed: the stored key", S1 | COMMITTED, nullptr, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pdata r = puk_token(RV5, 0, 0x2800);
        r.st_new = c.st_new;
        std::string pending;
        if (c.k2 != nullptr) {
            // k2 is copied without a terminator; k2_len alone marks its end.
            r.k2_len = static_cast<uint32_t>(std::strlen(c.k2));
            std::memcpy(r.k2, c.k2, r.k2_len);
            pending = c.k2;
        }
        // Repeats the key choice independently. Mutual-1 takes k2 as the key. Server-1 hashes the
        // stored key followed by the whole code, server-2 the stored key followed by the first
        // half: 12 / 2 = 6 characters, "123456".
        std::string key = KEY;
        if ((c.st_new & 0xf0) == M1 && c.new_key)
            key = NEW_KEY;
        else if ((c.st_new & 0xf0) == S1 && c.new_key)
            key = sha1_of(KEY + pending);
        else if ((c.st_new & 0xf0) == S2 && c.new_key)
            key = sha1_of(KEY + pending.substr(0, pending.size() / 2));
        const pdata before = r;
        int rc = -1;
        std::string got = puk(&r, 1, "12345678", &rc);
        EXPECT_EQ(rc, c.result);
        if (c.result == 0) {
            EXPECT_EQ(got, ocra_of(key, 8, 8, "12345678"));
        }
        // Using the pending key must not commit the update or clear it.
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    }
}

TEST(PukCodes, KindsWithoutPuk)
{
    for (uint32_t type : {HOTP, MBRV5, MATRIXCD}) {
        SCOPED_TRACE(type);
        // Both words are valid for RV5 in the tests above, so the 10 comes from the token type.
        pdata r = puk_token(type, 0x1605, 0x2800);
        int rc = -1;
        puk(&r, 0, nullptr, &rc);
        EXPECT_EQ(rc, 10);
        puk(&r, 1, "12345678", &rc);
        EXPECT_EQ(rc, 10);
    }
    EXPECT_EQ(get_puk(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(get_puk2(nullptr, nullptr, nullptr), 1);
}

} // namespace
