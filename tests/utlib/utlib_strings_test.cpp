// String utilities: number tests and conversions, editing, splitting,
// formatting and the double-byte-aware functions.
#include "utlib/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
constexpr std::size_t npos = std::string::npos;

TEST(NumberTests, IsDigits)
{
    struct Case {
        const char *text;
        bool plain, with_minus;
    } const cases[] = {
        {"", false, false},   {"0", true, true},     {"12", true, true},    {"-12", false, true},
        {"-", false, false},  {"12a", false, false}, {"1-2", false, false}, {"--1", false, false},
        {" 1", false, false}, {"+1", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(is_digits(c.text, false), c.plain) << c.text;
        EXPECT_EQ(is_digits(c.text, true), c.with_minus) << c.text;
    }
}

TEST(NumberTests, PortNumbersAndAddresses)
{
    struct Case {
        const char *text;
        bool expected;
    } const ports[] = {
        {"0", true},      {"65535", true},       {"065535", true},
        {"65536", false}, {"4294967296", false}, {"99999999999999999999999", false},
        {"-1", false},    {"", false},           {"80 ", false},
    };
    for (const Case &c : ports)
        EXPECT_EQ(is_port_number(c.text), c.expected) << c.text;

    const Case addresses[] = {
        {"192.168.0.1", true},
        {" 10.0.0.1\n", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1.2.3.-4", false},
        {"1.2.3.a", false},
        {"", false},
        {"1. 2.3.4", false},
        // Empty pieces are dropped, so these count as four parts.
        {"1..2.3.4", true},
        {".1.2.3.4.", true},
    };
    for (const Case &c : addresses)
        EXPECT_EQ(is_ipv4_address(c.text), c.expected) << c.text;
}

TEST(NumberConversions, StringToNumber)
{
    EXPECT_DOUBLE_EQ(string_to_double("  2.5e3xyz"), 2500.0);
    EXPECT_DOUBLE_EQ(string_to_double("-0.125"), -0.125);
    EXPECT_EQ(string_to_double("abc"), 0.0);

    struct Case {
        const char *text;
        std::ios_base::fmtflags base;
        int expected;
    } const cases[] = {
        {"123", std::ios_base::dec, 123},
        {" \t-42\n", std::ios_base::dec, -42},
        {"12abc", std::ios_base::dec, 12},
        {"xyz", std::ios_base::dec, 0},
        {"ff", std::ios_base::hex, 255},
        {"0x1F", std::ios_base::hex, 31},
        {"777", std::ios_base::oct, 511},
        {"19", std::ios_base::oct, 1},
        {"10", std::ios_base::fixed, 10},
        {"2147483647", std::ios_base::dec, 2147483647},
        // Kept to 32 bits: 2^32 + 5.
        {"4294967301", std::ios_base::dec, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(string_to_long(c.text, c.base), c.expected) << c.text;
}

TEST(NumberConversions, NumberToString)
{
    EXPECT_EQ(long_to_string(255, std::ios_base::dec), "255");
    EXPECT_EQ(long_to_string(255, std::ios_base::hex), "FF");
    EXPECT_EQ(long_to_string(255, std::ios_base::oct), "377");
    EXPECT_EQ(long_to_string(-1, std::ios_base::dec), "-1");
    EXPECT_EQ(long_to_string(-1, std::ios_base::hex), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(long_to_string(std::numeric_limits<long>::min(), std::ios_base::dec),
              "-9223372036854775808");
    EXPECT_EQ(long_to_string(-1, std::ios_base::oct), "1777777777777777777777");

    EXPECT_EQ(double_to_string(2, 3.14159), "3.14");
    EXPECT_EQ(double_to_string(0, 2.0), "2");
    // A negative precision means the default of six decimals.
    EXPECT_EQ(double_to_string(-3, 2.5), "2.500000");
    // 1e300 to the last digit, from Python's '%.0f' % 1e300.
    EXPECT_EQ(double_to_string(0, 1e300), "10000000000000000525047602552044202487044685811081591549"
                                          "15854115511802457988908195786371375080447864"
                                          "04370444383288387817694252323536043057564479218478670698"
                                          "28483872009265758037378302337947880900593689"
                                          "53234970799945081119038967640880074652742780142494579258"
                                          "788820056842838115669472196386865459400540160");
}

TEST(Editing, CountAndReplace)
{
    EXPECT_EQ(count_substr("aaaa", "aa"), 2u);
    EXPECT_EQ(count_substr("abcabc", "c"), 2u);
    EXPECT_EQ(count_substr("abc", ""), 0u);
    EXPECT_EQ(count_substr("", "a"), 0u);

    struct Case {
        const char *text, *from, *to, *result;
        std::size_t count;
    } const cases[] = {
        {"aaa", "a", "aa", "aaaaaa", 3}, // inserted text is not searched again
        {"a.b.c", ".", "", "abc", 2},    {"abab", "ab", "x", "xx", 2},
        {"abc", "", "x", "abc", 0},      {"abc", "z", "x", "abc", 0},
    };
    for (const Case &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(replace_all(text, c.from, c.to), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }

    std::string text = "one two two";
    EXPECT_TRUE(replace_first(text, "two", "2"));
    EXPECT_EQ(text, "one 2 two");
    EXPECT_FALSE(replace_first(text, "three", "3"));
    EXPECT_EQ(text, "one 2 two");
    EXPECT_TRUE(replace_first(text, "", ">"));
    EXPECT_EQ(text, ">one 2 two");
}

TEST(Editing, Case)
{
    std::string text = "MiXed 123 \xC4\xE4";
    to_lower(text);
    EXPECT_EQ(text, "mixed 123 \xC4\xE4");
    to_upper(text);
    EXPECT_EQ(text, "MIXED 123 \xC4\xE4");
}

TEST(CaseChange, AsciiOnly)
{
    char text[] = "MiXed-09 \x80\xC4\xE4\xFF z";
    EXPECT_EQ(str_to_lower(text), text);
    EXPECT_STREQ(text, "mixed-09 \x80\xC4\xE4\xFF z");
    EXPECT_EQ(str_to_upper(text), text);
    EXPECT_STREQ(text, "MIXED-09 \x80\xC4\xE4\xFF Z");
    EXPECT_EQ(str_to_lower(nullptr), nullptr);
    EXPECT_EQ(str_to_upper(nullptr), nullptr);
}

TEST(Editing, XmlEscape)
{
    struct Case {
        const char *text;
        int mode;
        const char *result;
    } const cases[] = {
        {"<&", 0, "&lt;&amp;"},  {"a\"b'>", 0, "a&quot;b'&gt;"},
        {"&lt;", 0, "&amp;lt;"}, {"&lt;&amp;&quot;&gt;'", 1, "<&\">'"},
        {"&amp;gt;", 1, ">"}, // the ampersand is decoded first
        {"<&>", 2, "<&>"},       {"<&>", -1, "<&>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(xml_escape(c.text, c.mode), c.result) << c.text << " mode " << c.mode;
}

TEST(Editing, Substrings)
{
    EXPECT_EQ(str_right("xyz", 5), "xyz");
    EXPECT_EQ(str_right("xyz", 2), "yz");
    EXPECT_EQ(str_right("xyz", 0), "");
    EXPECT_EQ(str_left("xyz", 5), "xyz");
    EXPECT_EQ(str_left("xyz", 2), "xy");
    EXPECT_EQ(str_mid("xyz", 5, 1), "");
    EXPECT_EQ(str_mid("xyz", 3, 1), "");
    EXPECT_EQ(str_mid("xyz", 1, npos), "yz");
    EXPECT_EQ(str_mid("xyz", 1, 1), "y");
    EXPECT_EQ(str_mid("xyz", 0, 10), "xyz");
}

TEST(CopyBounded, StaysInsideTheBuffer)
{
    const std::string long_text(40, 'a');
    struct Case {
        const char *src;
        int size;
        std::string expected; // the buffer up to the first untouched byte
    } const cases[] = {
        {long_text.c_str(), 33, std::string(32, 'a') + '\0'},
        {"short", 33, std::string("short") + '\0'},
        {"exact", 6, std::string("exact") + '\0'},
        {"exact", 5, std::string("exac") + '\0'},
        {"abc", 1, std::string(1, '\0')},
        {nullptr, 8, std::string(1, '\0')},
        {"abc", 0, ""},
        {"abc", -5, ""},
    };
    for (const Case &c : cases) {
        char buffer[48];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(copy_bounded(buffer, c.src, c.size), buffer);
        const std::string written(buffer, std::find(buffer, buffer + sizeof buffer, '#'));
        EXPECT_EQ(written, c.expected) << (c.src ? c.src : "NULL") << " size " << c.size;
    }
    EXPECT_EQ(copy_bounded(nullptr, "abc", 8), nullptr);
}

TEST(Editing, Trim)
{
    struct Case {
        const char *text, *set, *left, *right, *both;
    } const cases[] = {
        {" \t a b \r\n", default_blanks, "a b \r\n", " \t a b", "a b"},
        {"xxaxx", "x", "axx", "xxa", "a"},
        {"   ", " ", "", "", ""},
        {"", " ", "", "", ""},
        {" a ", "", " a ", " a ", " a "},
    };
    for (const Case &c : cases) {
        std::string left = c.text, right = c.text, both = c.text;
        trim_left(left, c.set);
        trim_right(right, c.set);
        trim(both, c.set);
        EXPECT_EQ(left, c.left) << '"' << c.text << '"';
        EXPECT_EQ(right, c.right) << '"' << c.text << '"';
        EXPECT_EQ(both, c.both) << '"' << c.text << '"';
    }
}

TEST(Splitting, SplitString)
{
    struct Case {
        const char *text, *sep;
        int max_count;
        bool keep_empty, any_of;
        Strings pieces;
    } const cases[] = {
        {"a,,b", ",", 0, false, false, {"a", "b"}},
        {"a,,b", ",", 0, true, false, {"a", "", "b"}},
        {",a,", ",", 0, true, false, {"", "a", ""}},
        {",a,", ",", 0, false, false, {"a"}},
        {"a,b,c,d", ",", 2, false, false, {"a", "b", "c,d"}},
        {",,a,b,c", ",", 1, false, false, {"a", "b,c"}}, // only kept pieces count
        {"a,b", ",", 5, false, false, {"a", "b"}},
        {"a::b:c", "::", 0, false, false, {"a", "b:c"}},
        {"a;b,c", ",;", 0, false, true, {"a", "b", "c"}},
        {"a;b,c", ",;", 0, false, false, {"a;b,c"}},
        {"xyz", "", 0, true, false, {}},
        {"", ",", 0, true, false, {}},
        {",", ",", 0, false, false, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(split_string(c.text, c.sep, c.max_count, c.keep_empty, c.any_of), c.pieces)
            << '"' << c.text << "\" at \"" << c.sep << "\" max " << c.max_count;
}

TEST(Splitting, JoinStrings)
{
    std::string text = "untouched";
    EXPECT_EQ(join_strings(text, {}, ","), 0u);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(join_strings(text, {"a", "", "c"}, std::string(", ")), 3u);
    EXPECT_EQ(text, "a, , c");
    EXPECT_EQ(join_strings(text, {"one"}, "-"), 1u);
    EXPECT_EQ(text, "one");
    EXPECT_EQ(join_strings(text, {"a", "b"}, static_cast<const char *>(nullptr)), 2u);
    EXPECT_EQ(text, "ab");
}

TEST(Splitting, ParseKeyValues)
{
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(parse_key_values("a=1;b=2;a=3", ";", "="), (Map{{"a", "3"}, {"b", "2"}}));
    EXPECT_EQ(parse_key_values("=5;;k= v =x", ";", "="), (Map{{"k", " v =x"}}));
    EXPECT_EQ(parse_key_values("flag;k=", ";", "="), (Map{{"flag", ""}, {"k", ""}}));
    EXPECT_EQ(parse_key_values("a:=1, b", ", ", ":="), (Map{{"a", "1"}, {"b", ""}}));
    EXPECT_EQ(parse_key_values("a=1", "", "="), Map{});
    EXPECT_EQ(parse_key_values("a=1", ";", ""), Map{});
}

TEST(Formatting, StringPrintf)
{
    std::string text = "untouched";
    EXPECT_EQ(string_printf(text, "%s-%03d", "id", 7), 1);
    EXPECT_EQ(text, "id-007");

    const char *empty = "";
    EXPECT_EQ(string_printf(text, empty), 0);
    EXPECT_EQ(string_printf(text, nullptr), 0);
    EXPECT_EQ(text, "id-007");

    // Longer than the first buffer, and exactly at its edges.
    for (int length : {510, 511, 512, 600, 5000}) {
        EXPECT_EQ(string_printf(text, "%s|%*d", "x", length - 2, 42), 1);
        EXPECT_EQ(text.size(), static_cast<std::size_t>(length));
        EXPECT_EQ(text.substr(0, 2), "x|");
        EXPECT_EQ(text.substr(text.size() - 3), " 42");
    }
}

// Bytes 41 B0 A1 42: 'A', one double-byte pair, 'B'.
const std::string pair_text = "\x41\xB0\xA1\x42";

TEST(DoubleByte, PairTest)
{
    struct Case {
        unsigned char lead, trail;
        bool pair;
    } const cases[] = {
        {0x81, 0x40, true},  {0xFE, 0xFE, true},  {0xB0, 0x7E, true},  {0xB0, 0xA1, true},
        {0x80, 0x40, false}, {0xFF, 0x40, false}, {0xB0, 0x3F, false}, {0xB0, 0x7F, false},
        {0xB0, 0xA0, false}, {0xB0, 0xFF, false}, {0x41, 0xB0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_double_byte_pair(c.lead, c.trail), c.pair)
            << std::hex << int(c.lead) << ' ' << int(c.trail);
}

TEST(DoubleByte, LengthAndCharacters)
{
    EXPECT_EQ(mbcs_length(""), 0u);
    EXPECT_EQ(mbcs_length(pair_text), 3u);
    // A lead byte at the end has no trail byte and counts alone.
    EXPECT_EQ(mbcs_length("a\xB0"), 2u);
    // Pairs are found from the start: B0 B0 is a pair, the last B0 alone.
    EXPECT_EQ(split_mbcs_chars("\xB0\xB0\xB0"), (Strings{"\xB0\xB0", "\xB0"}));
    EXPECT_EQ(split_mbcs_chars("\x41\x81\x40\x42"), (Strings{"\x41", "\x81\x40", "\x42"}));
    EXPECT_EQ(split_mbcs_chars(""), Strings{});
}

TEST(DoubleByte, Substring)
{
    struct Case {
        std::size_t start, count;
        const char *result;
    } const cases[] = {
        {1, 2, "\xB0\xA1"},
        {2, 2, "\x42"}, // starts on a trail byte
        {0, 2, "\x41"},
        {0, 1, "\x41"}, // ends on a lead byte
        {0, npos, "\x41\xB0\xA1\x42"},
        {1, 100, "\xB0\xA1\x42"},
        {2, 1, ""},
        {3, npos, "\x42"},
        {4, 1, ""},
        {1, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mbcs_substr(pair_text, c.start, c.count), c.result) << c.start << ", " << c.count;
    EXPECT_EQ(mbcs_substr("", 0, npos), "");
}

TEST(DoubleByte, ReplaceChars)
{
    std::string text = pair_text + "A\xB0";
    replace_chars(text, "A\xB0\xA1", "_");
    EXPECT_EQ(text, "__B_\xB0");
    // The B0 inside a pair is not the single character B0.
    text = pair_text;
    replace_chars(text, "\xB0", "?");
    EXPECT_EQ(text, pair_text);
    replace_chars(text, "", "?");
    EXPECT_EQ(text, pair_text);
}

} // namespace
