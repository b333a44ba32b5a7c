// Branch-free byte classification for codecs that may carry secrets: each
// helper answers an all-ones mask when the test holds and 0 otherwise, so
// no branch or table index depends on the byte.
#ifndef VARNOK_ALGORITHMS_CT_MASK_H
#define VARNOK_ALGORITHMS_CT_MASK_H

#include <cstdint>

// a < b, for a and b below 2^31.
inline uint32_t ct_mask_lt(uint32_t a, uint32_t b)
{
    return 0u - ((a - b) >> 31);
}

// lo <= c <= hi, for values below 2^31.
inline uint32_t ct_mask_in(uint32_t c, uint32_t lo, uint32_t hi)
{
    return ~ct_mask_lt(c, lo) & ~ct_mask_lt(hi, c);
}

inline uint32_t ct_mask_eq(uint32_t a, uint32_t b)
{
    return ct_mask_in(a, b, b);
}

#endif
