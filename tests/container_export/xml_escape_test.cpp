// Text for the XML the library writes: the five entities and the carriage
// return in element text, tabs and line breaks too in attribute values, and
// the characters XML 1.0 cannot carry at all.
#include "container_export/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlText, Escaping)
{
    struct Case {
        std::string text, escaped;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"&amp;", "&amp;amp;"},
        {"caf\xc3\xa9 \t\n\r", "caf\xc3\xa9 \t\n&#13;"},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(xml_escape_value(c.text), c.escaped) << c.text;
        std::string out = "x";
        EXPECT_TRUE(xml_escape_checked(c.text, out));
        EXPECT_EQ(out, c.escaped);
    }
    // A parser makes blanks of an attribute value's tabs and line breaks.
    const Case attributes[] = {
        {"a\tb\nc\rd\r\ne", "a&#9;b&#10;c&#13;d&#13;&#10;e"},
        {"a b&\"", "a b&amp;&quot;"},
    };
    for (const Case &c : attributes) {
        EXPECT_EQ(xml_escape_value(c.text, true), c.escaped) << c.text;
        std::string out;
        EXPECT_TRUE(xml_escape_checked(c.text, out, true));
        EXPECT_EQ(out, c.escaped);
    }
    struct Check {
        std::string text;
        bool allowed;
    };
    const Check checks[] = {
        {"tab\tline\ncr\r", true},
        {"del\x7f", true},
        {"bell\x07", false},
        {"unit\x1f", false},
        {std::string("nul\0x", 5), false},
        {"esc\x1b[0m", false},
        {"\xef\xbf\xbd", true},
        // UTF-8 that a reader accepts, and bytes that would make the document unreadable
        {"\xf0\x9f\x94\x91 \xe4\xb8\xad", true},
        {"latin1 caf\xe9", false},
        {"cut \xe4\xb8", false},
        {"overlong \xc0\xaf", false},
        {"surrogate \xed\xa0\x80", false},
        {"noncharacter \xef\xbf\xbe", false},
        {"beyond \xf4\x90\x80\x80", false},
        {"stray \x80", false},
    };
    for (const Check &c : checks) {
        EXPECT_EQ(xml_chars_allowed(c.text), c.allowed) << c.text;
        std::string out = "untouched";
        EXPECT_EQ(xml_escape_checked(c.text, out), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(out, "untouched");
        }
    }
}

} // namespace
