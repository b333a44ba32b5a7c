// base64 against RFC 4648, with the size protocol and the non-validating
// decoder.
#include "algorithms/base64.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rfc4648 {
    const char *plain, *text;
};
const Rfc4648 rfc4648[] = {
    {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

// Decodes with ample room; the bytes written.
std::vector<uint8_t> decode(const std::string &text)
{
    std::vector<uint8_t> out(text.size() + 1, 0xee);
    int len = static_cast<int>(out.size());
    EXPECT_EQ(base64_decode(out.data(), &len, text.data(), static_cast<int>(text.size())), 0);
    out.resize(static_cast<std::size_t>(len));
    return out;
}

TEST(Base64Encode, Rfc4648)
{
    for (const Rfc4648 &c : rfc4648) {
        char out[16];
        int len = sizeof out;
        int n = static_cast<int>(std::strlen(c.plain));
        ASSERT_EQ(base64_encode(out, &len, reinterpret_cast<const uint8_t *>(c.plain), n), 0);
        EXPECT_STREQ(out, c.text);
        EXPECT_EQ(len, static_cast<int>(std::strlen(c.text)));
    }
}

TEST(Base64Encode, EveryByteValue)
{
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; i++)
        all[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
    std::vector<char> out(345);
    int len = static_cast<int>(out.size());
    ASSERT_EQ(base64_encode(out.data(), &len, all.data(), 256), 0);
    ASSERT_EQ(len, 344);
    EXPECT_EQ(std::string(out.data(), 8), "AAECAwQF");
    EXPECT_EQ(std::string(out.data() + 336), "/P3+/w==");
    EXPECT_EQ(decode(std::string(out.data(), 344)), all);
}

TEST(Base64Encode, CapacityMustHoldTheNul)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    char out[8];
    std::memset(out, 'x', sizeof out);
    int len = 4;
    EXPECT_EQ(base64_encode(out, &len, abc, 3), -1);
    EXPECT_EQ(len, 5);
    EXPECT_EQ(out[0], 'x');
    len = 5;
    EXPECT_EQ(base64_encode(out, &len, abc, 3), 0);
    EXPECT_EQ(len, 4);
    EXPECT_STREQ(out, "YWJj");
}

TEST(Base64Encode, EmptyOrNegativeInputTouchesNothing)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    for (int slen : {0, -1, INT_MIN}) {
        int len = 4;
        EXPECT_EQ(base64_encode(out, &len, reinterpret_cast<const uint8_t *>("ab"), slen), 0);
        EXPECT_EQ(len, 4);
        EXPECT_EQ(out[0], 'x');
    }
}

TEST(Base64Encode, TextBeyondIntSizesIsRefused)
{
    char out[4];
    const uint8_t src[1] = {0};
    int len = 4;
    // The source is never read: the size check comes first.
    EXPECT_EQ(base64_encode(out, &len, src, INT_MAX), -1);
    EXPECT_EQ(len, 4);
}

TEST(Base64Decode, Rfc4648)
{
    for (const Rfc4648 &c : rfc4648)
        EXPECT_EQ(decode(c.text), bytes_of(c.plain)) << c.text;
}

TEST(Base64Decode, DoesNotValidate)
{
    struct Case {
        std::string text;
        const char *bytes;
    };
    const Case cases[] = {
        {"QUJ", ""}, // an incomplete group yields nothing
        {"QUJDR", "414243"},
        {"====", ""},
        {"QQ==QUJD", "4141"}, // the padding count is never reset
        {"QUJDQUJDQUJDQUJDQQ==QUJD", "41424341424341424341424341"
                                     "41"},
        {"QU\nJ", "414fc9"}, // a line break is 63, like "/"
        {"QU J", "414fc9"},
        {"QU\x80J", "414fc9"}, // so is every byte above 0x7f
        {"\xff\xff\xff\xff", "ffffff"},
        {"QU*J", "414fc9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.text), from_hex(c.bytes)) << c.text;
}

TEST(Base64Decode, CapacityCountsEveryCharacter)
{
    uint8_t out[4] = {0xee, 0xee, 0xee, 0xee};
    int len = 2;
    EXPECT_EQ(base64_decode(out, &len, "QUI=", 4), -1);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(out[0], 0xee);
    EXPECT_EQ(base64_decode(out, &len, "QUI=", 4), 0);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(out[0], 'A');
    EXPECT_EQ(out[1], 'B');
}

TEST(Base64Decode, SizeOfTheLongestInputDoesNotOverflow)
{
    uint8_t out[1];
    int len = 0;
    // The source is never read: the size check comes first.
    EXPECT_EQ(base64_decode(out, &len, "Q", INT_MAX), -1);
    EXPECT_EQ(len, 1610612736);
}

TEST(Base64Decode, EmptyOrNegativeInputTouchesNothing)
{
    uint8_t out[2] = {0xee, 0xee};
    for (int slen : {0, -4, INT_MIN}) {
        int len = 2;
        EXPECT_EQ(base64_decode(out, &len, "QUJD", slen), 0);
        EXPECT_EQ(len, 2);
        EXPECT_EQ(out[0], 0xee);
    }
}

} // namespace
