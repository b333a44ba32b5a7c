// Digest questions of rv5th_sm3_kdz, alone (digests by Python's hashlib)
// and through the exports, against SM3-suite responses computed here with
// OpenSSL's SM3.
#include "engine/digest_question.h"
#include "token_records.h"
#include "varnok.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace {

struct Case {
    std::string input;
    const char *question; // nullptr: refused with 18
};

template <typename Fn>
void check(Fn fn, const Case &c)
{
    char out[DIGEST_QUESTION_SIZE] = "untouched";
    int r = fn(c.input.c_str(), out);
    if (c.question == nullptr) {
        EXPECT_EQ(r, VARNOK_E_INPUT) << c.input;
        EXPECT_STREQ(out, "untouched") << c.input;
    } else {
        EXPECT_EQ(r, VARNOK_OK) << c.input;
        EXPECT_STREQ(out, c.question) << c.input;
    }
}

TEST(ChallengeDigestQuestion, FirstHalfOfTheDigestOfTheChallengeAsGiven)
{
    const Case cases[] = {
        {"1234.5", "88a5f360fb4b155b7accfdf08605fa1f"},
        {"12345678", "0fffff81e971fa3f09107abf77931463"},
        {"0", "06d47b6f2f121e85160d1d8072e58843"},
        {".", "7423938c9762e1e66a2e18ea02737ac8"},
        {"", nullptr},
        {"12a4", nullptr},
        {"12 4", nullptr},
        {"-1", nullptr},
        {"1234\xb5", nullptr},
    };
    for (const Case &c : cases)
        check(challenge_digest_question, c);
    char out[DIGEST_QUESTION_SIZE];
    EXPECT_EQ(challenge_digest_question(nullptr, out), VARNOK_E_INPUT);
}

TEST(AmountDigestQuestion, LastHalfOfTheDigestOfTheAmountWithTwoDecimals)
{
    const std::string n61(61, '9'), n62(62, '9');
    const char *hundred = "bdb38c268431593468cd61ead66c2f1c"; // "100.00"
    const Case cases[] = {
        {"100", hundred},
        {"100.", hundred},
        {"100.0", hundred},
        {"100.00", hundred},
        {"100.000", "b51fca14e362a5eb8eb81e8d53456ec3"},
        {"12", "1a0c13a360aaa0f5b55a7ab94aa68de3"},
        {"12.", "1a0c13a360aaa0f5b55a7ab94aa68de3"},
        {"12.5", "199f5209b18f1031bd61ab7aa3fef951"},
        {"12.345", "9eef4fc0ce19d9bb07d60a0337345f53"},
        {"0.5", "daeb6456a581668d9532dfcf11d3b880"},
        {"5.", "75c677c438a457a9e918827b02121d81"},
        // Only the last '.' counts, and characters are not checked.
        {"1.2.3", "4562b1a2e2fc828af4c5840865501f97"},
        {"a.b", "1dbb0467b1df85b937221e398aacbef7"},
        // The longest amount of each form, and one character more.
        {n61, "f73f9cdd007fdf32fd299ead81c02077"},
        {n61 + ".", "f73f9cdd007fdf32fd299ead81c02077"},
        {n61 + ".5", "d2a8709015aa60c8e4e3902b15f61be9"},
        {n61 + ".55", "fff25a78ea903b93c1983d8a72867331"},
        {n62, nullptr},
        {n62 + ".", nullptr},
        {n62 + ".5", nullptr},
        {n62 + ".55", nullptr},
        {std::string(4096, '1'), nullptr},
        // Zero amounts, and a first character that is the last '.'.
        {"", nullptr},
        {"0", nullptr},
        {"0.00", nullptr},
        {"00.", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {".5", nullptr},
    };
    for (const Case &c : cases)
        check(amount_digest_question, c);
    char out[DIGEST_QUESTION_SIZE];
    EXPECT_EQ(amount_digest_question(nullptr, out), VARNOK_E_INPUT);
}

// ---- Through the exports ---------------------------------------------------

constexpr uint32_t RV5TH_SM3_KDZ = 14;
constexpr varnok_time_t NOW = 1700000000;
const char *const SUITE = "OTP-SM3-6:C-QN64-T1M";

std::string sm3_hex(const std::string &text)
{
    unsigned char d[32];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), d, &len, EVP_sm3(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : d) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// The SM3 suite's response: the eight big-endian words of SM3(key, T, C,
// question) summed, six digits; counter 0 in the current minute.
std::string suite_response(const std::string &question)
{
    std::string msg = RFC_KEY_SHA1;
    uint64_t t = static_cast<uint64_t>(NOW) / 60;
    for (int i = 7; i >= 0; i--)
        msg += static_cast<char>(t >> (8 * i));
    msg += std::string(4, '\0');
    msg += question;
    unsigned char d[32];
    unsigned int len = 0;
    EVP_Digest(msg.data(), msg.size(), d, &len, EVP_sm3(), nullptr);
    uint32_t sum = 0;
    for (int w = 0; w < 8; w++)
        sum += uint32_t(d[4 * w]) << 24 | d[4 * w + 1] << 16 | d[4 * w + 2] << 8 | d[4 * w + 3];
    char text[8];
    std::snprintf(text, sizeof text, "%06u", sum % 1000000);
    return text;
}

pdata kdz_token()
{
    pdata rec = make_token(RV5TH_SM3_KDZ);
    std::strcpy(rec.cr_suite, SUITE);
    std::strcpy(rec.sig_suite, SUITE);
    return rec;
}

TEST(KdzChallenge, QuestionIsTheFirstHalfOfTheChallengeDigest)
{
    const std::string response = suite_response(sm3_hex("1234.5").substr(0, 32));
    pdata rec = kdz_token();
    char out[16];
    ASSERT_EQ(gen_chpass(NOW, &rec, out, "1234.5"), 0);
    EXPECT_EQ(out, response);
    EXPECT_EQ(check_chpass(NOW, &rec, response.c_str(), "", "1234.5"), 0);
    // The response cache keeps the question, not the caller's challenge.
    set_chpass_reused(&rec, 2);
    rec.cr_base = 0;
    rec.cr_tmbase = 0;
    ASSERT_EQ(check_chpass(NOW, &rec, response.c_str(), "", "1234.5"), 0);
    EXPECT_EQ(std::string(rec.chlg), sm3_hex("1234.5").substr(0, 32));
}

TEST(KdzSignature, AmountsWithTheSameTwoDecimalsShareOneResponse)
{
    const std::string hundred = suite_response(sm3_hex("100.00").substr(32));
    for (const char *amount : {"100", "100.", "100.0", "100.00"}) {
        pdata rec = kdz_token();
        char out[16];
        ASSERT_EQ(gen_sigpass(NOW, &rec, out, amount), 0) << amount;
        EXPECT_EQ(out, hundred) << amount;
        EXPECT_EQ(check_sigpass(NOW, &rec, hundred.c_str(), "", amount), 0) << amount;
    }
    pdata rec = kdz_token();
    EXPECT_EQ(check_sigpass(NOW, &rec, hundred.c_str(), "", "100.000"), 4);
    const std::string more = suite_response(sm3_hex("100.000").substr(32));
    EXPECT_EQ(check_sigpass(NOW, &rec, more.c_str(), "", "100.000"), 0);
}

TEST(KdzRefusals, BadTextAnswers18BeforeTheRecordIsLookedAt)
{
    pdata rec = kdz_token();
    rec.st2 = 0;     // disabled
    rec.otp_len = 0; // the state check would write 6
    const pdata before = rec;
    char out[16] = "";
    EXPECT_EQ(check_chpass(NOW, &rec, "123456", "", "12a4"), 18);
    EXPECT_EQ(gen_chpass(NOW, &rec, out, nullptr), 18);
    EXPECT_EQ(gen_chpass(NOW, &rec, out, ""), 18);
    EXPECT_EQ(check_sigpass(NOW, &rec, "123456", "", "0.00"), 18);
    EXPECT_EQ(gen_sigpass(NOW, &rec, out, ".5"), 18);
    EXPECT_EQ(gen_sigpass(NOW, &rec, out, nullptr), 18);
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
    EXPECT_STREQ(out, "");
    // With good texts the frame follows.
    EXPECT_EQ(check_chpass(NOW, &rec, "123456", "", "1234"), 6);
    EXPECT_EQ(gen_sigpass(NOW, &rec, out, "12.5"), 6);
    EXPECT_EQ(rec.otp_len, 6u);
}

} // namespace
