// Draft OCRA engine: questions enter Q as their characters. The RFC 6287
// alphanumeric vectors apply unchanged; values marked "cross-check" come
// from an independent Python script (hmac/hashlib) over the draft's
// DataInput.
#include "algorithms/ocra.h"
#include "algorithms/ocra_draft.h"

#include "challenge_handle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const Engine<ocradft_handle> OCRADFT = {ocradft_new, ocradft_free, ocradft_set_question,
                                        ocradft_compute};
using Handle = Owned<ocradft_handle>;

Handle make(const char *suite, const std::string &key)
{
    return make_handle(OCRADFT, suite, key);
}

int set_q(const Handle &h, const std::string &q)
{
    return set_question_text(OCRADFT, h.get(), q);
}

std::string compute(const Handle &h)
{
    return compute_text(OCRADFT, h.get());
}

TEST(OcradftRfc6287, AlphanumericVectorsApplyUnchanged)
{
    struct Case {
        const char *suite;
        const std::string *key;
        const char *pin;
        uint64_t seconds;
        std::string question;
        const char *response;
    } cases[] = {
        {"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, nullptr, 0, "CLI22220SRV11110", "28247970"},
        {"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, nullptr, 0, "SRV11114CLI22224", "28934924"},
        {"OCRA-1:HOTP-SHA512-8:QA08", &KEY64, nullptr, 0, "CLI22222SRV11112", "12250499"},
        {"OCRA-1:HOTP-SHA512-8:QA08-PSHA1", &KEY64, "1234", 0, "SRV11113CLI22223", "18951020"},
        {"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, nullptr, 0, "SIG11000", "04110475"},
        {"OCRA-1:HOTP-SHA512-8:QA10-T1M", &KEY64, nullptr, RFC_SECONDS, "SIG1400000", "65360607"},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, *c.key);
        ASSERT_TRUE(h) << c.suite;
        ocradft_set_pin(h.get(), c.pin);
        ocradft_set_time(h.get(), c.seconds);
        ASSERT_EQ(set_q(h, c.question), 0);
        EXPECT_EQ(compute(h), c.response) << c.suite << " " << c.question;
        EXPECT_EQ(ocradft_verify(h.get(), 0, 4, c.response), 0);

        // The OCRA engine builds the same DataInput for A questions.
        ocra_handle *o = ocra_new(c.suite, reinterpret_cast<const uint8_t *>(c.key->data()),
                                  static_cast<uint32_t>(c.key->size()));
        ocra_set_pin(o, c.pin);
        ocra_set_time(o, c.seconds);
        ocra_set_question(o, c.question.data(), static_cast<uint32_t>(c.question.size()));
        char out[16];
        EXPECT_STREQ(ocra_compute(o, out, nullptr), c.response);
        ocra_free(o);
    }
}

TEST(OcradftQuestion, CharactersAreTheBytesOfQ)
{
    struct Case {
        const char *suite, *question, *response;
    } cases[] = {
        // Cross-checks; the OCRA engine gives 937109 for 12345678.
        {"OCRA-1:HOTP-SHA1-6:QN08", "12345678", "078241"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "00000000", "713673"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234.5678", "941272"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "0def", "592949"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "0DEF", "586541"},
        // From tests/support/tools/vendor_algorithms_check.py (independent): leading
        // zeros and dots stay bytes of Q; ten digits.
        {"OCRA-1:HOTP-SHA1-6:QN08", "00000256", "458035"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "....", "945406"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "00DEF", "948280"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "0D.EF", "280933"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "000F", "303228"},
        {"OCRA-1:HOTP-SHA1-10:QN08", "12345678", "1574679792"},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, KEY20);
        ASSERT_EQ(set_q(h, c.question), 0) << c.question;
        EXPECT_EQ(compute(h), c.response) << c.question;
    }
}

TEST(OcradftQuestion, SetAppendAndClear)
{
    Handle h = make("OCRA-1:HOTP-SHA1-6:QN08", KEY20);
    EXPECT_EQ(set_q(h, "1234567a"), -1);
    EXPECT_EQ(set_q(h, "123"), -1);
    ASSERT_EQ(set_q(h, "1234"), 0);
    ASSERT_EQ(ocradft_append_question(h.get(), "5678", 4), 0);
    EXPECT_EQ(compute(h), "078241");
    // A set replaces the whole question, Q cleared first.
    ASSERT_EQ(set_q(h, "00000000"), 0);
    EXPECT_EQ(compute(h), "713673");
    ocradft_clear_question(h.get());
    ASSERT_EQ(ocradft_append_question(h.get(), "00000000", 8), 0);
    EXPECT_EQ(compute(h), "713673");
    // At most q_max characters of a piece are appended.
    ocradft_clear_question(h.get());
    ASSERT_EQ(ocradft_append_question(h.get(), "123456789999", 12), 0);
    EXPECT_EQ(compute(h), "078241");
}

TEST(OcradftGenQuestion, BytewiseCharactersBecomeTheQuestion)
{
    struct Case {
        const char *suite, *charset;
        uint32_t len_in, len_out;
    } cases[] = {
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", 8, 8},
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", 1, 4},
        {"OCRA-1:HOTP-SHA1-6:QH10", "0123456789abcdef", 0, 10},
        {"OCRA-1:HOTP-SHA1-6:QA20", ALNUM, 40, 20},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, KEY20);
        char out[65];
        uint32_t len = c.len_in;
        ASSERT_EQ(ocradft_gen_question(h.get(), out, &len), out);
        EXPECT_EQ(len, c.len_out);
        EXPECT_EQ(std::strspn(out, c.charset), c.len_out) << out;
        Handle ref = make(c.suite, KEY20);
        ASSERT_EQ(set_q(ref, out), 0);
        EXPECT_EQ(compute(h), compute(ref));
    }
    Handle none = make("OCRA-1:HOTP-SHA1-6:C", KEY20);
    char out[65];
    EXPECT_EQ(ocradft_gen_question(none.get(), out, nullptr), nullptr);
}

TEST(OcradftVerify, SameSearchAndFailureValuesAsOcra)
{
    Handle gen = make("OCRA-1:HOTP-SHA1-6:C-QN08", KEY20);
    ocradft_set_counter(gen.get(), 12);
    set_q(gen, "12345678");
    std::string at12 = compute(gen);

    Handle h = make("OCRA-1:HOTP-SHA1-6:C-QN08", KEY20);
    ocradft_set_counter(h.get(), 10);
    set_q(h, "12345678");
    EXPECT_EQ(ocradft_verify(h.get(), 1, 0, at12.c_str()), -1);
    EXPECT_EQ(ocradft_get_counter(h.get()), 11u);
    EXPECT_EQ(ocradft_verify(h.get(), 1, 0, at12.c_str()), 0);
    EXPECT_EQ(ocradft_get_counter(h.get()), 12u);

    Handle keyless = make("OCRA-1:HOTP-SHA1-6:QN08", "");
    set_q(keyless, "00000000");
    EXPECT_EQ(compute(keyless), "");
    EXPECT_EQ(ocradft_verify(keyless.get(), 0, 0, ""), -1);
    EXPECT_EQ(ocradft_verify(h.get(), 0, 0, ""), -1);
    EXPECT_EQ(ocradft_verify(nullptr, 0, 0, "123456"), -1);
}

TEST(OcradftSuite, RefusalsLeaveNoSuite)
{
    EXPECT_EQ(make("OCRA-1:HOTP-SHA1-3:QN08", KEY20), nullptr);
    Handle h = make("OCRA-1:HOTP-SHA1-6:C-QN08-T1M", KEY20);
    ASSERT_TRUE(h);
    EXPECT_EQ(ocradft_get_time_step(h.get()), 60u);
    EXPECT_EQ(ocradft_set_suite(h.get(), "OCRA-1:HOTP-SHA1-6:C-QN08-T4294967296S"), -1);
    EXPECT_FALSE(ocradft_has_counter(h.get()));
    EXPECT_FALSE(ocradft_has_time(h.get()));
    EXPECT_EQ(ocradft_get_question_format(h.get()), 0u);
    EXPECT_EQ(set_q(h, "12345678"), -1);

    // 152 bytes in a 256-byte buffer cannot take an S512 suite.
    Handle r = make("OCRA-1:HOTP-SHA1-6:QN08", KEY20);
    EXPECT_EQ(ocradft_reparse_suite(r.get(), "OCRA-1:HOTP-SHA1-6:QN08-S512"), -1);
    EXPECT_EQ(ocradft_get_digits(r.get()), 0u);
    EXPECT_EQ(ocradft_reparse_suite(r.get(), "OCRA-1:HOTP-SHA1-8:QN08-PSHA1"), 0);
    EXPECT_TRUE(ocradft_has_pin(r.get()));
}

} // namespace
