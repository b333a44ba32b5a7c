// Text for XML documents the library writes: escaping of element text and
// attribute values, and the check for characters XML 1.0 cannot carry.
#ifndef VARNOK_CONTAINER_EXPORT_XML_ESCAPE_H
#define VARNOK_CONTAINER_EXPORT_XML_ESCAPE_H

#include <string>
#include <string_view>

// text with & < > " ' as entities (&amp; &lt; &gt; &quot; &apos;) and a
// carriage return as &#13;, fit for element text and for attribute values
// in either quotes. A parser reads a literal carriage return as a line feed,
// and in an attribute value a literal tab or line feed as a blank, so an
// attribute value (in_attribute) gets those as &#9; and &#10; too. Other
// bytes stay as they are.
std::string xml_escape_value(std::string_view text, bool in_attribute = false);
// The same appended to out; the texts may be secrets, so a buffer that out
// leaves behind when it grows is wiped.
void xml_escape_append(std::string &out, std::string_view text, bool in_attribute = false);

// False when text is not UTF-8 that XML 1.0 can carry: a control byte below
// 0x20 other than tab, line feed and carriage return, a malformed or
// overlong sequence, a surrogate, U+FFFE or U+FFFF. No escape can write
// those, so the value must be refused.
bool xml_chars_allowed(std::string_view text);

// xml_escape_value into out when xml_chars_allowed; false (out untouched)
// otherwise.
bool xml_escape_checked(std::string_view text, std::string &out, bool in_attribute = false);

// Escapes the texts of one document one after another; a text XML cannot
// carry gives "" and spoils them all, so a writer checks ok() once before
// it writes anything. A NULL text is "".
class xml_escaper {
public:
    std::string operator()(std::string_view text, bool in_attribute = false)
    {
        std::string out;
        if (!xml_escape_checked(text, out, in_attribute))
            ok_ = false;
        return out;
    }
    std::string operator()(const char *text, bool in_attribute = false)
    {
        return (*this)(text != nullptr ? std::string_view(text) : std::string_view(), in_attribute);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = true;
};

#endif
