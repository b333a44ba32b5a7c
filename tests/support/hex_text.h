// Hexadecimal text of byte strings, for comparing with published vectors.
#ifndef VARNOK_TESTS_HEX_TEXT_H
#define VARNOK_TESTS_HEX_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::string to_hex(const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string to_hex(const std::vector<uint8_t> &v)
{
    return to_hex(v.data(), v.size());
}

// Either case; the text must have an even number of hex digits.
inline std::vector<uint8_t> from_hex(const std::string &s)
{
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        v.push_back((uint8_t)(nibble(s[i]) << 4 | nibble(s[i + 1])));
    return v;
}

inline std::vector<uint8_t> bytes_of(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

#endif
