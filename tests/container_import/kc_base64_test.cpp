// The strict base64 of the key-container code: the RFC 4648 vectors, "="
// only as final padding, whole groups, document texts cut into lines, and
// written texts in lines of 64 characters.
#include "container_import/kc_base64.h"

#include "hex_text.h"
#include "kc_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Folds a refusal and a result into one string, so a table can hold both. A null pointer gives
// "NULL", which cannot be mistaken for the hex digits of decoded bytes.
std::string decoded_hex(const char *text, unsigned len)
{
    uint32_t n = 0;
    Freed<unsigned char> out;
    out.p = base64_decode_alloc(text, len, &n);
    return out.p == nullptr ? "NULL" : to_hex(out.p, n);
}

std::string decoded_hex(const std::string &text)
{
    return decoded_hex(text.c_str(), static_cast<unsigned>(text.size()));
}

TEST(StrictBase64, DecodeAlloc)
{
    struct Case {
        const char *text;
        const char *hex; // "NULL" for a refusal
    };
    // Worked example for "Zg==": Z is 25 and g is 32, so the bits are 011001 100000. The first
    // eight make 0x66 and the four left over are zero.
    const Case cases[] = {
        // RFC 4648 section 10
        {"Zg==", "66"},
        {"Zm8=", "666f"},
        {"Zm9v", "666f6f"},
        {"Zm9vYg==", "666f6f62"},
        {"Zm9vYmE=", "666f6f6261"},
        {"Zm9vYmFy", "666f6f626172"},
        {"+/+/", "fbffbf"},
        // "=" only as one or two characters of padding at the very end
        {"Zg=A", "NULL"},
        {"Z===", "NULL"},
        {"====", "NULL"},
        {"Zg==Zm9v", "NULL"},
        {"Zm9v=m9v", "NULL"},
        {"Zm9vYmFyYmF6cXV4Zm9=YmFy", "NULL"}, // in the second chunk of 16
        {"Zm9vYmFyYmF6cXV4Zm9vYg==", "666f6f62617262617a717578666f6f62"},
        // the length must be whole groups
        {"Zg=", "NULL"},
        {"Zm9vY", "NULL"},
        // nothing outside the alphabet, not even blanks or line breaks
        {"Zm 9", "NULL"},
        {"Zm9\n", "NULL"},
        {"Zm9-", "NULL"},
        {"Zm9_", "NULL"},
        {"Zm9\xc3", "NULL"},
        {"Zm9\x80", "NULL"},
        {"Zm9*", "NULL"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decoded_hex(c.text), c.hex) << c.text;
}

// The length argument, not the terminator, says how much is decoded. A null text is refused even
// with a plausible length, and so is a length of zero.
TEST(StrictBase64, DecodeAllocArguments)
{
    EXPECT_EQ(decoded_hex(nullptr, 4), "NULL");
    EXPECT_EQ(decoded_hex("Zm9v", 0), "NULL");
    // a length beyond the text's end
    EXPECT_EQ(decoded_hex("Zm9v", 8), "NULL");
    // only the first len characters count
    EXPECT_EQ(decoded_hex("Zm9vYmFy", 4), "666f6f");
    // The length output is optional. The returned buffer comes from malloc's heap, so the caller
    // releases it with std::free.
    unsigned char *out = base64_decode_alloc("Zm9v", 4, nullptr);
    ASSERT_NE(out, nullptr);
    std::free(out);
}

TEST(StrictBase64, DecodeTextJoinsTrimmedLines)
{
    // Sixteen characters, so four groups and twelve bytes. The expected value comes from the
    // strict decoder, which makes this test depend on DecodeAlloc holding.
    const std::string flat = "Zm9vYmFyYmF6cXV4";
    const char *texts[] = {
        "Zm9vYmFyYmF6cXV4",
        "  Zm9vYmFy  \n\tYmF6cXV4 \r\n",
        "\n\nZm9vYmFy\r\nYmF6cXV4\n\n",
        "Zm9v\nYmFy\nYmF6\ncXV4",
    };
    for (const char *text : texts) {
        uint32_t n = 0;
        Freed<unsigned char> out;
        out.p = base64_decode_text(text, static_cast<int>(std::strlen(text)), &n);
        ASSERT_NE(out.p, nullptr) << text;
        EXPECT_EQ(to_hex(out.p, n), decoded_hex(flat)) << text;
    }
    // Blanks are dropped only at the edges of a line, so the one inside "Zm9v YmFy" is an error.
    // The seven characters of "Zm9vYmF" are no whole group.
    const char *refused[] = {"", " \n\t ", "Zm9v YmFy", "Zm9vYmF"};
    for (const char *text : refused) {
        uint32_t n = 0;
        // The added one takes in the terminating NUL. The empty text thus arrives with length 1
        // and must be refused for having no characters, and "Zm9vYmF" must not reach eight by
        // counting the NUL.
        unsigned char *out = base64_decode_text(text, static_cast<int>(std::strlen(text)) + 1, &n);
        EXPECT_EQ(out, nullptr) << text;
        std::free(out);
    }
    EXPECT_EQ(base64_decode_text(nullptr, 4, nullptr), nullptr);
    EXPECT_EQ(base64_decode_text("Zm9v", 0, nullptr), nullptr);
    EXPECT_EQ(base64_decode_text("Zm9v", -4, nullptr), nullptr);
}

TEST(StrictBase64, EncodeAllocAndLines)
{
    Freed<char> text;
    // Five bytes are one full group and a rest of two, hence eight characters with a single "=".
    text.p = base64_encode_alloc(reinterpret_cast<const unsigned char *>("fooba"), 5);
    ASSERT_NE(text.p, nullptr);
    EXPECT_STREQ(text.p, "Zm9vYmE=");
    EXPECT_EQ(base64_encode_alloc(nullptr, 5), nullptr);
    EXPECT_EQ(base64_encode_alloc(reinterpret_cast<const unsigned char *>("f"), 0), nullptr);

    struct Case {
        int bytes;
        std::vector<std::size_t> lines; // characters of each line
        bool trailing_break;
    };
    // Three bytes become four characters, so 48 bytes fill a line exactly, and only such full last
    // lines end in a break. 100 bytes give 34 groups, or 136 characters: 64, 64 and 8.
    const Case cases[] = {
        {1, {4}, false},      {45, {60}, false},    {48, {64}, true},
        {49, {64, 4}, false}, {96, {64, 64}, true}, {100, {64, 64, 8}, false},
    };
    for (const Case &c : cases) {
        Bytes data(static_cast<std::size_t>(c.bytes));
        for (std::size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<unsigned char>(i * 37 + 11);
        Freed<char> lines;
        lines.p = base64_encode_lines(data.data(), c.bytes);
        ASSERT_NE(lines.p, nullptr);
        std::string s = lines.p;
        EXPECT_EQ(!s.empty() && s.back() == '\n', c.trailing_break) << c.bytes;
        // The final break closes the last line. Left in place, it would make the split below
        // report an extra line of width 0.
        if (c.trailing_break)
            s.pop_back();
        std::vector<std::size_t> widths;
        std::string flat;
        // The bound includes s.size(), so a second break at the end would still show up as an
        // empty line. After the real last line start becomes size + 1 and the loop ends.
        for (std::size_t start = 0; start <= s.size();) {
            std::size_t end = s.find('\n', start);
            if (end == std::string::npos)
                end = s.size();
            widths.push_back(end - start);
            flat += s.substr(start, end - start);
            start = end + 1;
        }
        EXPECT_EQ(widths, c.lines) << c.bytes;
        EXPECT_EQ(flat, reference_base64(data)) << c.bytes;
    }
    // 49 bytes end with a 4-character rest holding two "=".
    Bytes b49(49, 0xa5);
    Freed<char> l49;
    l49.p = base64_encode_lines(b49.data(), 49);
    ASSERT_NE(l49.p, nullptr);
    // Offset 65 skips the 64 characters of the first line and its break. The last byte 0xa5 is
    // 101001 01, which gives p (41) and, filled up with zeros, Q (16).
    EXPECT_EQ(std::string(l49.p).substr(65), "pQ==");
    EXPECT_EQ(base64_encode_lines(b49.data(), 0), nullptr);
    EXPECT_EQ(base64_encode_lines(nullptr, 4), nullptr);
}

} // namespace
