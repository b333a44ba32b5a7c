// The growing text buffer of the XML reader: its growth in steps of 512
// bytes, appends, reset and resync, and the cap that refuses a longer text
// without touching what it holds; the signed decimal reader.
#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The growth steps run on one buffer in the order listed, so each result depends on the capacity
// left by the step before.
TEST(TextBuffer, GrowthRule)
{
    text_buffer *b = text_buffer_new_default();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->capacity, 512u);
    // used counts the terminating NUL, so an empty text has 1.
    EXPECT_EQ(b->used, 1u);
    EXPECT_STREQ(b->data, "");
    struct Case {
        // need is the total size wanted, NUL included, not the amount to add.
        std::size_t need, capacity;
    } const steps[] = {{512, 512},   {100, 512},   {513, 1024},
                       {1024, 1024}, {1025, 1536}, {5000, 5000 - 5000 % 512 + 512}};
    // A need that fits changes nothing, so 100 does not shrink the buffer. A larger one goes up to
    // the next multiple of 512: 513 gives 1024, 1025 gives 1536, and 5000 gives 5000 - 392 + 512 =
    // 5120.
    for (const Case &c : steps) {
        EXPECT_EQ(text_buffer_grow(b, c.need), KC_OK) << c.need;
        EXPECT_EQ(b->capacity, c.capacity) << c.need;
    }
    text_buffer_free(b);
}

TEST(TextBuffer, AppendResetAndSync)
{
    text_buffer *b = text_buffer_new(4);
    ASSERT_NE(b, nullptr);
    // The length decides, not the NUL: three of the six characters are taken.
    EXPECT_EQ(text_buffer_append(b, "abcdef", 3), KC_OK);
    EXPECT_EQ(text_buffer_append_str(b, "de"), KC_OK);
    // The argument list has no count; the null pointer ends it and must not be left out.
    EXPECT_EQ(text_buffer_append_list(b, "<", "x", ">", nullptr), KC_OK);
    EXPECT_STREQ(b->data, "abcde<x>");
    // Eight characters and the NUL.
    EXPECT_EQ(b->used, 9u);
    EXPECT_EQ(b->capacity, 512u);

    // Writing into data directly leaves used at 9. The sync counts again up to the first NUL,
    // which gives 3 + 1 = 4.
    b->data[3] = '\0';
    text_buffer_sync_length(b);
    EXPECT_EQ(b->used, 4u);
    EXPECT_STREQ(b->data, "abc");

    text_buffer_reset(b);
    EXPECT_EQ(b->used, 1u);
    // Checks the whole capacity, because the bytes after the cut, "e<x>", were still in the buffer
    // before the reset.
    for (std::size_t i = 0; i < b->capacity; ++i)
        ASSERT_EQ(b->data[i], '\0') << i;
    text_buffer_free(b);
}

TEST(TextBuffer, LimitRefusesWithoutChange)
{
    text_buffer *b = text_buffer_new_default();
    ASSERT_NE(b, nullptr);
    // Exactly the longest text allowed. The NUL does not count towards the cap, so used ends at
    // the cap plus 1.
    const std::string big(XML_MAX_ELEMENT_TEXT, 'a');
    EXPECT_EQ(text_buffer_append(b, big.data(), big.size()), KC_OK);
    const std::size_t capacity = b->capacity;
    EXPECT_EQ(text_buffer_append(b, "b", 1), KC_NOT_OF_KIND);
    EXPECT_EQ(text_buffer_append_list(b, "b", nullptr), KC_NOT_OF_KIND);
    // grow takes a size that includes the NUL, so the cap plus 2 is the first need refused.
    EXPECT_EQ(text_buffer_grow(b, XML_MAX_ELEMENT_TEXT + 2), KC_NOT_OF_KIND);
    EXPECT_EQ(b->used, XML_MAX_ELEMENT_TEXT + 1);
    EXPECT_EQ(b->capacity, capacity);
    EXPECT_EQ(std::strlen(b->data), XML_MAX_ELEMENT_TEXT);
    text_buffer_free(b);
}

} // namespace

// Signed decimals at the edges of the fields they fill: a number one past
// them, or a sign the field cannot take, is no number.
TEST(TextBuffer, SignedDecimalsWithinTheirRange)
{
    struct Case {
        const char *text;
        // The largest value taken. Where negatives are allowed the lowest is -max - 1, so
        // -2147483648 passes with INT32_MAX and -2147483649 does not.
        int64_t max;
        // When false, a minus sign is still accepted in front of zero: "-0" reads as 0 while "-1"
        // is refused.
        bool negatives;
        bool ok;
        int64_t value;
    } const cases[] = {
        {"2147483647", INT32_MAX, true, true, INT32_MAX},
        {"+2147483647", INT32_MAX, true, true, INT32_MAX},
        {"-2147483648", INT32_MAX, true, true, INT32_MIN},
        {"2147483648", INT32_MAX, true, false, 0},
        {"-2147483649", INT32_MAX, true, false, 0},
        {"9223372036854775807", INT64_MAX, false, true, INT64_MAX},
        {"9223372036854775808", INT64_MAX, false, false, 0},
        {"-1", INT64_MAX, false, false, 0},
        {"-0", INT64_MAX, false, true, 0},
        {"-", INT32_MAX, true, false, 0},
        {"+", INT32_MAX, true, false, 0},
        {"", INT32_MAX, true, false, 0},
        {"+-1", INT32_MAX, true, false, 0},
        {"6abc", INT32_MAX, true, false, 0},
        {"1 2", INT32_MAX, true, false, 0},
    };
    for (const Case &c : cases) {
        // A value that no case expects, so a refused text can be seen to leave the output
        // untouched.
        int64_t v = 12345;
        EXPECT_EQ(parse_signed_decimal({c.text, std::strlen(c.text)}, c.max, c.negatives, &v), c.ok)
            << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
    }
}
