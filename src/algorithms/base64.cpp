#include "algorithms/base64.h"

#include "algorithms/ct_mask.h"

#include <climits>

// Both directions map characters arithmetically rather than through tables,
// because the texts carry PINs and key material.

namespace {

char sextet_to_char(uint32_t v)
{
    uint32_t c = (ct_mask_lt(v, 26) & (v + 'A')) |
                 (ct_mask_in(v, 26, 51) & (v - 26 + 'a')) |
                 (ct_mask_in(v, 52, 61) & (v - 52 + '0')) |
                 (ct_mask_eq(v, 62) & '+') |
                 (ct_mask_eq(v, 63) & '/');
    return static_cast<char>(c);
}

// The 6-bit value of a character: "=" is 0, anything outside the alphabet
// 63.  *pad is set to all ones for "=".
uint32_t char_to_sextet(unsigned char ch, uint32_t *pad)
{
    uint32_t c = ch;
    uint32_t upper = ct_mask_in(c, 'A', 'Z');
    uint32_t lower = ct_mask_in(c, 'a', 'z');
    uint32_t digit = ct_mask_in(c, '0', '9');
    uint32_t plus = ct_mask_eq(c, '+');
    uint32_t slash = ct_mask_eq(c, '/');
    uint32_t eq = ct_mask_eq(c, '=');
    uint32_t other = ~(upper | lower | digit | plus | slash | eq);
    *pad = eq;
    return (upper & (c - 'A')) | (lower & (c - 'a' + 26)) | (digit & (c - '0' + 52)) |
           (plus & 62) | ((slash | other) & 63);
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
    char *p = dst;
    int i = 0;
    for (; i + 3 <= slen; i += 3) {
        uint32_t w = (uint32_t{src[i]} << 16) | (uint32_t{src[i + 1]} << 8) | src[i + 2];
        *p++ = sextet_to_char(w >> 18);
        *p++ = sextet_to_char((w >> 12) & 63);
        *p++ = sextet_to_char((w >> 6) & 63);
        *p++ = sextet_to_char(w & 63);
    }
    int rest = slen - i;
    if (rest > 0) {
        uint32_t w = uint32_t{src[i]} << 16;
        if (rest == 2)
            w |= uint32_t{src[i + 1]} << 8;
        *p++ = sextet_to_char(w >> 18);
        *p++ = sextet_to_char((w >> 12) & 63);
        *p++ = rest == 2 ? sextet_to_char((w >> 6) & 63) : '=';
        *p++ = '=';
    }
    *p = '\0';
    *dlen = static_cast<int>(text_len);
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
    // reset, so a "=" also shortens every later group.
    int pad_left = 3;
    uint32_t group = 0;
    int in_group = 0;
    int n = 0;
    for (int i = 0; i < slen; i++) {
        uint32_t pad;
        group = (group << 6) | char_to_sextet(static_cast<unsigned char>(src[i]), &pad);
        pad_left -= static_cast<int>(pad & 1);
        if (++in_group < 4)
            continue;
        if (pad_left > 0)
            dst[n++] = static_cast<uint8_t>(group >> 16);
        if (pad_left > 1)
            dst[n++] = static_cast<uint8_t>(group >> 8);
        if (pad_left > 2)
            dst[n++] = static_cast<uint8_t>(group);
        group = 0;
        in_group = 0;
    }
    *dlen = n;
    return 0;
}
