// Printed code cards through the exports. Codes are RFC 4226 HOTP values of
// the key "12345678901234567890" (Appendix D and Python's hmac for other
// counters); HA codes were computed with Python's hmac from the same
// construction.
#include "engine/code_cards.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

enum : uint32_t { NORMALCD = 20, MATRIXCD = 21, HACD = 22 };

// A fresh card whose first code is t0.
pdata card(uint32_t type, uint32_t t0, uint32_t otp_len)
{
    pdata r = make_token(type, RFC_KEY_SHA1, otp_len);
    r.t0 = t0;
    r.auth_base = t0;
    return r;
}

std::string code(pdata *r)
{
    char out[16] = "unset";
    int rc = genotp(1000, r, out);
    return rc == 0 ? std::string(out) : "rc " + std::to_string(rc);
}

TEST(CodeCards, NumberedCardRunsToItsEnd)
{
    pdata r = card(NORMALCD, 100, 6);
    EXPECT_EQ(code(&r), "295165"); // index 100
    EXPECT_EQ(r.x, 30u);
    EXPECT_EQ(code(&r), "295165"); // generating does not move the card
    // Only the current code counts.
    EXPECT_EQ(check_password(1000, &r, "329376", ""), 4); // index 101
    EXPECT_EQ(r.login_err, 1u);
    EXPECT_EQ(check_password(1000, &r, "295165", ""), 0);
    EXPECT_EQ(r.auth_base, 101u);
    EXPECT_EQ(r.login_err, 0u);
    EXPECT_EQ(r.last_succ, 1000u);

    r.auth_base = 129;
    EXPECT_EQ(code(&r), "334228");
    EXPECT_EQ(check_password(1000, &r, "334228", ""), 0);
    EXPECT_EQ(r.auth_base, 130u);
    EXPECT_EQ(code(&r), "rc 20");
    EXPECT_EQ(check_password(1000, &r, "334228", ""), 20);
    EXPECT_EQ(r.login_err, 0u); // a used-up card is not a failure
    r.auth_base = 99;
    EXPECT_EQ(code(&r), "rc 20");
}

TEST(CodeCards, NumberedCardReuseCache)
{
    pdata r = card(NORMALCD, 100, 6);
    ASSERT_EQ(set_otp_reused(&r, 1), 0);
    EXPECT_EQ(check_password(1000, &r, "295165", ""), 0);
    EXPECT_EQ(check_password(1029, &r, "295165", ""), 0);
    EXPECT_EQ(r.auth_base, 101u);
    EXPECT_EQ(check_password(1030, &r, "295165", ""), 4);
}

TEST(CodeCards, CardsWithoutKeyPrintNothing)
{
    for (uint32_t type : {NORMALCD, HACD}) {
        SCOPED_TRACE(type);
        pdata r = card(type, 0, 6);
        r.upresp_len = 6;
        char out[16] = "";
        for (uint32_t key_len : {0u, 65u}) {
            r.key_len = key_len;
            EXPECT_EQ(genotp(1000, &r, out), 14);
            EXPECT_EQ(check_password(1000, &r, "755224", ""), 14);
            if (type == HACD) {
                EXPECT_EQ(gen_hacode(&r, "", out), 14);
            }
            EXPECT_STREQ(out, "");
        }
    }
}

TEST(CodeCards, HaCodeBelongsToTheCurrentIndex)
{
    struct Case {
        uint32_t mode, length;
        const char *at_100;
    } cases[] = {
        {2, 8, "I2CSQTPW"}, // digits and capitals
        {1, 6, "802047"},   // digits
        {3, 6, "QGKWEH"},   // capitals
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at_100);
        pdata r = card(HACD, 100, 6);
        r.puk_itv = c.mode;
        r.upresp_len = c.length;
        char first[16] = "", second[16] = "";
        EXPECT_EQ(gen_hacode(&r, "ignored", first), 0);
        EXPECT_EQ(gen_hacode(&r, nullptr, second), 0);
        EXPECT_STREQ(first, c.at_100);
        EXPECT_STREQ(second, first);
        EXPECT_EQ(r.x, 35u);
        EXPECT_EQ(r.auth_base, 100u);
    }

    pdata r = card(HACD, 100, 6);
    r.puk_itv = 2;
    r.upresp_len = 8;
    EXPECT_EQ(code(&r), "295165");
    EXPECT_EQ(check_password(1000, &r, "295165", ""), 0);
    char out[16] = "";
    EXPECT_EQ(gen_hacode(&r, "", out), 0);
    EXPECT_STREQ(out, "6LU2ZECD"); // index 101
    int len = 0;
    EXPECT_EQ(hacd_gen_hacode(1000, &r, nullptr, r.key, r.key_len, nullptr, out, &len), 0);
    EXPECT_EQ(len, 8);

    // HA codes only: the other purposes and the response exports refuse.
    EXPECT_EQ(gen_chpass(1000, &r, out, "1234"), 10);
    EXPECT_EQ(gen_sigpass(1000, &r, out, "1234"), 10);
    for (int purpose : {0, 1})
        EXPECT_EQ(hacd_gen_response_keysel(nullptr, 1000, &r, out, nullptr, "1234", purpose), 10);

    r.auth_base = 135;
    EXPECT_EQ(gen_hacode(&r, "", out), 20);
    EXPECT_EQ(code(&r), "rc 20");
    EXPECT_EQ(check_password(1000, &r, "295165", ""), 20);
}

// Default matrix card (10 columns A-J, 8 rows 1-8), t0 0, 3 digits:
// A1 = 224, B2 = 489.
TEST(CodeCards, MatrixChallengeAndResponse)
{
    pdata r = card(MATRIXCD, 0, 3);
    char chlg[65] = "";
    ASSERT_EQ(gen_chlg(&r, chlg), 0);
    ASSERT_EQ(std::strlen(chlg), 4u);
    for (int i = 0; i < 4; i += 2) {
        EXPECT_TRUE(chlg[i] >= 'A' && chlg[i] <= 'J') << chlg;
        EXPECT_TRUE(chlg[i + 1] >= '1' && chlg[i + 1] <= '8') << chlg;
    }

    // gen_chpass asks for some challenge-response suite, though none is used.
    char out[16] = "";
    EXPECT_EQ(gen_chpass(1000, &r, out, "A1B2"), 10);
    std::strcpy(r.cr_suite, "matrix");
    EXPECT_EQ(gen_chpass(1000, &r, out, "A1B2"), 0);
    EXPECT_STREQ(out, "224489");

    EXPECT_EQ(check_chpass(1000, &r, "224490", "", "A1B2"), 4);
    EXPECT_EQ(r.login_err, 1u);
    EXPECT_EQ(check_chpass(1000, &r, "224489", "", "A1B2"), 0);
    EXPECT_EQ(r.auth_base, 1u);
    EXPECT_EQ(r.x, 1000u);
    EXPECT_EQ(r.login_err, 0u);
    EXPECT_EQ(r.set_chp, 0u); // reuse is off

    r.auth_base = 999;
    EXPECT_EQ(check_chpass(1000, &r, "224489", "", "A1B2"), 0);
    EXPECT_EQ(check_chpass(1000, &r, "224489", "", "A1B2"), 20);
    EXPECT_EQ(gen_chpass(1000, &r, out, "A1B2"), 20);
}

TEST(CodeCards, MatrixResponseCache)
{
    pdata r = card(MATRIXCD, 0, 3);
    ASSERT_EQ(set_chpass_reused(&r, 2), 0);
    ASSERT_EQ(check_chpass(1000, &r, "224489", "", "A1B2"), 0);
    EXPECT_STREQ(r.chlg, "A1B2");
    EXPECT_STREQ(r.chp, "224489");
    EXPECT_EQ(check_chpass(1059, &r, "224489", "", "A1B2"), 0);
    EXPECT_EQ(r.auth_base, 1u); // a reuse does not move the card
    EXPECT_EQ(r.last_succ, 1059u);
    // Once the lifetime is over the response is verified again and counts
    // as a use.
    EXPECT_EQ(check_chpass(1060, &r, "224489", "", "A1B2"), 0);
    EXPECT_EQ(r.auth_base, 2u);
    EXPECT_EQ(r.set_chp, 1060u);
}

TEST(CodeCards, MatrixCoordinates)
{
    // 4 columns C-F and 5 rows 2-6 from t0 1000: C2 is counter 1000, D3 1006.
    struct Case {
        const char *challenge;
        const char *response;
        int rc;
    } cases[] = {
        {"C2D3", "130511", 0}, {"D3C2", "511130", 0}, {"G2", "1305", 18}, // column beyond the card
        {"C7", "1305", 18},                                               // row beyond the card
        {"B2", "1305", 18},                                               // column before the first
        {"C2G2", "1305", 18},  {"", "1305", 18},      {nullptr, "1305", 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.challenge ? c.challenge : "NULL");
        pdata r = card(MATRIXCD, 1000, 3);
        r.puk_itv = 4 << 8 | 5;
        r.puk2_itv = 'C' << 8 | '2';
        EXPECT_EQ(check_chpass(1000, &r, c.response, "", c.challenge), c.rc);
        EXPECT_EQ(r.login_err, 0u);
    }
}

TEST(CodeCards, MatrixResponseLength)
{
    struct Case {
        uint32_t otp_len;
        const char *generated; // at most 10 characters of A1B2
    } cases[] = {
        {8, "8475522445"}, // 84755224 45520489
        {0, "7552245204"}, // the frame's default of 6 digits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.otp_len);
        pdata r = card(MATRIXCD, 0, c.otp_len);
        std::strcpy(r.cr_suite, "matrix");
        char out[16] = "";
        EXPECT_EQ(gen_chpass(1000, &r, out, "A1B2"), 0);
        EXPECT_STREQ(out, c.generated);
        // Two cells make more than 8 characters: the frame refuses them.
        EXPECT_EQ(check_chpass(1000, &r, "12345678901", "", "A1B2"), 15);
    }
}

TEST(CodeCards, UnsupportedOperations)
{
    char out[16];
    pdata m = card(MATRIXCD, 0, 3);
    EXPECT_EQ(check_password(1000, &m, "224", ""), 10);
    EXPECT_EQ(genotp(1000, &m, out), 10);
    pdata n = card(NORMALCD, 0, 6);
    EXPECT_EQ(resynch_token(1000, &n, "755224"), 10);
    EXPECT_EQ(check_chpass(1000, &n, "755224", "", "1234"), 10);
    EXPECT_EQ(gen_hacode(&n, "", out), 10);
    pdata h = card(HACD, 0, 6);
    EXPECT_EQ(gen_chlg(&h, out), 10);
    EXPECT_EQ(resynch2_token(1000, &h, "755224", "287082"), 10);
}

} // namespace
