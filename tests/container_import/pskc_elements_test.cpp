// The attribute readers of the PSKC element handlers, asked directly: the
// encoding words spelt exactly, numbers wholly decimal within 32 bits,
// CheckDigits set by "true" alone, and a refused format that leaves the
// key's usage as it was. Whole documents are in pskc_documents_test.cpp.
#include "container_import/kc_model.h"
#include "container_import/pskc_elements.h"
#include "container_import/result_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds parse_encoding, read_challenge_format and read_response_format tables of attribute lists,
// and compares the return code and the resulting key_usage with text. Attributes turns a braced
// list into the NULL-ended array the readers take, earlier_usage supplies a key_usage already
// filled in, and the shown overloads flatten one format into a string. Each row starts from its
// own earlier_usage, so both a stored value and one left alone can be seen.
TEST(PskcElements, EncodingWords)
{
    // Matching is exact: lower case, a trailing space, a shortened word, an empty text and a null
    // pointer all give ENC_NONE. Trimming is left to the attribute readers, which accept "
    // BASE64\n" in ChallengeFormat.
    const struct {
        const char *text;
        uint32_t encoding;
    } cases[] = {
        {"DECIMAL", ENC_DECIMAL},
        {"HEXADECIMAL", ENC_HEXADECIMAL},
        {"ALPHANUMERIC", ENC_ALPHANUMERIC},
        {"BASE64", ENC_BASE64},
        {"BINARY", ENC_BINARY},
        {"ALPHA", ENC_ALPHA},
        {"decimal", ENC_NONE},
        {"DECIMAL ", ENC_NONE},
        {"HEX", ENC_NONE},
        {"", ENC_NONE},
        {nullptr, ENC_NONE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse_encoding(c.text), c.encoding) << (c.text ? c.text : "(null)");
}

// Attributes as the XML reader hands them over: name, value, ... and NULL.
struct Attributes {
    std::vector<const char *> list;
    // Not explicit, so the braced lists in the case tables convert to it. Only the pointers are
    // copied, so the strings must outlive the object; literals do.
    Attributes(std::initializer_list<const char *> pairs) : list(pairs) { list.push_back(nullptr); }
    // Points into the vector, so it is valid only while this object lives. It is non-const, which
    // is why the loops take each Case by non-const reference.
    const char **get() { return list.data(); }
};

std::string shown(const challenge_format &f)
{
    return std::to_string(f.encoding) + " " + std::to_string(f.min) + " " + std::to_string(f.max) +
           " " + std::to_string(f.check_digits);
}

std::string shown(const response_format &f)
{
    return std::to_string(f.encoding) + " " + std::to_string(f.length) + " " +
           std::to_string(f.check_digits);
}

// What a refused format must leave in place.
key_usage earlier_usage()
{
    key_usage u{};
    // Every field differs from what an accepted row stores, and check_digits starts at 1 so that a
    // reset to 0 shows. The lengths 99 and 98 tell response and ha_response apart.
    u.challenge = {ENC_NONE, 99, 99, 1};
    u.response = {ENC_NONE, 99, 1};
    u.ha_response = {ENC_NONE, 98, 1};
    return u;
}

// These strings are earlier_usage as shown prints it, with ENC_NONE as 6; change them together.
const char UNTOUCHED_CHALLENGE[] = "6 99 99 1";
const char UNTOUCHED_RESPONSE[] = "6 99 1";
const char UNTOUCHED_HA[] = "6 98 1";

TEST(PskcElements, ChallengeFormat)
{
    struct Case {
        const char *what;
        const char *encoding_name; // RFC 6030 "Encoding", the draft "Format"
        Attributes attributes;
        int rc;
        const char *challenge; // encoding, min, max, check digits
    };
    // The largest value that fits, 2^32 - 1; the row with 4294967296 is one above it and is
    // refused.
    const char *const max32 = "4294967295";
    // Accepted rows overwrite all four fields: without CheckDigits, or with "True", the earlier 1
    // becomes 0. Several refused rows fail on Max after a good encoding and Min, so a reader that
    // stored fields as it went would be caught.
    Case cases[] = {
        {"RFC 6030 names",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "4", "Max", "8"},
         KC_OK,
         "0 4 8 0"},
        {"draft names",
         "Format",
         {"Format", "HEXADECIMAL", "Min", "1", "Max", "16", "CheckDigits", "true"},
         KC_OK,
         "1 1 16 1"},
        {"texts trimmed",
         "Encoding",
         {"Encoding", " BASE64\n", "Min", " 0 ", "Max", max32, "CheckDigits", "\ttrue "},
         KC_OK,
         "3 0 4294967295 1"},
        {"CheckDigits other than true",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "1", "Max", "8", "CheckDigits", "True"},
         KC_OK,
         "0 1 8 0"},
        {"encoding under the other dialect's name",
         "Encoding",
         {"Format", "DECIMAL", "Min", "1", "Max", "8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"encoding in lower case",
         "Encoding",
         {"Encoding", "decimal", "Min", "1", "Max", "8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"no Min",
         "Encoding",
         {"Encoding", "DECIMAL", "Max", "8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"empty Min",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "", "Max", "8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"negative Min",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "-1", "Max", "8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"signed Max",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "1", "Max", "+8"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"Max beyond 32 bits",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "1", "Max", "4294967296"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
        {"Max not wholly decimal",
         "Encoding",
         {"Encoding", "DECIMAL", "Min", "1", "Max", "8x"},
         KC_BAD_KEY,
         UNTOUCHED_CHALLENGE},
    };
    for (Case &c : cases) {
        key_usage usage = earlier_usage();
        EXPECT_EQ(read_challenge_format(&usage, c.encoding_name, c.attributes.get()), c.rc)
            << c.what;
        EXPECT_EQ(shown(usage.challenge), c.challenge) << c.what;
        // Reading a challenge must not spill into the response format beside it.
        EXPECT_EQ(shown(usage.response), UNTOUCHED_RESPONSE) << c.what;
    }
    Attributes good{"Encoding", "DECIMAL", "Min", "1", "Max", "8"};
    // The attributes are good, so only the null usage can cause the refusal.
    EXPECT_EQ(read_challenge_format(nullptr, "Encoding", good.get()), KC_BAD_KEY);
}

TEST(PskcElements, ResponseFormats)
{
    struct Case {
        const char *what;
        const char *encoding_name;
        // Selects the member to fill: RESPONSE_FORMAT writes usage.response, HA_RESPONSE_FORMAT
        // writes usage.ha_response.
        int which;
        Attributes attributes;
        int rc;
        const char *response, *ha_response; // encoding, length, check digits
    };
    // The accepted rows also name the format that must stay as it was: "HA response" turns
    // ha_response from "6 98 1" into "2 10 1" while response remains "6 99 1".
    Case cases[] = {
        {"response",
         "Encoding",
         RESPONSE_FORMAT,
         {"Encoding", "DECIMAL", "Length", "6"},
         KC_OK,
         "0 6 0",
         UNTOUCHED_HA},
        {"HA response",
         "Format",
         HA_RESPONSE_FORMAT,
         {"Format", "ALPHANUMERIC", "Length", "10", "CheckDigits", "true"},
         KC_OK,
         UNTOUCHED_RESPONSE,
         "2 10 1"},
        {"no Length",
         "Encoding",
         RESPONSE_FORMAT,
         {"Encoding", "DECIMAL"},
         KC_BAD_KEY,
         UNTOUCHED_RESPONSE,
         UNTOUCHED_HA},
        {"Length beyond 32 bits",
         "Encoding",
         RESPONSE_FORMAT,
         {"Encoding", "DECIMAL", "Length", "4294967296"},
         KC_BAD_KEY,
         UNTOUCHED_RESPONSE,
         UNTOUCHED_HA},
        {"unknown encoding",
         "Format",
         HA_RESPONSE_FORMAT,
         {"Format", "OCTAL", "Length", "6"},
         KC_BAD_KEY,
         UNTOUCHED_RESPONSE,
         UNTOUCHED_HA},
    };
    for (Case &c : cases) {
        key_usage usage = earlier_usage();
        EXPECT_EQ(read_response_format(&usage, c.encoding_name, c.attributes.get(), c.which), c.rc)
            << c.what;
        EXPECT_EQ(shown(usage.response), c.response) << c.what;
        EXPECT_EQ(shown(usage.ha_response), c.ha_response) << c.what;
        EXPECT_EQ(shown(usage.challenge), UNTOUCHED_CHALLENGE) << c.what;
    }
    Attributes good{"Encoding", "DECIMAL", "Length", "6"};
    EXPECT_EQ(read_response_format(nullptr, "Encoding", good.get(), RESPONSE_FORMAT), KC_BAD_KEY);
}

} // namespace
