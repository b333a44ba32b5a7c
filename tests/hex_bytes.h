// Test helper: bytes from hexadecimal text, independent of the library's
// own hex codec.
#ifndef VARNOK_TESTS_HEX_BYTES_H
#define VARNOK_TESTS_HEX_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> hex_bytes(const std::string &hex)
{
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> text_bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

#endif
