// The key-container code's random source: the lengths random_base64 makes
// and the text it writes, and a failing generator that leaves nothing behind.
#include "container_import/random_source.h"
#include "container_import/result_codes.h"

#include "hex_text.h"
#include "kc_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Covers both outcomes in one test: lengths and text under the installed source, then a swapped-in
// source that fails.
TEST(RandomSource, LengthsAndFailure)
{
    struct Case {
        uint32_t asked, made;
    };
    // Lengths 1 to 64 are made as asked. 0 and anything above 64 become 64, so even 0xFFFFFFFF
    // stays within the 64 bytes of out.
    const Case cases[] = {{1, 1}, {10, 10}, {64, 64}, {0, 64}, {65, 64}, {0xFFFFFFFFu, 64}};
    for (const Case &c : cases) {
        unsigned char out[64];
        // Goes in as the length asked for and comes back as the length made.
        uint32_t len = c.asked;
        Freed<char> text;
        ASSERT_EQ(random_base64(out, &len, text.out()), KC_OK);
        EXPECT_EQ(len, c.made);
        EXPECT_EQ(reference_unbase64(text.p), Bytes(out, out + len));
    }
    // The call returns the source it replaces, kept here so that it can be put back.
    const kc_random_fn previous = kc_set_random_source(failing_source);
    unsigned char out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t len = 8;
    // Starts non-null, so the null check below shows that the failure cleared it.
    char *text = reinterpret_cast<char *>(out);
    EXPECT_EQ(random_base64(out, &len, &text), KC_RANDOM_FAILED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(kc_random_bytes(out, sizeof out), KC_RANDOM_FAILED);
    // out held 1 to 8 before; sixteen hex zeros are eight wiped bytes.
    EXPECT_EQ(to_hex(out, sizeof out), std::string(16, '0'));
    // The source outlives this test, so a failing one left in place would break later callers.
    kc_set_random_source(previous);
    EXPECT_EQ(kc_random_bytes(out, sizeof out), KC_OK);
}

} // namespace
