// The bounded hexadecimal codecs.
#include "algorithms/hex.h"
#include "hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(HexToBin, ReadsPairsWithoutValidation)
{
    struct Case {
        const char *text;
        uint32_t capacity;
        const char *bytes;
    };
    const Case cases[] = {
        {"zz12", 8, "0012"},  // a non-digit counts as 0
        {"0aFf1", 8, "0aff"}, // the odd last character is dropped
        {"00112233445566778899aabbccddeeffAABBCCDDEEFF", 64,
         "00112233445566778899aabbccddeeffaabbccddeeff"},
        {"0102030405", 2, "0102"}, // stops at the capacity
        {"0102", 0, ""},
        {"7", 8, ""},
        {"", 8, ""},
        {"g0/:@`", 8, "000000"}, // neighbours of the digit ranges
    };
    for (const Case &c : cases) {
        // The buffer is larger than the longest expected result of 22 bytes, so the
        // out[want.size()] probe at the end of the loop stays inside it.
        uint8_t out[64];
        std::memset(out, 0xee, sizeof out);
        // len goes in as the room in bytes and comes back as the number of bytes written, so it
        // has to be reset for each case.
        uint32_t len = c.capacity;
        EXPECT_EQ(hex_to_bin(c.text, static_cast<uint32_t>(std::strlen(c.text)), out, &len), out);
        std::vector<uint8_t> want = from_hex(c.bytes);
        EXPECT_EQ(std::vector<uint8_t>(out, out + len), want) << c.text;
        EXPECT_EQ(out[want.size()], 0xee) << c.text << ": wrote past the bytes it reported";
    }
}

TEST(BinToHex, CapacityCountsTheNul)
{
    const uint8_t in[] = {0x01, 0xab};
    struct Case {
        uint32_t capacity;
        const char *text;
    };
    // Two bytes need four digits and the NUL, so 5 is the smallest capacity that holds everything.
    // A capacity of 4 gives "01a", which cuts the second byte in half, and 1 leaves room for the
    // NUL alone.
    const Case cases[] = {
        {8, "01ab"}, {5, "01ab"}, {4, "01a"}, {3, "01"}, {2, "0"}, {1, ""},
    };
    for (const Case &c : cases) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        uint32_t len = c.capacity;
        EXPECT_EQ(bin_to_hex(in, 2, out, &len), out);
        EXPECT_STREQ(out, c.text) << c.capacity;
        EXPECT_EQ(len, std::strlen(c.text)) << c.capacity;
        // At capacity 8 there is no byte of out beyond the limit, so the probe would read outside
        // the array.
        if (c.capacity < sizeof out) {
            EXPECT_EQ(out[c.capacity], 'x') << c.capacity << ": wrote past the capacity";
        }
    }
}

TEST(BinToHex, EveryByteValue)
{
    uint8_t in[256];
    for (int i = 0; i < 256; i++)
        in[i] = static_cast<uint8_t>(i);
    // Two digits for each of the 256 values, plus the NUL.
    char out[513];
    uint32_t len = sizeof out;
    bin_to_hex(in, 256, out, &len);
    ASSERT_EQ(len, 512u);
    for (int i = 0; i < 256; i++) {
        char want[3];
        std::snprintf(want, sizeof want, "%02x", i);
        EXPECT_EQ(std::string(out + 2 * i, 2), want);
    }
}

TEST(BinToHex, CapacityZeroWritesNothing)
{
    const uint8_t in[] = {0x01};
    char out[2] = {'x', 'x'};
    // With no room even for the NUL, out must stay untouched, unlike capacity 1, which yields an
    // empty string.
    uint32_t len = 0;
    bin_to_hex(in, 1, out, &len);
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(len, 0u);
}

} // namespace
