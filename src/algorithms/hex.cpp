#include "algorithms/hex.h"

#include "algorithms/secure_memory.h"

#include <cstring>

// Keys travel as hex text, so digits are mapped without branches or tables.

namespace {

// All ones when a < b (both below 2^31), else 0.
uint32_t mask_lt(uint32_t a, uint32_t b)
{
    return 0u - ((a - b) >> 31);
}

// All ones when lo <= c <= hi, else 0.
uint32_t mask_in(uint32_t c, uint32_t lo, uint32_t hi)
{
    return ~mask_lt(c, lo) & ~mask_lt(hi, c);
}

uint32_t hex_value(unsigned char ch)
{
    uint32_t c = ch;
    return (mask_in(c, '0', '9') & (c - '0')) | (mask_in(c, 'A', 'F') & (c - 'A' + 10)) |
           (mask_in(c, 'a', 'f') & (c - 'a' + 10));
}

// Sixteen lanes of bytes; a comparison yields all ones or zeros per lane.
typedef uint8_t lanes __attribute__((vector_size(16)));

// hex_value of 16 characters at once.
lanes hex_values(lanes c)
{
    const lanes digit = (lanes)(c >= '0') & (lanes)(c <= '9');
    const lanes upper = (lanes)(c >= 'A') & (lanes)(c <= 'F');
    const lanes lower = (lanes)(c >= 'a') & (lanes)(c <= 'f');
    return (digit & (c - '0')) | (upper & (c - ('A' - 10))) | (lower & (c - ('a' - 10)));
}

// letter is 'a' or 'A'.
char hex_digit(uint32_t nibble, uint32_t letter)
{
    return static_cast<char>(nibble + '0' + (mask_lt(9, nibble) & (letter - '0' - 10)));
}

char *bytes_to_hex(const uint8_t *in, uint32_t in_len, char *out, uint32_t *out_len,
                   uint32_t letter)
{
    if (out_len == nullptr)
        return out;
    uint32_t cap = *out_len;
    if (out == nullptr || cap == 0) {
        *out_len = 0;
        return out;
    }
    uint32_t k = cap / 2;
    if (in == nullptr)
        k = 0;
    else if (k > in_len)
        k = in_len;
    for (uint32_t i = 0; i < k; i++) {
        out[2 * i] = hex_digit(in[i] >> 4, letter);
        out[2 * i + 1] = hex_digit(in[i] & 15u, letter);
    }
    uint32_t text_len = 2 * k < cap ? 2 * k : cap - 1;
    out[text_len] = '\0';
    *out_len = text_len;
    return out;
}

} // namespace

uint8_t *hex_to_bin(const char *str, uint32_t str_len, uint8_t *out, uint32_t *out_len)
{
    if (out_len == nullptr)
        return out;
    if (str == nullptr || out == nullptr) {
        *out_len = 0;
        return out;
    }
    uint32_t n = str_len / 2;
    if (n > *out_len)
        n = *out_len;
    // 16 characters at a time, then the rest one pair at a time.
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        lanes c;
        std::memcpy(&c, str + 2 * i, sizeof c);
        uint8_t v[16];
        const lanes values = hex_values(c);
        std::memcpy(v, &values, sizeof v);
        for (int k = 0; k < 8; k++)
            out[i + k] = static_cast<uint8_t>(v[2 * k] << 4 | v[2 * k + 1]);
        secure_wipe(v, sizeof v);
    }
    for (; i < n; i++) {
        uint32_t hi = hex_value(static_cast<unsigned char>(str[2 * i]));
        uint32_t lo = hex_value(static_cast<unsigned char>(str[2 * i + 1]));
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    *out_len = n;
    return out;
}

char *bin_to_hex(const uint8_t *in, uint32_t in_len, char *out, uint32_t *out_len)
{
    return bytes_to_hex(in, in_len, out, out_len, 'a');
}

char *bin_to_hex_upper(const uint8_t *in, uint32_t in_len, char *out, uint32_t *out_len)
{
    return bytes_to_hex(in, in_len, out, out_len, 'A');
}
