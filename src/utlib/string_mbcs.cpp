// Strings in which double-byte pairs count as one character.
#include "utlib/strings.h"

#include <algorithm>

namespace {

// Length in bytes (1 or 2) of the character that starts at pos.
std::size_t char_length(const std::string &s, std::size_t pos)
{
    return pos + 1 < s.size() && is_double_byte_pair(static_cast<unsigned char>(s[pos]),
                                                     static_cast<unsigned char>(s[pos + 1]))
               ? 2
               : 1;
}

} // namespace

bool is_double_byte_pair(unsigned char lead, unsigned char trail)
{
    return lead >= 0x81 && lead <= 0xFE &&
           ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}

std::size_t mbcs_length(const std::string &s)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < s.size(); pos += char_length(s, pos))
        ++count;
    return count;
}

std::string mbcs_substr(const std::string &s, std::size_t start, std::size_t count)
{
    if (count == 0 || start >= s.size())
        return std::string();
    std::size_t first = start;
    // One past the last byte, so that a range ending before the first byte
    // needs no negative index.
    std::size_t end = count >= s.size() - start ? s.size() : start + count;
    for (std::size_t pos = 0; pos < end;) {
        const std::size_t length = char_length(s, pos);
        if (length == 2 && pos + 1 == first)
            ++first; // starts on a trail byte
        if (length == 2 && pos + 1 == end)
            --end; // ends on a lead byte
        pos += length;
    }
    return first < end ? s.substr(first, end - first) : std::string();
}

std::vector<std::string> split_mbcs_chars(const std::string &s)
{
    std::vector<std::string> chars;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t length = char_length(s, pos);
        chars.push_back(s.substr(pos, length));
        pos += length;
    }
    return chars;
}

void replace_chars(std::string &s, const std::string &chars, const std::string &replacement)
{
    const std::vector<std::string> wanted = split_mbcs_chars(chars);
    std::string text;
    for (const std::string &c : split_mbcs_chars(s))
        text += std::find(wanted.begin(), wanted.end(), c) != wanted.end() ? replacement : c;
    s.swap(text);
}
