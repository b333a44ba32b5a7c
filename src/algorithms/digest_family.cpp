/*
 * Builds both HMAC pads in one pass over the zero-extended key.
 */
#include "algorithms/digest_family.h"

void hmac_fill_pads(uint8_t *ipad, uint8_t *opad, size_t block, const uint8_t *key, int key_len)
{
    // A negative length cast directly would become a huge size_t.
    size_t n = key_len > 0 ? (size_t)key_len : 0;
    if (n > block)
        n = block;
    for (size_t i = 0; i < block; i++) {
        uint8_t k = i < n ? key[i] : 0;
        ipad[i] = (uint8_t)(k ^ 0x36);
        opad[i] = (uint8_t)(k ^ 0x5c);
    }
}
