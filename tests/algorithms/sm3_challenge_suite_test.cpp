// SM3 challenge suite. There are no published vectors: the expected
// responses come from a short Python reimplementation of the SM3 OTP
// (hashlib's SM3, which is OpenSSL's: SM3 of key, T, C and question padded
// to 16 bytes, the eight digest words summed), not from this library.
#include "algorithms/sm3_challenge_suite.h"

#include "challenge_handle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The three helpers below hand this table to the shared handle helpers, which reach the SM3
// functions through it.
const Engine<sm3ocra_handle> SM3OCRA = {sm3ocra_new, sm3ocra_free, sm3ocra_set_question,
                                        sm3ocra_compute};
using Handle = Owned<sm3ocra_handle>;

// Gives a null handle when the suite is refused, so callers assert on it before use. An empty key
// is accepted and yields a handle without a key.
Handle make(const char *suite, const std::string &key = KEY20)
{
    return make_handle(SM3OCRA, suite, key);
}

int set_q(const Handle &h, const std::string &q)
{
    return set_question_text(SM3OCRA, h.get(), q);
}

// A failed computation comes back as an empty string, which lets tests compare text alone.
std::string compute(const Handle &h)
{
    return compute_text(SM3OCRA, h.get());
}

TEST(Sm3ocraSuite, AcceptedAndRefused)
{
    struct Case {
        const char *suite;
        // q_format is 1 for QN, 2 for QA, 3 for QH and 0 when the suite has no question. time_step
        // is in seconds, with 0 meaning no time field.
        uint32_t digits, has_counter, q_format, q_max, time_step;
    } accepted[] = {
        {"OTP-SM3-6:C-QN64-T1M", 6, 1, 1, 64, 60},   {"OTP-SM3-8:QA10", 8, 0, 2, 10, 0},
        {"otp-sm3-6:qn08", 6, 0, 1, 8, 0},           {"OTP-SM3-10:QH08-T30S", 10, 0, 3, 8, 30},
        {"OTP-SM3-4:QN04-T1M-T2M", 4, 0, 1, 4, 120}, {"OTP-SM3-6:C", 6, 1, 0, 0, 0},
        {"OTP::SM3--6:C:QA04", 6, 1, 2, 4, 0},
    };
    for (const Case &c : accepted) {
        Handle h = make(c.suite);
        ASSERT_TRUE(h) << c.suite;
        EXPECT_EQ(sm3ocra_get_digits(h.get()), c.digits) << c.suite;
        EXPECT_EQ(sm3ocra_has_counter(h.get()), static_cast<int>(c.has_counter)) << c.suite;
        EXPECT_EQ(sm3ocra_get_question_format(h.get()), c.q_format) << c.suite;
        EXPECT_EQ(sm3ocra_has_time(h.get()), c.time_step != 0) << c.suite;
        // A second time field replaces the first instead of adding to it: T1M-T2M reports 120
        // seconds, not 180.
        EXPECT_EQ(sm3ocra_get_time_step(h.get()), c.time_step) << c.suite;
    }
    // Several rows sit just outside a limit: 3 and 11 digits against the accepted 4 and 10,
    // question lengths 3 and 65 against 4 and 64. T4294967296S is 2^32 seconds, and T1193047H is
    // 4,294,969,200 seconds, also too large for 32 bits. T1M-T2M, accepted after a lone question,
    // is refused once C stands before it.
    const char *refused[] = {
        "",
        "OTP-SM3-6",
        "OTP-SM3-6:C-QN08-T1M-T2M",
        "OTP-SM3-6:C-T1M",
        "OTP-SHA3-6:QN08",
        "OTP-SM4-6:QN08",
        "OTP-SM33-6:QN08",
        "OTPX-SM3-6:QN08",
        "OTP-SM3-3:QN08",
        "OTP-SM3-11:QN08",
        "OTP-SM3-6:QN03",
        "OTP-SM3-6:QN65",
        "OTP-SM3-6:X-QN08",
        "OTP-SM3-6:QN08-QN08",
        "OTP-SM3-6:QN08-T0S",
        "OTP-SM3-6:QN08-T4294967296S",
        "OTP-SM3-6:QN08-T1193047H",
        "OTP-SM3-6:QN08-T1Y",
        "OTP-SM3-6:QN08-C",
    };
    for (const char *suite : refused)
        EXPECT_EQ(make(suite), nullptr) << suite;
}

TEST(Sm3ocraSuite, RefusedSuiteLeavesNoSuite)
{
    Handle h = make("OTP-SM3-6:C-QN08-T1M");
    ASSERT_EQ(sm3ocra_set_counter(h.get(), 5), 0);
    // The zero time step gets the suite refused, and the earlier valid suite is not kept as a
    // fallback: the getters report nothing, and setting a question, computing and verifying all
    // fail until a suite is parsed again.
    EXPECT_EQ(sm3ocra_set_suite(h.get(), "OTP-SM3-6:C-QN08-T0M"), -1);
    EXPECT_FALSE(sm3ocra_has_counter(h.get()));
    EXPECT_FALSE(sm3ocra_has_time(h.get()));
    EXPECT_EQ(sm3ocra_get_digits(h.get()), 0u);
    EXPECT_EQ(set_q(h, "12345678"), -1);
    EXPECT_EQ(compute(h), "");
    EXPECT_EQ(sm3ocra_verify(h.get(), 3, 3, "123456"), -1);
    EXPECT_EQ(sm3ocra_reparse_suite(h.get(), nullptr), -1);
    ASSERT_EQ(sm3ocra_reparse_suite(h.get(), "OTP-SM3-6:C-QN08-T1M"), 0);
    EXPECT_EQ(sm3ocra_get_counter(h.get()), 5u); // C is kept in the handle
}

TEST(Sm3ocraCompute, ResponsesOfTheSm3Otp)
{
    struct Case {
        const char *suite;
        // Time is given in seconds and the handle turns it into steps: 60 under T1M is T = 1, and
        // 1234567890 under T30S is T = 41152263.
        uint64_t counter, seconds;
        std::string question;
        const char *response;
    } cases[] = {
        // T (8 bytes), C (4 bytes) and the four characters: no padding.
        {"OTP-SM3-6:C-QN08-T1M", 2, 60, "1234", "414956"},
        {"OTP-SM3-8:QA10", 0, 0, "Hello.Wrld", "51092993"},
        {"OTP-SM3-6:C", 3, 0, "", "386226"},
        {"OTP-SM3-10:QH08-T30S", 0, 1234567890, "0DEF", "0076262098"},
        // C keeps the low 32 bits: 2^32 + 1 is 1.
        {"OTP-SM3-6:C-QN08", 4294967297ull, 0, "1234", "592874"},
        // From tests/support/tools/vendor_algorithms_check.py (independent): dots are
        // question bytes, lower-case suite, padding after a bare C, the
        // smallest digits and a time step of 1H30M.
        {"OTP-SM3-6:C-QN64", 0x100000002ull, 0, "1234.5678", "281487"},
        {"otp-sm3-6:qn08", 0, 0, "0000", "224436"},
        {"OTP-SM3-6:C", 5, 0, "", "004585"},
        {"OTP-SM3-8:QA10", 0, 0, "abcdefghij", "71272479"},
        {"OTP-SM3-4:C-QN08-T1H30M", 77, 1206446760, "99999999", "7339"},
        {"OTP-SM3-10:QH08-T30S", 0, 1206446760, "0DEF", "3538674652"},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite);
        ASSERT_TRUE(h) << c.suite;
        EXPECT_EQ(sm3ocra_set_counter(h.get(), c.counter), 0);
        EXPECT_EQ(sm3ocra_set_time(h.get(), c.seconds), 0);
        // Suites with a bare C have no question field, so there is nothing to set.
        if (!c.question.empty()) {
            ASSERT_EQ(set_q(h, c.question), 0) << c.question;
        }
        char out[16];
        int digits = 0;
        // Success returns the caller's own buffer, so this compares pointers; the text is checked
        // next.
        ASSERT_EQ(sm3ocra_compute(h.get(), out, &digits), out);
        // Compared as text because leading zeros belong to the response, as in "004585".
        EXPECT_STREQ(out, c.response) << c.suite;
        EXPECT_EQ(digits, static_cast<int>(std::strlen(c.response)));
    }
}

TEST(Sm3ocraQuestion, CheckedUncheckedAndAppended)
{
    Handle h = make("OTP-SM3-6:C-QN08-T1M");
    sm3ocra_set_counter(h.get(), 6);
    sm3ocra_set_time(h.get(), 5 * 60);
    // The bytes include a NUL and are not decimal digits, so the checked setter must refuse them,
    // and the length has to be passed explicitly.
    const char raw[] = {'\x01', '\xff', '\x00', 'z'};
    EXPECT_EQ(sm3ocra_set_question(h.get(), raw, 4), -1);
    EXPECT_EQ(set_q(h, "123a"), -1);
    // The unchecked setter skips the character test but still enforces the minimum length of four.
    EXPECT_EQ(sm3ocra_set_question_unchecked(h.get(), raw, 3), -1);
    ASSERT_EQ(sm3ocra_set_question_unchecked(h.get(), raw, 4), 0);
    EXPECT_EQ(compute(h), "547880");

    // Pieces: at most q_max characters each, 128 in all.
    Handle a = make("OTP-SM3-6:C-QN08-T1M");
    sm3ocra_set_counter(a.get(), 2);
    sm3ocra_set_time(a.get(), 60);
    ASSERT_EQ(sm3ocra_append_question(a.get(), "1234", 4), 0);
    // Same key, counter, time and question as the first row of the response table, so appending
    // must give the same result as setting.
    EXPECT_EQ(compute(a), "414956");
    EXPECT_EQ(sm3ocra_append_question(a.get(), "12a4", 4), -1);
    // The accepted "1234" is still stored after the refused piece and would count towards the
    // total below.
    sm3ocra_clear_question(a.get());
    // Each ten-character piece is cut to the eight that QN08 allows, so sixteen pieces store 16 x
    // 8 = 128 characters and fill the question exactly. The next append has no room left.
    for (int i = 0; i < 16; i++)
        ASSERT_EQ(sm3ocra_append_question(a.get(), "1234567890", 10), 0);
    EXPECT_EQ(sm3ocra_append_question(a.get(), "1234", 4), -1);
}

TEST(Sm3ocraVerify, SearchAndTheCounterLeftAfterAMiss)
{
    // Cross-checked responses of question 12345678 at (C, T).
    struct At {
        uint32_t c;
        uint64_t t;
        const char *response;
    } grid[] = {
        {7, 1000, "645851"}, {7, 999, "113880"}, {7, 1001, "227004"},
        {8, 1000, "478829"}, {8, 999, "386776"}, {8, 1001, "502082"},
        {9, 1000, "510337"}, {9, 999, "691319"}, {9, 1001, "720396"},
    };
    for (const At &at : grid) {
        Handle h = make("OTP-SM3-6:C-QN08-T1M");
        sm3ocra_set_counter(h.get(), 7);
        sm3ocra_set_time(h.get(), 1000 * 60);
        set_q(h, "12345678");
        // The arguments are the counter window and the time window. The time window counts
        // neighbouring steps, so 2 covers 1000, 999 and 1001. On a hit the handle stays at the
        // matching pair.
        EXPECT_EQ(sm3ocra_verify(h.get(), 2, 2, at.response), 0) << at.response;
        EXPECT_EQ(sm3ocra_get_counter(h.get()), at.c);
        // The getter returns steps, not the seconds that were set: 60000 seconds reads back as
        // 1000.
        EXPECT_EQ(sm3ocra_get_time(h.get()), at.t);
    }
    // A miss leaves C one past the last counter tried (C0 + window + 1)
    // and T at the last value tried.
    Handle h = make("OTP-SM3-6:C-QN08-T1M");
    sm3ocra_set_counter(h.get(), 7);
    sm3ocra_set_time(h.get(), 1000 * 60);
    set_q(h, "12345678");
    // This response belongs to C = 9, but a window of 1 from 7 tries just 7 and 8, so the search
    // misses and leaves C at 9.
    EXPECT_EQ(sm3ocra_verify(h.get(), 1, 2, "720396"), -1);
    EXPECT_EQ(sm3ocra_get_counter(h.get()), 9u);
    EXPECT_EQ(sm3ocra_get_time(h.get()), 1001u);

    Handle c = make("OTP-SM3-6:C");
    sm3ocra_set_counter(c.get(), 0);
    EXPECT_EQ(sm3ocra_verify(c.get(), 3, 0, "000000"), -1);
    EXPECT_EQ(sm3ocra_get_counter(c.get()), 4u);
    // Put back to 0 because the miss left C at 4, already past the matching counter 3. With a
    // window of 3, the match lies on the last counter tried.
    sm3ocra_set_counter(c.get(), 0);
    EXPECT_EQ(sm3ocra_verify(c.get(), 3, 0, "386226"), 0);
    EXPECT_EQ(sm3ocra_get_counter(c.get()), 3u);

    // 32-bit counter arithmetic wraps.
    sm3ocra_set_counter(c.get(), 0xFFFFFFFFu);
    EXPECT_EQ(sm3ocra_verify(c.get(), 1, 0, "771974"), -1); // C = 1 is beyond
    // A window of 2 from here tries 0xFFFFFFFE, 0xFFFFFFFF and then 0, so the hit depends on the
    // counter wrapping during the search.
    sm3ocra_set_counter(c.get(), 0xFFFFFFFEu);
    EXPECT_EQ(sm3ocra_verify(c.get(), 2, 0, "496664"), 0); // C = 0 after the wrap
    EXPECT_EQ(sm3ocra_get_counter(c.get()), 0u);
}

// A key of whole blocks and more: the candidates share its compressed
// blocks. Cross-checked responses under the key "1234567890" x 10.
TEST(Sm3ocraVerify, LongKeySearch)
{
    // SM3 works on 64-byte blocks, so a 100-byte key fills one whole block and puts 36 bytes into
    // the next, where the fields that vary begin.
    const std::string key100 = [] {
        std::string k;
        for (int i = 0; i < 10; i++)
            k += "1234567890";
        return k;
    }();
    struct At {
        uint32_t c;
        uint64_t t;
        const char *response;
    } grid[] = {{7, 1000, "410371"}, {8, 999, "845497"}, {9, 1001, "846524"}};
    for (const At &at : grid) {
        Handle h = make("OTP-SM3-6:C-QN08-T1M", key100);
        sm3ocra_set_counter(h.get(), 7);
        sm3ocra_set_time(h.get(), 1000 * 60);
        set_q(h, "12345678");
        EXPECT_EQ(sm3ocra_verify(h.get(), 2, 2, at.response), 0) << at.response;
        EXPECT_EQ(sm3ocra_get_counter(h.get()), at.c);
        EXPECT_EQ(sm3ocra_get_time(h.get()), at.t);
        // Computing again from the state the search left must reproduce the response, which shows
        // that C, T and the question are all still usable after a hit.
        EXPECT_EQ(compute(h), at.response);
    }
}

TEST(Sm3ocraVerify, NeverAcceptsWithoutTheKey)
{
    // Without a key the response is SM3 over public fields only: anyone
    // could compute it, so verification must refuse it.
    Handle keyless = make("OTP-SM3-6:C-QN08-T1M", "");
    ASSERT_TRUE(keyless);
    sm3ocra_set_counter(keyless.get(), 2);
    sm3ocra_set_time(keyless.get(), 60);
    set_q(keyless, "1234");
    // This is the true response for the handle's current state, so zero windows would match it at
    // once if verification did not test for a key.
    std::string forged = compute(keyless);
    ASSERT_EQ(forged.size(), 6u);
    EXPECT_EQ(sm3ocra_verify(keyless.get(), 0, 0, forged.c_str()), -1);

    Handle h = make("OTP-SM3-6:C-QN08-T1M");
    sm3ocra_set_counter(h.get(), 2);
    sm3ocra_set_time(h.get(), 60);
    set_q(h, "1234");
    EXPECT_EQ(sm3ocra_verify(h.get(), 0, 0, ""), -1);
    EXPECT_EQ(sm3ocra_verify(h.get(), 0, 0, nullptr), -1);
    // The right six digits with one more appended: the length has to match exactly, not just the
    // prefix.
    EXPECT_EQ(sm3ocra_verify(h.get(), 0, 0, "4149560"), -1);
    sm3ocra_set_counter(h.get(), 2); // the miss moved C on
    EXPECT_EQ(sm3ocra_verify(h.get(), 0, 0, "414956"), 0);
    EXPECT_EQ(sm3ocra_verify(nullptr, 0, 0, "414956"), -1);
    EXPECT_EQ(sm3ocra_set_key(keyless.get(), nullptr, 4), -1);
    const uint8_t *key = reinterpret_cast<const uint8_t *>(KEY20.data());
    EXPECT_EQ(sm3ocra_set_key(keyless.get(), key, 20), 0);
    // Accepted with zero windows, so the earlier refusal for lack of a key left C at 2, unlike an
    // ordinary miss, which moves it on.
    EXPECT_EQ(sm3ocra_verify(keyless.get(), 0, 0, "414956"), 0);
}

TEST(Sm3ocraGenQuestion, LengthRuleAndAdoption)
{
    struct Case {
        const char *suite, *charset;
        // len_in is the requested length and len_out the one delivered: 2 is raised to the minimum
        // of 4, 0 selects the suite's maximum, 9 is capped at the 8 of QH08, and 13 passes
        // unchanged under QN64.
        uint32_t len_in, len_out;
    } cases[] = {
        {"OTP-SM3-6:QN08", "0123456789", 2, 4},   {"OTP-SM3-6:QN64", "0123456789", 0, 64},
        {"OTP-SM3-6:QN64", "0123456789", 13, 13}, {"OTP-SM3-6:QH08", "0123456789abcdef", 9, 8},
        {"OTP-SM3-6:QA12", ALNUM, 12, 12},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite);
        // Room for the longest question, 64 characters, and its terminator.
        char out[65];
        uint32_t len = c.len_in;
        ASSERT_EQ(sm3ocra_gen_question(h.get(), out, &len), out);
        EXPECT_EQ(len, c.len_out);
        EXPECT_EQ(std::strlen(out), c.len_out);
        // strspn stops at the first character outside the set, so a span equal to the full length
        // proves that each character is permitted.
        EXPECT_EQ(std::strspn(out, c.charset), c.len_out) << out;
        // Generated text has no fixed response to compare with. A second handle is given the same
        // text through the checked setter; these suites have neither C nor T, so equal responses
        // show that the first handle adopted what it generated.
        Handle ref = make(c.suite);
        ASSERT_EQ(set_q(ref, out), 0);
        EXPECT_EQ(compute(h), compute(ref));
    }
    Handle none = make("OTP-SM3-6:C");
    char out[65];
    // With no question field in the suite there is nothing to generate, and the call returns null
    // instead of the buffer.
    EXPECT_EQ(sm3ocra_gen_question(none.get(), out, nullptr), nullptr);
    EXPECT_EQ(sm3ocra_gen_question(nullptr, out, nullptr), nullptr);
}

} // namespace
