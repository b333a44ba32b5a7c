// Digest questions of rv5th_sm3_kdz. Digests by Python's hashlib (OpenSSL
// SM3).
#include "engine/digest_question.h"
#include "varnok.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One input text with its expected outcome. Both digest-question functions take a text and an
// output buffer, so the same table type serves both tests.
struct Case {
    std::string input;
    const char *question; // nullptr: refused with 18
};

// Taking the function as a template parameter puts both conversions through the same assertions. A
// refusal must return the error and also leave the output buffer exactly as it was.
template <typename Fn>
void check(Fn fn, const Case &c)
{
    // The marker text is what lets the refusal branch see a write: even a lone terminator at the
    // start of the buffer would make the comparison fail.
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

// Digits and dots pass, even a lone ".", because the text is hashed as it stands and never read as
// a number. Empty text, a letter, a space, a sign or a byte above 127 is refused.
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
    // A null text cannot travel in a Case, whose input is a std::string, so it is passed directly.
    char out[DIGEST_QUESTION_SIZE];
    EXPECT_EQ(challenge_digest_question(nullptr, out), VARNOK_E_INPUT);
}

// A missing or short fraction is filled up to two decimals before hashing, so "100", "100." and
// "100.0" all share the digest of "100.00". A longer fraction is kept, which gives "100.000" a
// digest of its own.
TEST(AmountDigestQuestion, LastHalfOfTheDigestOfTheAmountWithTwoDecimals)
{
    // These lengths straddle the limit: 61 digits plus ".00" make 64 characters, which is
    // accepted, while 62 digits would make 65.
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

} // namespace
