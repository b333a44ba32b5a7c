#include "algorithms/base64.h"

#include "algorithms/secure_memory.h"

#include <climits>
#include <cstring>

// The texts carry PINs and key material, so characters are mapped by
// arithmetic on 16 lanes at a time rather than through tables: no branch or
// memory address depends on the data.  The lanes are GCC/Clang vectors:
// SIMD where the target has it, plain loops where it has not.

namespace {

// Unsigned lanes wrap as the arithmetic below expects; a comparison yields
// all ones or zeros per lane.
typedef uint8_t lanes __attribute__((vector_size(16)));
// The same 16 bytes as four words, one base64 group each.
typedef uint32_t words __attribute__((vector_size(16)));

// Copies n (at most N) bytes into chunk and zero-fills the rest; whole
// chunks take the constant-size copy, which the compiler inlines.
template <std::size_t N>
void load_chunk(unsigned char (&chunk)[N], const void *src, int n)
{
    if (n == static_cast<int>(N)) {
        std::memcpy(chunk, src, N);
    } else {
        std::memset(chunk, 0, N);
        std::memcpy(chunk, src, static_cast<std::size_t>(n));
    }
}

// Four 24-bit groups to their 16 characters.
void groups_to_chars(uint32_t g0, uint32_t g1, uint32_t g2, uint32_t g3, char out[16])
{
    // Each group's four sextets go to its four lanes, first sextet first.
    words w = {g0, g1, g2, g3};
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    words spread =
        (w >> 18) | ((w >> 4) & 0x3f00) | ((w << 10) & 0x3f0000) | ((w << 24) & 0x3f000000);
#else
    words spread =
        ((w << 6) & 0x3f000000) | ((w << 4) & 0x3f0000) | ((w << 2) & 0x3f00) | (w & 0x3f);
#endif
    lanes v = (lanes)spread;
    // Offsets from the value to its character, range by range (mod 256).
    lanes diff = 'A' + ((lanes)(v > 25) & ('a' - 26 - 'A')) -
                 ((lanes)(v > 51) & (('a' - 26) - ('0' - 52))) -
                 ((lanes)(v > 61) & (('0' - 52) - ('+' - 62))) +
                 ((lanes)(v > 62) & (('/' - 63) - ('+' - 62)));
    v += diff;
    std::memcpy(out, &v, 16);
}

// 16 characters to four 24-bit groups: "=" is 0, and everything outside the
// alphabet (bytes 0x80-0xFF included) is 63.  pads[k] counts the "=" of
// group k.
void chars_to_groups(const unsigned char in[16], uint32_t groups[4], uint32_t pads[4])
{
    lanes c;
    std::memcpy(&c, in, 16);
    lanes upper = (lanes)(c >= 'A') & (lanes)(c <= 'Z');
    lanes lower = (lanes)(c >= 'a') & (lanes)(c <= 'z');
    lanes digit = (lanes)(c >= '0') & (lanes)(c <= '9');
    lanes plus = (lanes)(c == '+');
    lanes eq = (lanes)(c == '=');
    lanes other = ~(upper | lower | digit | plus | eq);
    lanes v = (upper & (c - 'A')) | (lower & (c - ('a' - 26))) | (digit & (c + (52 - '0'))) |
              (plus & 62) | (other & 63);
    words w = (words)v;
    words p = (words)(eq & 1);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    words g = (w & 0x3f) << 18 | (w & 0x3f00) << 4 | (w & 0x3f0000) >> 10 | w >> 24;
#else
    words g = (w >> 24) << 18 | (w & 0x3f0000) >> 4 | (w & 0x3f00) >> 2 | (w & 0x3f);
#endif
    p = (p + (p >> 8) + (p >> 16) + (p >> 24)) & 0xff;
    std::memcpy(groups, &g, 16);
    std::memcpy(pads, &p, 16);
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
    unsigned char in[12];
    char chars[16];
    char *p = dst;
    for (int i = 0; i < slen; i += 12) {
        int bytes = slen - i < 12 ? slen - i : 12;
        load_chunk(in, src + i, bytes);
        uint32_t g[4];
        for (int k = 0; k < 4; k++)
            g[k] = uint32_t{in[3 * k]} << 16 | uint32_t{in[3 * k + 1]} << 8 | in[3 * k + 2];
        groups_to_chars(g[0], g[1], g[2], g[3], chars);
        int rest = bytes % 3;
        int count = bytes / 3 * 4 + (rest != 0 ? rest + 1 : 0);
        if (count == 16)
            std::memcpy(p, chars, 16);
        else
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
    uint32_t groups[4], pads[4];
    for (int i = 0; i < whole; i += 16) {
        int chars = whole - i < 16 ? whole - i : 16;
        load_chunk(chunk, src + i, chars);
        chars_to_groups(chunk, groups, pads);
        for (int k = 0; k < chars / 4; k++) {
            uint32_t group = groups[k];
            pad_left -= static_cast<int>(pads[k]);
            if (pad_left > 2) {
                dst[n] = static_cast<uint8_t>(group >> 16);
                dst[n + 1] = static_cast<uint8_t>(group >> 8);
                dst[n + 2] = static_cast<uint8_t>(group);
                n += 3;
            } else {
                if (pad_left > 0)
                    dst[n++] = static_cast<uint8_t>(group >> 16);
                if (pad_left > 1)
                    dst[n++] = static_cast<uint8_t>(group >> 8);
            }
        }
    }
    *dlen = n;
    secure_wipe(chunk, sizeof chunk);
    secure_wipe(groups, sizeof groups);
    return 0;
}
