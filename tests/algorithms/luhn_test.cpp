// Luhn check digits extended to letters.
#include "algorithms/luhn.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t len_of(const char *s)
{
    return static_cast<uint32_t>(std::strlen(s));
}

TEST(Luhn, CheckDigit)
{
    struct Case {
        const char *text;
        int digit;
    };
    const Case cases[] = {
        {"7992739871", 3}, // classic Luhn
        {"A", 9},          // 10: digit 0 doubled, then digit 1
        {"a", 9},
        {"Z", 6},
        {"z", 6},
        {"0", 0},
        {"-", 0},
        // Cross-checks from an independent Python version of the rule.
        {"AB12", 1},
        {"HELLO42", 9},
        {"Zz9", 9},
        {"x0y", 0},
        // From tests/support/tools/vendor_algorithms_check.py (independent): bytes
        // that are neither digit nor letter still take a place.
        {"a-b c", 1},
        {"AZaz09", 1},
        {"X9Y8Z7", 7},
        {"JQ", 5},
        {"Hello", 7},
        {"19", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(luhn_check_digit(c.text, len_of(c.text)), c.digit) << c.text;
        // Appending the digit makes the text pass.
        char with[32];
        std::snprintf(with, sizeof with, "%s%d", c.text, c.digit);
        EXPECT_EQ(luhn_check(with, len_of(with)), 0) << with;
        with[std::strlen(with) - 1] = static_cast<char>('0' + (c.digit + 1) % 10);
        EXPECT_EQ(luhn_check(with, len_of(with)), -1) << with;
    }
}

TEST(Luhn, Refusals)
{
    EXPECT_EQ(luhn_check("79927398713", 11), 0);
    EXPECT_EQ(luhn_check("0", 1), -1);
    EXPECT_EQ(luhn_check("00", 2), 0);
    EXPECT_EQ(luhn_check("", 2), -1);
    EXPECT_EQ(luhn_check(nullptr, 5), -1);
    EXPECT_EQ(luhn_check_digit("", 1), -1);
    EXPECT_EQ(luhn_check_digit("12", 0), -1);
    EXPECT_EQ(luhn_check_digit(nullptr, 3), -1);
    // Only len bytes are read.
    EXPECT_EQ(luhn_check_digit("79927398719999", 10), 3);
}

TEST(Luhn, Incremental)
{
    luhn_state st;
    luhn_init(&st);
    luhn_update(&st, "7992739871", 10);
    EXPECT_EQ(luhn_final(&st), 3);

    // Each chunk is walked backwards on its own: AB then CD sums B, A, D, C,
    // which is the whole-text digit of BADC.
    luhn_init(&st);
    luhn_update(&st, "AB", 2);
    luhn_update(&st, "", 0);
    luhn_update(&st, nullptr, 4);
    luhn_update(&st, "CD", 2);
    EXPECT_EQ(luhn_final(&st), luhn_check_digit("CDAB", 4));

    luhn_init(&st);
    EXPECT_EQ(luhn_final(&st), 0);
    int32_t double_next = 1;
    EXPECT_EQ(luhn_sum(&double_next, "A", 1), 1);
    EXPECT_EQ(double_next, 1); // two digits fed
}

} // namespace
