/*
 * Makes text fit for an XML document: one pass decides whether XML 1.0 can carry it at all,
 * another replaces markup characters with references. The escaping functions do not validate, so a
 * caller with unchecked text goes through xml_escape_checked, which runs the check first and
 * escapes only what passed.
 */
#include "container_export/xml_escape.h"

#include "utlib/wiped_strings.h"

#include <cstdint>

namespace {

// The reference that stands for c, or NULL for a byte that stays.
const char *reference_of(char c, bool in_attribute)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    case '\r': return "&#13;";
    case '\t': return in_attribute ? "&#9;" : nullptr;
    case '\n': return in_attribute ? "&#10;" : nullptr;
    default: return nullptr;
    }
}

} // namespace

void xml_escape_append(std::string &out, std::string_view text, bool in_attribute)
{
    std::size_t run = 0; // start of the bytes not yet appended
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char *reference = reference_of(text[i], in_attribute);
        if (reference == nullptr)
            continue;
        // Unchanged bytes go out as one run before each reference: for "a<b", i = 1 appends "a"
        // and "&lt;", run becomes 2, and the append after the loop adds "b".
        append_wiping(out, text.substr(run, i - run));
        append_wiping(out, reference);
        run = i + 1;
    }
    append_wiping(out, text.substr(run));
}

std::string xml_escape_value(std::string_view text, bool in_attribute)
{
    std::string out;
    out.reserve(text.size());
    xml_escape_append(out, text, in_attribute);
    return out;
}

bool xml_chars_allowed(std::string_view text)
{
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x80) {
            if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
                return false;
            ++i;
            continue;
        }
        // A multi-byte UTF-8 sequence: the shortest form of a scalar value
        // that XML allows (no surrogates, no U+FFFE or U+FFFF).
        std::size_t len;
        uint32_t cp;
        // Leads 0x80 to 0xc1 are stray continuation bytes or overlong forms, and those above 0xf4
        // would pass U+10FFFF, so both are refused.
        if (u >= 0xc2 && u <= 0xdf) {
            len = 2;
            cp = u & 0x1f;
        } else if (u >= 0xe0 && u <= 0xef) {
            len = 3;
            cp = u & 0x0f;
        } else if (u >= 0xf0 && u <= 0xf4) {
            len = 4;
            cp = u & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end never
        // reads past text.
        if (n - i < len)
            return false;
        for (std::size_t k = 1; k < len; k++) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3f);
        }
        const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        // The lead byte alone does not rule out overlong forms: e0 80 af decodes to 0x2f, below
        // least[3] = 0x800, and is refused, while e2 82 ac gives 0x20ac and passes.
        if (cp < least[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp == 0xfffe ||
            cp == 0xffff)
            return false;
        i += len;
    }
    return true;
}

bool xml_escape_checked(std::string_view text, std::string &out, bool in_attribute)
{
    if (!xml_chars_allowed(text))
        return false;
    out = xml_escape_value(text, in_attribute);
    return true;
}
