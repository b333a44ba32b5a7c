#include "algorithms/base64.h"

#include "algorithms/secure_memory.h"

#include <climits>
#include <cstring>

// The texts carry PINs and key material, so characters are mapped by
// arithmetic on 16 lanes at a time rather than through tables: no branch or
// memory address depends on the data.  The lanes are GCC/Clang vectors,
// SIMD where the target has it, plain loops where it has not.

namespace {

typedef int8_t lanes __attribute__((vector_size(16)));

// 16 sextets (0..63) to their characters.
void sextets_to_chars(const uint8_t in[16], char out[16])
{
    lanes v;
    std::memcpy(&v, in, 16);
    // Offsets from the value to its character, range by range.
    lanes diff = 'A' + ((v > 25) & ('a' - 26 - 'A')) - ((v > 51) & (('a' - 26) - ('0' - 52))) -
                 ((v > 61) & (('0' - 52) - ('+' - 62))) + ((v > 62) & (('/' - 63) - ('+' - 62)));
    v += diff;
    std::memcpy(out, &v, 16);
}

// 16 characters to their sextets: "=" is 0, and everything outside the
// alphabet is 63 (bytes 0x80-0xFF are negative lanes and fall outside every
// range).  pad[i] is 1 for "=", else 0.
void chars_to_sextets(const unsigned char in[16], uint8_t val[16], uint8_t pad[16])
{
    lanes c;
    std::memcpy(&c, in, 16);
    lanes upper = (c >= 'A') & (c <= 'Z');
    lanes lower = (c >= 'a') & (c <= 'z');
    lanes digit = (c >= '0') & (c <= '9');
    lanes plus = c == '+';
    lanes eq = c == '=';
    lanes other = ~(upper | lower | digit | plus | eq);
    lanes v = (upper & (c - 'A')) | (lower & (c - ('a' - 26))) | (digit & (c + (52 - '0'))) |
              (plus & 62) | (other & 63);
    lanes one = eq & 1;
    std::memcpy(val, &v, 16);
    std::memcpy(pad, &one, 16);
}

} // namespace

int base64_encode(char *dst, int *dlen, const uint8_t *src, int slen)
{
    if (slen <= 0)
        return 0;
    if (dst == nullptr || dlen == nullptr || src == nullptr)
        return -1;
    long long text_len = 4LL * ((slen + 2LL) / 3);
    if (text_len + 1 > INT_MAX)
        return -1;
    if (*dlen < text_len + 1) {
        *dlen = static_cast<int>(text_len + 1);
        return -1;
    }
    // 12 bytes make 16 characters; a short last chunk is zero-filled, which
    // also gives the partial group's low bits.
    uint8_t in[12], sextets[16];
    char chars[16];
    char *p = dst;
    for (int i = 0; i < slen; i += 12) {
        int bytes = slen - i < 12 ? slen - i : 12;
        std::memset(in, 0, sizeof in);
        std::memcpy(in, src + i, static_cast<std::size_t>(bytes));
        for (int g = 0; g < 4; g++) {
            uint32_t w = uint32_t{in[3 * g]} << 16 | uint32_t{in[3 * g + 1]} << 8 | in[3 * g + 2];
            sextets[4 * g] = static_cast<uint8_t>(w >> 18);
            sextets[4 * g + 1] = static_cast<uint8_t>((w >> 12) & 63);
            sextets[4 * g + 2] = static_cast<uint8_t>((w >> 6) & 63);
            sextets[4 * g + 3] = static_cast<uint8_t>(w & 63);
        }
        sextets_to_chars(sextets, chars);
        int rest = bytes % 3;
        int count = bytes / 3 * 4 + (rest != 0 ? rest + 1 : 0);
        std::memcpy(p, chars, static_cast<std::size_t>(count));
        p += count;
        if (rest != 0) {
            for (int k = rest; k < 3; k++)
                *p++ = '=';
        }
    }
    *p = '\0';
    *dlen = static_cast<int>(text_len);
    secure_wipe(in, sizeof in);
    secure_wipe(sextets, sizeof sextets);
    secure_wipe(chars, sizeof chars);
    return 0;
}

int base64_decode(uint8_t *dst, int *dlen, const char *src, int slen)
{
    if (slen <= 0)
        return 0;
    if (dst == nullptr || dlen == nullptr || src == nullptr)
        return -1;
    long long need = (slen * 6LL + 7) / 8;
    if (*dlen < need) {
        *dlen = static_cast<int>(need);
        return -1;
    }
    // Starts at 3 and loses one per "=" anywhere in the text; it is never
    // reset, so a "=" also shortens every later group.  A last group of 1-3
    // characters yields nothing, and its "=" shorten no group.
    int pad_left = 3;
    int n = 0;
    const int whole = slen / 4 * 4;
    unsigned char chunk[16];
    uint8_t val[16], pad[16];
    for (int i = 0; i < whole; i += 16) {
        int chars = whole - i < 16 ? whole - i : 16;
        std::memset(chunk, 0, sizeof chunk);
        std::memcpy(chunk, src + i, static_cast<std::size_t>(chars));
        chars_to_sextets(chunk, val, pad);
        for (int k = 0; k < chars; k += 4) {
            uint32_t group = uint32_t{val[k]} << 18 | uint32_t{val[k + 1]} << 12 |
                             uint32_t{val[k + 2]} << 6 | val[k + 3];
            pad_left -= pad[k] + pad[k + 1] + pad[k + 2] + pad[k + 3];
            if (pad_left > 0)
                dst[n++] = static_cast<uint8_t>(group >> 16);
            if (pad_left > 1)
                dst[n++] = static_cast<uint8_t>(group >> 8);
            if (pad_left > 2)
                dst[n++] = static_cast<uint8_t>(group);
        }
    }
    *dlen = n;
    secure_wipe(chunk, sizeof chunk);
    secure_wipe(val, sizeof val);
    return 0;
}
