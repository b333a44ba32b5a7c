// HA codes and the range-checked codes of printed code cards.
#include "algorithms/card_codes.h"
#include "algorithms/hotp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const uint8_t key[] = "12345678901234567890";
constexpr uint32_t key_len = 20;

std::string alnum(uint64_t counter, uint32_t length, uint32_t mode, uint32_t hash_id = 0)
{
    char out[72];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(alnum_code(key, key_len, counter, hash_id, length, mode, out), out);
    return out;
}

TEST(AlnumCode, FromRfc4226Digests)
{
    // Cross-checks computed by a script from the RFC 4226 Appendix D HMACs.
    struct Case {
        uint64_t counter;
        uint32_t length, mode;
        const char *code;
    };
    const Case cases[] = {
        {0, 8, 1, "01876023"},
        {0, 8, 2, "8X434S2L"},
        {0, 8, 7, "CLSRYWAP"},
        {1, 8, 1, "62511748"},
        {1, 8, 2, "8E9FR9KU"},
        {1, 8, 7, "MSTZPNII"},
        // Longer than the digest: wraps round to its start.
        {0, 25, 2, "8X434S2LVNUJ3PCWO3RO8X434"},
        {0, 0, 2, ""},
        // Wraps more than once.
        {1, 64, 2, "8E9FR9KUPWN90S6UDLII8E9FR9KUPWN90S6UDLII8E9FR9KUPWN90S6UDLII8E9F"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(alnum(c.counter, c.length, c.mode), c.code) << c.counter << " " << c.mode;
}

TEST(AlnumCode, OnSm3Digests)
{
    // From tests/support/tools/vendor_algorithms_check.py (independent): the 20-,
    // 24- and 32-byte SM3 digests wrap at their own lengths.
    struct Case {
        uint32_t hash_id, length, mode;
        const char *code;
    };
    const Case cases[] = {
        {64, 8, 7, "FIQMZSKF"},
        {64, 64, 2, "HASUVEW1N98GIA6J144DHASUVEW1N98GIA6J144DHASUVEW1N98GIA6J144DHASU"},
        {65, 8, 7, "CKNZAOTP"},
        {65, 64, 2, "2QDRGEF5COW8W43NBYSK0G9H2QDRGEF5COW8W43NBYSK0G9H2QDRGEF5COW8W43N"},
        {66, 8, 7, "MLWHVHJI"},
        {66, 64, 2, "4HS3LPZKMHC3B512M86F3U3H554171SN4HS3LPZKMHC3B512M86F3U3H554171SN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(alnum(0, c.length, c.mode, c.hash_id), c.code) << c.hash_id;
}

TEST(AlnumCode, CharacterSets)
{
    for (uint64_t c = 0; c < 50; c++) {
        EXPECT_EQ(alnum(c, 40, 1).find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(alnum(c, 40, 0).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
                  std::string::npos);
        EXPECT_EQ(alnum(c, 40, 2, 2).size(), 40u);
    }
}

TEST(AlnumCode, RefusedKeyGivesEmptyText)
{
    char out[16] = "ABCDEFGH";
    EXPECT_EQ(alnum_code(key, 0, 0, 0, 8, 2, out), out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(alnum_code(key, key_len, 0, 0, 8, 2, nullptr), nullptr);
}

TEST(CardCodes, RangeCheck)
{
    struct Case {
        uint64_t base;
        uint32_t count;
        uint64_t counter;
        bool valid;
    };
    const uint64_t top = UINT64_MAX;
    const Case cases[] = {
        {100, 5, 99, false},
        {100, 5, 100, true},
        {100, 5, 104, true},
        {100, 5, 105, false},
        {100, 0, 100, false},
        {0, 1, 0, true},
        // base + count would wrap past 2^64: counters below base stay invalid.
        {top - 1, 5, top, true},
        {top - 1, 5, 0, false},
        {top - 1, 5, 2, false},
        {0, UINT32_MAX, UINT32_MAX - 1, true},
        {0, UINT32_MAX, UINT32_MAX, false},
    };
    for (const Case &c : cases) {
        otp_range_params p = {c.base, c.count, 0, 8, 2, 6};
        char out[16];
        std::strcpy(out, "untouched");
        int r = hotp_generate_in_range(&p, key, key_len, c.counter, out);
        EXPECT_EQ(r, c.valid ? 0 : -1) << c.base << "+" << c.count << " " << c.counter;
        if (c.valid) {
            char want[16];
            hotp_generate(key, key_len, c.counter, 0, 6, want);
            EXPECT_STREQ(out, want);
        } else {
            EXPECT_STREQ(out, "untouched");
        }

        std::strcpy(out, "untouched");
        r = hacode_generate(&p, key, key_len, c.counter, out);
        EXPECT_EQ(r, c.valid ? 0 : -1);
        EXPECT_EQ(out, c.valid ? alnum(c.counter, 8, 2) : std::string("untouched"));
    }
}

TEST(CardCodes, ParametersAndRefusals)
{
    otp_range_params p = {0, 10, 1, 5, 7, 8};
    char out[16];
    ASSERT_EQ(hotp_generate_in_range(&p, key, key_len, 3, out), 0);
    EXPECT_EQ(std::string(out), std::to_string(hotp_generate(key, key_len, 3, 1, 8, nullptr)));
    ASSERT_EQ(hacode_generate(&p, key, key_len, 3, out), 0);
    EXPECT_EQ(out, alnum(3, 5, 7, 1));

    // A key the HMAC refuses is a failure, not an empty code.
    EXPECT_EQ(hotp_generate_in_range(&p, key, 0, 3, out), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "x");
    EXPECT_EQ(hacode_generate(&p, nullptr, key_len, 3, out), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(hotp_generate_in_range(nullptr, key, key_len, 3, out), -1);
    EXPECT_EQ(hacode_generate(&p, key, key_len, 3, nullptr), -1);
}

} // namespace
