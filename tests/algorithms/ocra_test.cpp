// OCRA engine: RFC 6287 Appendix C, the suite grammar, the DataInput layout,
// question conversion, the verification search and the tokenizer.
//
// Values marked "cross-check" were computed by an independent Python
// script (hmac/hashlib) that builds DataInput from the suite rules; the
// same script reproduces every RFC 6287 vector.
#include "algorithms/challenge_suite.h"
#include "algorithms/ocra.h"
#include "algorithms/ocra_input.h"

#include "challenge_handle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const Engine<ocra_handle> OCRA = {ocra_new, ocra_free, ocra_set_question, ocra_compute};
using Handle = Owned<ocra_handle>;

Handle make(const char *suite, const std::string &key)
{
    return make_handle(OCRA, suite, key);
}

int set_q(const Handle &h, const std::string &q)
{
    return set_question_text(OCRA, h.get(), q);
}

std::string compute(const Handle &h)
{
    return compute_text(OCRA, h.get());
}

// ---------------------------------------------------------------- tokenizer

struct SplitCase {
    const char *text;
    const char *delimiters;
    uint32_t max;
    uint32_t total;
    std::vector<std::string> stored;
};

TEST(SplitTokens, CountsStoresAndKeepsEmptyTokens)
{
    const SplitCase cases[] = {
        {"a--b", "-:", 10, 2, {"a", "b"}},
        {"a-b-", "-:", 10, 3, {"a", "b", ""}},
        {"a:-b--", "-:", 10, 3, {"a", "b", ""}},
        {"-a", "-:", 10, 2, {"", "a"}},
        {"a--b", "-", 10, 3, {"a", "", "b"}},
        {"a-", "-", 10, 2, {"a", ""}},
        {"a-b-c-d", "-:", 2, 4, {"a", "b"}},
        {"OCRA-1:HOTP-SHA1-6:QN08", "-:", 10, 6, {"OCRA", "1", "HOTP", "SHA1", "6", "QN08"}},
        {"  a \tb  ", nullptr, 10, 2, {"a", "b"}},
        {"\ta b", "", 10, 2, {"a", "b"}},
        {"   ", nullptr, 10, 0, {}},
        {"", "-", 10, 0, {}},
        {nullptr, "-", 10, 0, {}},
    };
    for (const SplitCase &c : cases) {
        suite_token tokens[10];
        uint32_t n = split_tokens(c.text, c.delimiters, tokens, c.max, nullptr, nullptr);
        EXPECT_EQ(n, c.total) << (c.text ? c.text : "NULL");
        for (size_t i = 0; i < c.stored.size(); i++)
            EXPECT_EQ(std::string(tokens[i].start, tokens[i].length), c.stored[i]) << c.text;
    }
}

TEST(SplitTokens, CallbackSeesPositionsAndCanStop)
{
    struct Seen {
        std::vector<std::pair<uint32_t, std::string>> tokens;
        uint32_t stop_at;
    };
    auto cb = [](suite_token *t, uint32_t pos, void *ctx) {
        Seen *s = static_cast<Seen *>(ctx);
        s->tokens.emplace_back(pos, std::string(t->start, t->length));
        return pos == s->stop_at ? -1 : 0;
    };
    suite_token tokens[3];
    Seen all{{}, 0};
    EXPECT_EQ(split_tokens("x:y:z:w", ":", tokens, 3, cb, &all), 4u);
    std::vector<std::pair<uint32_t, std::string>> want = {{1, "x"}, {2, "y"}, {3, "z"}};
    EXPECT_EQ(all.tokens, want);

    Seen stopped{{}, 2};
    EXPECT_EQ(split_tokens("x:y:z:w", ":", tokens, 3, cb, &stopped), 0u);
    EXPECT_EQ(stopped.tokens.size(), 2u);
}

TEST(StripDots, RemovesDotsInPlace)
{
    char buf[] = "1.2..3xy";
    EXPECT_EQ(strip_dots(buf, 6), 3u);
    EXPECT_EQ(std::string(buf, 3), "123");
    EXPECT_EQ(std::string(buf + 6), "xy"); // only the first len bytes count
}

// ------------------------------------------------------------ suite grammar

struct LayoutCase {
    const char *suite;
    uint32_t hash_id, digits, has_counter, q_format, q_max;
    uint32_t has_pin, pin_hash, session_len, time_step, data_input_len;
};

TEST(OcraSuite, AcceptedSuitesAndTheirLayout)
{
    const LayoutCase cases[] = {
        {"OCRA-1:HOTP-SHA1-6:QN08", 0, 6, 0, 1, 8, 0, 0, 0, 0, 23 + 1 + 128},
        {"OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1", 1, 8, 1, 1, 8, 1, 0, 0, 0, 33 + 1 + 8 + 128 + 20},
        {"OCRA-1:HOTP-SHA512-8:QN08-T1M", 2, 8, 0, 1, 8, 0, 0, 0, 60, 29 + 1 + 128 + 8},
        {"ocra-1:hotp-sha1-6:qn08", 0, 6, 0, 1, 8, 0, 0, 0, 0, 152},
        {"OCRA-1-HOTP-SHA1-6-QN08", 0, 6, 0, 1, 8, 0, 0, 0, 0, 152},
        {"OCRA-1::HOTP--SHA1-6:QN08", 0, 6, 0, 1, 8, 0, 0, 0, 0, 154},
        {"OCRA-1:HOTP-SHA1-6:C", 0, 6, 1, 0, 0, 0, 0, 0, 0, 20 + 1 + 8 + 128},
        {"OCRA-v9:HOTP-SHA2xx-10:QA64", 1, 10, 0, 2, 64, 0, 0, 0, 0, 27 + 1 + 128},
        {"OCRA-1:HOTP-SHA5zz-4:QH04-PSHA2ab-S064", 2, 4, 0, 3, 4, 1, 1, 64, 0,
         38 + 1 + 128 + 32 + 64},
        {"OCRA-1:HOTP-SHA1-6:QA08-PSHA512-S512", 0, 6, 0, 2, 8, 1, 2, 512, 0,
         36 + 1 + 128 + 64 + 512},
        {"OCRA-1:HOTP-SHA1-6:QN08-T30S", 0, 6, 0, 1, 8, 0, 0, 0, 30, 152 + 5 + 8},
        {"OCRA-1:HOTP-SHA1-6:QN08-T1H30M", 0, 6, 0, 1, 8, 0, 0, 0, 5400, 152 + 7 + 8},
        {"OCRA-1:HOTP-SHA1-6:QN08-t2m5", 0, 6, 0, 1, 8, 0, 0, 0, 120, 152 + 5 + 8},
        {"OCRA-1:HOTP-SHA1-6:QN08-T4294967295S", 0, 6, 0, 1, 8, 0, 0, 0, 4294967295u, 152 + 13 + 8},
        {"OCRA-1:HOTP-SHA1-6:QN08-T1M99999999999999999999", 0, 6, 0, 1, 8, 0, 0, 0, 60,
         152 + 24 + 8},
        // A later P, S or T token replaces an earlier one.
        {"OCRA-1:HOTP-SHA1-6:QN08-S064-S128-T1M-T2M", 0, 6, 0, 1, 8, 0, 0, 128, 120,
         152 + 18 + 128 + 8},
    };
    for (const LayoutCase &c : cases) {
        ocra_suite s;
        ASSERT_EQ(ocra_parse_suite(c.suite, &s), 0) << c.suite;
        EXPECT_EQ(s.hash_id, c.hash_id) << c.suite;
        EXPECT_EQ(s.digits, c.digits) << c.suite;
        EXPECT_EQ(s.has_counter, c.has_counter) << c.suite;
        EXPECT_EQ(s.q_format, c.q_format) << c.suite;
        EXPECT_EQ(s.q_max, c.q_max) << c.suite;
        EXPECT_EQ(s.has_pin, c.has_pin) << c.suite;
        EXPECT_EQ(s.pin_hash, c.pin_hash) << c.suite;
        EXPECT_EQ(s.has_session, c.session_len != 0) << c.suite;
        EXPECT_EQ(s.session_len, c.session_len) << c.suite;
        EXPECT_EQ(s.has_time, c.time_step != 0) << c.suite;
        EXPECT_EQ(s.time_step, c.time_step) << c.suite;
        EXPECT_EQ(s.suite_len, std::strlen(c.suite)) << c.suite;
        EXPECT_EQ(s.data_input_len, c.data_input_len) << c.suite;
    }
}

TEST(OcraSuite, RefusedSuites)
{
    const char *refused[] = {
        nullptr, "", "OCRA-1:HOTP-SHA1-6",              // too few tokens
        "OCRA-1:HOTP-SHA1-6:C-QN08-PSHA1-S064-T1M-T2M", // 11 tokens
        "OCRB-1:HOTP-SHA1-6:QN08", "OCRA-1:TOTP-SHA1-6:QN08", "OCRA-1:HOTP-MD5-6:QN08",
        "OCRA-1:HOTP-SHA3-6:QN08", "OCRA-1:HOTP-SHA384-6:QN08", "OCRA-1:HOTP-SHA1x-6:QN08",
        "OCRA-1:HOTP-SHA1-0:QN08", "OCRA-1:HOTP-SHA1-3:QN08", "OCRA-1:HOTP-SHA1-11:QN08",
        "OCRA-1:HOTP-SHA1-06:QN08", "OCRA-1:HOTP-SHA1-6:QN03", "OCRA-1:HOTP-SHA1-6:QN65",
        "OCRA-1:HOTP-SHA1-6:QX08", "OCRA-1:HOTP-SHA1-6:QN8", "OCRA-1:HOTP-SHA1-6:X",
        "OCRA-1:HOTP-SHA1-6:PSHA1",   // P where C or the question belongs
        "OCRA-1:HOTP-SHA1-6:C-PSHA1", // P where the question belongs
        "OCRA-1:HOTP-SHA1-6:C-C", "OCRA-1:HOTP-SHA1-6:QN08-C", "OCRA-1:HOTP-SHA1-6:QN08-QN08",
        "OCRA-1:HOTP-SHA1-6:QN08-PSHA", "OCRA-1:HOTP-SHA1-6:QN08-PSHA3",
        "OCRA-1:HOTP-SHA1-6:QN08-PSHA384", "OCRA-1:HOTP-SHA1-6:QN08-PMD5",
        "OCRA-1:HOTP-SHA1-6:QN08-S100", "OCRA-1:HOTP-SHA1-6:QN08-S64",
        "OCRA-1:HOTP-SHA1-6:QN08-S1024", "OCRA-1:HOTP-SHA1-6:QN08-T", "OCRA-1:HOTP-SHA1-6:QN08-T0M",
        "OCRA-1:HOTP-SHA1-6:QN08-T5", "OCRA-1:HOTP-SHA1-6:QN08-T1D", "OCRA-1:HOTP-SHA1-6:QN08-T-1M",
        // Time steps above 2^32 - 1 seconds.
        "OCRA-1:HOTP-SHA1-6:QN08-T4294967296S", "OCRA-1:HOTP-SHA1-6:QN08-T71582789M",
        "OCRA-1:HOTP-SHA1-6:QN08-T1193047H", "OCRA-1:HOTP-SHA1-6:QN08-T4294967295S1S",
        "OCRA-1:HOTP-SHA1-6:QN08-T99999999999999999999999S",
        "OCRA-1:HOTP-SHA1-6:QN08-", // an empty last token
    };
    for (const char *suite : refused) {
        ocra_suite s;
        s.digits = 99;
        EXPECT_EQ(ocra_parse_suite(suite, &s), -1) << (suite ? suite : "NULL");
        EXPECT_EQ(s.digits, 0u) << suite;
        if (suite != nullptr) { // NULL makes a handle without suite
            EXPECT_EQ(make(suite, KEY20), nullptr) << suite;
        }
    }
}

TEST(OcraSuite, RefusedSuiteLeavesNoSuite)
{
    Handle h = make("OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1-T1M", KEY20);
    ASSERT_TRUE(h);
    ASSERT_EQ(ocra_set_counter(h.get(), 7), 0);
    EXPECT_EQ(ocra_set_suite(h.get(), "OCRA-1:HOTP-SHA1-6:C-QN08-T0M"), -1);
    EXPECT_FALSE(ocra_has_counter(h.get()));
    EXPECT_FALSE(ocra_has_pin(h.get()));
    EXPECT_FALSE(ocra_has_time(h.get()));
    EXPECT_EQ(ocra_get_digits(h.get()), 0u);
    EXPECT_EQ(ocra_get_question_format(h.get()), 0u);
    EXPECT_EQ(ocra_get_counter(h.get()), 0u);
    EXPECT_EQ(set_q(h, "12345678"), -1);
    EXPECT_EQ(compute(h), ""); // nothing to compute over
    EXPECT_EQ(ocra_verify(h.get(), 10, 10, "123456"), -1);

    // A good suite afterwards works again, from the same buffer.
    ASSERT_EQ(ocra_set_suite(h.get(), "OCRA-1:HOTP-SHA1-6:QN08"), 0);
    ASSERT_EQ(set_q(h, "00000000"), 0);
    EXPECT_EQ(compute(h), "237653");
}

TEST(OcraInput, GrowsInPowersOfTwoAndNeverShrinks)
{
    ocra_input in = {};
    ASSERT_EQ(ocra_input_expand(&in, 152), 0);
    EXPECT_EQ(in.capacity, 256u);
    in.data[255] = 0xAB;
    ASSERT_EQ(ocra_input_expand(&in, 257), 0);
    EXPECT_EQ(in.capacity, 512u);
    EXPECT_EQ(in.data[255], 0xAB); // kept across growth
    EXPECT_EQ(in.data[256], 0);    // new bytes zero
    ASSERT_EQ(ocra_input_expand(&in, 166), 0);
    EXPECT_EQ(in.capacity, 512u);
    ASSERT_EQ(ocra_input_expand(&in, 766), 0);
    EXPECT_EQ(in.capacity, 1024u);
    ocra_input_release(&in);
    EXPECT_EQ(in.data, nullptr);
}

TEST(OcraInput, ReleaseWipesTheKey)
{
    ocra_handle h = {};
    const uint8_t *key = reinterpret_cast<const uint8_t *>(KEY20.data());
    ASSERT_EQ(ocra_setup(&h, "OCRA-1:HOTP-SHA1-6:QN08", key, 20), 0);
    EXPECT_EQ(h.in.key_len, 20u);
    ocra_release(&h);
    EXPECT_EQ(h.in.key_len, 0u);
    EXPECT_EQ(h.in.data, nullptr);
    EXPECT_EQ(h.question_text, nullptr);
    const uint8_t zeros[sizeof h.in.key] = {};
    EXPECT_EQ(std::memcmp(h.in.key, zeros, sizeof zeros), 0);
}

TEST(OcraSuite, ReparseRefusesWhatDoesNotFit)
{
    // 152 bytes in a 256-byte buffer; the S512 suite needs 1024.
    Handle h = make("OCRA-1:HOTP-SHA1-6:QA08", KEY20);
    EXPECT_EQ(ocra_reparse_suite(h.get(), "OCRA-1:HOTP-SHA1-6:QA08-S512"), -1);
    EXPECT_EQ(ocra_get_digits(h.get()), 0u);
    EXPECT_FALSE(ocra_has_session(h.get()));
    EXPECT_EQ(ocra_set_session(h.get(), reinterpret_cast<const uint8_t *>("x"), 1), 0);

    // No N or H question was set up, so there is no question text yet.
    EXPECT_EQ(ocra_reparse_suite(h.get(), "OCRA-1:HOTP-SHA1-6:QN08"), -1);
    EXPECT_EQ(ocra_reparse_suite(h.get(), nullptr), -1);

    // A suite of the same layout is taken over without rewriting DataInput.
    ASSERT_EQ(ocra_reparse_suite(h.get(), "OCRA-1:HOTP-SHA1-8:QA08"), 0);
    EXPECT_EQ(ocra_get_digits(h.get()), 8u);
    ASSERT_EQ(set_q(h, "SIG10000"), 0);
    Handle ref = make("OCRA-1:HOTP-SHA1-6:QA08", KEY20);
    ocra_reparse_suite(ref.get(), "OCRA-1:HOTP-SHA1-8:QA08");
    set_q(ref, "SIG10000");
    EXPECT_EQ(compute(h), compute(ref));
    EXPECT_EQ(compute(h).size(), 8u);
}

// ------------------------------------------------------- RFC 6287 vectors

struct RfcCase {
    const char *suite;
    const std::string *key;
    uint64_t counter;
    const char *pin;
    uint64_t seconds;
    std::string question;
    const char *response;
};

std::vector<RfcCase> rfc_one_way()
{
    std::vector<RfcCase> v;
    const char *sha1[] = {"237653", "243178", "653583", "740991", "608993",
                          "388898", "816933", "224598", "750600", "294470"};
    const char *c_pin[] = {"65347737", "86775851", "78192410", "71565254", "10104329",
                           "65983500", "70069104", "91771096", "75011558", "08522129"};
    const char *pin[] = {"83238735", "01501458", "17957585", "86776967", "86807031"};
    const char *sha512_c[] = {"07016083", "63947962", "70123924", "25341727", "33203315",
                              "34205738", "44343969", "51946085", "20403879", "31409299"};
    const char *sha512_t[] = {"95209754", "55907591", "22048402", "24218844", "36209546"};
    for (int i = 0; i < 10; i++) {
        std::string q(8, static_cast<char>('0' + i));
        v.push_back({"OCRA-1:HOTP-SHA1-6:QN08", &KEY20, 0, nullptr, 0, q, sha1[i]});
        v.push_back({"OCRA-1:HOTP-SHA256-8:C-QN08-PSHA1", &KEY32, static_cast<uint64_t>(i), "1234",
                     0, "12345678", c_pin[i]});
        v.push_back({"OCRA-1:HOTP-SHA512-8:C-QN08", &KEY64, static_cast<uint64_t>(i), nullptr, 0, q,
                     sha512_c[i]});
        if (i < 5) {
            v.push_back({"OCRA-1:HOTP-SHA256-8:QN08-PSHA1", &KEY32, 0, "1234", 0, q, pin[i]});
            v.push_back(
                {"OCRA-1:HOTP-SHA512-8:QN08-T1M", &KEY64, 0, nullptr, RFC_SECONDS, q, sha512_t[i]});
        }
    }
    return v;
}

// Mutual (16-character questions under QA08: any length of 4 to 64 is
// taken) and plain signature suites.
std::vector<RfcCase> rfc_alphanumeric()
{
    std::vector<RfcCase> v;
    const char *server256[] = {"28247970", "01984843", "65387857", "03351211", "83412541"};
    const char *client256[] = {"15510767", "90175646", "33777207", "95285278", "28934924"};
    const char *server512[] = {"79496648", "76831980", "12250499", "90856481", "12761449"};
    const char *client512[] = {"18806276", "70020315", "01600026", "18951020", "32528969"};
    const char *sig256[] = {"53095496", "04110475", "31331128", "76028668", "46554205"};
    const char *sig512[] = {"77537423", "31970405", "10235557", "95213541", "65360607"};
    for (int i = 0; i < 5; i++) {
        std::string d(1, static_cast<char>('0' + i));
        std::string cli = "CLI2222" + d, srv = "SRV1111" + d;
        v.push_back({"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, 0, nullptr, 0, cli + srv, server256[i]});
        v.push_back({"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, 0, nullptr, 0, srv + cli, client256[i]});
        v.push_back({"OCRA-1:HOTP-SHA512-8:QA08", &KEY64, 0, nullptr, 0, cli + srv, server512[i]});
        v.push_back(
            {"OCRA-1:HOTP-SHA512-8:QA08-PSHA1", &KEY64, 0, "1234", 0, srv + cli, client512[i]});
        v.push_back(
            {"OCRA-1:HOTP-SHA256-8:QA08", &KEY32, 0, nullptr, 0, "SIG1" + d + "000", sig256[i]});
        v.push_back({"OCRA-1:HOTP-SHA512-8:QA10-T1M", &KEY64, 0, nullptr, RFC_SECONDS,
                     "SIG1" + d + "00000", sig512[i]});
    }
    return v;
}

Handle prepared(const RfcCase &c)
{
    Handle h = make(c.suite, *c.key);
    EXPECT_TRUE(h) << c.suite;
    if (!h)
        return h;
    EXPECT_EQ(ocra_set_counter(h.get(), c.counter), 0);
    EXPECT_EQ(ocra_set_pin(h.get(), c.pin), 0);
    EXPECT_EQ(ocra_set_time(h.get(), c.seconds), 0);
    EXPECT_EQ(set_q(h, c.question), 0) << c.question;
    return h;
}

TEST(OcraRfc6287, OneWayChallengeResponse)
{
    for (const RfcCase &c : rfc_one_way()) {
        Handle h = prepared(c);
        EXPECT_EQ(compute(h), c.response) << c.suite << " " << c.question << " C=" << c.counter;
        EXPECT_EQ(ocra_verify(h.get(), 0, 0, c.response), 0) << c.suite;
    }
}

TEST(OcraRfc6287, MutualAndSignature)
{
    for (const RfcCase &c : rfc_alphanumeric()) {
        Handle h = prepared(c);
        EXPECT_EQ(compute(h), c.response) << c.suite << " " << c.question;
        EXPECT_EQ(ocra_verify(h.get(), 0, 0, c.response), 0) << c.suite;
    }
}

TEST(OcraRfc6287, ComputeReportsDigits)
{
    Handle h = make("OCRA-1:HOTP-SHA256-8:QA08", KEY32);
    set_q(h, "SIG10000");
    char out[9];
    int digits = 0;
    EXPECT_EQ(ocra_compute(h.get(), out, &digits), out);
    EXPECT_EQ(digits, 8);
    EXPECT_STREQ(out, "53095496");
}

// ------------------------------------------------- questions and layout

TEST(OcraQuestion, ConversionToHexadecimalDigits)
{
    struct Case {
        const char *suite, *question, *response;
    } cases[] = {
        // Zero questions leave Q all zeros, as "00000000" does.
        {"OCRA-1:HOTP-SHA1-6:QN08", "0", "<refused>"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "0000", "237653"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "....0000", "237653"},
        // 12345678 is BC 61 4E (cross-check); dots go before conversion.
        {"OCRA-1:HOTP-SHA1-6:QN08", "12345678", "937109"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234.5678", "937109"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1.2.3.4.5.6.7.8", "937109"},
        // Leading zeros of hexadecimal questions are dropped: 0DEF and DEF
        // both give DE F0 (cross-check), in either case, like DEF0.
        {"OCRA-1:HOTP-SHA1-6:QH08", "0DEF", "188760"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "def0", "188760"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "DEF.", "188760"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "000def", "188760"},
        // From tests/support/tools/vendor_algorithms_check.py, an independent
        // reimplementation: odd digit counts shift left (256 is 10 00, 000F
        // is F0), a zero H question leaves Q zero, dots inside H questions,
        // the longest questions and ten digits.
        {"OCRA-1:HOTP-SHA1-6:QN08", "00000256", "012817"},
        {"OCRA-1:HOTP-SHA1-6:QN08", "....", "237653"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "000F", "400010"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "0000", "286136"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "0D.EF", "188760"},
        {"OCRA-1:HOTP-SHA1-6:QH08", "abcdef12", "698477"},
        {"OCRA-1:HOTP-SHA1-6:QN64",
         "9999999999999999999999999999999999999999999999999999999999999999", "178418"},
        {"OCRA-1:HOTP-SHA1-6:QH64",
         "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "253660"},
        {"OCRA-1:HOTP-SHA1-10:QN08", "12345678", "1118883345"},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, KEY20);
        if (std::string(c.response) == "<refused>") {
            EXPECT_EQ(set_q(h, c.question), -1);
            continue;
        }
        ASSERT_EQ(set_q(h, c.question), 0) << c.question;
        EXPECT_EQ(compute(h), c.response) << c.question;
        // Converting again (verify after compute) gives the same Q.
        EXPECT_EQ(ocra_verify(h.get(), 0, 0, compute(h).c_str()), 0) << c.question;
    }
}

TEST(OcraQuestion, CharacterAndLengthChecks)
{
    struct Case {
        const char *suite, *question;
        int result;
    } cases[] = {
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234", 0},
        {"OCRA-1:HOTP-SHA1-6:QN08", "123", -1},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234567a", -1},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234 567", -1},
        {"OCRA-1:HOTP-SHA1-6:QN08", "1234-567", -1},
        {"OCRA-1:HOTP-SHA1-6:QH08", "09afAF..", 0},
        {"OCRA-1:HOTP-SHA1-6:QH08", "09afAFg0", -1},
        {"OCRA-1:HOTP-SHA1-6:QA08", "azAZ09..", 0},
        {"OCRA-1:HOTP-SHA1-6:QA08", "azAZ09_.", -1},
        {"OCRA-1:HOTP-SHA1-6:C", "1234", -1}, // no question in the suite
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, KEY20);
        EXPECT_EQ(set_q(h, c.question), c.result) << c.suite << " " << c.question;
    }
    // 4 to 64 characters whatever the suite's maximum.
    Handle h = make("OCRA-1:HOTP-SHA1-6:QN08", KEY20);
    EXPECT_EQ(set_q(h, std::string(64, '7')), 0);
    EXPECT_EQ(set_q(h, std::string(65, '7')), -1);
    EXPECT_EQ(ocra_set_question(h.get(), nullptr, 8), -1);
    EXPECT_EQ(ocra_set_question(nullptr, "12345678", 8), -1);
}

TEST(OcraQuestion, AppendTakesAtMostTheSuiteMaximum)
{
    // The mutual question CLI22220SRV11110 in two pieces.
    Handle whole = make("OCRA-1:HOTP-SHA256-8:QA08", KEY32);
    ASSERT_EQ(set_q(whole, "CLI22220SRV11110"), 0);
    Handle pieces = make("OCRA-1:HOTP-SHA256-8:QA08", KEY32);
    ASSERT_EQ(set_q(pieces, "CLI22220"), 0);
    ASSERT_EQ(ocra_append_question(pieces.get(), "SRV11110XYZ", 11), 0); // 8 taken
    EXPECT_EQ(compute(pieces), "28247970");
    EXPECT_EQ(compute(pieces), compute(whole));

    // Numeric pieces are joined as text before conversion.
    Handle n = make("OCRA-1:HOTP-SHA1-6:QN08", KEY20);
    ASSERT_EQ(set_q(n, "1234"), 0);
    ASSERT_EQ(ocra_append_question(n.get(), "5678", 4), 0);
    EXPECT_EQ(compute(n), "937109");
    EXPECT_EQ(ocra_append_question(n.get(), "56a8", 4), -1);
    EXPECT_EQ(ocra_append_question(n.get(), "567", 3), -1);

    // The 128 characters of Q fill up; then appends are refused.
    Handle a = make("OCRA-1:HOTP-SHA1-6:QA64", KEY20);
    ASSERT_EQ(set_q(a, std::string(64, 'a')), 0);
    ASSERT_EQ(ocra_append_question(a.get(), std::string(64, 'b').data(), 64), 0);
    EXPECT_EQ(ocra_append_question(a.get(), "cccc", 4), -1);
    ocra_clear_question(a.get());
    EXPECT_EQ(ocra_append_question(a.get(), "cccc", 4), 0);
}

TEST(OcraLayout, PinSessionAndTimeFields)
{
    // Cross-checks over DataInputs with S, P and T fields.
    std::string session64;
    for (int i = 0; i < 64; i++)
        session64 += static_cast<char>(i);
    Handle h = make("OCRA-1:HOTP-SHA256-6:C-QA10-PSHA256-S064-T30S", KEY32);
    ASSERT_TRUE(h);
    ocra_set_counter(h.get(), 5);
    ocra_set_pin(h.get(), "1234");
    // A longer session text is cut to the suite's 64 bytes.
    std::string longer = session64 + "ignored";
    ocra_set_session(h.get(), reinterpret_cast<const uint8_t *>(longer.data()),
                     static_cast<uint32_t>(longer.size()));
    ocra_set_time(h.get(), 1234567890);
    EXPECT_EQ(ocra_get_time(h.get()), 1234567890u / 30);
    set_q(h, "Hello.World"); // dots stay in A questions
    EXPECT_EQ(compute(h), "267131");

    std::string session512;
    for (int i = 0; i < 512; i++)
        session512 += static_cast<char>(i * 7);
    Handle big = make("OCRA-1:HOTP-SHA512-10:C-QN64-PSHA512-S512-T1H", KEY64);
    ASSERT_TRUE(big);
    ocra_set_counter(big.get(), UINT64_MAX);
    EXPECT_EQ(ocra_get_counter(big.get()), UINT64_MAX);
    ocra_set_pin(big.get(), "0000");
    ocra_set_session(big.get(), reinterpret_cast<const uint8_t *>(session512.data()), 512);
    ocra_set_time(big.get(), 1700000000);
    set_q(big, std::string(64, '9'));
    EXPECT_EQ(compute(big), "1146576318");

    // A shorter session fills the start of S; the rest stays zero.
    Handle s = make("OCRA-1:HOTP-SHA1-6:QA08-S128", KEY20);
    ocra_set_session(s.get(), reinterpret_cast<const uint8_t *>("xyz"), 3);
    set_q(s, "ABCD");
    EXPECT_EQ(compute(s), "550296");
    EXPECT_EQ(ocra_set_session(s.get(), nullptr, 3), -1);
}

TEST(OcraLayout, SettersWithoutTheirFieldWriteNothing)
{
    Handle h = make("OCRA-1:HOTP-SHA1-6:QN08", KEY20);
    set_q(h, "00000000");
    EXPECT_EQ(ocra_set_counter(h.get(), 99), 0);
    EXPECT_EQ(ocra_set_time(h.get(), 99999), 0);
    EXPECT_EQ(ocra_set_pin(h.get(), "1234"), 0);
    EXPECT_EQ(ocra_set_session(h.get(), reinterpret_cast<const uint8_t *>("abcd"), 4), 0);
    EXPECT_EQ(ocra_get_counter(h.get()), 0u);
    EXPECT_EQ(ocra_get_time(h.get()), 0u);
    EXPECT_EQ(ocra_get_time_step(h.get()), 0u);
    EXPECT_EQ(compute(h), "237653");

    EXPECT_EQ(ocra_set_counter(nullptr, 1), -1);
    EXPECT_EQ(ocra_get_counter(nullptr), 0u);
    EXPECT_EQ(ocra_has_time(nullptr), 0);
    EXPECT_EQ(ocra_compute(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(ocra_compute(h.get(), nullptr, nullptr), nullptr);
    ocra_clear_question(nullptr);
    ocra_free(nullptr);
}

TEST(OcraLayout, SuiteChangeKeepsQuestionTextAndClearsQ)
{
    // An A question sits in Q. Under an N suite of the same layout Q must
    // be cleared before the (empty) numeric question is converted, so the
    // response is that of an all-zero Q.
    Handle h = make("OCRA-1:HOTP-SHA1-6:QA08", KEY20);
    ASSERT_EQ(set_q(h, "ABCDEFGH"), 0);
    ASSERT_EQ(ocra_set_suite(h.get(), "OCRA-1:HOTP-SHA1-6:QN08"), 0);
    EXPECT_EQ(compute(h), "237653");

    // Moving back to an A suite places the question in Q again.
    ASSERT_EQ(ocra_set_suite(h.get(), "OCRA-1:HOTP-SHA256-8:QA08"), 0);
    ocra_set_key(h.get(), reinterpret_cast<const uint8_t *>(KEY32.data()), 32);
    ASSERT_EQ(set_q(h, "SIG13000"), 0);
    EXPECT_EQ(compute(h), "76028668");
}

// ------------------------------------------------------------ verification

TEST(OcraVerify, SearchOrder)
{
    struct Tried {
        std::vector<std::pair<uint64_t, uint64_t>> seq;
    };
    auto record = [](void *ctx, uint64_t c, uint64_t t) {
        static_cast<Tried *>(ctx)->seq.emplace_back(c, t);
        return 0;
    };
    using Seq = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case {
        challenge_window w;
        Seq want;
    } cases[] = {
        {{1, 10, 2, 0, 50, 9}, {{10, 50}, {11, 50}, {12, 50}}},
        {{0, 10, 9, 1, 50, 4}, {{10, 50}, {10, 49}, {10, 51}, {10, 48}, {10, 52}}},
        {{0, 10, 9, 1, 50, 1}, {{10, 50}}},
        {{0, 10, 9, 1, 50, 3}, {{10, 50}, {10, 49}, {10, 51}}},
        {{1, 7, 1, 1, 50, 2}, {{7, 50}, {7, 49}, {7, 51}, {8, 50}, {8, 49}, {8, 51}}},
        {{0, 7, 5, 0, 50, 5}, {{7, 50}}},
        {{1, UINT64_MAX, 1, 0, 0, 0}, {{UINT64_MAX, 0}, {0, 0}}},
    };
    for (const Case &c : cases) {
        Tried t;
        EXPECT_EQ(challenge_search(&c.w, record, &t), -1);
        EXPECT_EQ(t.seq, c.want);
    }
}

TEST(OcraVerify, WindowsAndWhatStaysInDataInput)
{
    const char *suite = "OCRA-1:HOTP-SHA256-8:C-QN08-T1M";
    auto response_at = [&](uint64_t c, uint64_t t) {
        Handle h = make(suite, KEY32);
        ocra_set_counter(h.get(), c);
        ocra_set_time(h.get(), t * 60);
        set_q(h, "12345678");
        return compute(h);
    };
    auto verifier = [&]() {
        Handle h = make(suite, KEY32);
        ocra_set_counter(h.get(), 100);
        ocra_set_time(h.get(), 1000 * 60 + 59);
        set_q(h, "1234.5678");
        return h;
    };
    // A match leaves its C and T in DataInput.
    struct Hit {
        uint64_t c, t;
        uint32_t cw, tw;
    } hits[] = {{100, 1000, 0, 0}, {102, 1000, 2, 0}, {103, 998, 3, 4}, {100, 1002, 0, 5}};
    for (const Hit &hit : hits) {
        Handle h = verifier();
        EXPECT_EQ(ocra_verify(h.get(), hit.cw, hit.tw, response_at(hit.c, hit.t).c_str()), 0);
        EXPECT_EQ(ocra_get_counter(h.get()), hit.c);
        EXPECT_EQ(ocra_get_time(h.get()), hit.t);
    }
    // Just outside the windows; a miss leaves C0 + counter_window and the
    // last T tried.
    struct Miss {
        uint64_t c, t;
        uint32_t cw, tw;
    } misses[] = {{103, 1000, 2, 0}, {100, 1003, 0, 5}, {100, 1001, 0, 1}, {99, 1000, 5, 5}};
    for (const Miss &miss : misses) {
        Handle h = verifier();
        EXPECT_EQ(ocra_verify(h.get(), miss.cw, miss.tw, response_at(miss.c, miss.t).c_str()), -1);
        EXPECT_EQ(ocra_get_counter(h.get()), 100 + miss.cw);
        EXPECT_EQ(ocra_get_time(h.get()), 1000u + miss.tw / 2);
    }
}

TEST(OcraVerify, NeverAcceptsWithoutKeyOrResponse)
{
    const char *suite = "OCRA-1:HOTP-SHA1-6:QN08";
    Handle keyless = make(suite, "");
    ASSERT_TRUE(keyless);
    set_q(keyless, "00000000");
    EXPECT_EQ(compute(keyless), ""); // the refused HMAC gives no code
    EXPECT_EQ(ocra_verify(keyless.get(), 0, 0, ""), -1);
    EXPECT_EQ(ocra_verify(keyless.get(), 0, 0, "237653"), -1);
    EXPECT_EQ(ocra_set_key(keyless.get(), nullptr, 5), -1);
    EXPECT_EQ(ocra_set_key(keyless.get(), reinterpret_cast<const uint8_t *>("k"), 0), -1);

    Handle h = make(suite, KEY20);
    set_q(h, "00000000");
    EXPECT_EQ(ocra_verify(h.get(), 5, 5, ""), -1);
    EXPECT_EQ(ocra_verify(h.get(), 5, 5, nullptr), -1);
    EXPECT_EQ(ocra_verify(h.get(), 0, 0, "2376530"), -1);
    EXPECT_EQ(ocra_verify(h.get(), 0, 0, "23765"), -1);
    EXPECT_EQ(ocra_verify(nullptr, 0, 0, "237653"), -1);
    EXPECT_EQ(ocra_verify(h.get(), 0, 0, "237653"), 0);

    // A DataInput longer than the HMAC takes (a 4000-character version
    // token) is accepted as a suite but never computes or verifies.
    std::string huge = "OCRA-" + std::string(4000, '1') + ":HOTP-SHA1-6:QN08";
    Handle refused = make(huge.c_str(), KEY20);
    ASSERT_TRUE(refused);
    set_q(refused, "00000000");
    EXPECT_EQ(compute(refused), "");
    EXPECT_EQ(ocra_verify(refused.get(), 0, 0, ""), -1);
}

TEST(OcraVerify, KeysLongerThan128BytesAreCut)
{
    std::string longer = KEY64 + KEY64 + "extra";
    Handle cut = make("OCRA-1:HOTP-SHA512-8:QA08", longer);
    Handle exact = make("OCRA-1:HOTP-SHA512-8:QA08", (KEY64 + KEY64));
    set_q(cut, "SIG10000");
    set_q(exact, "SIG10000");
    EXPECT_EQ(compute(cut), compute(exact));
}

// --------------------------------------------------------- random questions

TEST(OcraGenQuestion, LengthRuleFormatAndAdoption)
{
    struct Case {
        const char *suite;
        const char *charset;
        bool has_len;
        uint32_t len_in, len_out;
    } cases[] = {
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", true, 2, 4},
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", true, 0, 8},
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", true, 9, 8},
        {"OCRA-1:HOTP-SHA1-6:QN64", "0123456789", true, 61, 61},
        {"OCRA-1:HOTP-SHA1-6:QN08", "0123456789", false, 0, 8},
        {"OCRA-1:HOTP-SHA1-6:QH16", "0123456789abcdef", true, 16, 16},
        {"OCRA-1:HOTP-SHA1-6:QA64", ALNUM, true, 64, 64},
    };
    for (const Case &c : cases) {
        Handle h = make(c.suite, KEY20);
        char out[65];
        uint32_t len = c.len_in;
        ASSERT_EQ(ocra_gen_question(h.get(), out, c.has_len ? &len : nullptr), out) << c.suite;
        if (c.has_len) {
            EXPECT_EQ(len, c.len_out);
        }
        EXPECT_EQ(std::strlen(out), c.len_out) << c.suite;
        EXPECT_EQ(std::strspn(out, c.charset), c.len_out) << out;

        // The question is the handle's: the same as setting it.
        Handle ref = make(c.suite, KEY20);
        ASSERT_EQ(set_q(ref, out), 0);
        EXPECT_EQ(compute(h), compute(ref)) << out;
    }
    Handle none = make("OCRA-1:HOTP-SHA1-6:C", KEY20);
    char out[65];
    EXPECT_EQ(ocra_gen_question(none.get(), out, nullptr), nullptr);
    EXPECT_EQ(ocra_gen_question(nullptr, out, nullptr), nullptr);
}

TEST(OcraGenQuestion, DigitsAreUniformlyUsed)
{
    // Every digit shows up in a few hundred random digits: the grouping
    // into six-digit words loses none.
    Handle h = make("OCRA-1:HOTP-SHA1-6:QN64", KEY20);
    int seen[10] = {};
    for (int round = 0; round < 10; round++) {
        char out[65];
        ASSERT_NE(ocra_gen_question(h.get(), out, nullptr), nullptr);
        for (const char *p = out; *p; p++)
            seen[*p - '0']++;
    }
    for (int d = 0; d < 10; d++)
        EXPECT_GT(seen[d], 20) << d;
}

} // namespace
